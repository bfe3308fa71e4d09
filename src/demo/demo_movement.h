#pragma once

#include "demo/demo.h"

#include <QtGlobal>

namespace tabu::demo {

// Staff movement in the current month, so that the monthly head-count form has some: about
// one employee in a hundred moves to another department (same position, same input
// contour) and as many again are dismissed, on days of the month before `today`. A
// dismissed employee's card ends with him and his later door events go. Enterprises of
// fewer than a hundred employees are left as they are. The same seed and day give the same
// changes. Returns the number of people moved or dismissed.
int writeStaffMovement(db::Database &vorta, quint64 seed, Moment today);

} // namespace tabu::demo
