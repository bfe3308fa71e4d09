#pragma once

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/employeesearch.h"
#include "personnel/group.h"
#include "personnel/picker.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QTableWidget;

namespace tabu::ui {

class TFFindEmployee;

// Gathers a list of employees from two sources: the timekeeper's employees in
// alphabetical order, or the employees of a department's sub-tree today.
// For a group ("Добавление сотрудников в группу") "Добавить" makes the list the group's
// membership; as the list editor ("Редактирование списка сотрудников") it writes nothing
// and the caller reads list() after "Сохранить".
class TFPickEmployees : public QDialog {
    Q_OBJECT
public:
    TFPickEmployees(core::Session &s, Interaction &ui, std::vector<personnel::PickedEmployee> list,
                    std::optional<personnel::EmployeeGroup> group = std::nullopt, QWidget *parent = nullptr);
    ~TFPickEmployees() override;

    const std::vector<personnel::PickedEmployee> &list() const { return list_; }

    QListWidget *alphabet() const { return alpha_; }
    QComboBox *departmentChoice() const { return depChoice_; }
    QTableWidget *departmentGrid() const { return depGrid_; }
    QListWidget *listWidget() const { return listWidget_; }
    QRadioButton *fromAlphabetMark() const { return fromAlpha_; }
    QRadioButton *fromDepartmentMark() const { return fromDep_; }
    QProgressBar *progressBar() const { return progress_; }

public slots:
    void addFromAlphabet();
    void addFromDepartment();
    void removeSelected();
    void showDepartment(int index);
    void pickDepartment();
    void searchAlphabet();
    void searchAlphabetAgain();
    void save();

private:
    void showList();
    void fillDepartmentGrid();
    personnel::EmployeeRows alphabetRows() const;

    core::Session &s_;
    Interaction &ui_;
    personnel::EmployeePicker picker_;
    std::optional<personnel::EmployeeGroup> group_;
    std::vector<personnel::PickedEmployee> list_, alphaRows_, depRows_;
    personnel::PickOrder depOrder_ = personnel::PickOrder::FullName;
    personnel::EmployeeSearch search_;
    TFFindEmployee *find_;
    QListWidget *alpha_, *listWidget_;
    QComboBox *depChoice_;
    QTableWidget *depGrid_;
    QRadioButton *fromAlpha_, *fromDep_;
    QProgressBar *progress_;
};

} // namespace tabu::ui
