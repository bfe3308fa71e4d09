#pragma once

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "personnel/brigade.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

class DepTreeWidget;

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

private:
    int currentDepartment() const;
    void showBrigades(int select);
    void showMembers();
    void saveRow(int row);

    core::Session &s_;
    Interaction &ui_;
    personnel::BrigadeService svc_;
    DepTreeWidget *tree_;
    QTableWidget *brigades_, *members_;
    QLabel *header_, *count_;
    QComboBox *month1_, *month2_;
    QSpinBox *year1_, *year2_;
    personnel::MemberOrder order_ = personnel::MemberOrder::Name;
    bool filling_ = false;
};

// "Изменение состава бригады": the employees of a department on the left, the
// membership rows of a brigade on the right.
class TFBrigEdit : public QDialog {
    Q_OBJECT
public:
    TFBrigEdit(core::Session &s, int department, int brigade, Interaction &ui, QWidget *parent = nullptr);

    QComboBox *brigadeChoice() const { return brigade_; }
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

private:
    void showEmployees();
    void showRows(int userId = 0, std::optional<Moment> start = {});
    std::optional<Moment> askDate(const QString &label);

    core::Session &s_;
    Interaction &ui_;
    personnel::BrigadeService svc_;
    int department_;
    QComboBox *brigade_;
    QTableWidget *employees_, *rows_;
    QCheckBox *today_;
    personnel::MemberOrder order_ = personnel::MemberOrder::Name;
};

} // namespace tabu::ui
