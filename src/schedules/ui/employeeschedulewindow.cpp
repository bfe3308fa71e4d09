/*
 * Runs a chain of selections: the current department fills employeeRows_ for the viewing interval,
 * the current employee fills headerRows_, and the current header fills the DayGridModel with its
 * days. Each load step ends by calling the next, and QSignalBlocker keeps the refilled lists from
 * re-entering their change handlers. Grid edits stay pending in the model until saveDays stores
 * the whole month; letGoOfEdits runs before any step that would discard them, and a declined
 * switch puts the previous list row back. Construction, copying, deletion and schedule-changing
 * commands reread the lists when they finish.
 */
#include "schedules/ui/employeeschedulewindow.h"

#include "base/errors.h"
#include "core/ui/deptree.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"
#include "schedules/shifttemplates.h"
#include "schedules/ui/constructionwindow.h"
#include "schedules/ui/daygridmodel.h"
#include "schedules/ui/scheduledialogs.h"
#include "schedules/ui/schedulewindowcommands.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#ifdef TABULON_SCHEDULES_WITH_PERSONNEL_UI
#include "personnel/ui/groupwindow.h"
#endif

namespace tabu::ui {

using schedules::PlannedDay;
using schedules::ScheduleHeader;

namespace {

constexpr int kHelpContext = 115;

QTableWidget *makeList(QWidget *parent, const QStringList &titles)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

// openers_ starts with the real construction functions; setOpeners can replace them.
TFGraphs::TFGraphs(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), openers_{openScheduleConstruction, openScheduleEditing}
{
    setObjectName(QStringLiteral("TFGraphs"));
    setWindowTitle(QStringLiteral("Рабочие графики сотрудников"));
    setProperty("helpContext", kHelpContext);
    resize(1280, 720);
    const Moment today = s.clock->today();
    // The viewing interval of the registers: "от" months back and "до" months ahead of the
    // current month (0 .. 5, 1 when unset or out of range).
    auto months = [&](const QString &key) {
        // Without an ini both offsets are 1; a stored value outside 0..5 also becomes 1.
        const int v = s.ini ? s.ini->readInteger(QStringLiteral("Интервал просмотра"), key, 1) : 1;
        return v >= 0 && v <= 5 ? v : 1;
    };
    // Example: today in March with both offsets 1 gives from_ = 1 February and to_ = 1 May minus
    // one day, 30 April.
    from_ = today.startOfMonth().addMonths(-months(QStringLiteral("от")));
    to_ = today.startOfMonth().addMonths(months(QStringLiteral("до")) + 1).addDays(-1);

    auto *top = new QVBoxLayout(this);
    auto *interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("Выбирать графики за период:   с"), this));
    fromField_ = new DateField(this);
    toField_ = new DateField(this);
    fromField_->setDate(from_.toQDate());
    toField_->setDate(to_.toQDate());
    fromField_->setMaximumWidth(140);
    toField_->setMaximumWidth(140);
    interval->addWidget(fromField_);
    interval->addWidget(new QLabel(QStringLiteral("по"), this));
    interval->addWidget(toField_);
    interval->addStretch();
    groups_ = new QPushButton(QStringLiteral("Группы сотрудников с одинаковыми графиками"), this);
    interval->addWidget(groups_);
    top->addLayout(interval);

    auto *split = new QSplitter(this);
    top->addWidget(split, 1);
    tree_ = new DepTreeWidget(split);
    tree_->setSelectionMarker(true);
    tree_->setDepartments(tree);
    tree_->expandTop();
    employees_ = makeList(
        split, {QStringLiteral("Сотрудник"), QStringLiteral("Таб. №"), QStringLiteral("Бригада в конце периода")});

    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    headers_ = makeList(right, {QStringLiteral("Графики сотрудника"), QStringLiteral("Шаблон")});
    headers_->setMaximumHeight(180);
    rl->addWidget(headers_);
    none_ = new QLabel(QStringLiteral("График не выбран"), right);
    rl->addWidget(none_);
    model_ = new DayGridModel(this);
    model_->setWeekendName(s.params.weekendCode);
    grid_ = new QTableView(right);
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rl->addWidget(grid_, 1);
    // Index 2 is the right panel, so it takes the extra width when the window grows.
    split->setStretchFactor(2, 1);
    split->setSizes({220, 300, 760});

