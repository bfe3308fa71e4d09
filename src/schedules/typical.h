#pragma once

// The typical schedule (TABU_TIPGRAPH): the enterprise's five-day working calendar of a
// year as planned hours per day, derived from the production calendar, stored one row
// per month so that it can be corrected by hand.

#include "base/moment.h"
#include "core/session.h"
#include "schedules/calendar.h"

#include <array>
#include <optional>
#include <vector>

namespace tabu::schedules {

struct TypicalMonth {
    Moment month;                               // MON, the first of the month
    std::array<std::optional<int>, 31> hours;   // d1 ... d31; empty past the month's end

    int workDays() const;    // "Итого рабочих дней": days with hours > 0
    int daysOff() const;     // "Итого выходных дней": days with 0 hours
    int totalHours() const;  // "Итого рабочих часов"
};

// The hours of one day: 0 on a Saturday or Sunday (unless the calendar marks it a
// worked weekend), an additional day off or a holiday; otherwise 8, or 7 when the next
// day is a holiday or the calendar marks the day shortened. Days off and weekends do not
// shorten the day before them.
int typicalHours(Moment day, const CalendarFacts &facts);

// The twelve months of a year computed from the calendar (nothing is stored).
std::vector<TypicalMonth> buildTypicalYear(int year, const CalendarFacts &facts);

class TypicalSchedule {
public:
    explicit TypicalSchedule(core::Session &session) : s_(session) {}

    // Correcting the stored hours by hand is the administrators' right ("1").
    bool canEdit() const { return s_.keeper.isAdministrator(); }

    // The stored months of the year in month order (none when not generated).
    std::vector<TypicalMonth> read(int year);
    // "Показать": the stored months; a year without any is generated first.
    std::vector<TypicalMonth> show(int year);
    // "Пересчитать": the year's rows are replaced by freshly generated ones in one
    // transaction (hand corrections are lost); on failure the stored rows stay.
    std::vector<TypicalMonth> recalculate(int year);
    // Stores the hours of one day (0 ... 24, or none); refused without the right and
    // for a day the month does not have.
    void setHours(Moment month, int day, std::optional<int> hours);

private:
    void generate(int year);
    core::Session &s_;
};

inline const QString kTypicalFailure = QStringLiteral("Ошибка при создании типового графика: ");

} // namespace tabu::schedules
