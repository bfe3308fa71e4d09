#pragma once

// The production calendar: yearly holidays (TABU_HLDTAB), additional and moved days off
// (TABU_NEWWEEKEND), clock-change days (TABU_SUMMERTIME) and the dated marks of shortened
// days and worked weekends (TABU_CALMARK). One service answers the questions schedule
// construction, the typical schedule and the day analysis ask of a date.

#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tabu::schedules {

struct Holiday {
    int id = 0;              // N
    int day = 0;             // D
    int month = 0;           // M, 1 ... 12
    QString description;     // OPIS, at most 32 characters
};

struct DayOff {
    Moment date;                      // DAT, 00:00
    std::optional<Moment> movedFrom;  // FROM_DAT: the day whose rest moved here
};

struct ClockChange {
    Moment date;      // DAT, 00:00
    int upDown = 0;   // -1: the night of that date is an hour shorter, 1: an hour longer
};

enum class DayMark { Shortened, WorkingWeekend };

struct CalendarMark {
    Moment date;
    DayMark kind = DayMark::Shortened;
};

// The month names the holiday editor offers for 1 ... 12 ("январь" ... "декабрь").
QString monthName(int month);

// The calendar facts of a span of dates, read at once, for work that asks about many days.
class CalendarFacts {
public:
    // A yearly holiday: some row of TABU_HLDTAB has the date's month and day.
    bool isHoliday(Moment day) const { return holidays_.count({day.month(), day.day()}) > 0; }
    // An additional (or moved) day off of TABU_NEWWEEKEND.
    bool isExtraDayOff(Moment day) const { return extra_.count(day.dayNumber()) > 0; }
    // What schedule construction turns into a day off: a holiday or an additional day off.
    bool isCalendarDayOff(Moment day) const { return isHoliday(day) || isExtraDayOff(day); }
    // The clock change in the night after the date: -1, 1, or 0 for none.
    int upD(Moment day) const;
    bool isShortened(Moment day) const { return marks_.count({day.dayNumber(), DayMark::Shortened}) > 0; }
    bool isWorkingWeekend(Moment day) const { return marks_.count({day.dayNumber(), DayMark::WorkingWeekend}) > 0; }

private:
    friend class CalendarService;
    std::set<std::pair<int, int>> holidays_;      // (month, day)
    std::set<int64_t> extra_;                     // day numbers
    std::map<int64_t, int> clock_;                // day number -> UpDown
    std::set<std::pair<int64_t, DayMark>> marks_;
};

class CalendarService {
public:
    explicit CalendarService(core::Session &session) : s_(session) {}

    // Rights: holidays "H", additional days off (and the marks beside them) "W", clock
    // changes "O". Reading needs none.
    bool canEditHolidays() const { return s_.keeper.hasRight(u'H'); }
    bool canEditDaysOff() const { return s_.keeper.hasRight(u'W'); }
    bool canEditClockChanges() const { return s_.keeper.hasRight(u'O'); }

    // ---- Holidays, by month then day ----
    std::vector<Holiday> holidays();
    // Checks the day against the month (29 February is allowed: it is a holiday in leap
    // years) and that the date is not a holiday already; returns the new row's key.
    int addHoliday(int day, int month, const QString &description);
    void updateHoliday(const Holiday &h);
    void removeHoliday(int id);

    // ---- Additional days off, in date order ----
    std::vector<DayOff> daysOff(Moment from, Moment to);
    void addDayOff(Moment date, std::optional<Moment> movedFrom = std::nullopt);
    void removeDayOff(Moment date);

    // ---- Clock changes, in date order ----
    std::vector<ClockChange> clockChanges();
    // Adds the date or changes its value; upDown must be -1 or 1.
    void setClockChange(Moment date, int upDown);
    void removeClockChange(Moment date);

    // ---- Marks of shortened days and worked weekends, in date order ----
    std::vector<CalendarMark> marks(Moment from, Moment to);

    // ---- Questions about dates ----
    bool isHoliday(Moment day);
    bool isExtraDayOff(Moment day);
    int upD(Moment day);
    // Everything about the dates from `from` to `to` inclusive.
    CalendarFacts facts(Moment from, Moment to);

private:
    core::Session &s_;
};

// ---- Rules of the two bulk operations on stored schedules ----

// Exchanging the days of two dates: when the first is a Saturday or Sunday the second
// date drives (its days are selected) and the first is the partner; otherwise the first
// drives. Returns (driving, partner). "Укажите даты" when either is missing.
std::pair<Moment, Moment> swapOrder(std::optional<Moment> first, std::optional<Moment> second);

// A reduction before a holiday: positive and at most 4 hours, else the system's refusal.
void checkReduction(Duration reduction);

// The start-and-end mode's window placed on the date: the end on the next day when it
// is not later than the start.
std::pair<Moment, Moment> shorteningWindow(Moment date, Duration start, Duration end);

// A working day shortened by the reduction: the end and the gross length both lose it.
// A day whose planned end or gross length is not longer than the reduction stays as it is
// (nullopt): shortening must never give a negative length, nor turn a working day into
// what looks like a day off (start equal to end).
struct ShortenedDay {
    Moment end;        // TIME_OUT
    Moment length;     // TIME_ALL, stored as a full date-time like the original value
};
std::optional<ShortenedDay> shortenDay(Moment start, Moment end, Moment length, Duration reduction);

inline const QString kNoDates = QStringLiteral("Укажите даты");
inline const QString kReductionTooLong = QStringLiteral("Нельзя сократить графики больше, чем на 4 часа!");

} // namespace tabu::schedules
