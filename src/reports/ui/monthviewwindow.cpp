/*
 * Provides two dialogs for the monthly timesheet view. TFFiltrTab gathers a department, month,
 * year and a choice of all staff, one employee or a brigade, checks them through
 * checkMonthViewChoice and keeps the resulting request; it also remembers the department and month
 * in the INI section "Табель". TFViewTabel runs that dialog, loads the chosen month with a
 * progress window and shows it in two tables that share rows: the name columns stay fixed while
 * the day columns scroll. A third table lists the current employee's errors, or the timesheet's
 * general ones. An opener function registered once from outside shows an employee's entries and
 * exits on F11.
 */
#include "reports/ui/monthviewwindow.h"

#include "base/errors.h"
#include "core/departmenttree.h"
#include "core/timekeepers.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/tfmain.h"
#include "core/ui/widgetinteraction.h"
#include "reports/timesheetlist.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>

namespace tabu::ui {

namespace {

// The INI section and keys under which both dialogs keep their choices on this computer.
const QString kSection = QStringLiteral("Табель");
const QString kModeKey = QStringLiteral("За месяц");
const QString kPostKey = QStringLiteral("Показывать должности");
const QString kLastDepartmentKey = QStringLiteral("Последний отдел");
const QString kMonthKey = QStringLiteral("Месяц");

// Index 0 is January. The month combo puts an empty entry first, so a combo index equals the month
// number.
const QStringList kMonths = {
    QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),    QStringLiteral("апрель"),
    QStringLiteral("май"),    QStringLiteral("июнь"),    QStringLiteral("июль"),    QStringLiteral("август"),
    QStringLiteral("сентябрь"), QStringLiteral("октябрь"), QStringLiteral("ноябрь"), QStringLiteral("декабрь")};

QTableWidgetItem *readOnlyItem(const QString &text)
{
    // The table the item is set into takes ownership of it.
    auto *it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// Default gives an invalid QColor, so callers set a colour only for the other values.
QColor colourOf(reports::CellColour c)
{
    switch (c) {
    case reports::CellColour::Navy: return QColor(0x00, 0x00, 0x80);
    case reports::CellColour::Maroon: return QColor(0x80, 0x00, 0x00);
    case reports::CellColour::Default: break;
    }
    return {};
}

MonthEntriesExitsOpener &entriesExitsOpener()
{
    // A function-local static exists before its first use. It stays empty until
    // setMonthViewEntriesExitsOpener stores a function.
    static MonthEntriesExitsOpener opener;
    return opener;
}

// The enterprise structure as the main window holds it; read for the timekeeper's
// departments when there is no main window (a window opened on its own).
std::vector<core::DepartmentNode> departmentTree(core::Session &s, QWidget *parent)
{
    // The nearest TFMain among the parents already holds the structure, so it is not read again.
    for (QWidget *w = parent; w; w = w->parentWidget())
        if (auto *main = qobject_cast<TFMain *>(w))
            return main->departments();
    // Here only "ALL" after trimming means every department. Any other value is turned into codes
    // by scopeCodes.
    const bool all = s.keeper.workDepartments.trimmed() == u"ALL";
    return core::buildDepartmentTree(*s.vorta, all, all ? QList<int>{} : core::scopeCodes(s.keeper.workDepartments),
                                     s.fullDepartmentNames);
}

} // namespace

void setMonthViewEntriesExitsOpener(MonthEntriesExitsOpener opener)
{
    // Windows built before this call keep their F11 action disabled, since they check the opener
    // only in their constructor.
    entriesExitsOpener() = std::move(opener);
}

// ---- TFFiltrTab ----

TFFiltrTab::TFFiltrTab(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Задайте параметры табеля"));
    setProperty("helpContext", TFViewTabel::kHelpContext);
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Подразделение"), this));
    dep_ = new QComboBox(this);
    // The empty first entry stands for "no department". Every check below treats index 0 as no
    // choice.
    dep_->addItem(QString());
    // Any error while reading the list is reported through ui_ with this description, and the list
    // keeps the entries already added.
    guarded(ui_, QStringLiteral("чтении списка подразделений"), [this] {
        for (const core::DepartmentItem &d : core::scopeDepartments(*s_.vorta, s_.keeper, s_.clock->now()))
            dep_->addItem(s_.fullDepartmentNames && !d.fullName.isEmpty() ? d.fullName : d.name, d.code);
    });
    row->addWidget(dep_, 1);
    depSearch_ = new QPushButton(QStringLiteral("..."), this);
    depSearch_->setToolTip(QStringLiteral("Поиск подразделения в структуре предприятия"));
    connect(depSearch_, &QPushButton::clicked, this, [this] { findDepartment(); });
    row->addWidget(depSearch_);
    top->addLayout(row);

    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Месяц"), this));
    month_ = new QComboBox(this);
    month_->addItem(QString());
    month_->addItems(kMonths);
    period->addWidget(month_);
    period->addWidget(new QLabel(QStringLiteral("Год"), this));
    year_ = new QSpinBox(this);
    year_->setRange(1900, 9999);
    period->addWidget(year_);
    period->addStretch(1);
    top->addLayout(period);

    auto *who = new QGroupBox(QStringLiteral("Показывать"), this);
    auto *wl = new QVBoxLayout(who);
    all_ = new QRadioButton(QStringLiteral("для всех сотрудников подразделения"), who);
    one_ = new QRadioButton(QStringLiteral("для сотрудника"), who);
    brigade_ = new QRadioButton(QStringLiteral("для бригады"), who);
    all_->setChecked(true);
    emp_ = new QComboBox(who);
    tabn_ = new QLineEdit(who);
    tabn_->setPlaceholderText(QStringLiteral("Таб.№"));
    brig_ = new QComboBox(who);
    wl->addWidget(all_);
    auto *er = new QHBoxLayout;
    er->addWidget(one_);
    er->addWidget(emp_, 1);
    er->addWidget(tabn_);
    wl->addLayout(er);
    auto *br = new QHBoxLayout;
    br->addWidget(brigade_);
    br->addWidget(brig_, 1);
    wl->addLayout(br);
    top->addWidget(who);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *nextButton = new QPushButton(QStringLiteral("Далее"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(nextButton);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(nextButton, &QPushButton::clicked, this, [this] { next(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Presets: the last department and month of this computer, the current year.
    const Moment today = s_.clock->now();
    year_->setValue(today.year());
    // The saved department is restored only when it is still in the list; otherwise the empty
    // entry stays current.
    const int lastDep = s_.ini->readInteger(kSection, kLastDepartmentKey, 0);
    if (const int i = dep_->findData(lastDep); lastDep != 0 && i > 0)
        dep_->setCurrentIndex(i);
    // The saved value is the combo index, which equals the month number. A value outside 1 to 12
    // falls back to the current month.
    const int m = s_.ini->readInteger(kSection, kMonthKey, today.month());
    month_->setCurrentIndex(m >= 1 && m <= 12 ? m : today.month());
    // The lists are filled once here, before the change signals are connected, so the presets
    // above do not trigger repeated reads.
    fillLists();

    connect(dep_, &QComboBox::currentIndexChanged, this, [this] { fillLists(); });
    connect(month_, &QComboBox::currentIndexChanged, this, [this] { fillLists(); });
    connect(year_, &QSpinBox::valueChanged, this, [this] { fillLists(); });
    // activated fires only on the user's own choice, which then also selects the matching radio
    // button.
    connect(emp_, &QComboBox::activated, this, [this] { one_->setChecked(true); });
    connect(brig_, &QComboBox::activated, this, [this] { brigade_->setChecked(true); });
    connect(tabn_, &QLineEdit::returnPressed, this, [this] {
        // The search by personnel number picks the employee and his choice.
        for (int i = 0; i < emp_->count(); ++i)
            if (emp_->itemData(i, Qt::UserRole + 1).toString() == tabn_->text().trimmed()) {
                emp_->setCurrentIndex(i);
                one_->setChecked(true);
                return;
            }
    });
}

void TFFiltrTab::fillLists()
{
    // Both lists are emptied first, so an empty department leaves them empty.
    emp_->clear();
    brig_->clear();
    if (dep_->currentIndex() <= 0)
        return;
    const int dep = dep_->currentData().toInt();
    guarded(ui_, QStringLiteral("чтении списков сотрудников и бригад"), [&] {
        // With the blank month chosen, std::max turns index 0 into January, only for reading the
        // lists.
        const Moment month = Moment::date(year_->value(), std::max(1, month_->currentIndex()), 1);
        for (const reports::MonthViewPerson &p : reports::monthViewEmployees(s_, dep, month)) {
            // The item data is the user id that next() passes on; the personnel number is kept as
            // a second role for the search.
            emp_->addItem(p.fullName + QStringLiteral(" (") + p.tabn + u')', p.userId);
            emp_->setItemData(emp_->count() - 1, p.tabn, Qt::UserRole + 1);
        }
        for (const auto &[code, name] : reports::TimesheetListService(s_).brigades(dep))
            brig_->addItem(name, code);
    });
}

void TFFiltrTab::findDepartment()
{
    guarded(ui_, QStringLiteral("выборе подразделения"), [&] {
        // A picked department arrives as its code and name; cancelling the picker changes nothing.
        if (const auto chosen = TFDepPicker::pick(departmentTree(s_, this), ui_, this, s_.ini))
            selectDepartment(chosen->first, chosen->second);
    });
}

void TFFiltrTab::selectDepartment(int code, const QString &name)
{
    // When the code is not found, findData gives -1. The department is then added at the end of
    // the list.
    int i = dep_->findData(code);
    if (i <= 0) {
        // A department of the structure the list does not hold (closed by now, say): the
        // month may be from its time; the loading checks the right to see it.
        dep_->addItem(name, code);
        i = dep_->count() - 1;
    }
    dep_->setCurrentIndex(i);
}

QString TFFiltrTab::departmentName() const { return dep_->currentIndex() > 0 ? dep_->currentText() : QString(); }

bool TFFiltrTab::next()
{
    // Each field is set only when chosen. The employee and brigade are passed whatever the kind,
    // and checkMonthViewChoice decides what the choice needs.
    reports::MonthViewChoice c;
    if (dep_->currentIndex() > 0) {
        c.department = dep_->currentData().toInt();
        c.departmentName = dep_->currentText();
    }
    if (month_->currentIndex() > 0)
        c.month = Moment::fromYmd(year_->value(), month_->currentIndex(), 1);
    // The kind is 1 for one employee, 3 for a brigade and 0 for all employees.
    c.kind = one_->isChecked() ? 1 : brigade_->isChecked() ? 3 : 0;
    if (emp_->currentIndex() >= 0)
        c.employee = emp_->currentData().toInt();
    if (brig_->currentIndex() >= 0)
        c.brigade = brig_->currentData().toInt();
    try {
        request_ = reports::checkMonthViewChoice(s_, c);
    } catch (const UserError &e) {
        // A refused choice is shown to the user, and the dialog stays open for a correction.
        ui_.error(e.text());
        return false;
    }
    // The department and the month's combo index are saved only after the check has passed.
    s_.ini->writeInteger(kSection, kLastDepartmentKey, *c.department);
    s_.ini->writeInteger(kSection, kMonthKey, month_->currentIndex());
    accept();
    return true;
}

// ---- TFViewTabel ----

TFViewTabel::TFViewTabel(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Табель рабочего времени"));
    setProperty("helpContext", kHelpContext);
    resize(1100, 650);
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    QMenu *actions = menu->addMenu(QStringLiteral("Действия  "));
    // The menu entry and the button below both run chooseParameters.
    actions->addAction(QStringLiteral("Выбрать подразделение и период"), this, [this] { chooseParameters(); });
    entriesExitsAction_ = actions->addAction(QStringLiteral("Информация о входах/выходах сотрудника"), this,
                                             [this] { showEntriesExits(); });
    // The action is also added to the dialog itself, so F11 works anywhere in this window and not
    // only from the open menu.
    entriesExitsAction_->setShortcut(Qt::Key_F11);
    entriesExitsAction_->setShortcutContext(Qt::WindowShortcut);
    entriesExitsAction_->setEnabled(bool(entriesExitsOpener()));
    addAction(entriesExitsAction_);
    QMenu *viewMenu = menu->addMenu(QStringLiteral("Вид "));
    viewMenu->addAction(QStringLiteral("Развернуть журнал ошибок"), this, [this] { setErrorsExpanded(true); });
    viewMenu->addAction(QStringLiteral("Свернуть журнал ошибок"), this, [this] { setErrorsExpanded(false); });
    postAction_ = viewMenu->addAction(QStringLiteral("Показывать должность"));
    postAction_->setCheckable(true);
    QMenu *search = menu->addMenu(QStringLiteral("Поиск "));
    search->addAction(QStringLiteral("Найти сотрудника"), this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Найти сотрудника"), QStringLiteral("ФИО или Таб.№"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok && !text.trimmed().isEmpty() && !findEmployee(text))
            ui_.inform(QStringLiteral("Сотрудник не найден!"));
    });
    menu->addAction(QStringLiteral("Выход "), this, &QDialog::reject);

    auto *bar = new QHBoxLayout;
    auto *choose = new QPushButton(QStringLiteral("Выбрать подразделение и период"), this);
    connect(choose, &QPushButton::clicked, this, [this] { chooseParameters(); });
    bar->addWidget(choose);
    auto *toggle = new QPushButton(QStringLiteral("Развернуть/свернуть журнал ошибок"), this);
    // While the grid is visible, the toggle hides it so the error log fills the splitter;
    // otherwise it shows the grid again.
    connect(toggle, &QPushButton::clicked, this, [this] { setErrorsExpanded(!gridPanel_->isHidden()); });
    bar->addWidget(toggle);
    auto *modeBox = new QGroupBox(QStringLiteral("Показывать"), this);
    auto *ml = new QHBoxLayout(modeBox);
    modes_ = new QButtonGroup(this);
    // The button ids 0 to 2 are cast straight to MonthViewMode, so this order must match the
    // enumeration.
    const char16_t *modeTitles[] = {u"Все", u"Только итоги", u"Только длительность"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QString::fromUtf16(modeTitles[i]), modeBox);
        modes_->addButton(b, i);
        ml->addWidget(b);
    }
    bar->addWidget(modeBox);
    bar->addStretch(1);
    top->addLayout(bar);

    auto *caption = new QHBoxLayout;
    // The department field: entering it shows the general errors of the timesheet.
    title_ = new QLineEdit(this);
    title_->setReadOnly(true);
    // The field is read-only; its focus event in eventFilter switches the error list to the
    // general errors.
    title_->installEventFilter(this);
    lastCalc_ = new QLabel(this);
    caption->addWidget(title_, 1);
    caption->addWidget(lastCalc_);
    top->addLayout(caption);

    auto *split = new QSplitter(Qt::Horizontal, this);
    gridPanel_ = new QWidget(split);
    auto *gl = new QHBoxLayout(gridPanel_);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    // The name columns stay in place while the days scroll: two tables sharing the rows.
    names_ = new QTableWidget(gridPanel_);
    days_ = new QTableWidget(gridPanel_);
    for (QTableWidget *t : {names_, days_}) {
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->verticalHeader()->hide();
        t->verticalHeader()->setDefaultSectionSize(20);
    }
    // The name table scrolls only through days_. Its horizontal bar is always shown, so its row
    // area lines up with days_ when days_ shows its own bar for the day columns.
    names_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    names_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gl->addWidget(names_);
    gl->addWidget(days_, 1);
    // QScrollBar emits valueChanged only on a real change, so the two-way link settles after one
    // step instead of looping.
    connect(days_->verticalScrollBar(), &QScrollBar::valueChanged, names_->verticalScrollBar(), &QScrollBar::setValue);
    connect(names_->verticalScrollBar(), &QScrollBar::valueChanged, days_->verticalScrollBar(), &QScrollBar::setValue);
    // The two tables keep one current row; the current column is the one last moved to,
    // in either table.
    connect(names_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row >= 0 && days_->currentRow() != row)
            days_->setCurrentCell(row, days_->currentColumn() >= 0 ? days_->currentColumn() : 0);
        currentColumn_ = column;
        showErrors();
    });
    connect(days_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row >= 0 && names_->currentRow() != row)
            names_->setCurrentCell(row, std::max(0, names_->currentColumn()));
        // A days_ column is offset by the name columns. With three name columns, days_ column 0 is
        // columns_ index 3.
        currentColumn_ = column < 0 ? -1 : column + nameColumns();
        showErrors();
    });
    connect(names_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sorting is offered only from the name and personnel-number headers. The section index is
        // also the columns_ index, because names_ holds the first columns.
        const auto kind = columns_.at(size_t(section)).kind;
        if (kind == reports::ColumnKind::Name || kind == reports::ColumnKind::Tabn)
            sortByName(kind == reports::ColumnKind::Name);
    });

    errors_ = new QTableWidget(split);
    errors_->setColumnCount(2);
    // The second header shows whose errors are listed, or " Общие" for the general ones.
    errors_->setHorizontalHeaderLabels({QStringLiteral("День"), QString()});
    errors_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    errors_->setSelectionBehavior(QAbstractItemView::SelectRows);
    errors_->verticalHeader()->hide();
    errors_->horizontalHeader()->setStretchLastSection(true);
    split->addWidget(gridPanel_);
    split->addWidget(errors_);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    top->addWidget(split, 1);

    // The saved choices of this computer.
    const int saved = s_.ini->readInteger(kSection, kModeKey, 0);
    // A saved mode outside 0 to 2 falls back to All.
    mode_ = saved >= 0 && saved <= 2 ? reports::MonthViewMode(saved) : reports::MonthViewMode::All;
    modes_->button(int(mode_))->setChecked(true);
    showPost_ = s_.ini->readBool(kSection, kPostKey, false);
    postAction_->setChecked(showPost_);
    // Connected only after the presets, so setting the saved state does not call setMode or write
    // the INI again.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { setMode(reports::MonthViewMode(id)); });
    connect(postAction_, &QAction::toggled, this, [this](bool on) { setShowPost(on); });
    // The first build uses an empty view, which shows an empty grid and the general errors.
    rebuild();
}

