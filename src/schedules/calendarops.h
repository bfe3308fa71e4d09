#pragma once

// The two bulk operations of the production calendar on stored schedule days
// (TABU_TIMETABLE under the employees' month headers TABU_GRAPHS): exchanging the planned
// days of two dates, and shortening the working days of a date before a holiday. Both
// check the timekeeper's rights, run in one transaction and leave a protocol record.

#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <optional>

namespace tabu::schedules {

enum class ShorteningChoice {
    AllWorking,    // "все рабочие графики"
    StartAndEnd,   // "графики, начинающиеся с ... и заканчивающиеся в"
    Interrupted,   // "все прерывные графики"
};

struct SwapOutcome {
    Moment driving;  // the date whose days were selected
    Moment partner;  // the date they were exchanged with
    int swapped = 0; // pairs of days actually exchanged
};

class CalendarOperations {
public:
    explicit CalendarOperations(core::Session &session) : s_(session) {}

    bool canSwap() const { return s_.keeper.hasRight(u'W'); }
    bool canShorten() const { return s_.keeper.hasRight(u'I'); }

    // Exchanges every employee's planned day of the driving date with the same employee's
    // day of the partner date (order as swapOrder gives it). Employees without a day on
    // either date are skipped. With onlyInterrupted, days built from a continuous template
    // stay where they are. The moved times are re-dated to their new day, so the start,
    // end and breaks always lie on the row's own date.
    SwapOutcome swapDays(std::optional<Moment> first, std::optional<Moment> second, bool onlyInterrupted);

    // Shortens the working days of the date by the reduction (at most 4 hours); in the
    // start-and-end mode only the days planned exactly from start to end (the end on the
    // next day when it is not later than the start). A day not longer than the reduction
    // is left as it is. Returns the number of days shortened.
    int shorten(std::optional<Moment> date, Duration reduction, ShorteningChoice choice,
                std::optional<Duration> start = std::nullopt, std::optional<Duration> end = std::nullopt);

private:
    core::Session &s_;
};

inline const QString kNoDate = QStringLiteral("Укажите дату!");
inline const QString kBadTime = QStringLiteral("Некорректно указано время!");
inline const QString kNoSwapRight = QStringLiteral("Недостаточно прав для переноса выходных!");
inline const QString kNoShortenRight = QStringLiteral("Недостаточно прав для сокращения графиков!");

} // namespace tabu::schedules