    auto *buttons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("Добавить график"), this);
    edit_ = new QPushButton(QStringLiteral("Редактировать график"), this);
    copy_ = new QPushButton(QStringLiteral("Копировать текущий график"), this);
    copyShift_ = new QPushButton(QStringLiteral("Копировать текущий график со сдвигом"), this);
    find_ = new QPushButton(QStringLiteral("Найти график сотрудника"), this);
    shift_ = new QPushButton(QStringLiteral("Выбор смены"), this);
    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    delete_ = new QPushButton(QStringLiteral("Удалить график"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    // find_ is not among the rights-controlled buttons below, so searching works without edit
    // rights.
    for (QPushButton *b : {add_, edit_, copy_, copyShift_, find_, shift_, save_, delete_})
        buttons->addWidget(b);
    // Commands other parts of the subsystem add (the spreadsheet blanks), in a row of their own.
    auto *more = new QHBoxLayout;
    for (const ScheduleWindowCommand &c : scheduleWindowCommands()) {
        // A command with no shown predicate is shown to everyone.
        if (c.shown && !c.shown(s))
            continue;
        auto *b = new QPushButton(c.caption, this);
        more->addWidget(b);
        // The command is captured by value so each button keeps its own copy after the loop ends.
        connect(b, &QPushButton::clicked, this, [this, c] {
            // A command that changes schedules first settles pending edits, and the schedule list
            // is read again afterwards because the current month may have changed.
            if (c.changesSchedules && !letGoOfEdits())
                return;
            c.run(s_, ui_, this);
            if (c.changesSchedules)
                loadSchedules();
        });
    }
    buttons->addStretch();
    buttons->addWidget(close);
    if (more->count() > 0) {
        more->addStretch();
        top->addLayout(more);
    } else {
        // The empty row layout was never added to top, so nothing else owns it and it is deleted
        // here.
        delete more;
    }
    top->addLayout(buttons);

    // Rights: without "E" the grid is read-only and nothing is copied; without "D" no deletion.
    const bool edit = svc_.canEdit();
    model_->setEditable(edit);
    // These follow the edit right only; showSchedule then also requires a current schedule for all
    // of them except add_.
    for (QPushButton *b : {add_, edit_, copy_, copyShift_, shift_, save_})
        b->setEnabled(edit);
    delete_->setVisible(svc_.canDelete());
    // The groups button is shown only when the keeper works with all departments, and builds
    // without the personnel UI hide it regardless.
    groups_->setVisible(s.keeper.workDepartments == u"ALL");
#ifndef TABULON_SCHEDULES_WITH_PERSONNEL_UI
    groups_->hide();
#endif

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        // The department change is ignored while changing_ is set.
        if (!changing_)
            loadEmployees();
    });
    connect(employees_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (changing_ || row == previous)
            return;
        // A declined switch puts the previous row back with signals blocked, so this handler does
        // not run again for the restore.
        if (!letGoOfEdits()) {
            const QSignalBlocker block(employees_);
            employees_->setCurrentCell(previous, 0);
            return;
        }
        loadSchedules();
    });
    connect(headers_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (changing_ || row == previous)
            return;
        if (!letGoOfEdits()) {
            const QSignalBlocker block(headers_);
            headers_->setCurrentCell(previous, 0);
            return;
        }
        // currentRow_ follows the list only once edits are let go; selectSchedule compares it
        // afterwards to learn whether the switch happened.
        currentRow_ = row;
        showSchedule();
    });
    auto intervalChanged = [this] {
        const auto f = fromField_->date(), t = toField_->date();
        // Only when both fields hold a valid date; otherwise the interval stays as it was.
        if (f && t)
            setInterval(*Moment::fromQDate(*f), *Moment::fromQDate(*t));
    };
    connect(fromField_, &QLineEdit::editingFinished, this, intervalChanged);
    connect(toField_, &QLineEdit::editingFinished, this, intervalChanged);
    connect(add_, &QPushButton::clicked, this, &TFGraphs::addSchedule);
    connect(edit_, &QPushButton::clicked, this, &TFGraphs::editSchedule);
    connect(copy_, &QPushButton::clicked, this, &TFGraphs::copyCurrent);
    connect(copyShift_, &QPushButton::clicked, this, &TFGraphs::copyCurrentWithShift);
    connect(find_, &QPushButton::clicked, this, &TFGraphs::findDialog);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this), &QShortcut::activated, this,
            &TFGraphs::findDialog);
    connect(save_, &QPushButton::clicked, this, &TFGraphs::saveDays);
    connect(delete_, &QPushButton::clicked, this, &TFGraphs::deleteCurrent);
    connect(shift_, &QPushButton::clicked, this, [this] {
        const QModelIndex i = grid_->currentIndex();
        if (i.isValid())
            chooseShift(i.row());
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        // The double-click checks the right itself, because without it only the Выбор смены button
        // is disabled.
        if (i.column() == DayGridModel::Shift && svc_.canEdit())
            chooseShift(i.row());
    });
    connect(close, &QPushButton::clicked, this, &TFGraphs::reject);