TFViewTabel::~TFViewTabel()
{
    // The mode is saved only here. The post switch is saved each time it changes.
    s_.ini->writeInteger(kSection, kModeKey, int(mode_));
}

bool TFViewTabel::eventFilter(QObject *obj, QEvent *e)
{
    // Focus on the department field always reloads the general errors; the event then goes on to
    // the default handling.
    if (obj == title_ && e->type() == QEvent::FocusIn)
        showGeneralErrors();
    return QDialog::eventFilter(obj, e);
}

void TFViewTabel::chooseParameters()
{
    TFFiltrTab dialog(s_, ui_, this);
    // The request is read only after the dialog was accepted, when next() has filled it.
    if (dialog.exec() == QDialog::Accepted)
        load(dialog.request());
}

void TFViewTabel::load(const reports::MonthViewRequest &request)
{
    // The view is replaced and rebuilt only after a complete load. A failed or cancelled load
    // keeps the month shown before.
    bool loaded = false;
    guarded(ui_, QStringLiteral("загрузке табеля"), [&] {
        reports::MonthView v;
        {
            // The month is read on this thread; the progress window is repainted, and its
            // "Отмена" heard, between employees. It goes away however the reading ends.
            struct Closer {
                // Deletes the lazily made progress window and clears the member on every way out
                // of this block: success, cancel or exception.
                QProgressDialog *&p;
                ~Closer()
                {
                    delete p;
                    p = nullptr;
                }
            } closer{progress_};
            const QString caption = reports::monthLoadCaption(s_, request);
            BusyCursor busy;
            try {
                // The progress window is created on the first report, when the total is known.
                // processEvents lets it repaint and hear its button. Returning false asks the
                // loader to stop, which ends in MonthLoadCancelled.
                v = reports::loadMonthView(s_, request, [this, caption](int done, int total) {
                    if (!progress_) {
                        progress_ = new QProgressDialog(caption, QStringLiteral("Отмена"), 0, total, this);
                        progress_->setWindowTitle(windowTitle());
                        progress_->setWindowModality(Qt::WindowModal);
                        progress_->setMinimumDuration(0);
                        progress_->setAutoClose(false);
                        progress_->setAutoReset(false);
                    }
                    progress_->setMaximum(total);
                    progress_->setValue(done);
                    QCoreApplication::processEvents();
                    return !progress_->wasCanceled();
                });
            } catch (const reports::MonthLoadCancelled &) {
                return; // the timekeeper stopped it: the month shown before stays
            }
        }
        view_ = std::move(v);
        loaded = true;
        // A load that found nothing still replaces the view, and the user is told that nothing was
        // calculated.
        if (!view_.found)
            ui_.inform(reports::kNothingCalculated);
    });
    // rebuild runs outside guarded, only when the load succeeded.
    if (loaded)
        rebuild();
}

