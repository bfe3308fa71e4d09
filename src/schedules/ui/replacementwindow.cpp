/*
 * Runs a two-page schedule replacement wizard on a QStackedWidget. Page 0 collects the
 * ReplacementConditions (interval, whom, optional brigade), and next() checks them before
 * switching to page 1. On page 1 a template, a shift and an optional rotation feed build(), which
 * asks ReplacementService for a PlannedDay sequence shown in the DayGridModel grid. The grid
 * commands edit copies of the model's day vector and store them back. execute() sends the
 * conditions, the template and the days to replace(), then returns to page 0. conditions() is
 * recomputed from the widgets on every call, so the page-1 actions always see the current page-0
 * choices.
 */
#include "schedules/ui/replacementwindow.h"
#include "schedules/ui/scheduledialogs.h"

#include "core/departmenttree.h"
#include "core/timekeepers.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"
#include "schedules/shifttemplates.h"
#include "schedules/ui/daygridmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#ifdef TABULON_SCHEDULES_WITH_PERSONNEL_UI
#include "personnel/picker.h"
#include "personnel/ui/pickerdialog.h"
#endif

namespace tabu::ui {

using Mode = schedules::ReplacementConditions::Mode;

namespace {

constexpr int kHelpContext = 122;
const QString kIniSection = QStringLiteral("Графики");
const QString kIniZeroKey = QStringLiteral("Нулевой в праздник");

// Returns nullopt for an empty field. Unset dates therefore reach the conditions and the build as
// missing, not as a default date.
std::optional<Moment> dateOf(const DateField *f)
{
    const auto d = f->date();
    return d ? Moment::fromQDate(*d) : std::nullopt;
}

} // namespace

TFZamena::TFZamena(core::Session &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), schedules_(s)
{
    setObjectName(QStringLiteral("TFZamena"));
    setWindowTitle(QStringLiteral("Замена графика"));
    setProperty("helpContext", kHelpContext);
    resize(980, 680);
    auto *top = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    top->addWidget(pages_);

    // ---- "Условия замены"
    auto *first = new QWidget(pages_);
    auto *fl = new QVBoxLayout(first);
    fl->addWidget(new QLabel(QStringLiteral("Условия замены"), first));
    auto *interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("Изменить графики за период: с"), first));
    from_ = new DateField(first, true);
    to_ = new DateField(first, true);
    from_->setMaximumWidth(140);
    to_->setMaximumWidth(140);
    interval->addWidget(from_);
    interval->addWidget(new QLabel(QStringLiteral("по"), first));
    interval->addWidget(to_);
    interval->addStretch();
    fl->addLayout(interval);

    auto *who = new QGroupBox(QStringLiteral("Менять"), first);
    auto *grid = new QGridLayout(who);
    all_ = new QRadioButton(QStringLiteral("всем подотчетным сотрудникам"), who);
    department_ = new QRadioButton(QStringLiteral("сотрудникам подразделения"), who);
    selected_ = new QRadioButton(QStringLiteral("выбранным сотрудникам"), who);
    interrupted_ = new QRadioButton(QStringLiteral("все прерывные графики"), who);
    group_ = new QRadioButton(QStringLiteral("группе"), who);
    all_->setChecked(true);
    deps_ = new QComboBox(who);
    groups_ = new QComboBox(who);
    const Moment today = s.clock->today();
    for (const core::DepartmentItem &d : core::scopeDepartments(*s.vorta, s.keeper, today))
        deps_->addItem(s.fullDepartmentNames && !d.fullName.isEmpty() ? d.fullName : d.name, d.code);
    for (const schedules::NamedItem &g : schedules_.groups())
        groups_->addItem(g.name, g.code);
    // There is no initial selection, so conditions() leaves the department and the group unset
    // until one is chosen.
    deps_->setCurrentIndex(-1);
    groups_->setCurrentIndex(-1);
    auto *searchBtn = new QPushButton(QStringLiteral("..."), who);
    searchBtn->setToolTip(QStringLiteral("Поиск подразделения в структуре предприятия"));
    auto *editBtn = new QPushButton(QStringLiteral("Редактировать список"), who);
    list_ = new QListWidget(who);
    list_->setMaximumHeight(120);
    grid->addWidget(all_, 0, 0);
    grid->addWidget(department_, 1, 0);
    grid->addWidget(deps_, 1, 1);
    grid->addWidget(searchBtn, 1, 2);
    grid->addWidget(selected_, 2, 0);
    grid->addWidget(editBtn, 2, 1);
    grid->addWidget(list_, 3, 1);
    grid->addWidget(interrupted_, 4, 0);
    grid->addWidget(group_, 5, 0);
    grid->addWidget(groups_, 5, 1);
    fl->addWidget(who);
    auto *extra = new QGroupBox(QStringLiteral("Дополнительные условия"), first);
    auto *el = new QHBoxLayout(extra);
    onlyBrigade_ = new QCheckBox(QStringLiteral("только бригаде"), extra);
    brigs_ = new QComboBox(extra);
    el->addWidget(onlyBrigade_);
    el->addWidget(brigs_, 1);
    fl->addWidget(extra);
    fl->addStretch();
    auto *fb = new QHBoxLayout;
    fb->addStretch();
    auto *nextBtn = new QPushButton(QStringLiteral("Далее"), first);
    auto *exitBtn = new QPushButton(QStringLiteral("Выход"), first);
    fb->addWidget(nextBtn);
    fb->addWidget(exitBtn);
    fl->addLayout(fb);
    pages_->addWidget(first);
