#pragma once

#include "demo/demo.h"

#include <QtGlobal>

#include <vector>

namespace tabu::demo {

// The demo exception types (with two report layouts that map them to summary columns)
// and the absences for valid reasons of the demo enterprise over the previous and the
// current month: every streak of days the door-event generator left an employee without
// events becomes an absence (the short ones sick leave, the two-week ones mostly annual
// holidays and some business trips), and a further share of the employees at work on
// `today` gets holidays, sick leaves, trips and a few open-ended child-care leaves, their
// door events of those days removed from the access-control database. Types and layouts
// are added only where none exist yet. The absences are written when the register is
// empty, or replaced when `replace`. The same seed and day give the same data. Returns
// the number of absences written (0 on a database without the absence tables).
long long writeAbsences(db::Database &vorta, db::Database &timesheet, const std::vector<AwayDays> &away, quint64 seed,
                        Moment today, bool replace);

} // namespace tabu::demo
