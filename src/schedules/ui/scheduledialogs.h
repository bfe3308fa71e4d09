#pragma once

// The small windows around stored employee schedules: the target dialog of the two copy
// commands, the review of a copy with shift, the search of a schedule, the one-day editor
// "График сотрудника", the tolerance editor "Допустимые интервалы", and the dialog
// "Сдвиг графика" of the construction and replacement grids.

#include "base/interaction.h"
#include "core/session.h"
#include "schedules/employeeschedule.h"
#include "schedules/shifttemplates.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace tabu::ui {

class DayGridModel;
class TimeField;

// "Копирование графика" / "Копирование графика со сдвигом": whom to copy for and to
// which month. With a fixed month the month and year cannot be changed.
class TFCopyTarget : public QDialog {
    Q_OBJECT
public:
    TFCopyTarget(core::Session &s, Interaction &ui, const QString &title, int department, int employee,
                 std::optional<Moment> fixedMonth, QWidget *parent = nullptr);

    // "Далее": the checks of the dialog; accepts when they pass.
    void next();
    schedules::ScheduleTarget target() const;
    Moment month() const;
    // The target as captions show it ("  Сотрудник: ..." and so on).
    QString targetCaption() const;

    QRadioButton *departmentMark() const { return depMark_; }
    QRadioButton *employeeMark() const { return empMark_; }
    QRadioButton *groupMark() const { return groupMark_; }
    QRadioButton *brigadeMark() const { return brigMark_; }
    QComboBox *departmentBox() const { return deps_; }
    QComboBox *employeeBox() const { return emps_; }
    QComboBox *groupBox() const { return groups_; }
    QComboBox *brigadeBox() const { return brigs_; }
    QCheckBox *nestedBox() const { return nested_; }
    QComboBox *monthBox() const { return monthBox_; }
    QSpinBox *yearBox() const { return year_; }

private:
    void loadBrigades();

    core::Session &s_;
    Interaction &ui_;
    schedules::EmployeeScheduleService svc_;
    QRadioButton *depMark_, *empMark_, *groupMark_, *allMark_, *brigMark_;
    QComboBox *deps_, *emps_, *groups_, *brigs_, *monthBox_;
    QCheckBox *nested_;
    QSpinBox *year_;
};

// "Сдвиг графика": by how many days (0 .. 30) and which way the whole day sequence moves.
class TFShiftGraph : public QDialog {
    Q_OBJECT
public:
    explicit TFShiftGraph(QWidget *parent = nullptr);
    int days() const;
    bool forward() const;
    QSpinBox *daysBox() const { return days_; }
    QRadioButton *backButton() const { return back_; }

private:
    QSpinBox *days_;
    QRadioButton *forward_, *back_;
};

// The days of a copy with shift, to be adjusted and saved for the target.
class TFCopyShift : public QDialog {
    Q_OBJECT
public:
    TFCopyShift(core::Session &s, Interaction &ui, const QString &caption, Moment month, int templ,
                const schedules::ScheduleTarget &target, std::vector<schedules::PlannedDay> days,
                QWidget *parent = nullptr);
    // "Сохранить график": asks, stores, closes; on refusal or error stays with the days.
    void save();
    DayGridModel *model() const { return model_; }

private:
    core::Session &s_;
    Interaction &ui_;
    schedules::EmployeeScheduleService svc_;
    QString caption_;
    Moment month_;
    int templ_;
    schedules::ScheduleTarget target_;
    DayGridModel *model_;
};

// "Поиск графика сотрудника": an employee and a month, remembered in the INI section
// "Поиск".
class TFFindGraph : public QDialog {
    Q_OBJECT
public:
    TFFindGraph(core::Session &s, QWidget *parent = nullptr);
    std::optional<int> employee() const;
    std::optional<Moment> month() const;
    void remember();

    QComboBox *employeeBox() const { return emps_; }
    QComboBox *monthBox() const { return monthBox_; }
    QSpinBox *yearBox() const { return year_; }

private:
    core::Session &s_;
    QComboBox *emps_, *monthBox_;
    QSpinBox *year_;
};

// "График сотрудника": the employee's stored day of a date. Reports whether the day was
// changed, so that the opener can recalculate.
class TFGraphDay : public QDialog {
    Q_OBJECT
public:
    TFGraphDay(core::Session &s, Interaction &ui, int userId, Moment date, QWidget *parent = nullptr);

    bool dayChanged() const { return saved_; }
    // Stores the day as shown; false when refused (the day stays in edit).
    bool save();
    // "Выбрать из шаблона - F3": the picked template day's times, template and shift.
    void pickFromTemplate();
    void applyPicked(const schedules::PickedDay &p);
    // The shift column button: the chosen shift's day of this weekday.
    void chooseShift();
    // "Выход": asks "Сохранить изменения?" for a pending edit, then closes.
    void leave();
    void reject() override { leave(); }

    TimeField *field(int i) const { return fields_[i]; } // start, end, four breaks
    const schedules::PlannedDay &day() const { return day_; }
    bool pending() const { return pending_; }

private:
    void display(const schedules::PlannedDay &d);
    schedules::PlannedDay fromFields() const;

    core::Session &s_;
    Interaction &ui_;
    schedules::EmployeeScheduleService svc_;
    int userId_;
    Moment date_;
    QString caption_;
    schedules::PlannedDay day_;
    bool pending_ = false, saved_ = false, loading_ = false;
    TimeField *fields_[6] = {};
    QLabel *shiftLabel_;
};

// "Допустимые интервалы" of a department and a profession.
class TFDopusk : public QDialog {
    Q_OBJECT
public:
    TFDopusk(core::Session &s, Interaction &ui, int department, const QString &departmentName, int profession,
             const QString &professionName, int contour, QWidget *parent = nullptr);
    // "Сохранить - F6"
    bool save();
    QSpinBox *lateArrival() const { return late_; }
    QSpinBox *earlyLeaving() const { return early_; }
    QSpinBox *maxAbsence() const { return absence_; }

private:
    Interaction &ui_;
    schedules::EmployeeScheduleService svc_;
    int department_, profession_, contour_;
    QString departmentName_, professionName_;
    QSpinBox *late_, *early_, *absence_;
};

// The twelve month names in a combo box.
void fillMonths(QComboBox *box);

} // namespace tabu::ui