#ifndef TABULON_SCHEDULES_WITH_PERSONNEL_UI
    // Without the personnel UI, editList() does nothing, so its button is disabled.
    editBtn->setEnabled(false);
#endif

    // Choosing a department or group selects its option and clears the other choice;
    // choosing a brigade ticks "только бригаде"; a new department clears it.
    connect(deps_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        department_->setChecked(true);
        {
            // The group is cleared silently, so conditions() no longer reports a group once a
            // department is chosen.
            const QSignalBlocker block(groups_);
            groups_->setCurrentIndex(-1);
        }
        // The brigades are reloaded for the new department. Signals are blocked so that filling
        // the list does not trigger the brigade handler, which would tick "только бригаде". The
        // tick is then cleared explicitly.
        const QSignalBlocker block(brigs_);
        brigs_->clear();
        for (const schedules::NamedItem &b : schedules_.brigades(deps_->currentData().toInt()))
            brigs_->addItem(b.name, b.code);
        brigs_->setCurrentIndex(-1);
        onlyBrigade_->setChecked(false);
    });
    connect(groups_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        group_->setChecked(true);
        // Choosing a group silently drops the department selection, so conditions() stops
        // reporting one.
        const QSignalBlocker block(deps_);
        deps_->setCurrentIndex(-1);
    });
    connect(brigs_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            onlyBrigade_->setChecked(true);
    });
    connect(editBtn, &QPushButton::clicked, this, &TFZamena::editList);
    connect(searchBtn, &QPushButton::clicked, this, [this] {
        // The literal "ALL" scope means the whole tree with no code filter. Any other value is
        // narrowed to its scope codes.
        const bool all = s_.keeper.workDepartments == u"ALL";
        const auto tree = core::buildDepartmentTree(
            *s_.vorta, all, all ? QList<int>{} : core::scopeCodes(s_.keeper.workDepartments), s_.fullDepartmentNames);
        const auto chosen = TFDepPicker::pick(tree, ui_, this, s_.ini);
        if (!chosen)
            return;
        // A department picked from the tree may be missing from the list. It is appended and then
        // selected, which runs the department handler: the radio button is checked and the
        // brigades are loaded.
        int i = deps_->findData(chosen->first);
        if (i < 0) {
            deps_->addItem(chosen->second, chosen->first);
            i = deps_->count() - 1;
        }
        deps_->setCurrentIndex(i);
    });
    connect(nextBtn, &QPushButton::clicked, this, &TFZamena::next);
    connect(exitBtn, &QPushButton::clicked, this, &QDialog::reject);

    // ---- "Новый график"
    auto *second = new QWidget(pages_);
    auto *sl = new QVBoxLayout(second);
    sl->addWidget(new QLabel(QStringLiteral("Новый график"), second));
    auto *controls = new QGridLayout;
    templates_ = new QComboBox(second);
    shifts_ = new QComboBox(second);
    // The template list is read once, when the window is built.
    schedules::ShiftTemplateService t(s, schedules::ShiftTemplateService::Use::Picker);
    for (const schedules::ScheduleTemplate &tp : t.templates())
        templates_->addItem(tp.name, tp.code);
    templates_->setCurrentIndex(-1);
    weekdays_ = new QCheckBox(QStringLiteral("с привязкой к дням недели"), second);
    weekdays_->setChecked(true);
    weekdays_->setToolTip(
        QStringLiteral("Для 7-дневной смены выходные дни в шаблоне совмещать с календарными выходными"));
    zeroHoliday_ = new QCheckBox(QStringLiteral("Нулевой график в праздник"), second);
    // The box is ticked only when the INI file stores "Да". Without an INI file it stays unticked.
    zeroHoliday_->setChecked(s.ini && s.ini->readString(kIniSection, kIniZeroKey) == u"Да");
    controls->addWidget(new QLabel(QStringLiteral("Использовать шаблон"), second), 0, 0);
    controls->addWidget(templates_, 0, 1);
    controls->addWidget(weekdays_, 0, 2);
    controls->addWidget(new QLabel(QStringLiteral("Смена"), second), 1, 0);
    controls->addWidget(shifts_, 1, 1);
    controls->addWidget(zeroHoliday_, 1, 2);
    sl->addLayout(controls);

    auto *rot = new QGroupBox(second);
    auto *rl = new QGridLayout(rot);
    rotation_ = new QCheckBox(QStringLiteral("Использовать ротацию смен"), rot);
    cycle_ = new QSpinBox(rot);
    cycle_->setRange(0, 366);
    firstRotation_ = new DateField(rot, true);
    firstRotation_->setMaximumWidth(140);
    startShift_ = new QComboBox(rot);
    order_ = new QListWidget(rot);
    order_->setMaximumHeight(90);
    auto *up = new QPushButton(QStringLiteral("Переместить выше"), rot);
    auto *down = new QPushButton(QStringLiteral("Переместить ниже"), rot);
    rl->addWidget(rotation_, 0, 0, 1, 2);
    rl->addWidget(new QLabel(QStringLiteral("Цикличность:"), rot), 1, 0);
    auto *cycleRow = new QHBoxLayout;
    cycleRow->addWidget(cycle_);
    cycleRow->addWidget(new QLabel(QStringLiteral("дней"), rot));
    cycleRow->addStretch();
    rl->addLayout(cycleRow, 1, 1);
    rl->addWidget(new QLabel(QStringLiteral("1-я ротация:"), rot), 2, 0);
    rl->addWidget(firstRotation_, 2, 1);
    rl->addWidget(new QLabel(QStringLiteral("Начать с:"), rot), 3, 0);
    rl->addWidget(startShift_, 3, 1);
    rl->addWidget(new QLabel(QStringLiteral("Порядок следования смен:"), rot), 0, 2);
    rl->addWidget(order_, 1, 2, 3, 1);
    auto *moves = new QVBoxLayout;
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    rl->addLayout(moves, 1, 3, 3, 1);
    sl->addWidget(rot);
    connect(up, &QPushButton::clicked, this, [this] { moveShift(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveShift(1); });
    connect(rotation_, &QCheckBox::toggled, this, [this](bool on) {
        // Without a first-rotation date the rotation starts on the interval's first day.
        if (on && firstRotation_->isEmpty())
            if (const auto d = from_->date())
                firstRotation_->setDate(*d);
    });
    model_ = new DayGridModel(this);
    model_->setWeekendName(s.params.weekendCode);
    // The grid is editable only when replacement is permitted. The same check enables the run
    // button below.
    model_->setEditable(svc_.canReplace());
    grid_ = new QTableView(second);
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    sl->addWidget(grid_, 1);
    auto *sb = new QHBoxLayout;
    auto *buildBtn = new QPushButton(QStringLiteral("Создать график"), second);
    auto *shiftBtn = new QPushButton(QStringLiteral("Выбор смены"), second);
    auto *moveBtn = new QPushButton(QStringLiteral("Сдвинуть график"), second);
    auto *multiplyBtn = new QPushButton(QStringLiteral("Размножить строку графика"), second);
    auto *copyBtn = new QPushButton(QStringLiteral("Скопировать строку графика"), second);
    auto *pasteBtn = new QPushButton(QStringLiteral("Вставить строку графика"), second);
    // These shortcuts act on grid rows through copied_, not through the system clipboard.
    multiplyBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    copyBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    auto *runBtn = new QPushButton(QStringLiteral("Выполнить замену"), second);
    auto *backBtn = new QPushButton(QStringLiteral("Назад"), second);
    sb->addWidget(buildBtn);
    sb->addWidget(shiftBtn);
    sb->addWidget(moveBtn);
    sb->addWidget(multiplyBtn);
    sb->addWidget(copyBtn);
    sb->addWidget(pasteBtn);
    sb->addStretch();
    sb->addWidget(runBtn);
    sb->addWidget(backBtn);
    sl->addLayout(sb);
    pages_->addWidget(second);
    runBtn->setEnabled(svc_.canReplace());

    // Changing the template reloads the shift list, the start-shift list and the order list.
    connect(templates_, &QComboBox::currentIndexChanged, this, &TFZamena::loadShifts);
    connect(buildBtn, &QPushButton::clicked, this, &TFZamena::build);
    connect(runBtn, &QPushButton::clicked, this, &TFZamena::execute);
    connect(backBtn, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(0); });
    connect(shiftBtn, &QPushButton::clicked, this, [this] {
        const QModelIndex i = grid_->currentIndex();
        if (i.isValid())
            chooseShift(i.row());
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        // A double click opens the shift chooser only on the shift column.
        if (i.column() == DayGridModel::Shift)
            chooseShift(i.row());
    });
    // Returns -1 when no cell is current. Each row command ignores -1 or an out-of-range row.
    auto row = [this] { return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1; };
    connect(copyBtn, &QPushButton::clicked, this, [this, row] { copyRow(row()); });
    connect(pasteBtn, &QPushButton::clicked, this, [this, row] { pasteRow(row()); });
    connect(multiplyBtn, &QPushButton::clicked, this, [this, row] {
        const int r = row();
        if (r < 0)
            return;
        bool ok = false;
        // The count is limited to 0..30 days, with 0 as the default.
        const int n = QInputDialog::getInt(this, QStringLiteral("Размножить строку графика"),
                                           QStringLiteral("Скопировать выделенную строку на (дней)"), 0, 0, 30, 1, &ok);
        if (ok)
            multiplyRow(r, n);
    });
    connect(moveBtn, &QPushButton::clicked, this, [this] {
        // With an empty grid there is nothing to move.
        if (model_->rowCount() == 0)
            return;
        TFShiftGraph dlg(this);
        if (dlg.exec() == QDialog::Accepted)
            shiftGrid(dlg.days(), dlg.forward());
    });
}

