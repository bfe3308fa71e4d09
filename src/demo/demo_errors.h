#pragma once

#include "base/moment.h"
#include "db/database.h"

namespace tabu::demo {

// The timekeeper's work on the demo month's error diary: most errors of the days before
// the last three are processed, the recent ones and every third older one are left for
// the error window. Runs after the month is calculated; the same data gives the same
// marks. Returns the number of errors marked.
long long markDemoErrors(db::Database &timesheet, Moment today);

} // namespace tabu::demo
