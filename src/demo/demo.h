#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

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

// A streak of days on which the generator left an employee without door events on
// purpose: a short one is a sick leave, a two-week one a holiday or a trip.
struct AwayDays {
    int userId = 0;
    Moment from, to; // both included
};

struct Result {
    std::map<QString, long long> rows;   // rows written per table
    Moment firstEventDay;
    Moment lastEventDay;
    std::vector<AwayDays> away;          // in employee order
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
