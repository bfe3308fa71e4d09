/*
 * Two dialogs over stored timesheets. TFChTabel lists them by department and month range, re-sorts
 * by a header click, and produces three report forms for the selected row. TFParReports edits
 * report layouts and the absence columns of each layout. Each dialog keeps row vectors (rows_,
 * layoutRows_, columnRows_) parallel to its table rows, so a table row index is also a vector
 * index. Every user action runs through guarded with the name of its operation. In TFParReports,
 * choosing a layout row reloads its columns, and edits set columnDirty_, which blocks moving a
 * column until it is saved.
 */
#include "reports/ui/timesheetwindows.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "core/ui/widgetinteraction.h"
#include "reports/reportfile.h"
#include "reports/ownform.h"
#include "reports/p5.h"
#include "reports/t13.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>

namespace tabu::ui {

namespace {

// Genitive month names for the "с" side of the period. Index 0 is January; filterFromFields adds 1
// to the index to get the month number.
const QStringList kGenitive = {QStringLiteral("января"),   QStringLiteral("февраля"), QStringLiteral("марта"),
                               QStringLiteral("апреля"),   QStringLiteral("мая"),     QStringLiteral("июня"),
                               QStringLiteral("июля"),     QStringLiteral("августа"), QStringLiteral("сентября"),
                               QStringLiteral("октября"),  QStringLiteral("ноября"),  QStringLiteral("декабря")};
// Nominative month names for the "по" side, indexed the same way as kGenitive.
const QStringList kNominative = {QStringLiteral("январь"),  QStringLiteral("февраль"), QStringLiteral("март"),
                                 QStringLiteral("апрель"),  QStringLiteral("май"),     QStringLiteral("июнь"),
                                 QStringLiteral("июль"),    QStringLiteral("август"),  QStringLiteral("сентябрь"),
                                 QStringLiteral("октябрь"), QStringLiteral("ноябрь"),  QStringLiteral("декабрь")};

// Colour value 12639424 of the closed timesheets: blue C0, green DC, red C0.
const QColor kClosedColour(0xC0, 0xDC, 0xC0);

// An absent date gives an empty cell; used for the last-calculation and closing dates.
QString dateText(const std::optional<Moment> &m)
{
    return m ? m->toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Cells of the timesheet list are made read-only; the table takes ownership of the item once
// setItem is called.
QTableWidgetItem *item(const QString &text)
{
    auto *it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// The list's columns and the sort each title gives.
struct ListColumn {
    // UTF-16 literal, turned into the header text with QString::fromUtf16 when the table is built.
    const char16_t *title;
    reports::TimesheetSort sort;
};
// The order must match the cells array in reload, because header click index col is used both as
// the table column and as the index into this array.
const ListColumn kListColumns[] = {
    {u"Период", reports::TimesheetSort::Period},
    {u"Подразделение", reports::TimesheetSort::Department},
    {u"Последняя рассчитан- ная дата", reports::TimesheetSort::LastCalc},
    {u"Все ошибки об- работаны", reports::TimesheetSort::Department},
    {u"Рассчитал оператор", reports::TimesheetSort::Nickname},
    {u"Табель закрыт", reports::TimesheetSort::Status},
    {u"Дата закрытия", reports::TimesheetSort::CloseDate},
    {u"Закрыл оператор", reports::TimesheetSort::NicknameClose},
};

} // namespace

// ---- TFChTabel ----

TFChTabel::TFChTabel(core::Session &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setWindowTitle(QStringLiteral("Выбор табеля рабочего времени"));
    // The help context is stored as a dynamic property on the dialog.
    setProperty("helpContext", kHelpContext);
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    QMenu *filterMenu = menu->addMenu(QStringLiteral("Фильтр "));
    // The F9, F10 and F12 menu entries call the same methods as the three filter buttons below.
    filterMenu->addAction(QStringLiteral("Установить"), QKeySequence(Qt::Key_F9), this, [this] { applyFilter(); });
    filterMenu->addAction(QStringLiteral("Отменить"), QKeySequence(Qt::Key_F10), this, [this] { resetFilter(); });
    filterMenu->addAction(QStringLiteral("Очистить ключи фильтра"), QKeySequence(Qt::Key_F12), this,
                          [this] { clearKeys(); });
    QMenu *reportsMenu = menu->addMenu(QStringLiteral("Отчеты  "));
    QAction *ownAction = reportsMenu->addAction(QStringLiteral("Табель"), this, [this] { reportOwn(); });
    // Report commands are enabled by svc_.canReport(), read once here; the buttons below repeat
    // the same check.
    ownAction->setEnabled(svc_.canReport());
    QAction *t13Action = reportsMenu->addAction(QStringLiteral("Табель Т13"), this, [this] { reportT13(); });
    t13Action->setEnabled(svc_.canReport());
    QAction *p5Action = reportsMenu->addAction(QStringLiteral("Табель П5"), this, [this] { reportP5(); });
    p5Action->setEnabled(svc_.canReport());
    menu->addAction(QStringLiteral("Выход "), this, &QDialog::reject);

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Подразделение"), this));
    dep_ = new QComboBox(this);
    // The empty first item means no department key; filterFromFields adds a department only for
    // index > 0.
    dep_->addItem(QString());
    {
        // The departments the timekeeper works with, named as the program shows them.
        const auto rows = svc_.list(reports::TimesheetFilter{1900, 1, 9999, 12, std::nullopt});
        std::map<int, QString> deps;
        for (const auto &r : rows)
            deps.emplace(r.department, r.departmentName);
        for (const auto &[code, name] : deps)
            dep_->addItem(name.isEmpty() ? QString::number(code) : name, code);
    }
    filter->addWidget(dep_, 1);
    filter->addWidget(new QLabel(QStringLiteral("Период:  с"), this));
    fromMonth_ = new QComboBox(this);
    fromMonth_->addItems(kGenitive);
    fromYear_ = new QSpinBox(this);
    // The spin ranges match the bounds of the widest filter used above.
    fromYear_->setRange(1900, 9999);
    filter->addWidget(fromMonth_);
    filter->addWidget(fromYear_);
    filter->addWidget(new QLabel(QStringLiteral("по"), this));
    toMonth_ = new QComboBox(this);
    toMonth_->addItems(kNominative);
    toYear_ = new QSpinBox(this);
    toYear_->setRange(1900, 9999);
    filter->addWidget(toMonth_);
    filter->addWidget(toYear_);
    auto *apply = new QPushButton(QStringLiteral("Установить фильтр - F9"), this);
    connect(apply, &QPushButton::clicked, this, [this] { applyFilter(); });
    filter->addWidget(apply);
    auto *cancel = new QPushButton(QStringLiteral("Отменить фильтр - F10"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { resetFilter(); });
    filter->addWidget(cancel);
    auto *clear = new QPushButton(QStringLiteral("Очистить ключи фильтра - F12"), this);
    connect(clear, &QPushButton::clicked, this, [this] { clearKeys(); });
    filter->addWidget(clear);
    top->addLayout(filter);

    auto *buttons = new QHBoxLayout;
    auto *own = new QPushButton(QStringLiteral("Табель"), this);
    own->setEnabled(svc_.canReport());
    connect(own, &QPushButton::clicked, this, [this] { reportOwn(); });
    buttons->addWidget(own);
    auto *t13 = new QPushButton(QStringLiteral("т13"), this);
    t13->setToolTip(QStringLiteral("Табель Т13"));
    t13->setEnabled(svc_.canReport());
    connect(t13, &QPushButton::clicked, this, [this] { reportT13(); });
    buttons->addWidget(t13);
    auto *p5 = new QPushButton(QStringLiteral("п5"), this);
    p5->setToolTip(QStringLiteral("Табель П5"));
    p5->setEnabled(svc_.canReport());
    connect(p5, &QPushButton::clicked, this, [this] { reportP5(); });
    buttons->addWidget(p5);
    buttons->addStretch(1);
    top->addLayout(buttons);

    table_ = new QTableWidget(this);
    table_->setColumnCount(int(std::size(kListColumns)));
    QStringList titles;
    for (const ListColumn &c : kListColumns)
        titles << QString::fromUtf16(c.title);
    table_->setHorizontalHeaderLabels(titles);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    // The clicked header section picks the sort from kListColumns; sortBy then reapplies the
    // filter.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { sortBy(kListColumns[col].sort); });
    top->addWidget(table_, 1);
    progress_ = new QLabel(this);
    top->addWidget(progress_);
    resize(1000, 560);
    // The first list is the default filter, loaded the same way as "Отменить фильтр".
    guarded(ui_, QStringLiteral("открытии списка табелей"), [this] { resetFilter(); });
}

void TFChTabel::setFilterFields(const reports::TimesheetFilter &f)
{
    // The month boxes hold index month - 1; for example, month 3 selects "марта" or "март".
    fromMonth_->setCurrentIndex(f.fromMonth - 1);
    fromYear_->setValue(f.fromYear);
    toMonth_->setCurrentIndex(f.toMonth - 1);
    toYear_->setValue(f.toYear);
}

reports::TimesheetFilter TFChTabel::filterFromFields() const
{
    // The department stays std::nullopt unless a real department item is chosen.
    reports::TimesheetFilter f{fromYear_->value(), fromMonth_->currentIndex() + 1, toYear_->value(),
                               toMonth_->currentIndex() + 1, std::nullopt};
    if (dep_->currentIndex() > 0)
        f.department = dep_->currentData().toInt();
    return f;
}

void TFChTabel::applyFilter()
{
    // The code of the current timesheet is passed on, so it stays selected if the new list still
    // contains it.
    guarded(ui_, QStringLiteral("установке фильтра"), [this] { reload(currentCode()); });
}

void TFChTabel::resetFilter()
{
    guarded(ui_, QStringLiteral("отмене фильтра"), [this] {
        // The department is cleared first, so the defaults are applied without a department key.
        dep_->setCurrentIndex(0);
        // The default period comes from the ini settings and the session clock's today.
        setFilterFields(reports::defaultTimesheetFilter(*s_.ini, s_.clock->today()));
        reload(currentCode());
    });
}

// Only the department key is cleared; the period and the shown list change only on the next apply.
void TFChTabel::clearKeys()
{
    dep_->setCurrentIndex(0);
}

void TFChTabel::sortBy(reports::TimesheetSort sort)
{
    sort_ = sort;
    applyFilter();
}

void TFChTabel::reload(std::optional<int> keep)
{
    // The busy cursor lasts for the whole read and refill, until busy leaves scope.
    BusyCursor busy;
    // rows_ is replaced as a whole; row i of the table shows rows_[i], and currentCode and report
    // rely on that.
    rows_ = svc_.list(filterFromFields(), sort_);
    table_->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const reports::TimesheetRow &r = rows_[size_t(i)];
        const QString cells[] = {r.periodText(),
                                 r.departmentName,
                                 dateText(r.lastCalc),
                                 r.allErrorsProcessed ? QStringLiteral("Да") : QStringLiteral("Нет"),
                                 r.nickname,
                                 r.closed ? QStringLiteral("Да") : QStringLiteral("Нет"),
                                 dateText(r.closeDate),
                                 r.nicknameClose};
        for (int c = 0; c < int(std::size(cells)); ++c) {
            QTableWidgetItem *it = item(cells[c]);
            // Every cell of a closed timesheet gets the closed colour.
            if (r.closed)
                it->setBackground(kClosedColour);
            table_->setItem(i, c, it);
        }
    }
    table_->resizeColumnsToContents();
    // The previously current timesheet is selected again by code, if it is still listed.
    if (keep)
        selectCode(*keep);
    // When no valid current row remains after that, the first row is selected; an empty list
    // leaves no selection.
    if (!currentCode() && !rows_.empty())
        table_->selectRow(0);
}

std::optional<int> TFChTabel::currentCode() const
{
    const int row = table_->currentRow();
    // Returns nullopt when no row is current or the row index lies outside rows_.
    if (row < 0 || row >= int(rows_.size()))
        return std::nullopt;
    return rows_[size_t(row)].code;
}

void TFChTabel::selectCode(int code)
{
    // Each matching row is selected in turn, so with duplicate codes the last match ends up
    // current.
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].code == code)
            table_->selectRow(i);
}

// Returns nullopt only when the brigade question is cancelled, which the caller treats as doing
// nothing.
std::optional<reports::MonthSheetRequest> TFChTabel::reportRequest(const reports::TimesheetRow &row)
{
    reports::MonthSheetRequest r;
    // Sorting by name is on only when the reports setting "Сортировка" reads "FIO" after trimming.
    r.sortByName = ini::readText(*s_.ini, ini::kReports, QStringLiteral("Сортировка")).trimmed() == u"FIO";
    const auto brigades = svc_.brigades(row.department);
    // A department without brigades skips the question and reports all employees.
    if (brigades.empty())
        return r;
    QStringList options{QStringLiteral("всех сотрудников")};
    for (const auto &[code, name] : brigades)
        options << QStringLiteral("бригады ") + name;
    const auto choice = ui_.choose(QStringLiteral("Табель для"), options);
    if (!choice)
        return std::nullopt;
    // Choice 0 means all employees; choice k picks brigades[k-1]. For example, with brigades
    // {(7,"A"),(9,"B")}, choosing "бригады B" (index 2) sets brigade 9.
    if (*choice > 0)
        r.brigade = brigades[size_t(*choice - 1)].first;
    return r;
}

// Returns the path of the produced file, or an empty string when nothing was produced.
QString TFChTabel::reportT13()
{
    return report(QStringLiteral("создании табеля Т-13"), [this](int code, const reports::MonthSheetRequest &r) {
        return reports::produceT13(s_, code, r, ui_);
    });
}

QString TFChTabel::reportOwn()
{
    return report(QStringLiteral("создании табеля"), [this](int code, const reports::MonthSheetRequest &r) {
        // Answer 0 ("в две строки") passes true to produceOwnForm; cancelling returns an empty
        // path, so nothing is opened.
        const auto layout = ui_.choose(QStringLiteral("Табель"), {QStringLiteral("в две строки"), QStringLiteral("в одну строку")});
        if (!layout)
            return QString();
        return reports::produceOwnForm(s_, code, r, *layout == 0, ui_);
    });
}

QString TFChTabel::reportP5()
{
    return report(QStringLiteral("создании табеля П5"), [this](int code, const reports::MonthSheetRequest &r) {
        return reports::produceP5(s_, code, r, ui_);
    });
}

// Shared by the three reports: takes the current row, asks the request, runs produce and opens the
// result. Returns the produced path, or an empty string.
QString TFChTabel::report(const QString &operation,
                          const std::function<QString(int, const reports::MonthSheetRequest &)> &produce)
{
    QString path;
    const int row = table_->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return path;
    // The row is copied, so current stays valid while produce and the questions run, even if rows_
    // is replaced.
    const reports::TimesheetRow current = rows_[size_t(row)];
    guarded(ui_, operation, [&] {
        const auto request = reportRequest(current);
        if (!request)
            return;
        // The status label names the department while the report is made.
        progress_->setText(QStringLiteral("Создание отчета для подразделения ") + current.departmentName
                           + QStringLiteral(" ..."));
        {
            // The busy cursor covers only produce, so it is restored before the file is opened.
            BusyCursor busy;
            path = produce(current.code, *request);
        }
        progress_->clear();
        // The file is opened only when a path came back and the session says reports are opened
        // when done.
        if (!path.isEmpty() && reports::openReportWhenDone(s_))
            openWithDesktop(ui_, path);
    });
    // Cleared again outside guarded, so the label is also emptied when an error stops the lambda
    // before its own clear.
    progress_->clear();
    return path;
}

// ---- TFParReports ----

TFParReports::TFParReports(core::Session &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setWindowTitle(QStringLiteral("Настройка итоговой части табелей"));
    setProperty("helpContext", kHelpContext);
    // Edit permission is read once; it enables the add, delete, save and move buttons and, when
    // missing, turns off cell editing. "Обновить данные" and "Выход" stay enabled.
    const bool edit = svc_.canEdit();
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("    Введите наименования отчетов"), this));
    layouts_ = new QTableWidget(this);
    layouts_->setColumnCount(2);
    layouts_->setHorizontalHeaderLabels({QStringLiteral("Наименование отчета"),
                                         QStringLiteral("Наименование соответствующей колонки в таблице TABU_TIPE_ABS")});
    layouts_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layouts_->setSelectionMode(QAbstractItemView::SingleSelection);
    layouts_->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(layouts_, 1);
    auto *lb = new QHBoxLayout;
    // Helper that makes a button, enables it by edit permission, connects fn and adds it to box.
    auto button = [&](QBoxLayout *box, const QString &text, auto fn) {
        auto *b = new QPushButton(text, this);
        b->setEnabled(edit);
        connect(b, &QPushButton::clicked, this, fn);
        box->addWidget(b);
        return b;
    };
    button(lb, QStringLiteral("Добавить"), [this] { addLayout(); });
    button(lb, QStringLiteral("Удалить"), [this] { deleteLayout(); });
    button(lb, QStringLiteral("Сохранить"), [this] { saveLayout(); });
    lb->addStretch(1);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    lb->addWidget(exit);
    top->addLayout(lb);

    caption_ = new QLabel(this);
    top->addWidget(caption_);
    columns_ = new QTableWidget(this);
    columns_->setColumnCount(4);
    columns_->setHorizontalHeaderLabels({QStringLiteral("  №     ко- лонки"), QStringLiteral("Заголовок колонки"),
                                         QStringLiteral("Подзаголовок колонки"),
                                         QStringLiteral("В этом столбце учитывать")});
    columns_->setSelectionBehavior(QAbstractItemView::SelectRows);
    columns_->setSelectionMode(QAbstractItemView::SingleSelection);
    columns_->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(columns_, 1);
    auto *cb = new QHBoxLayout;
    button(cb, QStringLiteral("Добавить"), [this] { addColumn(); });
    button(cb, QStringLiteral("Удалить"), [this] { deleteColumn(); });
    button(cb, QStringLiteral("Сохранить"), [this] { saveColumn(); });
    auto *refresh = new QPushButton(QStringLiteral("Обновить данные"), this);
    connect(refresh, &QPushButton::clicked, this, [this] { refreshColumns(); });
    cb->addWidget(refresh);
    button(cb, QStringLiteral("Сдвинуть колонку вверх"), [this] { moveColumn(true); });
    button(cb, QStringLiteral("Сдвинуть колонку вниз"), [this] { moveColumn(false); });
    cb->addStretch(1);
    top->addLayout(cb);
    if (!edit) {
        layouts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        columns_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // Columns are reloaded only when the current layout row changes; moving between cells of the
    // same row does nothing. reloadColumns(0) then selects the first column.
    connect(layouts_, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (row != prev)
            guarded(ui_, QStringLiteral("чтении колонок отчета"), [this] { reloadColumns(0); });
    });
    // Any item change marks the columns unsaved; the reloads fill the table under QSignalBlocker,
    // so filling does not set the flag.
    connect(columns_, &QTableWidget::itemChanged, this, [this] { columnDirty_ = true; });
    resize(820, 600);
    guarded(ui_, QStringLiteral("чтении настроек отчетов"), [this] { reloadLayouts(0); });
}

