#pragma once

#include "db/database.h"

namespace tabu::demo {

// Demo schedule templates in the timesheet database: a five-day week of day shifts
// 08:00–17:00 with a lunch break, a two-shift week and a continuous night template.
// Does nothing when templates are there already, unless `replace` (then every template
// is replaced). Returns the number of day rows written.
long long writeShiftTemplates(db::Database &timesheet, bool replace);

} // namespace tabu::demo
