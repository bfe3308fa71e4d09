#pragma once

#include "core/session.h"
#include "schedules/construction.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

class DateField;

// "Построение нового графика": whom and for which period a new schedule is built. "Далее"
// checks the choice and leaves the dialog with the construction's setup.
class TFNewGraph : public QDialog {
    Q_OBJECT
public:
    TFNewGraph(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    // Runs the checks of "Далее"; the setup once they passed.
    bool next();
    const std::optional<schedules::ConstructionSetup> &setup() const { return setup_; }

    QRadioButton *departmentOption() const { return forDepartment_; }
    QRadioButton *employeeOption() const { return forEmployee_; }
    QRadioButton *groupOption() const { return forGroup_; }
    QRadioButton *wholeDepartment() const { return wholeDepartment_; }
    QRadioButton *brigadeOption() const { return forBrigade_; }
    QComboBox *departmentBox() const { return department_; }
    QComboBox *brigadeBox() const { return brigade_; }
    QComboBox *employeeBox() const { return employee_; }
    QComboBox *groupBox() const { return group_; }
    QCheckBox *nestedBox() const { return nested_; }
    QRadioButton *monthMode() const { return monthMode_; }
    QRadioButton *yearMode() const { return yearMode_; }
    QComboBox *monthBox() const { return month_; }
    QSpinBox *monthYearBox() const { return monthYear_; }
    QSpinBox *yearBox() const { return year_; }
    QComboBox *startMonthBox() const { return startMonth_; }

private:
    void departmentChosen();
    void findDepartment();

    core::Session &s_;
    Interaction &ui_;
    schedules::ConstructionService lists_;
    std::vector<core::DepartmentNode> tree_;
    std::optional<schedules::ConstructionSetup> setup_;
    QRadioButton *forDepartment_, *forEmployee_, *forGroup_, *wholeDepartment_, *forBrigade_;
    QComboBox *department_, *brigade_, *employee_, *group_;
    QCheckBox *nested_;
    QRadioButton *monthMode_, *yearMode_;
    QComboBox *month_, *startMonth_;
    QSpinBox *monthYear_, *year_;
};

// "Построение графика": the day sequence of a month or a year is built from a template
// in the session's work area, adjusted day by day in the grid and saved for the target.
// Closing the window empties the work area.
class TFGraph : public QDialog {
    Q_OBJECT
public:
    TFGraph(core::Session &session, Interaction &ui, schedules::ConstructionSetup setup, QWidget *parent = nullptr);
    ~TFGraph() override;

    // The commands, as the buttons run them once their questions are answered.
    void create();                              // "Создать график"
    void shiftSchedule(int days, bool forward); // "Сдвинуть график"
    void multiplyRow(int days);                 // "Размножить строку графика"
    void copyRow();                             // "Скопировать строку графика"
    void pasteRow();                            // "Вставить строку графика"
    void chooseShift();                         // the shift column's "Выбор смены"
    void deleteRow();                           // "Удалить строчку?"
    void save();                                // "Сохранить график"

    // The grid's row of a date (-1 when none) and the current row's date.
    int rowOf(Moment date) const;
    std::optional<Moment> currentDate() const;

    QComboBox *templateBox() const { return template_; }
    QComboBox *shiftBox() const { return shift_; }
    QRadioButton *oneShiftOption() const { return oneShift_; }
    QRadioButton *rotationOption() const { return rotation_; }
    QSpinBox *cycleBox() const { return cycle_; }
    DateField *firstRotationField() const { return firstRotation_; }
    QComboBox *startShiftBox() const { return startShift_; }
    QListWidget *rotationList() const { return order_; }
    DateField *fromField() const { return from_; }
    DateField *toField() const { return to_; }
    QCheckBox *weekdayBox() const { return weekdays_; }
    QCheckBox *holidayBox() const { return holidays_; }
    QTableWidget *grid() const { return grid_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *createButton() const { return create_; }

    enum Column {
        ColDate,
        ColStart,
        ColEnd,
        ColDin1,
        ColDin2,
        ColDin3,
        ColDin4,
        ColLength,
        ColShift,
        ColumnCount
    };

private:
    void templateChosen();
    void moveInOrder(int by);
    void reload(std::optional<Moment> keep = {});
    void cellEdited(int row, int column);
    void askShift();
    void askMultiply();
    schedules::FillRequest request() const;
    const schedules::BuildShift *shiftByCode(int code) const;

    core::Session &s_;
    Interaction &ui_;
    schedules::ConstructionService svc_;
    std::vector<schedules::BuildShift> shifts_;
    schedules::DaySequence rows_;
    std::optional<schedules::CopiedRow> copied_;
    bool gridOpen_ = false;
    bool filling_ = false;

    QComboBox *template_, *shift_, *startShift_;
    QRadioButton *oneShift_, *rotation_;
    QSpinBox *cycle_;
    DateField *firstRotation_, *from_, *to_;
    QListWidget *order_;
    QCheckBox *weekdays_, *holidays_;
    QTableWidget *grid_;
    QPushButton *create_, *shiftCmd_, *save_;
};

// Opens the target-and-period dialog and, when it is passed, the construction window.
void openScheduleConstruction(core::Session &session, Interaction &ui, QWidget *parent);
// Opens the construction window on a stored month: its days are loaded into the work area
// and a save replaces them under the same header.
void openScheduleEditing(core::Session &session, Interaction &ui, QWidget *parent, int header, int templateCode,
                         int employee, Moment month, const QString &fullName);

} // namespace tabu::ui
