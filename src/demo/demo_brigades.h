#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QtGlobal>

namespace tabu::demo {

// Demo brigades in the timesheet database: one or two brigades in the departments that
// have enough employees on `today`, most of those employees members since some day in
// the last year, some of them after an earlier period in the department's other brigade.
// No employee's periods overlap. Does nothing when brigades are there already, unless
// `replace`, or on a database without the brigade tables. The same seed and day give the
// same brigades. Returns the number of membership rows written.
long long writeBrigades(db::Database &vorta, db::Database &timesheet, quint64 seed, Moment today, bool replace);

} // namespace tabu::demo
