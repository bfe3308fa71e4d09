#pragma once

#include "db/database.h"

#include <QtGlobal>

namespace tabu::demo {

// Demo non-synchronised groups in the timesheet database: the guards, with every door,
// and the duty staff of the chief power engineer's department, with the checkpoints but
// not the administrative building; a few members each (others when the enterprise has
// fewer than three of them), nobody in both. Group masks are 16-byte masks over DOORSTAB; no card
// is written, as the mask reaches the cards only through the group's mask update. Does
// nothing when groups are there already, unless `replace`, or on a database without
// these tables. The same seed gives the same groups. Returns the members written.
long long writeNonSyncGroups(db::Database &vorta, db::Database &timesheet, quint64 seed, bool replace);

} // namespace tabu::demo