void TFZamena::shiftGrid(int count, bool forward)
{
    // Both interval ends are needed as bounds. The current template and shift, or 0 when none is
    // chosen, are passed to shiftDays along with the days. The edited copy replaces the model's
    // days and marks them modified.
    const auto c = conditions();
    if (!c.from || !c.to || model_->rowCount() == 0)
        return;
    std::vector<schedules::PlannedDay> days = model_->days();
    const int templ = templates_->currentIndex() >= 0 ? templates_->currentData().toInt() : 0;
    const int shift = shifts_->currentIndex() >= 0 ? shifts_->currentData().toInt() : 0;
    schedules::shiftDays(days, count, forward, *c.from, *c.to, templ, shift);
    model_->setDays(std::move(days));
    model_->setModified(true);
}

void TFZamena::multiplyRow(int row, int count)
{
    const auto c = conditions();
    // Only the end date is needed here, as the upper bound for multiplyDay.
    if (!c.to || row < 0 || row >= model_->rowCount())
        return;
    std::vector<schedules::PlannedDay> days = model_->days();
    schedules::multiplyDay(days, row, count, *c.to);
    model_->setDays(std::move(days));
    model_->setModified(true);
}

void TFZamena::copyRow(int row)
{
    if (row >= 0 && row < model_->rowCount())
        copied_ = model_->days()[size_t(row)];
}

