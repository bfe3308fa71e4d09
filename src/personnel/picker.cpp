/*
 * Serves the employee pickers from the access-control database. Scope employees and departments
 * come from the core helpers. ofDepartment first expands the department with FindDepChildAll, then
 * joins service history against this session's DepCh rows. Once ofDepartment has run, the
 * destructor deletes those DepCh rows by session id.
 */
#include "personnel/picker.h"

#include "base/collator.h"
#include "personnel/structure.h"

#include <QSet>

#include <algorithm>

namespace tabu::personnel {

QString PickedEmployee::fullName() const
{
    return fName + u' ' + sName + u' ' + mName;
}

EmployeePicker::EmployeePicker(core::Session &s) : s_(s) {}

EmployeePicker::~EmployeePicker()
{
    // Only a picker that ran ofDepartment deletes anything; other pickers touch no table.
    if (!wroteSubtree_)
        return;
    // Errors are swallowed because an exception leaving a destructor would terminate the program.
    try {
        db::Query(*s_.vorta, QStringLiteral("delete from DepCh\nwhere U_ID=:pUID"))
            .bind(QStringLiteral(":pUID"), s_.sessionId)
            .exec();
    } catch (const std::exception &) {
        // Left for the clean-up of service tables.
    }
}

std::vector<PickedEmployee> EmployeePicker::alphabetical()
{
    std::vector<PickedEmployee> out;
    for (const core::EmployeeItem &e : core::scopeEmployees(s_, s_.clock->today()))
        out.push_back({e.userId, e.tabnReal, e.fName, e.sName, e.mName});
    return out;
}

QList<core::DepartmentItem> EmployeePicker::departments()
{
    return core::scopeDepartments(*s_.vorta, s_.keeper, s_.clock->today());
}

QString EmployeePicker::departmentLabel(const core::DepartmentItem &d) const
{
    return s_.fullDepartmentNames && !d.fullName.isEmpty() ? d.fullName : d.name;
}

std::vector<PickedEmployee> EmployeePicker::ofDepartment(int department, PickOrder order)
{
    // Runs on every call, so the sub-tree is rebuilt each time a department is picked.
    FindDepChildAll(s_, department, true, true);
    wroteSubtree_ = true;
    const Moment today = s_.clock->today();
    // distinct is needed because one employee can have several history rows in the sub-tree. A row
    // counts when it started by today and is open or ends today or later.
    db::Query q(*s_.vorta,
                QStringLiteral("select distinct p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN_REAL\n"
                               "from PERS_HISTORY h inner join PERSONNEL p on h.USER_ID = p.USER_ID\n"
                               "where (h.DATE_START <= :pde) and ((h.DATE_END is null) or (h.DATE_END >= :pdb))\n"
                               "  and (h.DEPARTMENT_ID in (select DEPARTMENT_ID from DepCh where U_ID=:pUID))"));
    q.bind(QStringLiteral(":pde"), today)
        .bind(QStringLiteral(":pdb"), today)
        .bind(QStringLiteral(":pUID"), s_.sessionId);
    q.exec();
    std::vector<PickedEmployee> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(4), q.text(1), q.text(2), q.text(3)});
    sortPicked(out, order);
    return out;
}

void sortPicked(std::vector<PickedEmployee> &list, PickOrder order)
{
    const QCollator c = russianCollator();
    // stable_sort keeps the incoming order among equal keys. By number, personnel numbers are
    // compared as text by the collator. Otherwise fName, sName and mName are compared in turn.
    std::stable_sort(list.begin(), list.end(), [&](const PickedEmployee &a, const PickedEmployee &b) {
        if (order == PickOrder::TabNumber)
            return c.compare(a.tabnReal, b.tabnReal) < 0;
        if (const int r = c.compare(a.fName, b.fName))
            return r < 0;
        if (const int r = c.compare(a.sName, b.sName))
            return r < 0;
        return c.compare(a.mName, b.mName) < 0;
    });
}

bool addPicked(std::vector<PickedEmployee> &list, const PickedEmployee &e)
{
    // Duplicates are detected by personnel number, not userId, with a linear scan for each added
    // employee.
    for (const PickedEmployee &x : list)
        if (x.tabnReal == e.tabnReal)
            return false;
    list.push_back(e);
    return true;
}

} // namespace tabu::personnel
