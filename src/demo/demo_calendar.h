#pragma once

#include "db/database.h"

namespace tabu::demo {

// The production calendar of the demo: the non-working public holidays of the Russian
// Federation fixed by its Labour Code (1-8 January, 23 February, 8 March, 1 and 9 May,
// 12 June, 4 November), which hold for the current, the next and every other year.
// Days off moved by yearly decrees are not invented here; an administrator loads them
// with "tabulon-cli calendar import". Holidays already present keep their rows; returns
// the number of holidays added. Does nothing (0) on a timesheet database without the
// calendar tables.
int writeCalendar(db::Database &timesheet);

} // namespace tabu::demo
