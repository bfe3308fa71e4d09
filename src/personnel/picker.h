#pragma once

// What the employee pickers offer: the timekeeper's employees in alphabetical order,
// his departments, and the employees of a department's sub-tree today. The windows that
// gather a list of employees (the group add dialog, the list editor) read these.

#include "core/session.h"
#include "core/timekeepers.h"

#include <QList>
#include <QString>

#include <vector>

namespace tabu::personnel {

struct PickedEmployee {
    int userId = 0;
    QString tabnReal, fName, sName, mName;
    QString fullName() const; // the three names joined by single spaces
};

enum class PickOrder {
    FullName, // surname, first name
    TabNumber
};

class EmployeePicker {
public:
    explicit EmployeePicker(core::Session &s);
    ~EmployeePicker(); // removes this session's rows of the department sub-tree
    EmployeePicker(const EmployeePicker &) = delete;
    EmployeePicker &operator=(const EmployeePicker &) = delete;

    // The active employees within the timekeeper's scope, by surname and first name.
    std::vector<PickedEmployee> alphabetical();
    // The timekeeper's departments, by name.
    QList<core::DepartmentItem> departments();
    // What a department list shows: its full name when the program shows full names.
    QString departmentLabel(const core::DepartmentItem &d) const;
    // The employees with a service-history row in the department's sub-tree today.
    std::vector<PickedEmployee> ofDepartment(int department, PickOrder order = PickOrder::FullName);

private:
    core::Session &s_;
    bool wroteSubtree_ = false;
};

// Orders employees in the Russian alphabet (surname, name, patronymic) or by number.
void sortPicked(std::vector<PickedEmployee> &list, PickOrder order);

// The list being gathered: an employee is added at the end, never twice (compared by
// personnel number). Returns whether he was added.
bool addPicked(std::vector<PickedEmployee> &list, const PickedEmployee &e);

} // namespace tabu::personnel
