#pragma once

// The rules that keep a shift's day rows consistent. Times of a day row are Moments on
// the zero date 1899-12-30; a time that belongs to the following day is on 1899-12-31.

#include "base/moment.h"

#include <QString>

namespace tabu::schedules {

// One day of a shift's cycle: start and end of work, the gross length and two breaks.
struct ShiftDayTimes {
    Moment start, end, all;        // TIME_I, TIME_OUT, TIME_ALL
    Moment din1, din2, din3, din4; // first break TIME_DIN1..2, second break TIME_DIN3..4

    bool operator==(const ShiftDayTimes &) const = default;
    // A day whose start and end are both midnight of the zero date is a day off.
    bool isDayOff() const { return start.isZero() && end.isZero(); }
};

// Puts a break [b1, b2] on the date `base` (keeping the times of day). A break whose
// start equals its end stays as it is; otherwise its start moves to the next day when
// it is earlier than the shift start, and then its end moves to the next day when it
// is earlier than its start: a break before the shift start belongs to the night part
// of a shift that crosses midnight.
void normaliseBreak(Moment &b1, Moment &b2, Moment shiftStart, Moment base);

// A day row as it is stored: start on the zero date, end on the zero date or the next
// day when it is earlier than the start, the gross length end − start (0 when start
// equals end), both breaks normalised against the start.
ShiftDayTimes normalisedDay(const ShiftDayTimes &d);

// What typing an end time does at once: with start and end both 0 the length becomes
// 0; otherwise an end equal to the start moves back one minute (08:00–08:00 becomes
// 08:00–07:59), and the length is end − start, the end counted on the next day when it
// is earlier. Only the times of day of `start` and `end` are used.
struct EndEdit {
    Moment end, all;
};
EndEdit editedEnd(Moment start, Moment end);

// The net length shown for a day row: 0 for a day off; otherwise end − start (the end
// on the next day when earlier) less both breaks normalised against the start.
Duration netLength(const ShiftDayTimes &d);

// The weekday label of a cycle day as if day 1 were a Monday ("Пн" .. "Вс"); days
// outside 1..31 get none.
QString weekdayLabel(int npp);
// "3 (Ср)"; just the number when the day has no label.
QString dayNumberText(int npp);
// Saturday and Sunday labels, which the editor marks.
bool isWeekendLabel(int npp);

} // namespace tabu::schedules