void TFZamena::pasteRow(int row)
{
    if (!copied_ || row < 0 || row >= model_->rowCount())
        return;
    // pastedDay gives the copied content the target row's date.
    model_->setDay(row, schedules::pastedDay(*copied_, model_->days()[size_t(row)].date));
}

void TFZamena::moveShift(int step)
{
    // Example with 3 items: from current row 2, step +1 gives 3, which is out of range, so nothing
    // happens. Step -1 moves the item to row 1 and keeps it current. takeItem followed by
    // insertItem moves the same item object.
    const int row = order_->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= order_->count())
        return;
    QListWidgetItem *item = order_->takeItem(row);
    order_->insertItem(to, item);
    order_->setCurrentRow(to);
}

void TFZamena::loadShifts()
{
    // All three lists are emptied first. With no template they stay empty; if reading fails
    // partway they keep only what was read.
    shifts_->clear();
    startShift_->clear();
    order_->clear();
    if (templates_->currentIndex() < 0)
        return;
    // This maps shift code to name for the grid. It is handed to the model even when the read
    // fails, possibly empty.
    std::map<int, QString> names;
    guarded(ui_, QStringLiteral("чтении смен"), [&] {
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        for (const schedules::Shift &sh : t.shifts(templates_->currentData().toInt())) {
            shifts_->addItem(sh.name, sh.code);
            startShift_->addItem(sh.name, sh.code);
            auto *item = new QListWidgetItem(sh.name, order_);
            item->setData(Qt::UserRole, sh.code);
            names[sh.code] = sh.name;
        }
    });
    model_->setShiftNames(names);
}

