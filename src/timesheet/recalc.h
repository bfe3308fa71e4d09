#pragma once

// Recalculation of one employee of a department's monthly timesheet over a range of its
// days: his stored days and errors in the range are replaced by what the employee-day
// calculation gives for each day on which his service history places him in the
// department. The whole run is one transaction under the calculation locks of its days;
// a closed timesheet is refused. The range never goes past the last calculated date.

#include "core/session.h"
#include "timesheet/calclock.h"

#include <functional>
#include <optional>
#include <vector>

namespace tabu::timesheet {

struct EmployeeRecalc {
    int department = 0;
    int userId = 0; // 0: none chosen
    Moment from, to;
    // The month of the daily timesheet (its first day); empty: the month of `from`.
    std::optional<Moment> month;
};

struct EmployeeRecalcResult {
    int days = 0;   // days of the range
    int stored = 0; // days stored for the employee
    int errors = 0; // diary rows written
};

// The end of the range lies after the last calculated date: the window puts that date
// into the end field.
class PastLastCalc : public UserError {
public:
    PastLastCalc(Moment lastCalc)
        : UserError(QStringLiteral("Последняя рассчитанная дата табеля ") + lastCalc.toShortDate() + u'!'),
          lastCalc_(lastCalc)
    {
    }
    Moment lastCalc() const { return lastCalc_; }

private:
    Moment lastCalc_;
};

// An employee of the department's list of the window.
struct DepartmentEmployee {
    int userId = 0;
    QString fio, tabn;
};
// Everyone whose service history places him in the department at some time of
// [from, to], by full name.
std::vector<DepartmentEmployee> departmentEmployees(core::Session &s, int department, Moment from, Moment to);

// Everyone in the personnel directory, by full name.
std::vector<DepartmentEmployee> allEmployees(core::Session &s);

// Checks the request in the order the window shows its messages; throws UserError
// (PastLastCalc for an end after the last calculated date).
void checkEmployeeRecalc(core::Session &s, const EmployeeRecalc &r);

// Checks, takes the locks and recalculates. progress(done, total) is called per day.
EmployeeRecalcResult recalculateEmployeePeriod(core::Session &s, const EmployeeRecalc &r,
                                               const std::function<void(int done, int total)> &progress = {});

} // namespace tabu::timesheet