int TFViewTabel::currentDay() const
{
    // A day column gives its day; a name or total column none (0).
    if (currentColumn_ < 0 || size_t(currentColumn_) >= columns_.size())
        return 0;
    const auto &c = columns_[size_t(currentColumn_)];
    return c.kind == reports::ColumnKind::Day ? c.day : 0;
}

// The four kinds are counted wherever they stand. rebuild and showColumns split columns_ by index,
// so these kinds must come before all others in columns_.
int TFViewTabel::nameColumns() const
{
    int n = 0;
    for (const auto &c : columns_)
        if (c.kind == reports::ColumnKind::Tabn || c.kind == reports::ColumnKind::Name || c.kind == reports::ColumnKind::Post
            || c.kind == reports::ColumnKind::RowKind)
            ++n;
    return n;
}

void TFViewTabel::rebuild()
{
    QString title = view_.departmentName;
    if (!view_.brigadeName.isEmpty())
        title += QStringLiteral(", бригада \"") + view_.brigadeName + u'"';
    if (view_.daysInMonth > 0)
        title += QStringLiteral(": ") + kMonths.at(view_.first.month() - 1) + u' ' + QString::number(view_.first.year());
    title_->setText(title);
    lastCalc_->setText(view_.lastCalc ? QStringLiteral("Последняя рассчитанная дата: ") + view_.lastCalc->toShortDate()
                                      : QString());
    columns_ = reports::monthViewColumns(view_, mode_, showPost_);
    // 0 forces showErrors to read the list again for the first employee it meets.
    errorsUser_ = 0;   // the error list is read again for the view now shown
    currentColumn_ = -1;
    const int fixed = nameColumns();
    const int rows = int(view_.rows.size());
    names_->clear();
    days_->clear();
    names_->setColumnCount(fixed);
    days_->setColumnCount(int(columns_.size()) - fixed);
    names_->setRowCount(rows);
    days_->setRowCount(rows);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const auto &c = columns_[i];
        // A '|' in a column title is shown as a line break in the header.
        auto *h = new QTableWidgetItem(QString(c.title).replace(u'|', u'\n'));
        // Holidays are tested first, so a day that is both a holiday and a day off gets the maroon
        // header.
        if (c.kind == reports::ColumnKind::Day && view_.isHoliday(c.day))
            h->setForeground(colourOf(reports::CellColour::Maroon));
        else if (c.kind == reports::ColumnKind::Day && view_.isDayOff(c.day))
            h->setForeground(QColor(Qt::red));
        if (int(i) < fixed)
            names_->setHorizontalHeaderItem(int(i), h);
        else
            days_->setHorizontalHeaderItem(int(i) - fixed, h);
    }
    const QColor buttonFace = palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        const auto &row = view_.rows[size_t(r)];
        // Every cell of every column is made here, hidden columns included. setMode and
        // setShowPost later only hide or show columns.
        for (size_t i = 0; i < columns_.size(); ++i) {
            const auto cell = reports::monthViewCell(view_, row, columns_[i]);
            auto *it = readOnlyItem(cell.text);
            if (cell.bold) {
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
            }
            if (cell.colour != reports::CellColour::Default)
                it->setForeground(colourOf(cell.colour));
            if (cell.background == reports::CellBackground::Aqua)
                it->setBackground(QColor(0x00, 0xFF, 0xFF));
            else if (cell.background == reports::CellBackground::ButtonFace)
                it->setBackground(buttonFace);
            if (columns_[i].kind == reports::ColumnKind::Total || columns_[i].kind == reports::ColumnKind::Day)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (int(i) < fixed)
                names_->setItem(r, int(i), it);
            else
                days_->setItem(r, int(i) - fixed, it);
        }
    }
    showColumns();
    names_->resizeColumnsToContents();
    // The fixed width is the sum of the visible column widths plus a small margin, so the names
    // table never needs to scroll sideways.
    names_->setFixedWidth(names_->horizontalHeader()->length() + 4);
    // The first employee is selected on the first day-table column, which also loads his errors.
    // An empty view shows the general errors instead.
    if (rows > 0)
        setCurrent(0, fixed);
    else
        showGeneralErrors();
}

