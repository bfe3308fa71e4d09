#pragma once

// Groups of employees with the same schedules. An employee belongs to one group at
// most: adding him to another one moves him (after a question). Reading is open to every
// timekeeper; changes need the right to edit groups, checked here whatever the window shows.

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/picker.h"

#include <QString>

#include <functional>
#include <vector>

namespace tabu::personnel {

struct EmployeeGroup {
    int code = 0;
    QString name;
};

class GroupService {
public:
    explicit GroupService(core::Session &s);

    bool canEdit() const;

    std::vector<EmployeeGroup> groups(); // by name
    int addGroup(const QString &name);   // returns the new code
    void renameGroup(int code, const QString &name);
    // Asks "Удалить группу?"; the group's memberships go with it.
    bool removeGroup(int code, Interaction &ui);

    std::vector<PickedEmployee> members(int group, PickOrder order = PickOrder::FullName);
    // Asks, then removes every membership of the employee.
    bool removeMember(const PickedEmployee &member, const QString &groupName, Interaction &ui);

    // Makes the list the group's membership. Each listed employee who is in another
    // group is asked about first ("Yes" moves him, "No" leaves him there and out of this
    // group); then all of it is written in one transaction. On a failure nothing is
    // written and the UserError carries the message for the dialog.
    // progress, when given, hears (employees written, employees listed) as the list is
    // written.
    void setMembers(int group, const std::vector<PickedEmployee> &list, Interaction &ui,
                    const std::function<void(int, int)> &progress = {});

private:
    void requireEdit() const;
    core::Session &s_;
};

} // namespace tabu::personnel
