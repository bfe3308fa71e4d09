#pragma once

#include "db/database.h"

#include <QtGlobal>

namespace tabu::demo {

// Employee groups with the same schedules over the mirrored employees: a few groups,
// people of one department mostly in the same one, some in none. Replaces the groups
// held before. Returns the memberships written.
long long writeEmployeeGroups(db::Database &timesheet, quint64 seed);

} // namespace tabu::demo