void TFViewTabel::showColumns()
{
    const int fixed = nameColumns();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const auto &c = columns_[i];
        if (int(i) < fixed) {
            names_->setColumnHidden(int(i), !c.visible);
        } else {
            days_->setColumnHidden(int(i) - fixed, !c.visible);
            // Only separator and day columns get fixed widths; the other columns keep their
            // current widths.
            if (c.kind == reports::ColumnKind::Separator)
                days_->setColumnWidth(int(i) - fixed, 4);
            else if (c.kind == reports::ColumnKind::Day)
                days_->setColumnWidth(int(i) - fixed, 46);
        }
    }
}

void TFViewTabel::setMode(reports::MonthViewMode mode)
{
    // Only visibility is refreshed, without rebuilding the cells. This relies on monthViewColumns
    // giving the same columns in the same order for every mode, differing only in which are
    // visible.
    mode_ = mode;
    // The radio button is set only when it differs, so a call from the button group does not act
    // twice.
    if (modes_->checkedId() != int(mode))
        modes_->button(int(mode))->setChecked(true);
    columns_ = reports::monthViewColumns(view_, mode_, showPost_);
    showColumns();
}

void TFViewTabel::setShowPost(bool on)
{
    showPost_ = on;
    s_.ini->writeBool(kSection, kPostKey, on);
    if (postAction_->isChecked() != on)
        postAction_->setChecked(on);
    columns_ = reports::monthViewColumns(view_, mode_, showPost_);
    showColumns();
    // The post column sits among the name columns, so the names table's width is fitted again.
    names_->setFixedWidth(names_->horizontalHeader()->length() + 4);
}