#ifdef TABULON_SCHEDULES_WITH_PERSONNEL_UI
    connect(groups_, &QPushButton::clicked, this, [this] {
        TFGroups w(s_, ui_, this);
        w.exec();
    });
#endif
    // With no schedule listed yet, this shows the empty grid, the "График не выбран" label and the
    // buttons disabled.
    showSchedule();
}

int TFGraphs::currentDepartment() const
{
    const QTreeWidgetItem *item = tree_->currentItem();
    // 0 means no department is current.
    return item ? DepTreeWidget::codeOf(item) : 0;
}

int TFGraphs::currentEmployee() const
{
    const int row = employees_->currentRow();
    // 0 means no employee is current.
    return row >= 0 && row < int(employeeRows_.size()) ? employeeRows_[size_t(row)].userId : 0;
}

void TFGraphs::setInterval(Moment from, Moment to)
{
    // A declined or failed save leaves the interval and the lists untouched.
    if (!letGoOfEdits())
        return;
    from_ = from.startOfDay();
    to_ = to.startOfDay();
    fromField_->setDate(from_.toQDate());
    toField_->setDate(to_.toQDate());
    // The employee is remembered before the refill, because loadEmployees makes the first row
    // current.
    const int user = currentEmployee();
    loadEmployees();
    if (user)
        selectEmployee(user);
}

bool TFGraphs::showDepartment(int code)
{
    QTreeWidgetItem *item = tree_->findCode(code);
    if (!item)
        return false;
    if (tree_->currentItem() == item)
        return true;
    if (!letGoOfEdits())
        return false;
    tree_->selectNode(item); // lists its employees through currentItemChanged
    return true;
}

void TFGraphs::loadEmployees()
{
    employeeRows_.clear();
    const int dep = currentDepartment();
    // With no department the list is emptied and no query is made.
    if (dep)
        guarded(ui_, QStringLiteral("чтении списка сотрудников"),
                [&] { employeeRows_ = svc_.departmentEmployees(dep, from_, to_); });
    {
        const QSignalBlocker block(employees_);
        employees_->setRowCount(int(employeeRows_.size()));
        for (int r = 0; r < int(employeeRows_.size()); ++r) {
            const schedules::EmployeeRow &e = employeeRows_[size_t(r)];
            employees_->setItem(r, 0, new QTableWidgetItem(e.name));
            employees_->setItem(r, 1, new QTableWidgetItem(e.tabn));
            employees_->setItem(r, 2, new QTableWidgetItem(e.brigade));
        }
        // The first row is made current with signals blocked, so the schedule list is loaded
        // explicitly below.
        employees_->setCurrentCell(employeeRows_.empty() ? -1 : 0, 0);
        employees_->resizeColumnsToContents();
    }
    loadSchedules();
}

bool TFGraphs::selectEmployee(int userId)
{
    for (int r = 0; r < int(employeeRows_.size()); ++r) {
        if (employeeRows_[size_t(r)].userId != userId)
            continue;
        if (employees_->currentRow() == r)
            return true;
        employees_->setCurrentCell(r, 0); // asks about pending edits, loads the schedules
        // False when the change handler declined the switch and put the old row back.
        return employees_->currentRow() == r;
    }
    return false;
}

void TFGraphs::loadSchedules()
{
    headerRows_.clear();
    const int user = currentEmployee();
    if (user)
        guarded(ui_, QStringLiteral("чтении графиков"), [&] { headerRows_ = svc_.headers(user, from_, to_); });
    {
        const QSignalBlocker block(headers_);
        headers_->setRowCount(int(headerRows_.size()));
        for (int r = 0; r < int(headerRows_.size()); ++r) {
            headers_->setItem(r, 0, new QTableWidgetItem(headerRows_[size_t(r)].label()));
            headers_->setItem(r, 1, new QTableWidgetItem(headerRows_[size_t(r)].templateName));
        }
        // currentRow_ is set directly because the blocked signal will not reach the headers_
        // handler.
        currentRow_ = headerRows_.empty() ? -1 : 0;
        headers_->setCurrentCell(currentRow_, 0);
        headers_->resizeColumnsToContents();
    }
    showSchedule();
}

bool TFGraphs::selectSchedule(int row)
{
    // -1 is accepted and clears the current schedule.
    if (row < -1 || row >= int(headerRows_.size()))
        return false;
    if (row == currentRow_)
        return true;
    headers_->setCurrentCell(row, 0);
    // currentRow_ changes only when the handler accepted the switch.
    return currentRow_ == row;
}

