#pragma once

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/employeesearch.h"
#include "personnel/group.h"

#include <QDialog>

#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tabu::ui {

class TFFindEmployee;

// "Группы сотрудников с одинаковыми графиками": the groups on the left, the members of
// the current one on the right. Without the right to edit groups everything is read-only;
// the member search still works.
class TFGroups : public QDialog {
    Q_OBJECT
public:
    TFGroups(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    QListWidget *groupList() const { return groups_; }
    QLineEdit *nameEdit() const { return name_; }
    QTableWidget *memberGrid() const { return members_; }
    QGroupBox *memberBox() const { return memberBox_; }
    QLabel *header() const { return header_; }
    QAction *addMembersAction() const { return addMembers_; }
    QAction *removeMemberAction() const { return removeMember_; }
    int currentGroup() const;

public slots:
    void addGroup();
    void saveGroup();
    void deleteGroup();
    // The group navigator: first and last group, editing the name, dropping the edit.
    void moveGroup(int row);
    void editGroup();
    void cancelGroup();
    void addMembers();
    void removeMember();
    void findMember();
    void findMemberAgain();

private:
    void reload(int select);
    void showMembers();
    personnel::EmployeeRows memberRows() const;

    core::Session &s_;
    Interaction &ui_;
    personnel::GroupService svc_;
    personnel::EmployeeSearch search_;
    personnel::PickOrder order_ = personnel::PickOrder::FullName;
    std::vector<personnel::PickedEmployee> rows_;
    TFFindEmployee *find_;
    QListWidget *groups_;
    QLineEdit *name_;
    QTableWidget *members_;
    QGroupBox *memberBox_;
    QLabel *header_;
    QAction *addMembers_, *removeMember_;
};

} // namespace tabu::ui
