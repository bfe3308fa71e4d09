#pragma once

// Building an employee's day sequence from a template: pure rules without a database,
// shared by the construction window, the command line and the tests. A day record is
// dated: start, end and breaks are full date-times, the gross length is a duration on
// the zero date. The sequence being prepared is held by date.

#include "base/moment.h"
#include "schedules/shifttemplates.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tabu::schedules {

// One planned day as TABU_BUFER and TABU_TIMETABLE hold it.
struct ScheduleDay {
    Moment date;                   // DAT, 00:00
    Moment start, end, all;        // TIME_I, TIME_OUT, TIME_ALL (a duration on the zero date)
    Moment din1, din2, din3, din4; // breaks, full date-times
    int shiftCode = 0;             // COD_SMEN; 0 for a gap filled with a day off
    int templateCode = 0;          // COD_SHABL

    bool operator==(const ScheduleDay &) const = default;
    bool isDayOff() const { return start == end; }
};

// The day sequence being prepared, one day record per date (keyed by Moment::dayNumber).
using DaySequence = std::map<int64_t, ScheduleDay>;

// The dates a construction covers: a month, or a year from its start month to December.
struct Period {
    Moment first, last; // both 00:00, inclusive
    int length() const { return int(last.dayNumber() - first.dayNumber()) + 1; }
    bool contains(Moment d) const { return d >= first && d <= last; }
};
Period monthPeriod(int year, int month);
Period yearPeriod(int year, int startMonth);

// A day off: start = end = every break = the date, no length.
ScheduleDay dayOff(Moment date, int templateCode, int shiftCode);
// A shift's cycle day placed on a date: start = date + start time, length kept, end =
// start + length, breaks = date + their times (saving brings them onto the right day).
ScheduleDay dayFromShift(Moment date, const ShiftDayTimes &day, int shiftCode, int templateCode);
// A day record as it is stored: start and end on its date (the end on the next day when
// earlier than the start), length = end − start (0 when equal), both breaks normalised
// against the start.
ScheduleDay normalisedRow(const ScheduleDay &row);
// The net length the grid shows: 0 for a day off, else end − start less both breaks.
Duration shownLength(const ScheduleDay &row);

// A shift with its cycle days in number order, as construction reads it.
struct BuildShift {
    int code = 0;
    QString name;
    int period = 1;             // PERIOD
    std::vector<ShiftDay> days; // ordered by NPP
    // The cycle day with this number, if any.
    const ShiftDay *dayNumber(int npp) const;
};

// What "Создать график" is asked to do.
struct FillRequest {
    int templateCode = 0;
    std::optional<Moment> from, to; // the interval "с" … "по"; empty means the period's ends
    bool bindToWeekdays = true;     // "с привязкой к дням недели"
    bool zeroOnHolidays = false;    // "Нулевой график в праздник"
    // One shift: shifts holds that shift. Rotation: shifts is the rotation order and
    // startShift the index of the shift it begins with.
    bool rotation = false;
    std::vector<BuildShift> shifts;
    int startShift = 0;
    std::optional<Moment> firstRotation; // "1-я ротация:"
    int cycle = 0;                       // "Цикличность:", 0 = each shift's own cycle
};

struct Interval {
    Moment from, to;
};

// The interval brought into the period: an empty or outside "с" becomes the period's
// first day, an empty or outside "по" its last day, and "по" before "с" becomes "с".
Interval clampInterval(const Period &period, std::optional<Moment> from, std::optional<Moment> to);

// The system's refusal of a request that cannot be filled, with whether it is a
// warning (otherwise an error); nullopt when the request can be filled.
struct FillProblem {
    QString text;
    bool warning = false;
};
std::optional<FillProblem> checkFill(const FillRequest &r);

// The days of the interval built from the request, in date order. A day that a
// weekday-bound shift has no day for gets no record; a shift laid once (its cycle as
// long as the period) stops when its days run out. isHoliday is asked only when
// zeroOnHolidays is set.
std::vector<ScheduleDay> buildDays(const Period &period, const FillRequest &r,
                                   const std::function<bool(Moment)> &isHoliday);

// "Создать график" on a sequence: the interval's days are replaced by the built ones,
// and every day of the period before the interval that has no record gets a day off of
// the template (shift 0), so that the sequence always starts at the period's first day.
void fillSequence(DaySequence &seq, const Period &period, const FillRequest &r,
                  const std::function<bool(Moment)> &isHoliday);

// "Сдвинуть график": every record moves by n days (forward or back; the start, the end
// and the first break move with it); records that leave the period are dropped and the
// n days left empty at its beginning (forward) or end (back) become days off of the
// given template and shift.
void shiftSequence(DaySequence &seq, const Period &period, int days, bool forward, int templateCode, int shiftCode);

// "Размножить строку графика": the record of `date` copied onto the following `count`
// days up to the period's end (start time, length, breaks, template and shift kept).
void multiplyRow(DaySequence &seq, const Period &period, Moment date, int count);

// What "Скопировать строку графика" remembers of a record.
struct CopiedRow {
    int templateCode = 0, shiftCode = 0;
    Duration start, all, din1, din2, din3, din4;
};
CopiedRow copyRow(const ScheduleDay &row);
// The remembered times placed on the record's date (end = start + length), normalised.
ScheduleDay pasteRow(const ScheduleDay &row, const CopiedRow &copied);

// The record after another shift was chosen for it: the shift's cycle day whose number
// is the date's weekday (Monday = 1), or its first day, normalised.
ScheduleDay rowFromShift(const ScheduleDay &row, const BuildShift &shift);

// The check before storing: every day of the period must have a record; the present
// records are normalised. The walk stops once the list of missing dates passes 200
// characters.
struct Completeness {
    QString missing;                  // " dd.MM.yyyy," for each missing day
    std::vector<ScheduleDay> changed; // records whose stored values normalisation changes
    bool complete() const { return missing.isEmpty(); }
    // "Сохранение невозможно! Не создан график за " + the dates + "."
    QString message() const;
};
Completeness checkComplete(const DaySequence &seq, const Period &period);

// Limits of the grid commands.
inline constexpr int kMaxMultiplyDays = 30, kMaxShiftDays = 30;

inline const QString kChooseTemplate = QStringLiteral("Выберите шаблон!");
inline const QString kChooseShift = QStringLiteral("Выберите смену!");
inline const QString kFirstRotationDate = QStringLiteral("Укажите дату первой ротации!");
inline const QString kStartShift = QStringLiteral("Выберите смену, с которой начинается график!");

} // namespace tabu::schedules