// A row whose code is 0 counts as no layout, so its columns are neither listed nor added.
std::optional<int> TFParReports::currentLayout() const
{
    const int row = layouts_->currentRow();
    if (row < 0 || row >= int(layoutRows_.size()) || layoutRows_[size_t(row)].code == 0)
        return std::nullopt;
    return layoutRows_[size_t(row)].code;
}

std::optional<int> TFParReports::currentColumn() const
{
    const int row = columns_->currentRow();
    if (row < 0 || row >= int(columnRows_.size()) || columnRows_[size_t(row)].code == 0)
        return std::nullopt;
    return columnRows_[size_t(row)].code;
}

void TFParReports::reloadLayouts(int keep)
{
    layoutRows_ = svc_.layouts();
    // Signals are blocked so setCurrentCell does not trigger the currentCellChanged reload;
    // columns are reloaded once, explicitly, at the end.
    const QSignalBlocker block(layouts_);
    layouts_->setRowCount(int(layoutRows_.size()));
    // Selection falls back to the first row, or to -1 (no current cell) when the list is empty.
    int select = layoutRows_.empty() ? -1 : 0;
    for (int i = 0; i < int(layoutRows_.size()); ++i) {
        layouts_->setItem(i, 0, new QTableWidgetItem(layoutRows_[size_t(i)].name));
        layouts_->setItem(i, 1, new QTableWidgetItem(layoutRows_[size_t(i)].colTabs));
        if (layoutRows_[size_t(i)].code == keep)
            select = i;
    }
    layouts_->setCurrentCell(select, 0);
    reloadColumns(0);
}