schedules::ReplacementConditions TFZamena::conditions() const
{
    schedules::ReplacementConditions c;
    c.from = dateOf(from_);
    c.to = dateOf(to_);
    // The first checked button in this order decides the mode. AllEmployees is the fallback.
    c.mode = department_->isChecked()    ? Mode::Department
             : selected_->isChecked()    ? Mode::Selected
             : interrupted_->isChecked() ? Mode::Interrupted
             : group_->isChecked()       ? Mode::Group
                                         : Mode::AllEmployees;
    if (deps_->currentIndex() >= 0) {
        c.department = deps_->currentData().toInt();
        c.departmentName = deps_->currentText();
    }
    c.onlyBrigade = onlyBrigade_->isChecked();
    if (brigs_->currentIndex() >= 0) {
        c.brigade = brigs_->currentData().toInt();
        c.brigadeName = brigs_->currentText();
    }
    // The selected employees are passed on whatever mode is checked. As with the department and
    // group, the mode decides which field is used.
    c.selected = selectedList_;
    if (groups_->currentIndex() >= 0) {
        c.group = groups_->currentData().toInt();
        c.groupName = groups_->currentText();
    }
    return c;
}

void TFZamena::setSelected(std::vector<schedules::SelectedEmployee> list)
{
    // Replaces the list, redisplays the names and checks "выбранным сотрудникам", even when the
    // list is empty.
    selectedList_ = std::move(list);
    list_->clear();
    for (const schedules::SelectedEmployee &e : selectedList_)
        list_->addItem(e.name);
    selected_->setChecked(true);
}

