#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QtGlobal>

namespace tabu::demo {

struct PassesWritten {
    long long passes = 0;
    long long overtime = 0;
};

// Demo leave passes and overtime registrations from the first day of the previous month
// to `today`: a few employees a month leave for some hours of a working day (now and
// then unpaid, now and then for a whole night shift), some stay after the planned end or
// come before its start, and some work on a day off. Everything obeys the rules the
// windows check: passes within 24 hours, overtime before or after the stored day outside
// its planned hours, work on days off only on a stored day off or a day without a stored
// schedule (a weekend when there are no stored schedules at all), one registration per
// employee, date and kind. Does nothing when there are passes or overtime already, unless
// `replace`, or on a database without the tables. The same seed and day give the same data.
PassesWritten writePassesAndOvertime(db::Database &vorta, db::Database &timesheet, quint64 seed, Moment today,
                                     bool replace);

} // namespace tabu::demo
