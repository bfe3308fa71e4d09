#pragma once

// "Рабочие графики сотрудников": the departments, their employees over the viewing
// interval, the monthly schedules of the current employee and the days of the current
// schedule, corrected in the grid and saved as a whole month. From here schedules are
// deleted, copied to other employees, copied with shift onto another month and found.

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "schedules/employeeschedule.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace tabu::ui {

class DateField;
class DayGridModel;
class DepTreeWidget;

class TFGraphs : public QDialog {
    Q_OBJECT
public:
    // How the window opens the construction: a new schedule through the target dialog, or
    // one stored month (header, template, employee, month, full name). The defaults are
    // openScheduleConstruction and openScheduleEditing.
    struct Openers {
        std::function<void(core::Session &, Interaction &, QWidget *)> create;
        std::function<void(core::Session &, Interaction &, QWidget *, int, int, int, Moment, const QString &)> edit;
    };

    TFGraphs(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
             QWidget *parent = nullptr);

    // The viewing interval; changing it reloads the lists.
    void setInterval(Moment from, Moment to);
    // Selects a department in the tree and lists its employees; false when it is not there.
    bool showDepartment(int code);
    // Makes an employee of the list current; false when he is not listed or a pending
    // edit was not let go.
    bool selectEmployee(int userId);
    // Makes a schedule of the list current (-1: none); asks about a pending edit first.
    bool selectSchedule(int row);
    std::optional<schedules::ScheduleHeader> currentSchedule() const;

    void setOpeners(Openers openers) { openers_ = std::move(openers); }
    // "Добавить график" and "Редактировать график": the construction opens on a new
    // schedule or on the current month; the list is read again when it closes.
    void addSchedule();
    void editSchedule();

    // Stores the edited days of the current schedule; false when refused (the edits stay).
    bool saveDays();
    // The shift column button for a row of the grid.
    void chooseShift(int row);
    // Deletion of the current schedule through the navigator.
    void deleteCurrent();
    // "Копировать текущий график" and "Копировать текущий график со сдвигом" with their
    // target dialogs.
    void copyCurrent();
    void copyCurrentWithShift();
    // The copy itself, for a target already chosen.
    void copyCurrentTo(const schedules::ScheduleTarget &target);
    // "Найти график сотрудника" (Ctrl+G) with its dialog, and the search itself.
    void findDialog();
    bool findSchedule(std::optional<int> userId, std::optional<Moment> month);
    // Asks about a pending edit; false when the window should stay.
    bool letGoOfEdits();

    void reject() override;

    DepTreeWidget *tree() const { return tree_; }
    QTableWidget *employeeList() const { return employees_; }
    QTableWidget *scheduleList() const { return headers_; }
    DayGridModel *dayModel() const { return model_; }
    QTableView *dayGrid() const { return grid_; }
    QLabel *noScheduleLabel() const { return none_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *copyShiftButton() const { return copyShift_; }
    QPushButton *deleteButton() const { return delete_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *groupsButton() const { return groups_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *editButton() const { return edit_; }

private:
    void loadEmployees();
    void loadSchedules();
    void showSchedule();
    void afterConstruction(int userId, std::optional<Moment> month);
    int currentEmployee() const;
    int currentDepartment() const;

    core::Session &s_;
    Interaction &ui_;
    schedules::EmployeeScheduleService svc_;
    Openers openers_;
    Moment from_, to_;
    std::vector<schedules::EmployeeRow> employeeRows_;
    std::vector<schedules::ScheduleHeader> headerRows_;
    int currentRow_ = -1;
    bool changing_ = false;

    DateField *fromField_, *toField_;
    DepTreeWidget *tree_;
    QTableWidget *employees_, *headers_;
    QLabel *none_;
    QTableView *grid_;
    DayGridModel *model_;
    QPushButton *add_, *edit_, *copy_, *copyShift_, *find_, *delete_, *save_, *shift_, *groups_;
};

} // namespace tabu::ui
