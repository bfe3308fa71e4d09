#pragma once

#include "db/database.h"
#include "demo/demo.h"

namespace tabu::demo {

// Monthly schedules of the demo employees for the previous and the current month (the
// months of the door events), planned exactly as their door events were made: office
// and day workers on weekdays, two shifts alternating by week, day and night shifts in
// a four-day cycle, public holidays off. The days name the demo templates and shifts
// they resemble. Replaces the schedules of those two months. Returns the headers written.
long long writeSchedules(db::Database &vorta, db::Database &timesheet, const Result &enterprise, Moment today);

} // namespace tabu::demo