void TFParReports::showColumnRow(int row, const reports::LayoutColumn &c)
{
    columns_->setItem(row, 0, new QTableWidgetItem(QString::number(c.number)));
    columns_->setItem(row, 1, new QTableWidgetItem(c.title));
    columns_->setItem(row, 2, new QTableWidgetItem(c.subtitle));
    // The role combo is a cell widget; its index is the ColumnRole value, so the order of
    // columnRoleTexts must follow the enum.
    auto *role = new QComboBox(columns_);
    role->addItems(reports::columnRoleTexts());
    role->setCurrentIndex(int(c.role));
    role->setEnabled(svc_.canEdit());
    // Connected after setCurrentIndex, so showing a row does not mark it unsaved; only a user
    // change does.
    connect(role, &QComboBox::currentIndexChanged, this, [this] { columnDirty_ = true; });
    columns_->setCellWidget(row, 3, role);
}

void TFParReports::reloadColumns(int keep)
{
    const auto layout = currentLayout();
    const int row = layouts_->currentRow();
    // The layout is named in the caption only when the current row has a nonzero code.
    caption_->setText(QStringLiteral("Введите колонки группы \"Неявки\" ")
                      + (layout ? QStringLiteral("для отчета \"") + layoutRows_[size_t(row)].name + u'"'
                                : QStringLiteral("для отчета")));
    // With no saved layout current, the column list is empty.
    columnRows_ = layout ? svc_.columns(*layout) : std::vector<reports::LayoutColumn>{};
    const QSignalBlocker block(columns_);
    columns_->setRowCount(int(columnRows_.size()));
    int select = columnRows_.empty() ? -1 : 0;
    for (int i = 0; i < int(columnRows_.size()); ++i) {
        showColumnRow(i, columnRows_[size_t(i)]);
        if (columnRows_[size_t(i)].code == keep)
            select = i;
    }
    columns_->setCurrentCell(select, 0);
    // The flag is reset after filling, since the table now matches columnRows_.
    columnDirty_ = false;
}