void TFViewTabel::sortByName(bool byName)
{
    // The current employee is remembered by user id, 0 when no row is current. After sorting and
    // rebuilding, the selection moves back to that employee.
    const int keep = names_->currentRow() >= 0 && size_t(names_->currentRow()) < view_.rows.size()
                         ? view_.rows[size_t(names_->currentRow())].userId : 0;
    reports::sortMonthView(view_, byName);
    rebuild();
    for (size_t r = 0; r < view_.rows.size(); ++r)
        if (view_.rows[r].userId == keep) {
            setCurrent(int(r), nameColumns());
            break;
        }
}

void TFViewTabel::setErrorsExpanded(bool expanded)
{
    // Expanding hides the grid so that the error list takes the whole splitter. The error list
    // itself is never hidden.
    gridPanel_->setHidden(expanded);
}

bool TFViewTabel::findEmployee(const QString &text)
{
    const QString t = text.trimmed();
    for (size_t r = 0; r < view_.rows.size(); ++r) {
        const auto &row = view_.rows[r];
        // Rows with fact set are skipped. The first other row whose name contains the text in any
        // case, or whose personnel number equals it exactly, is chosen.
        if (!row.fact && (row.fullName.contains(t, Qt::CaseInsensitive) || row.tabn == t)) {
            // The found row is selected on the first day-table column, which also shows its
            // errors.
            setCurrent(int(r), nameColumns());
            return true;
        }
    }
    return false;
}