std::optional<ScheduleHeader> TFGraphs::currentSchedule() const
{
    if (currentRow_ < 0 || currentRow_ >= int(headerRows_.size()))
        return std::nullopt;
    return headerRows_[size_t(currentRow_)];
}

void TFGraphs::showSchedule()
{
    const auto h = currentSchedule();
    none_->setVisible(!h);
    std::vector<PlannedDay> days;
    if (h) {
        // A failure inside is reported through guarded, and the grid then shows whatever days were
        // read before it.
        guarded(ui_, QStringLiteral("чтении графика"), [&] {
            days = svc_.days(h->code);
            std::map<int, QString> names;
            schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
            for (const schedules::Shift &sh : t.shifts(h->templ))
                names[sh.code] = sh.name;
            model_->setShiftNames(names);
            // The calendar facts run from the schedule's month to the first day of the next month.
            model_->setCalendar(schedules::CalendarService(s_).facts(h->month, h->month.addMonths(1)));
        });
    }
    // setDays also clears the modified flag; pending edits must already have been settled by
    // letGoOfEdits.
    model_->setDays(std::move(days));
    grid_->resizeColumnsToContents();
    delete_->setEnabled(bool(h));
    const bool edit = svc_.canEdit() && h;
    for (QPushButton *b : {edit_, copy_, copyShift_, shift_, save_})
        b->setEnabled(edit);
    // Adding needs only the edit right, not a current schedule.
    add_->setEnabled(svc_.canEdit());
}

void TFGraphs::addSchedule()
{
    if (!svc_.canEdit() || !letGoOfEdits())
        return;
    const auto h = currentSchedule();
    openers_.create(s_, ui_, this);
    // The month that was current before is found again in the reread list when it is still there.
    afterConstruction(currentEmployee(), h ? std::optional(h->month) : std::nullopt);
}

void TFGraphs::editSchedule()
{
    const auto h = currentSchedule();
    if (!h || !svc_.canEdit() || !letGoOfEdits())
        return;
    QString name;
    // The name comes from the employee list, stays empty when the employee is not listed, and the
    // last match wins.
    for (const schedules::EmployeeRow &e : employeeRows_)
        if (e.userId == h->userId)
            name = e.name;
    openers_.edit(s_, ui_, this, h->code, h->templ, h->userId, h->month, name);
    afterConstruction(h->userId, h->month);
}

// The construction may have stored months for anyone: the lists are read again and the
// employee and month that were current stay current when they are still there.
void TFGraphs::afterConstruction(int userId, std::optional<Moment> month)
{
    loadEmployees();
    if (userId)
        selectEmployee(userId);
    if (month)
        for (int r = 0; r < int(headerRows_.size()); ++r)
            if (headerRows_[size_t(r)].month == *month)
                selectSchedule(r);
}

bool TFGraphs::letGoOfEdits()
{
    if (!model_->isModified())
        return true;
    // Answering no drops the edits by clearing the flag; the model keeps the days until the next
    // load.
    if (!ui_.confirm(QStringLiteral("Сохранить изменения?"))) {
        model_->setModified(false);
        return true;
    }
    // Answering yes saves; a failed save keeps the window, the selection and the edits as they
    // are.
    return saveDays();
}

bool TFGraphs::saveDays()
{
    const auto h = currentSchedule();
    // With no current schedule there is nothing to store, which counts as success.
    if (!h)
        return true;
    bool ok = false;
    guarded(ui_, QStringLiteral("сохранении графика"), [&] {
        BusyCursor busy;
        // The busy cursor lasts only for the save call.
        svc_.saveMonth(h->code, model_->days());
        ok = true;
    });
    if (ok) {
        // What was stored, normalised.
        guarded(ui_, QStringLiteral("чтении графика"), [&] { model_->setDays(svc_.days(h->code)); });
    }
    return ok; // on failure the grid keeps the edits
}

void TFGraphs::chooseShift(int row)
{
    const auto h = currentSchedule();
    if (!h || row < 0 || row >= int(model_->days().size()) || !svc_.canEdit())
        return;
    guarded(ui_, QStringLiteral("выборе смены"), [&] {
        const PlannedDay current = model_->days()[size_t(row)];
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        // The day's own template wins; a day without one uses the schedule's template.
        const int templ = current.templ ? current.templ : h->templ;
        const std::vector<schedules::Shift> shifts = t.shifts(templ);
        QStringList names;
        for (const schedules::Shift &sh : shifts)
            names << sh.name;
        const auto chosen = ui_.choose(QStringLiteral("Выбор смены"), names);
        // A cancelled or out-of-range choice leaves the row and modified_ untouched.
        if (!chosen || *chosen < 0 || *chosen >= int(shifts.size()))
            return;
        // The whole day is rebuilt from the chosen shift, replacing all its times.
        model_->setDay(row, svc_.dayOfShift(shifts[size_t(*chosen)].code, current.date, templ));
    });
    // The chosen shift's day is saved at once, with the month.
    if (model_->isModified())
        saveDays();
}

