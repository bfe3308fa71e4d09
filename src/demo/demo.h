#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tabu::demo {

// A demo enterprise written into the access-control database: a department tree of
// three and four levels, professions, doors grouped into input contours, staff-position
// defaults, employees with cards and their history (issues, replacements, transfers,
// dismissals, new hires) and door events for every working day from the first day of
// the previous month up to yesterday. The same seed, size and day give the same data.
struct Options {
    int employees = 300;
    quint64 seed = 1;
    Moment today;            // the day the data is generated for (events end the day before)
    bool replace = false;    // wipe an existing enterprise first
};

// How a demo employee works; his door events follow the plan of each day.
enum class WorkPattern { Office, Day, TwoShift, DayNight };
struct EmployeePattern {
    WorkPattern pattern = WorkPattern::Office;
    int offset = 0; // which week or phase of the cycle he is on
};
// A planned working day: times from 00:00 of the day (the end may pass 24:00), one
// lunch break (empty when from equals to). nullopt: a day off.
struct PlannedDay {
    Duration start, end;
    Duration lunchFrom, lunchTo;
};
std::optional<PlannedDay> plannedDay(const EmployeePattern &p, Moment day);

struct Result {
    std::map<QString, long long> rows;   // rows written per table
    Moment firstEventDay;
    Moment lastEventDay;
    std::map<int, EmployeePattern> patterns; // by USER_ID
};

// Writes the enterprise in one transaction: on any error nothing stays. Refuses (with
// tabu::UserError) a database that already holds employees unless options.replace.
// Runs at the same time on one server database take turns, so that the last one's
// enterprise is what stays (never both side by side).
// progress, when given, receives a short line now and then.
Result generate(db::Database &vorta, const Options &options,
                const std::function<void(const QString &)> &progress = {});

// A small deterministic generator (xoshiro256**), the same on every platform.
class Random {
public:
    explicit Random(quint64 seed);
    quint64 next();
    // 0 <= value < n (n > 0).
    int below(int n);
    // a <= value <= b.
    int between(int a, int b);
    // true with probability perMille / 1000.
    bool chance(int perMille);
    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) { return items[size_t(below(int(N)))]; }

private:
    quint64 s_[4];
};

} // namespace tabu::demo
