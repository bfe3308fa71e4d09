#pragma once

// "Удаление старых графиков": deletes the stored schedules of a period for everyone, the
// dismissed, a department or one employee. The period is remembered in the INI file.

#include "base/interaction.h"
#include "core/session.h"
#include "schedules/employeeschedule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace tabu::ui {

class TFDelGraph : public QDialog {
    Q_OBJECT
public:
    TFDelGraph(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    // "Удалить графики": remembers the period, checks, asks and deletes. Returns the
    // number of schedules deleted, -1 when nothing was done.
    int run();
    schedules::OldSchedulesChoice choice() const;

    QRadioButton *allMark() const { return all_; }
    QRadioButton *dismissedMark() const { return dismissed_; }
    QRadioButton *departmentMark() const { return department_; }
    QRadioButton *employeeMark() const { return employee_; }
    QComboBox *departmentBox() const { return deps_; }
    QCheckBox *nestedBox() const { return nested_; }
    QComboBox *employeeBox() const { return emps_; }
    QComboBox *fromMonth() const { return month1_; }
    QSpinBox *fromYear() const { return year1_; }
    QComboBox *toMonth() const { return month2_; }
    QSpinBox *toYear() const { return year2_; }

private:
    core::Session &s_;
    Interaction &ui_;
    schedules::EmployeeScheduleService svc_;
    QRadioButton *all_, *dismissed_, *department_, *employee_;
    QComboBox *deps_, *emps_, *month1_, *month2_;
    QCheckBox *nested_;
    QSpinBox *year1_, *year2_;
};

} // namespace tabu::ui