void TFParReports::addLayout()
{
    // A blank entry is appended so the table rows stay parallel to layoutRows_; it is stored only
    // by "Сохранить".
    layoutRows_.push_back({});
    const int row = layouts_->rowCount();
    const QSignalBlocker block(layouts_);
    layouts_->setRowCount(row + 1);
    layouts_->setItem(row, 0, new QTableWidgetItem());
    layouts_->setItem(row, 1, new QTableWidgetItem());
    layouts_->setCurrentCell(row, 0);
}

bool TFParReports::saveLayout()
{
    // Returns what guarded returns for the save.
    return guarded(ui_, QStringLiteral("сохранении отчета"), [this] {
        const int row = layouts_->currentRow();
        if (row < 0 || row >= int(layoutRows_.size()))
            return;
        reports::ReportLayout l = layoutRows_[size_t(row)];
        // A missing cell item is saved as empty text.
        l.name = layouts_->item(row, 0) ? layouts_->item(row, 0)->text() : QString();
        l.colTabs = layouts_->item(row, 1) ? layouts_->item(row, 1)->text() : QString();
        // The list is reread and the saved layout, under the code the service returned, becomes
        // current again.
        reloadLayouts(svc_.saveLayout(l).code);
    });
}

void TFParReports::deleteLayout()
{
    guarded(ui_, QStringLiteral("удалении отчета"), [this] {
        if (const auto code = currentLayout()) {
            // The list is reloaded only when removeLayout returns true. With no saved layout
            // current, reloading drops rows that were added but not saved.
            if (svc_.removeLayout(*code, ui_))
                reloadLayouts(0);
        } else {
            reloadLayouts(0);
        }
    });
}

