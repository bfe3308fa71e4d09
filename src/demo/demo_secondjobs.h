#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QtGlobal>

namespace tabu::demo {

struct SecondJobsWritten {
    long long registrations = 0;
    long long events = 0;
};

// Demo second-job registrations from the first day of the previous month to the day
// before `today`: about one employee in twenty works a second job a few times, an
// evening after his planned day (evening time counted), a day shift on a day off or a
// night from 22:00 (night time counted). Each registration keeps clear of the planned
// day of the main job, as the windows require, and gets an entry and an exit of the
// employee's card at a door of the first input contour, so that the second-job timesheet
// of that contour shows the time. Does nothing when there are registrations already,
// unless `replace`, or on a database without the table. The same seed and day give the
// same data.
SecondJobsWritten writeSecondJobs(db::Database &vorta, db::Database &timesheet, quint64 seed, Moment today,
                                  bool replace);

} // namespace tabu::demo
