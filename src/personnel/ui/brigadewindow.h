#pragma once

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "personnel/brigade.h"
#include "personnel/employeesearch.h"

#include <QDialog>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

class DepTreeWidget;
class TFFindEmployee;
class TreeSearch;

// "Бригады": the department tree, the brigades of the selected department and their
// members over a period of whole months. Without right "M" the brigades are read-only and
// the membership editor cannot be opened.
class TFBrig : public QDialog {
    Q_OBJECT
public:
    TFBrig(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent = nullptr);

    DepTreeWidget *tree() const { return tree_; }
    QTableWidget *brigades() const { return brigades_; }
    QTableWidget *members() const { return members_; }
    QLabel *countLabel() const { return count_; }
    QLabel *header() const { return header_; }
    TreeSearch *departmentSearch() const { return depSearch_; }
    // The commands of the menus, by their texts.
    QAction *action(const QString &text) const;
    void selectDepartment(int code);
    int currentBrigade() const;
    // The viewing period: first day of the first month, last day of the second.
    void setPeriod(int month1, int year1, int month2, int year2);

    // "Найти бригаду": in the department shown first, then everywhere; positions the tree
    // and the list on what it finds. False when nothing was found.
    bool findBrigade(personnel::BrigadeSearchMode mode, const QString &text);

    // Closing keeps a pending edit of the brigade list.
    void done(int result) override;

public slots:
    void askFindBrigade();
    void addBrigade();
    void deleteBrigade();
    void editMembers();
    // The member search: the dialog "Поиск сотрудника", then F3 for the next match.
    void findMember();
    void findMemberAgain();
    // The brigade navigator: editing the current row, keeping it, or dropping the edit.
    void editBrigade();
    void saveBrigade();
    void cancelBrigade();

private:
    int currentDepartment() const;
    void showBrigades(int select);
    void showMembers();
    void showHeader();
    void saveRow(int row);
    personnel::EmployeeRows memberRows() const;

    core::Session &s_;
    Interaction &ui_;
    personnel::BrigadeService svc_;
    DepTreeWidget *tree_;
    QTableWidget *brigades_, *members_;
    QLabel *header_, *count_;
    QComboBox *month1_, *month2_;
    QSpinBox *year1_, *year2_;
    personnel::MemberOrder order_ = personnel::MemberOrder::Name;
    std::vector<personnel::BrigadeEmployee> memberRows_;
    personnel::EmployeeSearch memberSearch_;
    TFFindEmployee *findEmployee_;
    TreeSearch *depSearch_;
    bool filling_ = false;
};

// "Изменение состава бригады": the employees of a department on the left, the
// membership rows of a brigade on the right.
class TFBrigEdit : public QDialog {
    Q_OBJECT
public:
    TFBrigEdit(core::Session &s, int department, int brigade, Interaction &ui, QWidget *parent = nullptr);

    QComboBox *departmentChoice() const { return department_; }
    QComboBox *brigadeChoice() const { return brigade_; }
    QLineEdit *employeeNumberSearch() const { return employeeFind_; }
    QLineEdit *rowNumberSearch() const { return rowFind_; }
    QTableWidget *employees() const { return employees_; }
    QTableWidget *memberships() const { return rows_; }
    QCheckBox *todayOnly() const { return today_; }
    int currentBrigade() const;

    // The current employee, or every selected one, joins the brigade on the day.
    void addCurrent(Moment day);
    void addSelected(Moment day);
    // The dates of a membership row as typed into its cells ("dd.mm.yyyy", "По" may be
    // empty).
    void saveRow(int row);
    void deleteRow(int row);
    // Another department: its brigades (the first one chosen) and its employees.
    void showDepartment();

private:
    int currentDepartment() const;
    void showBrigades(int select);
    void showEmployees();
    void showRows(int userId = 0, std::optional<Moment> start = {});
    std::optional<Moment> askDate(const QString &label);
    // Positions a grid on the first row whose personnel number (column 0) begins with
    // the text, case not counted; stays where it is when there is none.
    static void seekNumber(QTableWidget *grid, const QString &text);
    int rowOfCode(int membership) const;

    core::Session &s_;
    Interaction &ui_;
    personnel::BrigadeService svc_;
    QComboBox *department_, *brigade_;
    QTableWidget *employees_, *rows_;
    QLineEdit *employeeFind_, *rowFind_;
    QCheckBox *today_;
    personnel::MemberOrder order_ = personnel::MemberOrder::Name;
    personnel::MembershipOrder rowOrder_ = personnel::MembershipOrder::Name;
    int pending_ = 0; // the membership row with changed dates not saved yet
};

} // namespace tabu::ui
