#pragma once

// What the leave-pass and overtime windows show beside the registrations of a day: the
// employee, his stored schedule day and his passes through the doors.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "deviations/browser.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::deviations {

// An employee of the access-control database.
struct Employee {
    int userId = 0;
    QString tabn;      // TABN_REAL
    QString fullName;  // surname, name and patronymic joined by blanks
};

// The employee, or nullopt when there is none with that id.
std::optional<Employee> findEmployee(core::Session &s, int userId);
// By personnel number: the one employee with it, the working one when several share it.
// Throws UserError "Сотрудник с таб.№ <n> не найден!" when nobody has it.
Employee employeeByTabn(core::Session &s, const QString &tabn);
// The full name, or the id as text for an unknown employee (protocol records).
QString employeeName(core::Session &s, int userId);

// The employee's planned day as the schedule stores it (the day of the header of its
// month). A day off has start == end == the day at 00:00.
struct StoredDay {
    Moment day;
    Moment start;          // planned start of work, date and time
    Moment end;            // planned end of work (the next day for a night shift)
    Duration length;       // planned length (TIME_ALL, its date part ignored)
    Moment breaks[4];      // TIME_DIN1 ... TIME_DIN4 as stored
    QString shiftName;

    bool dayOff() const { return start == end; }
    bool working() const { return length > Duration(); }
};

std::optional<StoredDay> storedDay(core::Session &s, int userId, Moment day);

// The date-time format of passes and registrations in lists and protocol records.
inline const QString kDateTimeFormat = QStringLiteral("dd.MM.yy hh:mm");
// "hh:nn" of schedule times in messages.
inline const QString kTimeFormat = QStringLiteral("hh:mm");

// ---- Door events ----

struct DoorEvent {
    Moment at;
    int event = 0;         // 7 entry, 8 exit, 166 vehicle entry, 167 vehicle exit
    QString direction;     // "вход", "выход", "въезд", "выезд"
    QString door;          // the door's text of the event log
};

// The span the door events are listed for: on a working day from 4 hours before the
// planned start to 4 hours after the planned end, otherwise the whole day (00:00 to 23:59).
struct EventWindow {
    Moment from;
    Moment to;
};
EventWindow eventWindow(Moment day, const std::optional<StoredDay> &stored);

// The window as typed into the two date and time fields: an empty start date is the day
// at 00:00, an empty end date the next day at 00:00; a time that cannot be read leaves
// the date's midnight.
EventWindow typedEventWindow(Moment day, std::optional<Moment> fromDate, const QString &fromTime,
                             std::optional<Moment> toDate, const QString &toTime);

inline const QString kNoCardText = QStringLiteral("В указанный период сотруднику не была выдана карта.");

// The entries and exits of the employee's cards valid in the window (the first two in
// order of issue), ordered by time. Without a card the user is told so and the list is
// empty.
std::vector<DoorEvent> doorEvents(core::Session &s, Interaction &ui, int userId, const EventWindow &window);

// ---- "Найти увольнительные сотрудника" / "Найти сверхурочные сотрудника" ----

inline const QString kMonthOutsideInterval =
    QStringLiteral("Дата выходит за границы интервала! Поиск не возможен.");

// Where the registrations of an employee's month are shown: the department he belonged
// to at the start of the month (his first service-history row overlapping it). Refuses
// with kMonthOutsideInterval when the month's first day lies outside the viewing
// interval, and with "Сотрудник не найден!" when he belonged to no department then.
BrowserLocation locateMonth(core::Session &s, int userId, Moment month, const ViewInterval &view);

} // namespace tabu::deviations
