#pragma once

// Loading a department day in bulk: one statement each for the employees, their cards,
// post defaults, contours, planned days, absences, overtime, leave passes and the door
// events of all their cards, whatever the number of employees. The calculation then
// runs in memory (employeeday.h).

#include "core/session.h"
#include "timesheet/employeeday.h"

#include <optional>
#include <vector>

namespace tabu::timesheet {

struct DepartmentDay {
    DayContext ctx;
    std::vector<EmployeeDayInput> employees; // one per employee, ordered by surname and name
};

// The employees of department dep on day (service history covering the day), with
// everything their calculation needs. onlyUser restricts the list to one employee.
// Throws DayRefusal(NotFound) for a department that does not exist.
DepartmentDay loadDepartmentDay(core::Session &s, int dep, Moment day, std::optional<int> onlyUser = std::nullopt);

// The departments an employee's service history places him in on day.
std::vector<int> employeeDepartments(core::Session &s, int userId, Moment day);

} // namespace tabu::timesheet