void TFZamena::editList()
{
#ifdef TABULON_SCHEDULES_WITH_PERSONNEL_UI
    guarded(ui_, QStringLiteral("редактировании списка"), [&] {
        std::vector<personnel::PickedEmployee> current;
        {
            personnel::EmployeePicker picker(s_);
            const auto everyone = picker.alphabetical();
            // Each selected employee is matched to the picker's list by userId. An unmatched
            // employee is kept with only the id and name, so it stays in the editor.
            for (const schedules::SelectedEmployee &e : selectedList_) {
                const auto it = std::find_if(everyone.begin(), everyone.end(),
                                             [&](const personnel::PickedEmployee &p) { return p.userId == e.userId; });
                if (it != everyone.end())
                    current.push_back(*it);
                else
                    current.push_back({e.userId, QString(), e.name, QString(), QString()});
            }
        }
        TFPickEmployees dlg(s_, ui_, current, std::nullopt, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        std::vector<schedules::SelectedEmployee> list;
        for (const personnel::PickedEmployee &p : dlg.list())
            list.push_back({p.userId, p.fullName()});
        setSelected(std::move(list));
    });
#endif
}

bool TFZamena::next()
{
    // The second page opens only when the checks run through guarded without failure.
    const bool ok = guarded(ui_, QStringLiteral("проверке условий замены"),
                            [&] { schedules::checkConditions(conditions()); });
    if (!ok)
        return false;
    pages_->setCurrentIndex(1);
    return true;
}

bool TFZamena::build()
{
    const schedules::ReplacementConditions c = conditions();
    // The flag is saved before the checks, so it is remembered even when the build fails.
    if (s_.ini)
        s_.ini->writeString(kIniSection, kIniZeroKey,
                            zeroHoliday_->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет"));
    return guarded(ui_, QStringLiteral("создании графика"), [&] {
        // The conditions are checked again because "Назад" lets page 0 change after next().
        schedules::checkConditions(c);
        schedules::ReplacementBuild b;
        b.templ = templates_->currentIndex() >= 0 ? templates_->currentData().toInt() : 0;
        b.shift = shifts_->currentIndex() >= 0 ? shifts_->currentData().toInt() : 0;
        b.weekdayBinding = weekdays_->isChecked();
        b.zeroOnHolidays = zeroHoliday_->isChecked();
        b.rotation = rotation_->isChecked();
        if (b.rotation) {
            // With rotation on, the start shift replaces the shift combo's value. The order is the
            // shift codes in the list's current order, which moveShift can change.
            b.shift = startShift_->currentIndex() >= 0 ? startShift_->currentData().toInt() : 0;
            b.cycle = cycle_->value();
            b.firstRotation = dateOf(firstRotation_);
            for (int i = 0; i < order_->count(); ++i)
                b.order.push_back(order_->item(i)->data(Qt::UserRole).toInt());
        }
        BusyCursor busy;
        std::vector<schedules::PlannedDay> days = svc_.build(*c.from, *c.to, b);
        // The model gets calendar facts for the same interval as the built days.
        model_->setCalendar(schedules::CalendarService(s_).facts(*c.from, *c.to));
        model_->setDays(std::move(days));
        grid_->resizeColumnsToContents();
    });
}

void TFZamena::chooseShift(int row)
{
    // Without a row in range or a chosen template, nothing happens.
    if (row < 0 || row >= int(model_->days().size()) || templates_->currentIndex() < 0)
        return;
    guarded(ui_, QStringLiteral("выборе смены"), [&] {
        const int templ = templates_->currentData().toInt();
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        const std::vector<schedules::Shift> shifts = t.shifts(templ);
        QStringList names;
        for (const schedules::Shift &sh : shifts)
            names << sh.name;
        const auto chosen = ui_.choose(QStringLiteral("Выбор смены"), names);
        // A cancelled or out-of-range choice leaves the row unchanged.
        if (!chosen || *chosen < 0 || *chosen >= int(shifts.size()))
            return;
        model_->setDay(row,
                       schedules_.dayOfShift(shifts[size_t(*chosen)].code, model_->days()[size_t(row)].date, templ));
    });
}

bool TFZamena::execute()
{
    // This stays at -1 unless replace() returns normally. The window then stays on page 1, and the
    // modified flag is untouched.
    int written = -1;
    guarded(ui_, QStringLiteral("замене графика"), [&] {
        const int templ = templates_->currentIndex() >= 0 ? templates_->currentData().toInt() : 0;
        written = svc_.replace(conditions(), templ, model_->days(), ui_);
    });
    if (written < 0)
        return false;
    // replaced_ tells the caller that something was written. The modified flag is cleared because
    // the days are now stored.
    replaced_ = true;
    model_->setModified(false);
    pages_->setCurrentIndex(0);
    return true;
}

} // namespace tabu::ui