void TFViewTabel::setCurrent(int row, int column)
{
    const int fixed = nameColumns();
    // column counts in columns_. Indices below the name-column count go to names_; the others are
    // offset into days_.
    if (column < fixed)
        names_->setCurrentCell(row, column);
    else
        days_->setCurrentCell(row, column - fixed);
    currentColumn_ = column;
    showErrors();
}

void TFViewTabel::showEntriesExits()
{
    const MonthEntriesExitsOpener &open = entriesExitsOpener();
    // The current row of days_ is used first, then that of names_. The two are kept equal by the
    // handlers in the constructor.
    const int row = days_->currentRow() >= 0 ? days_->currentRow() : names_->currentRow();
    if (!open || row < 0 || size_t(row) >= view_.rows.size())
        return;
    const reports::MonthViewRow &r = view_.rows[size_t(row)];
    // The range of days to show is derived from the current day, which is 0 when the current
    // column is not a day.
    const reports::EntriesExitsDays days = reports::entriesExitsDays(view_, r, currentDay());
    guarded(ui_, QStringLiteral("показе входов и выходов"), [&] { open(s_, ui_, this, r.userId, days.from, days.to); });
}

void TFViewTabel::showErrors()
{
    const int row = days_->currentRow() >= 0 ? days_->currentRow() : names_->currentRow();
    if (row < 0 || size_t(row) >= view_.rows.size())
        return;
    const auto &r = view_.rows[size_t(row)];
    const int day = currentDay();
    // The log is read from the database only when the employee changes; moving along one row just
    // moves the selection.
    if (errorsUser_ != r.userId) {
        errorsUser_ = r.userId;
        errors_->setRowCount(0);
        errors_->horizontalHeaderItem(1)->setText(r.fullName);
        guarded(ui_, QStringLiteral("чтении журнала ошибок"), [&] {
            const auto errs = reports::monthViewErrors(s_, view_, r.userId);
            errors_->setRowCount(int(errs.size()));
            for (size_t i = 0; i < errs.size(); ++i) {
                errors_->setItem(int(i), 0, readOnlyItem(QString::number(errs[i].day)));
                errors_->setItem(int(i), 1, readOnlyItem(errs[i].text));
            }
        });
    }
    // The list stands on the error of the current column's day.
    for (int i = 0; i < errors_->rowCount(); ++i)
        if (day > 0 && errors_->item(i, 0)->text().toInt() == day) {
            errors_->selectRow(i);
            break;
        }
}

void TFViewTabel::showGeneralErrors()
{
    // -1 is never an employee's id, so the next showErrors for any row reads that employee's list
    // again.
    errorsUser_ = -1;
    errors_->setRowCount(0);
    errors_->horizontalHeaderItem(1)->setText(QStringLiteral(" Общие"));
    guarded(ui_, QStringLiteral("чтении журнала ошибок"), [&] {
        const auto errs = reports::monthViewErrors(s_, view_, -1);
        errors_->setRowCount(int(errs.size()));
        for (size_t i = 0; i < errs.size(); ++i) {
            errors_->setItem(int(i), 0, readOnlyItem(QString::number(errs[i].day)));
            errors_->setItem(int(i), 1, readOnlyItem(errs[i].text));
        }
    });
}

} // namespace tabu::ui