void TFGraphs::deleteCurrent()
{
    const auto h = currentSchedule();
    if (!h)
        return;
    bool deleted = false;
    // deleteHeader is given ui_ and reports through deleted whether the header was removed.
    guarded(ui_, QStringLiteral("удалении графика"), [&] { deleted = svc_.deleteHeader(h->code, ui_); });
    if (deleted) {
        // The pending edits belonged to the deleted schedule, so the flag is cleared before the
        // reload.
        model_->setModified(false);
        loadSchedules();
    }
}

void TFGraphs::copyCurrentTo(const schedules::ScheduleTarget &target)
{
    const auto h = currentSchedule();
    if (!h)
        return;
    // -1 marks a failure or refusal; any count of zero or more rereads the schedule list.
    int copied = -1;
    guarded(ui_, QStringLiteral("копировании графика"), [&] {
        BusyCursor busy;
        copied = svc_.copyToTarget(h->code, target, ui_);
    });
    if (copied >= 0)
        loadSchedules();
}

void TFGraphs::copyCurrent()
{
    const auto h = currentSchedule();
    if (!h || !letGoOfEdits())
        return;
    // The target dialog starts from the current department, employee and month.
    TFCopyTarget dlg(s_, ui_, QStringLiteral("Копирование графика"), currentDepartment(), h->userId, h->month, this);
    if (dlg.exec() == QDialog::Accepted)
        copyCurrentTo(dlg.target());
}

void TFGraphs::copyCurrentWithShift()
{
    const auto h = currentSchedule();
    if (!h || !letGoOfEdits())
        return;
    TFCopyTarget dlg(s_, ui_, QStringLiteral("Копирование графика со сдвигом"), currentDepartment(), h->userId,
                     std::nullopt, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const Moment month = dlg.month();
    std::vector<PlannedDay> days;
    // The days after the last copied day number become days off of the schedule's own
    // template and the shift of its last day.
    const int lastShift = model_->days().empty() ? 0 : model_->days().back().shift;
    // guarded returns false on failure, and then the review dialog does not open.
    if (!guarded(ui_, QStringLiteral("копировании графика"),
                 [&] { days = svc_.shiftedCopy(h->code, month, lastShift); }))
        return;
    const QString caption = QStringLiteral("Копирование рабочего графика на ") + schedules::monthName(month.month())
                            + u' ' + QString::number(month.year()) + QStringLiteral("г.  ") + dlg.targetCaption();
    // The review dialog is given the shifted days; the list is reread only when the dialog is
    // accepted.
    TFCopyShift review(s_, ui_, caption, month, h->templ, dlg.target(), std::move(days), this);
    if (review.exec() == QDialog::Accepted)
        loadSchedules();
}

bool TFGraphs::findSchedule(std::optional<int> userId, std::optional<Moment> month)
{
    const QString notFound = QStringLiteral("Сотрудник не найден!");
    schedules::FoundSchedule found;
    try {
        found = svc_.find(userId, month, from_, to_);
    } catch (const UserError &e) {
        // Not finding the employee is information; the other refusals are errors.
        if (e.text() == notFound)
            ui_.inform(notFound);
        else
            ui_.error(e.text());
        return false;
    } catch (const std::exception &e) {
        ui_.error(failureText(e, QStringLiteral("поиске графика")));
        return false;
    }
    // The department or employee switch may be refused over pending edits, or the entry may be
    // absent; both are reported as not found.
    if (!showDepartment(found.department) || !selectEmployee(*userId)) {
        ui_.inform(notFound);
        return false;
    }
    // When the found header is not among the listed rows, the employee stays current and true is
    // returned.
    for (int r = 0; r < int(headerRows_.size()); ++r)
        if (headerRows_[size_t(r)].code == found.headerCode)
            return selectSchedule(r);
    return true;
}

void TFGraphs::findDialog()
{
    TFFindGraph dlg(s_, this);
    if (dlg.exec() == QDialog::Accepted)
        findSchedule(dlg.employee(), dlg.month());
}

void TFGraphs::reject()
{
    // The window stays open when pending edits are kept or their save fails.
    if (letGoOfEdits())
        QDialog::reject();
}

} // namespace tabu::ui
