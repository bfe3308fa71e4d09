/*
 * Provides the companion dialogs of the timesheet screens: recalculating one employee over a
 * period, the per-day readiness of a timesheet with a workbook export, the control list of
 * timesheets with closing and reopening, deletion of old timesheets, the list of timesheets under
 * calculation with removal of entries, the department/month/date picker and the day filter by
 * employee or brigade. Each dialog builds its widgets in its constructor and loads its lists
 * inside guarded() with a text naming the operation, then calls timesheet services when its
 * buttons are pressed. The shared helpers give a department combo whose first item carries code 0,
 * read-only single-row grids, and period rows made of a month combo and a year spin box. Where the
 * session has an ini store, the dialogs persist their last choices in it.
 */
#include "timesheet/ui/tfcompanions.h"

#include "base/errors.h"
#include "core/departmenttree.h"
#include "core/timekeepers.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "timesheet/departmentday.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

const QStringList &monthsNominative()
{
    // Months in calendar order: index 0 is January, so a combo index maps to a month by adding 1.
    static const QStringList m{"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                               "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return m;
}

const QStringList &monthsGenitive()
{
    // Genitive forms, used after the word that opens a period in the deletion dialog.
    static const QStringList m{"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    return m;
}

QDate qdate(Moment m)
{
    // Only the calendar date is kept; any time of day is dropped.
    return QDate(m.year(), m.month(), m.day());
}

std::optional<Moment> moment(const DateField *f)
{
    // Returns nullopt when the field holds no complete, valid date.
    const auto d = f->date();
    return d ? Moment::fromQDate(*d) : std::nullopt;
}

// The departments of the keeper's part of the structure, depth first, into a combo box.
void fillDepartments(core::Session &s, QComboBox *box)
{
    // The value "ALL" loads the whole tree with no scope codes; any other value is parsed by
    // scopeCodes into the departments the keeper may see.
    const bool all = s.keeper.workDepartments == u"ALL";
    const auto tree = core::buildDepartmentTree(*s.vorta, all, all ? QList<int>{} : core::scopeCodes(s.keeper.workDepartments),
                                                s.fullDepartmentNames);
    // The leading empty item carries code 0, which every caller reads as "no department".
    box->addItem(QString(), 0);
    for (const core::DepartmentNode *n : core::flatten(tree))
        box->addItem(n->text, n->code);
}

QTableWidget *makeGrid(QWidget *parent, const QStringList &titles)
{
    // The grid is read-only and selects whole rows, one at a time; its last column takes the
    // remaining width.
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void setCell(QTableWidget *g, int row, int col, const QString &text, const QBrush &bg = {})
{
    auto *item = new QTableWidgetItem(text);
    // The default brush has style NoBrush, so a cell keeps the grid's background unless a brush is
    // passed. The grid takes ownership of the item.
    if (bg.style() != Qt::NoBrush)
        item->setBackground(bg);
    g->setItem(row, col, item);
}

// Month and year pickers of a period row ("с" ... "по" ...).
void periodRow(QWidget *parent, QHBoxLayout *row, const QString &label, const QStringList &names, QComboBox *&month,
               QSpinBox *&year, Moment preset)
{
    // month and year are out-parameters that receive the new widgets. The preset picks month index
    // month-1 and its year; the spin box limits years to 2000..3000.
    row->addWidget(new QLabel(label, parent));
    month = new QComboBox(parent);
    month->addItems(names);
    month->setCurrentIndex(preset.month() - 1);
    row->addWidget(month);
    year = new QSpinBox(parent);
    year->setRange(2000, 3000);
    year->setValue(preset.year());
    row->addWidget(year);
}

Moment monthOf(const QComboBox *month, const QSpinBox *year)
{
    // An empty combo (index -1) is clamped to January; the result is always the first day of the
    // month.
    return Moment::date(year->value(), std::max(0, month->currentIndex()) + 1, 1);
}

} // namespace

// ---------------------------------------------------------------- TFReCalcT

TFReCalcT::TFReCalcT(core::Session &s, Interaction &ui, int department, Moment month, int userId, Moment from,
                     Moment to, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), dep_(department), month_(timesheet::monthOf(month))
{
    // month_ is normalised by timesheet::monthOf. The employee list covers month_ through
    // month_.addMonths(1).addDays(-1), its last day, so a month of 30 days ends on day 30.
    setWindowTitle(QStringLiteral("Пересчитать табель сотрудника"));
    setProperty("helpContext", 138);
    auto *form = new QFormLayout;
    employee_ = new QComboBox(this);
    employee_->addItem(QString(), 0);
    guarded(ui_, QStringLiteral("загрузке списка сотрудников"), [&] {
        for (const auto &e : timesheet::departmentEmployees(s_, dep_, month_, month_.addMonths(1).addDays(-1)))
            employee_->addItem(e.fio, e.userId);
    });
    // When userId is not in the list, findData returns -1, which is clamped to the empty item with
    // code 0.
    employee_->setCurrentIndex(std::max(0, employee_->findData(userId)));
    form->addRow(QStringLiteral("сотрудника"), employee_);
    from_ = new DateField(this);
    from_->setDate(qdate(from));
    to_ = new DateField(this);
    to_->setDate(qdate(to));
    auto *range = new QHBoxLayout;
    range->addWidget(from_);
    range->addWidget(new QLabel(QStringLiteral("по"), this));
    range->addWidget(to_);
    form->addRow(QStringLiteral("за период с"), range);
    // Leaving a date keeps the range in order.
    connect(from_, &MaskedField::left, this, [this] {
        // A start after the end pulls the end forward to the start.
        if (from_->date() && to_->date() && *from_->date() > *to_->date())
            to_->setDate(*from_->date());
    });
    connect(to_, &MaskedField::left, this, [this] {
        // An end before the start, or with no start, pulls the start back to the end. Example:
        // start 10, end set to 5 → start becomes 5.
        if (to_->date() && (!from_->date() || *from_->date() > *to_->date()))
            from_->setDate(*to_->date());
    });
    runButton_ = new QPushButton(QStringLiteral("Выполнить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(runButton_, &QPushButton::clicked, this, [this] {
        // The dialog closes only when the recalculation was stored; after a failure it stays open
        // with its inputs.
        if (run())
            accept();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(runButton_);
    buttons->addWidget(exit);
    auto *box = new QGroupBox(QStringLiteral("Пересчитать табель"), this);
    box->setLayout(form);
    auto *top = new QVBoxLayout(this);
    top->addWidget(box);
    top->addLayout(buttons);
}

bool TFReCalcT::run()
{
    timesheet::EmployeeRecalc r;
    r.department = dep_;
    r.userId = employee_->currentData().toInt();
    r.month = month_;
    const auto f = moment(from_), t = moment(to_);
    // An incomplete date stops the run before any input is disabled or anything is recalculated.
    if (!f || !t) {
        ui_.error(QStringLiteral("Некорректный период!"));
        return false;
    }
    r.from = *f;
    r.to = *t;
    bool stored = false;
    // Inputs stay disabled only for the recalculation and are enabled again on every path below.
    employee_->setEnabled(false);
    from_->setEnabled(false);
    to_->setEnabled(false);
    try {
        BusyCursor busy;
        timesheet::recalculateEmployeePeriod(s_, r);
        stored = true;
    } catch (const timesheet::PastLastCalc &e) {
        ui_.error(e.text());
        to_->setDate(qdate(e.lastCalc()));
    } catch (const std::exception &e) {
        ui_.error(failureText(e, QStringLiteral("перерасчете табеля")));
    }
    employee_->setEnabled(true);
    from_->setEnabled(true);
    to_->setEnabled(true);
    return stored;
}

// ---------------------------------------------------------------- TFTDay

TFTDay::TFTDay(core::Session &s, Interaction &ui, int codTab, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), code_(codTab)
{
    // The header lines and the day rows load in one guarded block; if it fails, the grid stays
    // empty.
    setWindowTitle(QStringLiteral("Готовность табеля по дням"));
    setProperty("helpContext", 31);
    auto *top = new QVBoxLayout(this);
    // The service lives only for the constructor; the export builds its own.
    timesheet::CalcControlService svc(s_);
    grid_ = makeGrid(this, {QStringLiteral("Дата"), QStringLiteral("Все ошибки обработаны")});
    guarded(ui_, QStringLiteral("загрузке готовности табеля"), [&] {
        const timesheet::ReadinessHeader h = svc.readinessHeader(code_);
        for (const QString &line : {h.department, h.period, h.lastCalc})
            top->addWidget(new QLabel(line, this));
        const auto days = svc.readiness(code_);
        grid_->setRowCount(int(days.size()));
        for (int i = 0; i < int(days.size()); ++i) {
            setCell(grid_, i, 0, days[size_t(i)].day.toShortDate());
            setCell(grid_, i, 1, days[size_t(i)].allProcessed ? QStringLiteral("Да") : QStringLiteral("Нет"));
        }
    });
    top->addWidget(grid_);
    auto *print = new QPushButton(QStringLiteral("Создать отчет в формате MSExcel"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(print, &QPushButton::clicked, this, [this] { exportWorkbook(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(exit);
    top->addLayout(buttons);
}

void TFTDay::exportWorkbook()
{
    // The busy cursor covers only the writing. An empty path means nothing was written, and
    // nothing is opened.
    guarded(ui_, QStringLiteral("создании отчета"), [this] {
        QString path;
        {
            BusyCursor busy;
            path = timesheet::CalcControlService(s_).writeReadiness(code_, ui_);
        }
        if (!path.isEmpty())
            openWithDesktop(ui_, path);
    });
}

// ---------------------------------------------------------------- TFContrTab

TFContrTab::TFContrTab(core::Session &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setWindowTitle(QStringLiteral("Контроль расчета табелей"));
    setProperty("helpContext", 140);
    resize(900, 500);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    top->setMenuBar(bar);
    QMenu *actions = bar->addMenu(QStringLiteral("Действия "));
    actions->addAction(QStringLiteral("Просмотреть готовность табеля по дням"), this, [this] { showReadiness(); });
    QAction *close = actions->addAction(QStringLiteral("Закрыть табель"), this, [this] { closeTimesheet(); });
    // Closing needs canControl; the reopen item is added only when canReopen allows it.
    close->setEnabled(svc_.canControl());
    if (svc_.canReopen())
        actions->addAction(QStringLiteral("Открыть табель"), this, [this] { openTimesheet(); });
    QMenu *filter = bar->addMenu(QStringLiteral("Фильтр "));
    // F9 reloads with the current filter and passes the selected timesheet's code so it can be
    // selected again. Each shortcut action is also added to the dialog, so its key works without
    // the menu open.
    QAction *set = filter->addAction(QStringLiteral("Установить"), this, [this] { reload(currentCode()); });
    set->setShortcut(QKeySequence(Qt::Key_F9));
    addAction(set);
    // now is taken once. The cancel action resets the period to this month at construction, not to
    // the month at the moment of the click.
    const Moment now = s_.clock->now();
    // Only the department key is cleared; nothing is reloaded until the filter is applied.
    QAction *clearKeys = filter->addAction(QStringLiteral("Очистить ключи фильтра"), this, [this] {
        department_->setCurrentIndex(0);
    });
    clearKeys->setShortcut(QKeySequence(Qt::Key_F12));
    addAction(clearKeys);
    QAction *cancel = filter->addAction(QStringLiteral("Отменить"), this, [this, now] {
        department_->setCurrentIndex(0);
        month1_->setCurrentIndex(now.month() - 1);
        year1_->setValue(now.year());
        month2_->setCurrentIndex(now.month() - 1);
        year2_->setValue(now.year());
        reload();
    });
    cancel->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(cancel);
    bar->addAction(QStringLiteral("Выход "), this, &QDialog::accept);

    auto *keys = new QHBoxLayout;
    department_ = new QComboBox(this);
    guarded(ui_, QStringLiteral("загрузке подразделений"), [this] { fillDepartments(s_, department_); });
    keys->addWidget(new QLabel(QStringLiteral("Подразделение"), this));
    keys->addWidget(department_, 1);
    // The default period runs from the previous month to the current one.
    periodRow(this, keys, QStringLiteral("Период:  с"), monthsNominative(), month1_, year1_, now.addMonths(-1));
    periodRow(this, keys, QStringLiteral("по"), monthsNominative(), month2_, year2_, now);
    top->addLayout(keys);

    grid_ = makeGrid(this, {QStringLiteral("Период"), QStringLiteral("Подразделение"),
                            QStringLiteral("Последняя рассчитан- ная дата"), QStringLiteral("Все ошибки об- работаны"),
                            QStringLiteral("Рассчитал оператор"), QStringLiteral("Табель закрыт"),
                            QStringLiteral("Дата закрытия"), QStringLiteral("Закрыл оператор")});
    // Clicking a column title sorts the rows; reload turns sorting off while it fills the grid, so
    // rows do not move between setCell calls.
    grid_->setSortingEnabled(true);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { showReadiness(); });
    top->addWidget(grid_);
    auto *buttons = new QHBoxLayout;
    auto *byDays = new QPushButton(QStringLiteral("Просмотреть по дням"), this);
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть табель"), this);
    closeButton->setEnabled(svc_.canControl());
    connect(byDays, &QPushButton::clicked, this, [this] { showReadiness(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeTimesheet(); });
    buttons->addWidget(byDays);
    buttons->addWidget(closeButton);
    buttons->addStretch();
    top->addLayout(buttons);
    reload();
}

int TFContrTab::currentCode() const
{
    // The timesheet code sits in column 0's UserRole data, so it follows its row through sorting.
    // The result is 0 when no row is current.
    const int r = grid_->currentRow();
    if (r < 0 || !grid_->item(r, 0))
        return 0;
    return grid_->item(r, 0)->data(Qt::UserRole).toInt();
}

void TFContrTab::reload(int keepCode)
{
    guarded(ui_, QStringLiteral("загрузке списка табелей"), [&] {
        BusyCursor busy;
        // Department code 0, the empty item, means no department filter.
        const int dep = department_->currentData().toInt();
        const Moment from = monthOf(month1_, year1_), to = monthOf(month2_, year2_);
        rows_ = svc_.timesheets(from, to, dep > 0 ? std::optional<int>(dep) : std::nullopt);
        grid_->setSortingEnabled(false);
        grid_->setRowCount(int(rows_.size()));
        const QBrush closedBg{QColor(0xC0, 0xDC, 0xC0)}; // 12639424: light green
        int keepRow = -1;
        for (int i = 0; i < int(rows_.size()); ++i) {
            const timesheet::TimesheetInfo &t = rows_[size_t(i)];
            // Closed timesheets get the background on every cell of their row.
            const QBrush bg = t.closed ? closedBg : QBrush();
            setCell(grid_, i, 0, t.month.toString(u"MM.yyyy"), bg);
            grid_->item(i, 0)->setData(Qt::UserRole, t.code);
            setCell(grid_, i, 1, t.departmentName, bg);
            setCell(grid_, i, 2, t.lastCalc ? t.lastCalc->toShortDate() : QString(), bg);
            setCell(grid_, i, 3, t.allProcessed ? QStringLiteral("Да") : QStringLiteral("Нет"), bg);
            setCell(grid_, i, 4, t.nick, bg);
            setCell(grid_, i, 5, t.closed ? QStringLiteral("Да") : QStringLiteral("Нет"), bg);
            setCell(grid_, i, 6, t.closeDate ? t.closeDate->toShortDate() : QString(), bg);
            setCell(grid_, i, 7, t.nickClose, bg);
            if (t.code == keepCode)
                keepRow = i;
        }
        grid_->setSortingEnabled(true);
        if (keepRow >= 0)
            grid_->selectRow(keepRow);
    });
}

void TFContrTab::showReadiness()
{
    const int code = currentCode();
    if (code == 0)
        return;
    TFTDay w(s_, ui_, code, this);
    w.exec();
}

void TFContrTab::closeTimesheet()
{
    // The timesheet is read again by code to get its department and month for close. The grid is
    // reloaded only when close reports success.
    const int code = currentCode();
    if (code == 0)
        return;
    guarded(ui_, QStringLiteral("закрытии табеля"), [&] {
        const auto t = svc_.timesheet(code);
        if (t && svc_.close(t->department, t->month, ui_))
            reload(code);
    });
}

void TFContrTab::openTimesheet()
{
    // The same flow as closing, by code; the list is reloaded only when reopen reports success.
    const int code = currentCode();
    if (code == 0)
        return;
    guarded(ui_, QStringLiteral("открытии табеля"), [&] {
        if (svc_.reopen(code, ui_))
            reload(code);
    });
}

// ---------------------------------------------------------------- TFDelTab

TFDelTab::TFDelTab(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Удаление старых табелей"));
    setProperty("helpContext", 30);
    auto *top = new QVBoxLayout(this);
    depMode_ = new QRadioButton(QStringLiteral("Для подразделения"), this);
    empMode_ = new QRadioButton(QStringLiteral("Для сотрудника"), this);
    department_ = new QComboBox(this);
    employee_ = new QComboBox(this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    guarded(ui_, QStringLiteral("загрузке списков"), [this] {
        fillDepartments(s_, department_);
        employee_->addItem(QString(), 0);
        for (const auto &e : timesheet::allEmployees(s_))
            employee_->addItem(e.fio, e.userId);
    });
    auto *form = new QFormLayout;
    form->addRow(depMode_, department_);
    form->addRow(QString(), children_);
    form->addRow(empMode_, employee_);
    top->addLayout(form);

    const int year = s_.clock->now().year();
    // Settings come from the deletion section of the ini store. Months are stored as 0-based
    // indexes and clamped to 0..11. Without an ini store in year Y, the period runs from January
    // Y-1 to January Y.
    const auto setting = [this](const char *key, int def) {
        return s_.ini ? s_.ini->readInteger(QStringLiteral("Удаление"), QString::fromUtf8(key), def) : def;
    };
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("За период"), this));
    periodRow(this, period, QStringLiteral("с"), monthsGenitive(), month1_, year1_,
              Moment::date(setting("Год1", year - 1), std::clamp(setting("Месяц1", 0), 0, 11) + 1, 1));
    periodRow(this, period, QStringLiteral("по"), monthsNominative(), month2_, year2_,
              Moment::date(setting("Год2", year), std::clamp(setting("Месяц2", 0), 0, 11) + 1, 1));
    top->addLayout(period);

    auto *runButton = new QPushButton(QStringLiteral("Выполнить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(runButton);
    buttons->addWidget(exit);
    top->addLayout(buttons);
}

bool TFDelTab::run()
{
    // With neither mode chosen, employee mode is checked and used.
    if (!depMode_->isChecked() && !empMode_->isChecked())
        empMode_->setChecked(true);
    timesheet::OldTimesheets c;
    c.mode = depMode_->isChecked() ? timesheet::OldTimesheets::Mode::Department
                                   : timesheet::OldTimesheets::Mode::Employee;
    // The department and the employee are each set whenever one is picked, whatever the mode;
    // deleteOld decides which one applies.
    if (const int d = department_->currentData().toInt(); d > 0)
        c.department = d;
    if (const int e = employee_->currentData().toInt(); e > 0)
        c.userId = e;
    c.withChildren = children_->isChecked();
    // A month is passed only when its combo has a current item.
    if (month1_->currentIndex() >= 0)
        c.firstMonth = monthOf(month1_, year1_);
    if (month2_->currentIndex() >= 0)
        c.lastMonth = monthOf(month2_, year2_);
    bool done = false;
    guarded(ui_, QStringLiteral("удалении табелей"), [&] {
        std::optional<timesheet::DeletedTimesheets> r;
        {
            BusyCursor busy;
            r = timesheet::CalcControlService(s_).deleteOld(c, ui_);
        }
        // Without a result from deleteOld, no settings are saved and no message is shown.
        if (!r)
            return;
        // The period is saved only after a deletion completes, so the next opening presets it.
        if (s_.ini) {
            const QString sec = QStringLiteral("Удаление");
            s_.ini->writeInteger(sec, QStringLiteral("Месяц1"), month1_->currentIndex());
            s_.ini->writeInteger(sec, QStringLiteral("Год1"), year1_->value());
            s_.ini->writeInteger(sec, QStringLiteral("Месяц2"), month2_->currentIndex());
            s_.ini->writeInteger(sec, QStringLiteral("Год2"), year2_->value());
        }
        ui_.inform(QStringLiteral("Удаление завершено."));
        done = true;
    });
    return done;
}

// ---------------------------------------------------------------- TFListWT

TFListWT::TFListWT(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setWindowTitle(QStringLiteral("Список рассчитываемых табелей"));
    setProperty("helpContext", 58);
    resize(700, 400);
    auto *top = new QVBoxLayout(this);
    grid_ = makeGrid(this, {QStringLiteral("Подразделение"), QStringLiteral("Дата начала расчета"),
                            QStringLiteral("Рассчиты- ваемая дата"), QStringLiteral("Табельщик")});
    // A title click orders by that column's fixed clause.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        // Indexed by column number; clicks on any other section are ignored.
        static const timesheet::LockOrder orders[] = {timesheet::LockOrder::Department, timesheet::LockOrder::Start,
                                                      timesheet::LockOrder::Day, timesheet::LockOrder::Nick};
        if (col >= 0 && col < 4)
            reload(orders[col]);
    });
    top->addWidget(grid_);
    auto *del = new QPushButton(QStringLiteral("Удалить"), this);
    // Deleting is enabled only with canManageLocks.
    del->setEnabled(svc_.canManageLocks());
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(del, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(exit);
    top->addLayout(buttons);
    reload(order_);
}

void TFListWT::reload(timesheet::LockOrder order)
{
    // The order is kept so that a reload after a deletion keeps the same ordering.
    order_ = order;
    guarded(ui_, QStringLiteral("загрузке списка"), [this] {
        rows_ = svc_.locks(order_);
        grid_->setRowCount(int(rows_.size()));
        for (int i = 0; i < int(rows_.size()); ++i) {
            const timesheet::LockRow &r = rows_[size_t(i)];
            setCell(grid_, i, 0, r.departmentName);
            setCell(grid_, i, 1, r.started.toString(u"dd.MM.yyyy hh:mm"));
            setCell(grid_, i, 2, r.day.toString(u"dd.MM.yyyy"));
            setCell(grid_, i, 3, r.nick);
        }
    });
}

void TFListWT::deleteCurrent()
{
    const int r = grid_->currentRow();
    // The row is checked against rows_ as well, since the grid and rows_ are filled from the same
    // load.
    if (r < 0 || r >= int(rows_.size()))
        return;
    guarded(ui_, QStringLiteral("удалении записи"), [&] {
        if (svc_.deleteLock(rows_[size_t(r)].code, ui_))
            reload(order_);
    });
}

// ---------------------------------------------------------------- TFTabParam

TFTabParam::TFTabParam(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Задайте параметры табеля"));
    setProperty("helpContext", 29);
    auto *form = new QFormLayout;
    department_ = new QComboBox(this);
    guarded(ui_, QStringLiteral("загрузке подразделений"), [this] { fillDepartments(s_, department_); });
    month_ = new QComboBox(this);
    // The blank first item means no month, so index k stands for month k.
    month_->addItem(QString());
    month_->addItems(monthsNominative());
    year_ = new QSpinBox(this);
    year_->setRange(2000, 3000);
    year_->setValue(s_.clock->now().year());
    date_ = new DateField(this, true);
    const QString sec = QStringLiteral("Табель");
    if (s_.ini) {
        department_->setCurrentIndex(
            std::max(0, department_->findData(s_.ini->readInteger(sec, QStringLiteral("Последний отдел"), 0))));
        // The ini store holds the 0-based month; the default -1 selects the blank item.
        month_->setCurrentIndex(s_.ini->readInteger(sec, QStringLiteral("Месяц"), -1) + 1);
    }
    // Every change of month or year resets the date to the first day of the chosen month,
    // replacing any date typed before; with no month the date is cleared.
    const auto monthChanged = [this] {
        const auto m = chosenMonth();
        if (m)
            date_->setDate(qdate(*m));
        else
            date_->clear();
    };
    // Run once before the connections are made, so the date starts in step with the restored
    // month.
    monthChanged();
    connect(month_, &QComboBox::currentIndexChanged, this, monthChanged);
    connect(year_, &QSpinBox::valueChanged, this, monthChanged);
    form->addRow(QStringLiteral("Подразделение"), department_);
    auto *my = new QHBoxLayout;
    my->addWidget(month_);
    my->addWidget(year_);
    form->addRow(QStringLiteral("Месяц"), my);
    form->addRow(QStringLiteral("Дата"), date_);
    auto *find = new QPushButton(QStringLiteral("Найти последнюю рассчитанную дату"), this);
    connect(find, &QPushButton::clicked, this, [this] { findLastCalc(); });
    auto *nextButton = new QPushButton(QStringLiteral("Далее"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(nextButton, &QPushButton::clicked, this, [this] {
        if (next())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(find);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(nextButton);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
}

std::optional<Moment> TFTabParam::chosenMonth() const
{
    if (month_->currentIndex() <= 0)
        return std::nullopt;
    // Example: index 3 with year Y gives the first day of March Y.
    return Moment::date(year_->value(), month_->currentIndex(), 1);
}

void TFTabParam::findLastCalc()
{
    const int dep = department_->currentData().toInt();
    const auto m = chosenMonth();
    if (dep <= 0) {
        ui_.warn(QStringLiteral("Не выбран отдел!"));
        return;
    }
    if (!m) {
        ui_.warn(QStringLiteral("Не указан месяц!"));
        return;
    }
    guarded(ui_, QStringLiteral("поиске последней рассчитанной даты"), [&] {
        // The date changes only when the service finds a last calculated date; otherwise the field
        // keeps its value.
        if (const auto last = timesheet::CalcControlService(s_).lastCalcDate(dep, *m))
            date_->setDate(qdate(*last));
    });
}

std::optional<TFTabParam::Result> TFTabParam::next()
{
    const int dep = department_->currentData().toInt();
    const auto m = chosenMonth();
    const auto d = moment(date_);
    // The department and month are kept once both are chosen, before the date is checked.
    if (dep > 0 && m && s_.ini) {
        s_.ini->writeInteger(QStringLiteral("Табель"), QStringLiteral("Последний отдел"), dep);
        s_.ini->writeInteger(QStringLiteral("Табель"), QStringLiteral("Месяц"), month_->currentIndex() - 1);
    }
    // Any problem found is shown at the level checkTimesheetParams gives, and the dialog stays
    // open.
    if (const auto bad = timesheet::checkTimesheetParams(dep > 0 ? std::optional<int>(dep) : std::nullopt, m, d)) {
        ui_.message(bad->level, bad->message);
        return std::nullopt;
    }
    // The result holds the department code and name, the first and last days of the month
    // (addMonths(1).addDays(-1)) and the chosen date.
    result_ = Result{dep, department_->currentText(), *m, m->addMonths(1).addDays(-1), *d};
    return result_;
}

// ---------------------------------------------------------------- TFFiltrDayTab

TFFiltrDayTab::TFFiltrDayTab(Interaction &ui, QWidget *parent) : QDialog(parent), ui_(ui)
{
    setWindowTitle(QStringLiteral("Фильтр табеля"));
    setProperty("helpContext", 29);
    depLabel_ = new QLabel(this);
    auto *group = new QGroupBox(QStringLiteral("Загрузить  табель"), this);
    all_ = new QRadioButton(QStringLiteral("всех сотрудников подразделения"), group);
    oneEmployee_ = new QRadioButton(QStringLiteral("сотрудника"), group);
    oneBrigade_ = new QRadioButton(QStringLiteral("бригады"), group);
    employee_ = new QComboBox(group);
    brigade_ = new QComboBox(group);
    all_->setChecked(true);
    auto *grid = new QFormLayout(group);
    grid->addRow(all_);
    grid->addRow(oneEmployee_, employee_);
    grid->addRow(oneBrigade_, brigade_);
    // Picking an employee or a brigade selects its choice and clears the other list;
    // "всех сотрудников подразделения" clears both.
    connect(employee_, &QComboBox::activated, this, [this] {
        oneEmployee_->setChecked(true);
        brigade_->setCurrentIndex(-1);
    });
    connect(brigade_, &QComboBox::activated, this, [this] {
        oneBrigade_->setChecked(true);
        employee_->setCurrentIndex(-1);
    });
    connect(all_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            employee_->setCurrentIndex(-1);
            brigade_->setCurrentIndex(-1);
        }
    });
    auto *nextButton = new QPushButton(QStringLiteral("Далее"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    connect(nextButton, &QPushButton::clicked, this, [this] {
        if (next())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *top = new QVBoxLayout(this);
    top->addWidget(depLabel_);
    top->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(nextButton);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
}

void TFFiltrDayTab::setDepartment(int code, const QString &name,
                                  const std::vector<timesheet::FilterEmployee> &employees,
                                  const std::vector<timesheet::FilterBrigade> &brigades)
{
    // A different department drops the previous filter and returns to all employees before the
    // lists are refilled.
    if (code != dep_) {
        result_ = {};
        all_->setChecked(true);
    }
    dep_ = code;
    depLabel_->setText(name);
    // The current picks are read before clear() removes them; after the refill findData restores
    // them, or returns -1 to leave a list with no current item.
    const int keepEmployee = employee_->currentData().toInt();
    const int keepBrigade = brigade_->currentData().toInt();
    employee_->clear();
    for (const auto &e : employees)
        employee_->addItem(e.fio, e.userId);
    brigade_->clear();
    for (const auto &b : brigades)
        brigade_->addItem(b.name, b.code);
    employee_->setCurrentIndex(keepEmployee > 0 ? employee_->findData(keepEmployee) : -1);
    brigade_->setCurrentIndex(keepBrigade > 0 ? brigade_->findData(keepBrigade) : -1);
}

std::optional<timesheet::DayFilter> TFFiltrDayTab::next()
{
    timesheet::DayFilter f;
    // In all-employees mode the filter keeps its default kind. A list with no current item passes
    // code 0.
    if (oneEmployee_->isChecked()) {
        f.kind = timesheet::DayFilterKind::Employee;
        f.employee = employee_->currentIndex() >= 0 ? employee_->currentData().toInt() : 0;
    } else if (oneBrigade_->isChecked()) {
        f.kind = timesheet::DayFilterKind::Brigade;
        f.brigade = brigade_->currentIndex() >= 0 ? brigade_->currentData().toInt() : 0;
        f.brigadeName = brigade_->currentText();
    }
    // A non-empty text from checkDayFilter is shown as an error and keeps the dialog open.
    if (const QString bad = timesheet::checkDayFilter(f); !bad.isEmpty()) {
        ui_.error(bad);
        return std::nullopt;
    }
    result_ = f;
    return f;
}

} // namespace tabu::ui
