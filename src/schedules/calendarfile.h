#pragma once

// The calendar as a text file, for loading a year in one step and keeping calendars in
// version control. UTF-8, one date a line; "#" starts a comment line; blank lines are
// ignored; fields are separated by spaces:
//
//   ГГГГ-ММ-ДД праздник [описание]       yearly holiday (month and day), description up to 32 characters
//   ГГГГ-ММ-ДД выходной [из ГГГГ-ММ-ДД]  additional day off, moved from the given date
//   ГГГГ-ММ-ДД сокращённый               shortened working day
//   ГГГГ-ММ-ДД рабочий                   a weekend day worked as a working day
//   ГГГГ-ММ-ДД перевод -1|+1             clock change: the night after the date one hour
//                                        shorter (-1) or longer (+1)
//
// Importing makes the file the calendar of the years it names: the dated facts of those
// years (days off, marks, clock changes) become exactly the file's; holidays, which hold
// for every year, are added or given the file's description, and no holiday is removed.
// Importing the same file again changes nothing. An export of a year lists its lines in
// date order under the heading "# Производственный календарь на ГГГГ год", so the export
// of an imported year gives back the file when it was written the same way.

#include "base/moment.h"
#include "core/session.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tabu::schedules {

enum class EntryKind { Holiday, DayOff, Shortened, WorkingWeekend, ClockChange };

struct CalendarEntry {
    Moment date;
    EntryKind kind = EntryKind::Holiday;
    QString description;                // Holiday
    std::optional<Moment> movedFrom;    // DayOff
    int upDown = 0;                     // ClockChange
    int line = 0;                       // where the file gave it (1-based), 0 when not from a file
    bool operator==(const CalendarEntry &o) const
    {
        return date == o.date && kind == o.kind && description == o.description && movedFrom == o.movedFrom
               && upDown == o.upDown;
    }
};

// The largest calendar file read: a year is a few kilobytes.
inline constexpr qint64 kMaxCalendarFile = 1024 * 1024;

// Reads a file; throws UserError "Строка N: ..." naming the first bad line.
std::vector<CalendarEntry> parseCalendarFile(const QByteArray &text);
// The file of one year's entries (sorted here).
QByteArray formatCalendarFile(int year, std::vector<CalendarEntry> entries);

struct ImportResult {
    QList<int> years;    // the years the file named
    int changes = 0;     // rows added, changed or removed
};

class CalendarTransfer {
public:
    explicit CalendarTransfer(core::Session &session) : s_(session) {}

    // The year's calendar: holidays placed in the year (29 February only in a leap
    // year), days off, marks and clock changes of the year.
    std::vector<CalendarEntry> entriesOf(int year);
    QByteArray exportYear(int year) { return formatCalendarFile(year, entriesOf(year)); }

    // Parses the whole file first, then applies it in one transaction: a bad line changes
    // nothing. Needs the rights of the kinds the file holds (holidays "H", days off and
    // marks "W", clock changes "O").
    ImportResult importFile(const QByteArray &text);

private:
    core::Session &s_;
};

} // namespace tabu::schedules
