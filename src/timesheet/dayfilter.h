#pragma once

// The load filter of the daily timesheet: everybody, one employee or one brigade. The
// choices offered (the department's employees over the month, its brigades) and the
// employees a choice lets through on a day.

#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace tabu::timesheet {

enum class DayFilterKind { All = 0, Employee = 1, Brigade = 3 };

struct DayFilter {
    DayFilterKind kind = DayFilterKind::All;
    int employee = 0;  // CSt
    int brigade = 0;   // CBrig
    QString brigadeName; // NBrig, as the brigade list shows it
};

struct FilterEmployee {
    int userId = 0;
    QString tabn, fio;
};

struct FilterBrigade {
    int code = 0;
    QString name; // code, two blanks, name
};

// The department's employees over [from, to] (service history overlapping it), once
// each, ordered by full name.
std::vector<FilterEmployee> filterEmployees(core::Session &s, int dep, Moment from, Moment to);
// The department's brigades ordered by their shown name.
std::vector<FilterBrigade> filterBrigades(core::Session &s, int dep);
// Who the filter lets through on day; nullopt lets everybody through.
std::optional<std::set<int>> filterUsers(core::Session &s, const DayFilter &f, Moment day);
// The dialog's check of "Далее": the error text, or empty when the choice is complete.
QString checkDayFilter(const DayFilter &f);

} // namespace tabu::timesheet
