/*
 * Builds the modal dialogs of the employee-schedule windows from Qt widgets and the schedule
 * services: a target-and-month picker for copies, a shift amount, a grid to review and store
 * copied days, an employee-and-month search, a one-day editor and a tolerance editor. Each dialog
 * fills its widgets in its constructor. The opener then runs it and reads the result through
 * getters such as target(), month() or dayChanged(). Service calls that can fail go through
 * guarded(), which reports the error through the Interaction and lets the dialog stay open. Month
 * boxes share fillMonths, so row i always means month i + 1.
 */
#include "schedules/ui/scheduledialogs.h"

#include "core/timekeepers.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"
#include "schedules/shifttemplates.h"
#include "schedules/ui/daygridmodel.h"
#include "schedules/ui/tfshablpick.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace tabu::ui {

using schedules::PlannedDay;
using schedules::ScheduleTarget;

// Stores the month numbers 1..12 as item data in order, so a row index is the month minus one.
// TFCopyTarget and TFFindGraph rely on this when they turn index + 1 into a date and back.
void fillMonths(QComboBox *box)
{
    for (int m = 1; m <= 12; ++m)
        box->addItem(schedules::monthName(m), m);
}

// ---- TFCopyTarget ----

TFCopyTarget::TFCopyTarget(core::Session &s, Interaction &ui, const QString &title, int department, int employee,
                           std::optional<Moment> fixedMonth, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFCopyTarget"));
    setWindowTitle(title);
    // Both copies are commands of the employee-schedules window and are described on its page.
    setProperty("helpContext", 115);
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    top->addLayout(grid);
    // One button group makes the three top-level marks exclusive. A second group below, all staff
    // or a brigade, only refines the department case.
    auto *marks = new QButtonGroup(this);
    depMark_ = new QRadioButton(QStringLiteral("Для подразделения"), this);
    empMark_ = new QRadioButton(QStringLiteral("Для сотрудника"), this);
    groupMark_ = new QRadioButton(QStringLiteral("Для группы"), this);
    for (QRadioButton *r : {depMark_, empMark_, groupMark_})
        marks->addButton(r);
    deps_ = new QComboBox(this);
    emps_ = new QComboBox(this);
    groups_ = new QComboBox(this);
    brigs_ = new QComboBox(this);
    // Departments and employees are limited to the session's scope as of today. Each item keeps
    // its code or user id as data, which target() later reads.
    const Moment today = s.clock->today();
    for (const core::DepartmentItem &d : core::scopeDepartments(*s.vorta, s.keeper, today))
        deps_->addItem(s.fullDepartmentNames && !d.fullName.isEmpty() ? d.fullName : d.name, d.code);
    for (const core::EmployeeItem &e : core::scopeEmployees(s, today))
        emps_->addItem(e.fio, e.userId);
    for (const schedules::NamedItem &g : svc_.groups())
        groups_->addItem(g.name, g.code);
    // All four boxes start with no selection, so no mark is implied until the user or the
    // constructor's presets choose something.
    for (QComboBox *b : {deps_, emps_, groups_, brigs_})
        b->setCurrentIndex(-1);

    auto *depKind = new QButtonGroup(this);
    allMark_ = new QRadioButton(QStringLiteral("Для всех сотрудников подразделения"), this);
    brigMark_ = new QRadioButton(QStringLiteral("Для бригады"), this);
    depKind->addButton(allMark_);
    depKind->addButton(brigMark_);
    // All staff is the default sub-option, and loadBrigades returns to it whenever the department
    // changes.
    allMark_->setChecked(true);
    nested_ = new QCheckBox(QStringLiteral("Включая вложенные"), this);

    grid->addWidget(depMark_, 0, 0);
    grid->addWidget(deps_, 0, 1);
    grid->addWidget(allMark_, 1, 1);
    grid->addWidget(brigMark_, 2, 0, Qt::AlignRight);
    grid->addWidget(brigs_, 2, 1);
    grid->addWidget(nested_, 3, 1);
    grid->addWidget(empMark_, 4, 0);
    grid->addWidget(emps_, 4, 1);
    grid->addWidget(groupMark_, 5, 0);
    grid->addWidget(groups_, 5, 1);

    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("На месяц"), this));
    monthBox_ = new QComboBox(this);
    fillMonths(monthBox_);
    year_ = new QSpinBox(this);
    year_->setRange(2000, 3000);
    // Without a fixed month the dialog starts at today's month. With one, it shows that month and
    // locks both controls.
    const Moment m = fixedMonth.value_or(today);
    monthBox_->setCurrentIndex(m.month() - 1);
    year_->setValue(m.year());
    if (fixedMonth) {
        monthBox_->setEnabled(false);
        year_->setEnabled(false);
    }
    period->addWidget(monthBox_);
    period->addWidget(year_);
    period->addStretch();
    top->addLayout(period);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *nextBtn = new QPushButton(QStringLiteral("Далее"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(nextBtn);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(nextBtn, &QPushButton::clicked, this, &TFCopyTarget::next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Choosing a department, employee or group selects its option and clears the others.
    auto choose = [this](QComboBox *chosen, QRadioButton *mark) {
        // An empty selection checks no mark and clears nothing.
        if (chosen->currentIndex() < 0)
            return;
        mark->setChecked(true);
        for (QComboBox *b : {deps_, emps_, groups_})
            if (b != chosen && !(chosen == brigs_ && b == deps_)) {
                // Signals are blocked so that clearing a box does not run that box's own handler,
                // which would re-check its mark or reload brigades.
                const QSignalBlocker block(b);
                b->setCurrentIndex(-1);
            }
    };
    connect(deps_, &QComboBox::currentIndexChanged, this, [this, choose] {
        choose(deps_, depMark_);
        // Brigades depend on the department, so they are reloaded after every department change.
        loadBrigades();
    });
    connect(emps_, &QComboBox::currentIndexChanged, this, [this, choose] { choose(emps_, empMark_); });
    connect(groups_, &QComboBox::currentIndexChanged, this, [this, choose] { choose(groups_, groupMark_); });
    // Picking a brigade switches only the department sub-option to the brigade; the top-level mark
    // is left as it is.
    connect(brigs_, &QComboBox::currentIndexChanged, this, [this] {
        if (brigs_->currentIndex() >= 0)
            brigMark_->setChecked(true);
    });

    // The presets run after the handlers are connected, so each one checks its mark and clears the
    // other boxes. If both are given, the employee comes last and wins, clearing the department.
    // An id missing from the list gives index -1, and then nothing is preset.
    if (department > 0)
        deps_->setCurrentIndex(deps_->findData(department));
    if (employee > 0)
        emps_->setCurrentIndex(emps_->findData(employee));
}

void TFCopyTarget::loadBrigades()
{
    // Blocked so that emptying the list does not reach the brigade handler.
    const QSignalBlocker block(brigs_);
    brigs_->clear();
    // With no department selected, the brigade list stays empty.
    if (deps_->currentIndex() >= 0)
        for (const schedules::NamedItem &b : svc_.brigades(deps_->currentData().toInt()))
            brigs_->addItem(b.name, b.code);
    brigs_->setCurrentIndex(-1);
    // A brigade choice cannot outlive a department change, because the sub-option returns to all
    // staff.
    allMark_->setChecked(true);
}

void TFCopyTarget::next()
{
    // The checks run in this order and stop at the first failure, which is reported while the
    // dialog stays open: a top-level mark, the month, the box of the chosen mark, then a brigade
    // when the brigade option is on.
    if (!depMark_->isChecked() && !empMark_->isChecked() && !groupMark_->isChecked())
        return ui_.error(QStringLiteral("Для кого будем строить график?"));
    if (monthBox_->currentIndex() < 0)
        return ui_.warn(QStringLiteral("Выберите месяц!"));
    if (depMark_->isChecked() && deps_->currentIndex() < 0)
        return ui_.warn(QStringLiteral("Выберите подразделение!"));
    if (empMark_->isChecked() && emps_->currentIndex() < 0)
        return ui_.warn(QStringLiteral("Выберите сотрудника!"));
    if (groupMark_->isChecked() && groups_->currentIndex() < 0)
        return ui_.warn(QStringLiteral("Выберите группу!"));
    if (depMark_->isChecked() && brigMark_->isChecked() && brigs_->currentIndex() < 0)
        return ui_.warn(QStringLiteral("Выберите бригаду!"));
    // Nested departments apply only to a whole department. For an employee, a group or a brigade
    // the box is unchecked, so a brigade target never comes out nested.
    if (!depMark_->isChecked() || brigMark_->isChecked())
        nested_->setChecked(false);
    accept();
}

ScheduleTarget TFCopyTarget::target() const
{
    ScheduleTarget t;
    // The employee and group marks are tested first, and anything else becomes a department
    // target. The employee name is trimmed of surrounding spaces.
    if (empMark_->isChecked()) {
        t.kind = ScheduleTarget::Kind::Employee;
        t.id = emps_->currentData().toInt();
        t.name = emps_->currentText().trimmed();
    } else if (groupMark_->isChecked()) {
        t.kind = ScheduleTarget::Kind::Group;
        t.id = groups_->currentData().toInt();
        t.name = groups_->currentText();
    } else {
        t.kind = ScheduleTarget::Kind::Department;
        t.id = deps_->currentData().toInt();
        t.name = deps_->currentText();
        // The brigade fields are filled only when the brigade option is on; otherwise they keep
        // the values ScheduleTarget starts with.
        if (brigMark_->isChecked()) {
            t.brigade = brigs_->currentData().toInt();
            t.brigadeName = brigs_->currentText();
        }
        t.nested = nested_->isChecked();
    }
    return t;
}

Moment TFCopyTarget::month() const
{
    // Always the first day of the month: row index 2 gives month 3, day 1, in the year from the
    // spin box.
    return Moment::date(year_->value(), monthBox_->currentIndex() + 1, 1);
}

QString TFCopyTarget::targetCaption() const
{
    const ScheduleTarget t = target();
    switch (t.kind) {
    case ScheduleTarget::Kind::Employee:
        return QStringLiteral("Сотрудник: ") + t.name;
    case ScheduleTarget::Kind::Group:
        return QStringLiteral("Группа: ") + t.name;
    case ScheduleTarget::Kind::Department:
        // The brigade part is added only for a non-zero brigade id, and the nested remark only
        // when nested is set.
        return QStringLiteral("Подразделение: ") + t.name
               + (t.brigade ? QStringLiteral(" Бригада: ") + t.brigadeName : QString())
               + (t.nested ? QStringLiteral(" (включая вложенные)") : QString());
    }
    // Reached only for a kind outside the three cases above.
    return {};
}

// ---- TFShiftGraph ----

TFShiftGraph::TFShiftGraph(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFShiftGraph"));
    setWindowTitle(QStringLiteral("Сдвиг графика"));
    setProperty("helpContext", 36);
    days_ = new QSpinBox(this);
    // Zero is allowed, and kMaxShiftDays is the upper bound.
    days_->setRange(0, schedules::kMaxShiftDays);
    forward_ = new QRadioButton(QStringLiteral("вперёд"), this);
    back_ = new QRadioButton(QStringLiteral("назад"), this);
    forward_->setChecked(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Сдвиг на"), this));
    row->addWidget(days_);
    row->addWidget(new QLabel(QStringLiteral("дней"), this));
    row->addWidget(forward_);
    row->addWidget(back_);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(box);
}

int TFShiftGraph::days() const
{
    return days_->value();
}

bool TFShiftGraph::forward() const
{
    // Forward is checked at start, so an untouched dialog moves forward.
    return !back_->isChecked();
}

// ---- TFCopyShift ----

TFCopyShift::TFCopyShift(core::Session &s, Interaction &ui, const QString &caption, Moment month, int templ,
                         const ScheduleTarget &target, std::vector<PlannedDay> days, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), caption_(caption), month_(month), templ_(templ), target_(target)
{
    setObjectName(QStringLiteral("TFCopyShift"));
    setWindowTitle(caption);
    // The days are adjusted as in the construction window.
    setProperty("helpContext", 116);
    resize(860, 640);
    auto *top = new QVBoxLayout(this);
    model_ = new DayGridModel(this);
    // Maps each shift code of the template to its name, so the grid can show names instead of
    // codes.
    std::map<int, QString> names;
    schedules::ShiftTemplateService shifts(s, schedules::ShiftTemplateService::Use::Picker);
    for (const schedules::Shift &sh : shifts.shifts(templ))
        names[sh.code] = sh.name;
    model_->setShiftNames(names);
    model_->setWeekendName(s.params.weekendCode);
    // Calendar facts are read from the month's start up to the start of the next month.
    model_->setCalendar(schedules::CalendarService(s).facts(month, month.addMonths(1)));
    // Editing in the grid follows the service's edit right.
    model_->setEditable(svc_.canEdit());
    // The days are moved into the model, and save() later reads them back through model_->days().
    model_->setDays(std::move(days));
    auto *view = new QTableView(this);
    view->setModel(model_);
    view->verticalHeader()->hide();
    view->resizeColumnsToContents();
    top->addWidget(view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *saveBtn = new QPushButton(QStringLiteral("Сохранить график"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    buttons->addWidget(saveBtn);
    buttons->addWidget(close);
    top->addLayout(buttons);
    connect(saveBtn, &QPushButton::clicked, this, &TFCopyShift::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFCopyShift::save()
{
    // -1 means not stored. It stays -1 when guarded catches an error, and any negative result
    // keeps the dialog open with the edited days.
    int stored = -1;
    guarded(ui_, QStringLiteral("сохранении графика"), [&] {
        BusyCursor busy;
        stored = svc_.storeForTarget(month_, templ_, model_->days(), target_, caption_, ui_);
    });
    if (stored >= 0) {
        // Clears the model's modified flag, since its days are now stored.
        model_->setModified(false);
        accept();
    }
}

// ---- TFFindGraph ----

TFFindGraph::TFFindGraph(core::Session &s, QWidget *parent) : QDialog(parent), s_(s)
{
    setObjectName(QStringLiteral("TFFindGraph"));
    setWindowTitle(QStringLiteral("Поиск графика сотрудника"));
    setProperty("helpContext", 115);
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Найти график"), this));
    auto *form = new QFormLayout;
    emps_ = new QComboBox(this);
    // Employees are limited to the session's scope as of today, with the user id as item data.
    for (const core::EmployeeItem &e : core::scopeEmployees(s, s.clock->today()))
        emps_->addItem(e.fio, e.userId);
    emps_->setCurrentIndex(-1);
    form->addRow(QStringLiteral("сотрудника"), emps_);
    auto *when = new QHBoxLayout;
    monthBox_ = new QComboBox(this);
    fillMonths(monthBox_);
    year_ = new QSpinBox(this);
    year_->setRange(2000, 3000);
    // Without an INI file, or with a stored month outside 1..12, the month falls back to January.
    // The year is read with 2003 as its default.
    const int m = s.ini ? s.ini->readInteger(QStringLiteral("Поиск"), QStringLiteral("Месяц"), 1) : 1;
    monthBox_->setCurrentIndex(m >= 1 && m <= 12 ? m - 1 : 0);
    year_->setValue(s.ini ? s.ini->readInteger(QStringLiteral("Поиск"), QStringLiteral("Год"), 2003) : 2003);
    when->addWidget(monthBox_);
    when->addWidget(year_);
    form->addRow(QStringLiteral("за"), when);
    top->addLayout(form);
    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("Найти"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // The choice is written to the INI file only on Find, before accepting; Cancel leaves the
    // stored values alone.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        remember();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box);
}

std::optional<int> TFFindGraph::employee() const
{
    // Empty when no employee was picked; the list starts with none selected.
    if (emps_->currentIndex() < 0)
        return std::nullopt;
    return emps_->currentData().toInt();
}

std::optional<Moment> TFFindGraph::month() const
{
    if (monthBox_->currentIndex() < 0)
        return std::nullopt;
    return Moment::date(year_->value(), monthBox_->currentIndex() + 1, 1);
}

void TFFindGraph::remember()
{
    // Without an INI file nothing is remembered.
    if (!s_.ini)
        return;
    // Writes the month as 1..12, the same form the constructor reads back.
    s_.ini->writeInteger(QStringLiteral("Поиск"), QStringLiteral("Месяц"), monthBox_->currentIndex() + 1);
    s_.ini->writeInteger(QStringLiteral("Поиск"), QStringLiteral("Год"), year_->value());
}

// ---- TFGraphDay ----

TFGraphDay::TFGraphDay(core::Session &s, Interaction &ui, int userId, Moment date, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), userId_(userId), date_(date.startOfDay())
{
    setObjectName(QStringLiteral("TFGraphDay"));
    // The caption serves as the window title and is later passed with the date when a change is
    // recorded.
    caption_ = QStringLiteral("График сотрудника ") + svc_.employeeName(userId);
    setWindowTitle(caption_);
    setProperty("helpContext", 115);
    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(date_.toShortDate() + QStringLiteral(" ") + dayCaption(date_), this));
    auto *form = new QFormLayout;
    const char *const labels[] = {
        "Начало", "Конец", "Начало перерыва", "Конец перерыва", "Начало 2-го перерыва", "Конец 2-го перерыва"};
    // Six time fields in the order start, end, then the two pairs of breaks, the same order
    // display() and fromFields() use.
    for (int i = 0; i < 6; ++i) {
        fields_[i] = new TimeField(this);
        form->addRow(QString::fromUtf8(labels[i]), fields_[i]);
        // A user edit marks the day pending; loading_ stops display() from doing so while it fills
        // the fields.
        connect(fields_[i], &TimeField::valueChanged, this, [this] {
            if (!loading_)
                pending_ = true;
        });
    }
    shiftLabel_ = new QLabel(this);
    auto *shiftRow = new QHBoxLayout;
    shiftRow->addWidget(shiftLabel_, 1);
    auto *shiftBtn = new QPushButton(QStringLiteral("..."), this);
    shiftBtn->setToolTip(QStringLiteral("Выбор смены"));
    shiftRow->addWidget(shiftBtn);
    form->addRow(QStringLiteral("Смена"), shiftRow);
    top->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto *pick = new QPushButton(QStringLiteral("Выбрать из шаблона - F3"), this);
    auto *saveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    buttons->addWidget(pick);
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(exit);
    top->addLayout(buttons);
    // F3 calls the same slot as the button even when the button is disabled, so pickFromTemplate
    // checks editability itself.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, &TFGraphDay::pickFromTemplate);
    connect(pick, &QPushButton::clicked, this, &TFGraphDay::pickFromTemplate);
    connect(shiftBtn, &QPushButton::clicked, this, &TFGraphDay::chooseShift);
    connect(saveBtn, &QPushButton::clicked, this, &TFGraphDay::save);
    connect(exit, &QPushButton::clicked, this, &TFGraphDay::leave);

    const bool edit = svc_.canEdit();
    std::optional<PlannedDay> d;
    // A read error is reported and leaves d empty, the same as a date with no stored day.
    guarded(ui_, QStringLiteral("чтении графика"), [&] { d = svc_.dayOf(userId, date_); });
    // Without a stored day a day off is shown, but every editing control stays disabled. So only
    // stored days can be changed, and only with the edit right.
    day_ = d.value_or(PlannedDay::dayOff(date_, 0));
    display(day_);
    for (TimeField *f : fields_)
        f->setEnabled(edit && d);
    pick->setEnabled(edit && d);
    shiftBtn->setEnabled(edit && d);
    saveBtn->setEnabled(edit && d);
}

void TFGraphDay::display(const PlannedDay &d)
{
    loading_ = true;
    // Only the time of day of each moment goes into its field.
    const Moment times[] = {d.start, d.end, d.din1, d.din2, d.din3, d.din4};
    for (int i = 0; i < 6; ++i)
        fields_[i]->setValue(times[i].timeOfDay());
    loading_ = false;
    // A day off shows the session's weekend code. When that gives nothing, the shift name is
    // looked up in the day's template, and the label stays empty for shift 0 or for a code the
    // template lacks.
    QString shift = d.isDayOff() ? s_.params.weekendCode : QString();
    if (shift.isEmpty() && d.shift) {
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        for (const schedules::Shift &sh : t.shifts(d.templ))
            if (sh.code == d.shift)
                shift = sh.name;
    }
    shiftLabel_->setText(shift);
}

PlannedDay TFGraphDay::fromFields() const
{
    // Starts from the current day so that template, shift and the other fields carry over; only
    // the six times are replaced.
    PlannedDay d = day_;
    Moment *times[] = {&d.start, &d.end, &d.din1, &d.din2, &d.din3, &d.din4};
    // Each time is the date's midnight plus the field's value, so an empty field becomes midnight:
    // 8:30 in the start field gives date_ plus 8 hours 30 minutes.
    for (int i = 0; i < 6; ++i)
        *times[i] = date_ + fields_[i]->value().value_or(Duration());
    return d;
}

bool TFGraphDay::save()
{
    bool ok = false;
    guarded(ui_, QStringLiteral("сохранении графика"), [&] {
        // The day the service returns replaces day_ and is shown again. A failure leaves day_,
        // pending_ and saved_ as they were.
        day_ = svc_.saveDay(userId_, fromFields());
        ok = true;
    });
    if (ok) {
        pending_ = false;
        // saved_ stays true for the rest of the dialog, even after later edits, and is what
        // dayChanged() reports.
        saved_ = true;
        display(day_);
    }
    return ok;
}

void TFGraphDay::applyPicked(const schedules::PickedDay &p)
{
    // The picked times and codes replace the whole day; nothing is stored until save().
    day_ = schedules::dayFromShiftDay(date_, p.times, p.shiftCode, p.templateCode);
    display(day_);
    pending_ = true;
}

void TFGraphDay::pickFromTemplate()
{
    // The first field's enabled state stands for the edit right together with an existing day.
    if (!fields_[0]->isEnabled())
        return;
    TFShablPick pick(s_, ui_, this);
    // Preset to the day's template and shift.
    schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
    // The picker is preset by names, not codes. A name it lacks gives index -1, and without a
    // known template nothing is preset.
    if (const auto templ = t.findTemplate(day_.templ)) {
        pick.templateBox()->setCurrentIndex(pick.templateBox()->findText(templ->name));
        for (const schedules::Shift &sh : t.shifts(day_.templ))
            if (sh.code == day_.shift)
                pick.shiftBox()->setCurrentIndex(pick.shiftBox()->findText(sh.name));
    }
    // Only an accepted pick that carries a result changes the day.
    if (pick.exec() == QDialog::Accepted && pick.picked())
        applyPicked(*pick.picked());
}

void TFGraphDay::chooseShift()
{
    guarded(ui_, QStringLiteral("выборе смены"), [&] {
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        const std::vector<schedules::Shift> shifts = t.shifts(day_.templ);
        QStringList names;
        for (const schedules::Shift &sh : shifts)
            names << sh.name;
        const auto chosen = ui_.choose(QStringLiteral("Выбор смены"), names);
        // A cancelled choice, or an index outside the list, leaves the day as it is.
        if (!chosen || *chosen < 0 || *chosen >= int(shifts.size()))
            return;
        // The service builds the day from that shift, the date and the day's template. The day is
        // shown and pending but not stored.
        PlannedDay d = svc_.dayOfShift(shifts[size_t(*chosen)].code, date_, day_.templ);
        day_ = d;
        display(day_);
        pending_ = true;
    });
}

void TFGraphDay::leave()
{
    // A pending edit is offered for saving. If saving fails the dialog stays open; declining drops
    // the pending edit.
    if (pending_) {
        if (ui_.confirm(QStringLiteral("Сохранить изменения?"))) {
            if (!save())
                return;
        } else {
            pending_ = false;
        }
    }
    // The change is recorded on leaving only when a save succeeded. The result is Accepted exactly
    // then, which the opener reads as a changed day.
    if (saved_)
        guarded(ui_, QStringLiteral("записи протокола"), [&] { svc_.recordDayChange(caption_, date_); });
    done(saved_ ? QDialog::Accepted : QDialog::Rejected);
}

// ---- TFDopusk ----

TFDopusk::TFDopusk(core::Session &s, Interaction &ui, int department, const QString &departmentName, int profession,
                   const QString &professionName, int contour, QWidget *parent)
    : QDialog(parent),
      ui_(ui),
      svc_(s),
      department_(department),
      profession_(profession),
      contour_(contour),
      departmentName_(departmentName),
      professionName_(professionName)
{
    setObjectName(QStringLiteral("TFDopusk"));
    setWindowTitle(QStringLiteral("Допустимые интервалы"));
    auto *top = new QVBoxLayout(this);
    auto *info = new QFormLayout;
    info->addRow(QStringLiteral("Подразделение:"), new QLabel(departmentName, this));
    info->addRow(QStringLiteral("Должность:"), new QLabel(professionName, this));
    top->addLayout(info);
    auto *group = new QGroupBox(QStringLiteral("Допустимые интервалы (мин.)"), this);
    auto *form = new QFormLayout(group);
    auto spin = [this] {
        auto *b = new QSpinBox(this);
        // -1 is the minimum and shows the blank special text, so an unset tolerance appears empty.
        b->setRange(-1, 32767);
        b->setSpecialValueText(QStringLiteral(" ")); // -1: not set
        return b;
    };
    late_ = spin();
    early_ = spin();
    absence_ = spin();
    form->addRow(QStringLiteral("позднего прихода"), late_);
    form->addRow(QStringLiteral("раннего ухода"), early_);
    form->addRow(QStringLiteral("максимально допустимое отсутствие"), absence_);
    top->addWidget(group);
    auto *buttons = new QHBoxLayout;
    auto *saveBtn = new QPushButton(QStringLiteral("Сохранить - F6"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена - Esc"), this);
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(saveBtn, &QPushButton::clicked, this, &TFDopusk::save);
    // F6 runs the same save as the button.
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this, &TFDopusk::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveBtn->setEnabled(svc_.canEdit());

    schedules::Tolerances t;
    // The values are read once, and a tolerance without a value shows as -1, that is, blank.
    guarded(ui_, QStringLiteral("чтении допустимых интервалов"), [&] { t = svc_.tolerances(department, profession); });
    late_->setValue(t.lateArrival.value_or(-1));
    early_->setValue(t.earlyLeaving.value_or(-1));
    absence_->setValue(t.maxAbsence.value_or(-1));
}

bool TFDopusk::save()
{
    // Maps the blank -1 back to an empty optional, so -1 is never passed on as a value.
    auto value = [](QSpinBox *b) { return b->value() < 0 ? std::nullopt : std::optional<int>(b->value()); };
    bool saved = false;
    guarded(ui_, QStringLiteral("сохранении допустимых интервалов"), [&] {
        // The names and the contour go along with the ids, and ui_ is passed on. A false result
        // keeps the dialog open.
        saved = svc_.saveTolerances(department_, departmentName_, profession_, professionName_, contour_,
                                    {value(late_), value(early_), value(absence_)}, ui_);
    });
    if (saved)
        accept();
    return saved;
}

} // namespace tabu::ui
