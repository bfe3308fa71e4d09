/*
 * Builds a dialog that chooses whose stored schedules to delete (everyone, the dismissed, one
 * department with an optional nested flag, or one employee) and a month-to-month period, then
 * passes that choice to EmployeeScheduleService::deleteOld. The constructor fills the department
 * and employee lists from the session's scope as of today, and restores the period from the INI
 * section kSection. choice() turns the widget state into an OldSchedulesChoice. run() first writes
 * the period back to the INI, then calls deleteOld through guarded. The delete button closes the
 * dialog only when run() does not return -1.
 */
#include "schedules/ui/olddeletionwindow.h"

#include "core/timekeepers.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/ui/scheduledialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace tabu::ui {

namespace {

constexpr int kHelpContext = 118;
const QString kSection = QStringLiteral("Удаление");

} // namespace

TFDelGraph::TFDelGraph(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFDelGraph"));
    setWindowTitle(QStringLiteral("Удаление старых графиков"));
    setProperty("helpContext", kHelpContext);
    auto *top = new QVBoxLayout(this);
    auto *who = new QGroupBox(QStringLiteral("Выбирать графики"), this);
    auto *grid = new QGridLayout(who);
    all_ = new QRadioButton(QStringLiteral("Всех"), who);
    dismissed_ = new QRadioButton(QStringLiteral("Всех уволенных"), who);
    department_ = new QRadioButton(QStringLiteral("По подразделению"), who);
    employee_ = new QRadioButton(QStringLiteral("По сотруднику"), who);
    all_->setChecked(true);
    deps_ = new QComboBox(who);
    emps_ = new QComboBox(who);
    nested_ = new QCheckBox(QStringLiteral("Включая вложенные"), who);
    // Today's date is used both for the scope listings and for the default years below.
    const Moment today = s.clock->today();
    for (const core::DepartmentItem &d : core::scopeDepartments(*s.vorta, s.keeper, today))
        deps_->addItem(s.fullDepartmentNames && !d.fullName.isEmpty() ? d.fullName : d.name, d.code);
    for (const core::EmployeeItem &e : core::scopeEmployees(s, today))
        emps_->addItem(e.fio, e.userId);
    // Both lists start with no selection. This keeps choice() from filling in a department or
    // employee until the user picks one.
    deps_->setCurrentIndex(-1);
    emps_->setCurrentIndex(-1);
    grid->addWidget(all_, 0, 0);
    grid->addWidget(dismissed_, 1, 0);
    grid->addWidget(department_, 2, 0);
    grid->addWidget(deps_, 2, 1);
    grid->addWidget(nested_, 3, 1);
    grid->addWidget(employee_, 4, 0);
    grid->addWidget(emps_, 4, 1);
    top->addWidget(who);
    // Picking an entry selects the matching radio button. Index -1, which means the list was
    // cleared, leaves the radio buttons alone.
    connect(deps_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            department_->setChecked(true);
    });
    connect(emps_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            employee_->setChecked(true);
    });

    auto *period = new QGroupBox(QStringLiteral("За период"), this);
    auto *pl = new QHBoxLayout(period);
    month1_ = new QComboBox(period);
    month2_ = new QComboBox(period);
    fillMonths(month1_);
    fillMonths(month2_);
    year1_ = new QSpinBox(period);
    year2_ = new QSpinBox(period);
    year1_->setRange(2000, 3000);
    year2_->setRange(2000, 3000);
    const int y = today.year();
    // Without an INI file every key falls back to its default.
    auto read = [&](const QString &key, int def) { return s.ini ? s.ini->readInteger(kSection, key, def) : def; };
    // The stored month is 1-based. It is clamped to 1..12 and then turned into a combo index: a
    // stored 15 becomes 12, which is index 11, and the default 1 gives index 0.
    month1_->setCurrentIndex(std::clamp(read(QStringLiteral("Месяц1"), 1), 1, 12) - 1);
    // By default the period starts in the previous year and ends in the current one. Years outside
    // 2000..3000 are clamped by the spin box range.
    year1_->setValue(read(QStringLiteral("Год1"), y - 1));
    month2_->setCurrentIndex(std::clamp(read(QStringLiteral("Месяц2"), 1), 1, 12) - 1);
    year2_->setValue(read(QStringLiteral("Год2"), y));
    pl->addWidget(new QLabel(QStringLiteral("с"), period));
    pl->addWidget(month1_);
    pl->addWidget(year1_);
    pl->addWidget(new QLabel(QStringLiteral("по"), period));
    pl->addWidget(month2_);
    pl->addWidget(year2_);
    top->addWidget(period);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *del = new QPushButton(QStringLiteral("Удалить графики"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(del);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    // The button is disabled when the service does not permit deletion.
    del->setEnabled(svc_.canDelete());
    connect(del, &QPushButton::clicked, this, [this] {
        // The dialog stays open when run() returns -1.
        if (run() >= 0)
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

schedules::OldSchedulesChoice TFDelGraph::choice() const
{
    using Who = schedules::OldSchedulesChoice::Who;
    schedules::OldSchedulesChoice c;
    // The first checked button in this order decides the value. Who::All is the fallback.
    c.who = dismissed_->isChecked()    ? Who::Dismissed
            : department_->isChecked() ? Who::Department
            : employee_->isChecked()   ? Who::Employee
                                       : Who::All;
    // The department and employee are filled in whenever their list has a selection, whatever
    // radio button is checked. The consumer chooses between them by `who`.
    if (deps_->currentIndex() >= 0) {
        c.department = deps_->currentData().toInt();
        c.departmentName = deps_->currentText();
    }
    c.nested = nested_->isChecked();
    if (emps_->currentIndex() >= 0) {
        c.employee = emps_->currentData().toInt();
        c.employeeName = emps_->currentText().trimmed();
    }
    // Both ends of the period are the first day of a month. For example, index 2 with the year
    // 2023 gives 2023-03-01, so month index + 1 is the month number.
    if (month1_->currentIndex() >= 0)
        c.from = Moment::date(year1_->value(), month1_->currentIndex() + 1, 1);
    if (month2_->currentIndex() >= 0)
        c.to = Moment::date(year2_->value(), month2_->currentIndex() + 1, 1);
    return c;
}

int TFDelGraph::run()
{
    // The period is saved before deleting, so it is remembered even when the deletion fails or is
    // declined.
    if (s_.ini) {
        s_.ini->writeInteger(kSection, QStringLiteral("Месяц1"), month1_->currentIndex() + 1);
        s_.ini->writeInteger(kSection, QStringLiteral("Год1"), year1_->value());
        s_.ini->writeInteger(kSection, QStringLiteral("Месяц2"), month2_->currentIndex() + 1);
        s_.ini->writeInteger(kSection, QStringLiteral("Год2"), year2_->value());
    }
    // This stays at -1 unless deleteOld returns normally inside guarded.
    int deleted = -1;
    guarded(ui_, QStringLiteral("удалении графиков"), [&] { deleted = svc_.deleteOld(choice(), ui_); });
    return deleted;
}

} // namespace tabu::ui
