#pragma once

// "Замена графика": the conditions of the replacement (interval and whom), then the new
// day sequence built from one shift and adjusted in the grid, then the replacement itself.

#include "base/interaction.h"
#include "core/session.h"
#include "schedules/replacement.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;

namespace tabu::ui {

class DateField;
class DayGridModel;

class TFZamena : public QDialog {
    Q_OBJECT
public:
    TFZamena(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    schedules::ReplacementConditions conditions() const;
    // "Далее": the checks of the conditions, then the second page.
    bool next();
    // "Создать график": the interval filled from the chosen shift.
    bool build();
    // The shift column button for a row of the grid.
    void chooseShift(int row);
    // "Выполнить замену": back on the first page when done.
    bool execute();
    // Whether a replacement was carried out while the window was open.
    bool replaced() const { return replaced_; }
    void setSelected(std::vector<schedules::SelectedEmployee> list);
    // "Редактировать список" in the employee-list editor.
    void editList();

    QStackedWidget *pages() const { return pages_; }
    DateField *fromField() const { return from_; }
    DateField *toField() const { return to_; }
    QRadioButton *allMark() const { return all_; }
    QRadioButton *departmentMark() const { return department_; }
    QRadioButton *selectedMark() const { return selected_; }
    QRadioButton *interruptedMark() const { return interrupted_; }
    QRadioButton *groupMark() const { return group_; }
    QComboBox *departmentBox() const { return deps_; }
    QCheckBox *onlyBrigade() const { return onlyBrigade_; }
    QComboBox *brigadeBox() const { return brigs_; }
    QComboBox *groupBox() const { return groups_; }
    QComboBox *templateBox() const { return templates_; }
    QComboBox *shiftBox() const { return shifts_; }
    QCheckBox *weekdayBinding() const { return weekdays_; }
    QCheckBox *zeroOnHolidays() const { return zeroHoliday_; }
    QCheckBox *rotationBox() const { return rotation_; }
    QSpinBox *cycleBox() const { return cycle_; }
    DateField *firstRotationField() const { return firstRotation_; }
    QComboBox *startShiftBox() const { return startShift_; }
    QListWidget *orderList() const { return order_; }
    // "Переместить выше" / "Переместить ниже" of the current shift of the order.
    void moveShift(int step);
    // The grid commands: "Сдвинуть график", "Размножить строку графика" (Ctrl+M),
    // "Скопировать строку графика" (Ctrl+C), "Вставить строку графика" (Ctrl+V; nothing
    // before a copy).
    void shiftGrid(int count, bool forward);
    void multiplyRow(int row, int count);
    void copyRow(int row);
    void pasteRow(int row);
    DayGridModel *dayModel() const { return model_; }

private:
    void loadShifts();

    core::Session &s_;
    Interaction &ui_;
    schedules::ReplacementService svc_;
    schedules::EmployeeScheduleService schedules_;
    std::optional<schedules::PlannedDay> copied_;
    bool replaced_ = false;
    std::vector<schedules::SelectedEmployee> selectedList_;
    QStackedWidget *pages_;
    DateField *from_, *to_;
    QRadioButton *all_, *department_, *selected_, *interrupted_, *group_;
    QComboBox *deps_, *brigs_, *groups_, *templates_, *shifts_, *startShift_;
    QCheckBox *onlyBrigade_, *weekdays_, *zeroHoliday_, *rotation_;
    QSpinBox *cycle_;
    DateField *firstRotation_;
    QListWidget *order_;
    QListWidget *list_;
    QTableView *grid_;
    DayGridModel *model_;
};

} // namespace tabu::ui
