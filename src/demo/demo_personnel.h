#pragma once

#include "db/database.h"

#include <QtGlobal>

namespace tabu::demo {

// Mirrors the demo enterprise's employees into the timesheet database, as the
// synchronisation would, with believable attributes of the timesheet side: sex from the
// patronymic, engineering staff from the position, a few VIPs and people outside the
// perimeter. Replaces what the mirror held. Returns the rows written.
long long mirrorPersonnel(db::Database &vorta, db::Database &timesheet, quint64 seed);

} // namespace tabu::demo