void TFParReports::addColumn()
{
    guarded(ui_, QStringLiteral("добавлении колонки"), [this] {
        const auto layout = currentLayout();
        if (!layout)
            return;
        // The new column comes from the service for the current layout and is marked unsaved, so
        // it must be saved before it can be moved.
        const reports::LayoutColumn c = svc_.newColumn(*layout);
        columnRows_.push_back(c);
        const int row = columns_->rowCount();
        const QSignalBlocker block(columns_);
        columns_->setRowCount(row + 1);
        showColumnRow(row, c);
        columns_->setCurrentCell(row, 1);
        columnDirty_ = true;
    });
}

bool TFParReports::saveColumn()
{
    return guarded(ui_, QStringLiteral("сохранении колонки"), [this] {
        const int row = columns_->currentRow();
        if (row < 0 || row >= int(columnRows_.size()))
            return;
        reports::LayoutColumn c = columnRows_[size_t(row)];
        bool ok = false;
        // The number must parse as an integer after trimming: " 3 " gives 3, while "3a" fails and
        // stops the save with a message.
        const int number = columns_->item(row, 0)->text().trimmed().toInt(&ok);
        if (!ok)
            throw UserError(QStringLiteral("Введите номер колонки!"));
        c.number = number;
        c.title = columns_->item(row, 1)->text();
        c.subtitle = columns_->item(row, 2)->text();
        // The role is taken from the combo in column 3 when that cell holds one.
        if (auto *role = qobject_cast<QComboBox *>(columns_->cellWidget(row, 3)))
            c.role = reports::ColumnRole(role->currentIndex());
        const reports::LayoutColumn saved = svc_.saveColumn(c);
        // The reload selects the saved column by its returned code and clears the unsaved flag.
        reloadColumns(saved.code);
    });
}

void TFParReports::deleteColumn()
{
    guarded(ui_, QStringLiteral("удалении колонки"), [this] {
        if (const auto code = currentColumn()) {
            if (svc_.removeColumn(*code, ui_))
                reloadColumns(0);
        } else {
            // With no saved column current, the reload drops rows added but not saved.
            reloadColumns(0);
        }
    });
}

void TFParReports::moveColumn(bool up)
{
    guarded(ui_, QStringLiteral("перемещении колонки"), [this, up] {
        const auto code = currentColumn();
        if (!code)
            return;
        // Moving is refused while edits are unsaved, because the reload after a move rereads the
        // columns and would drop those edits.
        if (columnDirty_) {
            ui_.warn(reports::kSaveFirst);
            return;
        }
        // The list is reloaded only when the service reports a move, keeping the moved column
        // selected.
        if (svc_.moveColumn(*code, up))
            reloadColumns(*code);
    });
}

void TFParReports::refreshColumns()
{
    // Rereads the columns, keeping the current saved column selected (or the first one); unsaved
    // edits are dropped and the flag is cleared.
    guarded(ui_, QStringLiteral("обновлении данных"), [this] { reloadColumns(currentColumn().value_or(0)); });
}

} // namespace tabu::ui
