#pragma once

// The demo enterprise's daily timesheets: the past days of the current month calculated
// for every department, through the nightly job's code path, so that the daily timesheet
// opens on stored days.

#include "base/clock.h"
#include "core/protocol.h"
#include "db/database.h"

namespace tabu::timesheet {

// Calculates and stores every department day from the first of today's month up to
// yesterday, acting as the senior timekeeper; who is the protocol's operator. Returns
// the number of department days stored (0 when there is no senior timekeeper yet).
int calculateDemoMonth(db::Database &vorta, db::Database &timesheet, const Clock &clock, const core::Actor &who);

} // namespace tabu::timesheet
