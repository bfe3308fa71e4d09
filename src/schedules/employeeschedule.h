#pragma once

// The stored schedules of employees (TABU_GRAPHS, one header per employee and month, and
// its planned days TABU_TIMETABLE): reading a month, correcting its days, deleting,
// copying to other employees or onto another month, the one-day editor, the tolerances of
// a staff position, the bulk deletion of old schedules and the search of a schedule.
// Every change checks the timekeeper's rights and runs in one transaction.

#include "schedules/schedulecommon.h"
#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "schedules/builder.h"
#include "schedules/shiftrules.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::schedules {

// One planned day as stored: full date-times of start, end and breaks, the gross length
// as a duration on the zero date, the shift and the template it came from.
struct PlannedDay {
    Moment date;                   // DAT, 00:00
    Moment start, end;             // TIME_I, TIME_OUT
    Moment all;                    // TIME_ALL
    Moment din1, din2, din3, din4; // TIME_DIN1 .. TIME_DIN4
    int shift = 0;                 // COD_SMEN; 0 for a day filled in as a gap
    int templ = 0;                 // COD_SHABL

    bool operator==(const PlannedDay &) const = default;
    bool isDayOff() const { return start == end; }
    // A day off of the date: start = end = breaks = the date, length 0.
    static PlannedDay dayOff(Moment date, int templ, int shift = 0);
};

// The same day as the day builder holds it, and back.
ScheduleDay toScheduleDay(const PlannedDay &d);
PlannedDay toPlannedDay(const ScheduleDay &d);

// The day normalised against its own date: start and end on the date (the end on the next
// day when earlier than the start), the length end − start (0 when equal), both breaks
// normalised against the start.
PlannedDay normalisedPlannedDay(const PlannedDay &d);

// The net length shown in the grid: end − start less both breaks; 0 for a day off.
Duration plannedNetLength(const PlannedDay &d);

// The day a shift day row gives on a date: start = date + start time, end = start +
// length, the breaks on the date, the shift and template as given.
PlannedDay dayFromShiftDay(Moment date, const ShiftDayTimes &t, int shift, int templ);

// The days of `source` moved onto the same day numbers of `targetMonth`: the times of day
// stay, the end moves to the next day when earlier than the start, the length is end −
// start; day numbers the target month lacks are dropped; the days after the largest
// copied day number up to the month's end become days off with `templ` and `shift`.
std::vector<PlannedDay> shiftedMonth(const std::vector<PlannedDay> &source, Moment targetMonth, int templ, int shift);


struct ScheduleHeader {
    int code = 0;         // CODE
    int userId = 0;       // USER_ID
    Moment month;         // MON
    int templ = 0;        // COD_SHABL
    QString templateName; // NAIM_K of the template, empty when it is gone
    QString label() const { return monthLabel(month); }
};

// Whom a schedule is stored for.
struct ScheduleTarget {
    enum class Kind {
        Employee,
        Department,
        Group
    };
    Kind kind = Kind::Employee;
    int id = 0;          // employee, department or group
    int brigade = 0;     // with a department: only this brigade's members (0: everyone)
    bool nested = false; // with a whole department: its sub-departments too
    QString name;        // for questions and protocol records
    QString brigadeName;
};

// The employees of a target over [from, to]: the employee; the members of the brigade
// whose membership overlaps the period; everyone who belonged to the department at any
// time in the period (with nested departments down to nine levels below it); the members
// of the group. Each employee once, in that order.
std::vector<int> targetEmployees(core::Session &s, const ScheduleTarget &t, Moment from, Moment to);

struct Tolerances {
    std::optional<int> lateArrival;  // P_IN, minutes
    std::optional<int> earlyLeaving; // R_OUT, minutes
    std::optional<int> maxAbsence;   // MAX_AB, minutes
};

// The choices of the bulk deletion of old schedules.
struct OldSchedulesChoice {
    enum class Who {
        All,
        Dismissed,
        Department,
        Employee
    };
    Who who = Who::All;
    int department = 0;
    QString departmentName;
    bool nested = false;
    int employee = 0;
    QString employeeName;
    std::optional<Moment> from, to; // months (any day of them)
};

// Where "Найти график сотрудника" leads.
struct FoundSchedule {
    int department = 0;
    int headerCode = 0;
};

// An employee of the list beside the schedules.
struct EmployeeRow {
    int userId = 0;
    QString name, tabn;
    QString brigade; // "Бригада в конце периода": code, a space and name
};


class EmployeeScheduleService {
public:
    explicit EmployeeScheduleService(core::Session &session) : s_(session) {}

    // Viewing needs "G" or "E"; changes "E"; deleting "D" (each or "ALL").
    bool canView() const { return s_.keeper.hasRight(u'G') || s_.keeper.hasRight(u'E'); }
    bool canEdit() const { return s_.keeper.hasRight(u'E'); }
    bool canDelete() const { return s_.keeper.hasRight(u'D'); }

    // The employee's headers whose month lies in [from, to], ordered by month.
    std::vector<ScheduleHeader> headers(int userId, Moment from, Moment to);
    std::optional<ScheduleHeader> header(int code);
    std::optional<ScheduleHeader> headerOf(int userId, Moment month);
    // The days of a header, by date.
    std::vector<PlannedDay> days(int headerCode);

    // Stores the corrected days of a header as a whole, normalised against their dates, in
    // one transaction: every day of the month exactly once, or nothing changes.
    void saveMonth(int headerCode, const std::vector<PlannedDay> &days);

    // What the shift column button writes into a day: the chosen shift's day of the
    // date's weekday (Monday = 1), or its first day when there is no such day.
    PlannedDay dayOfShift(int shiftCode, Moment date, int templ);

    // Deletes a header with its days after "Удалить график?"; false when not confirmed.
    bool deleteHeader(int headerCode, Interaction &ui);

    // "Копировать текущий график": the header's days for every employee of the target, in
    // one transaction; asks first. Returns the number of employees written, or -1 when not
    // confirmed.
    int copyToTarget(int headerCode, const ScheduleTarget &target, Interaction &ui);

    // "Копировать текущий график со сдвигом": the header's days on the same day numbers of
    // another month, completed by days off (see shiftedMonth).
    std::vector<PlannedDay> shiftedCopy(int headerCode, Moment targetMonth, int shift);
    // Stores a month's days for every employee of the target (each month replaced as a
    // whole, in one transaction), with the caption as the protocol object; asks
    // "Сохранить график" + caption + " ?". Returns the number of employees written, or -1.
    int storeForTarget(Moment month, int templ, const std::vector<PlannedDay> &days, const ScheduleTarget &target,
                       const QString &caption, Interaction &ui);

    // ---- The one-day editor ----
    // The employee's stored day of the date; nullopt when he has none.
    std::optional<PlannedDay> dayOf(int userId, Moment date);
    // Stores the day normalised against its date; returns what was stored.
    PlannedDay saveDay(int userId, const PlannedDay &day);
    // The record of a closed editor after a saved change.
    void recordDayChange(const QString &caption, Moment date);

    // ---- Tolerances of a staff position ----
    Tolerances tolerances(int department, int profession);
    // Asks, then updates the position's STATE rows; inserts one when none was there and a
    // contour (> 0) is given. False when not confirmed.
    bool saveTolerances(int department, const QString &departmentName, int profession, const QString &professionName,
                        int contour, const Tolerances &t, Interaction &ui);

    // ---- Bulk deletion of old schedules ----
    // Checks, asks and deletes; returns the number of headers deleted (-1 when cancelled).
    int deleteOld(const OldSchedulesChoice &c, Interaction &ui);

    // ---- Search ----
    // The employee's department of the month and his header of it, within the viewing
    // interval; refusals as UserError.
    FoundSchedule find(std::optional<int> userId, std::optional<Moment> month, Moment intervalFrom, Moment intervalTo);

    QString employeeName(int userId);

    // Everyone with a service-history row in the department overlapping [from, to], by
    // name, with the last brigade membership overlapping the period.
    std::vector<EmployeeRow> departmentEmployees(int department, Moment from, Moment to);
    // The employee groups, by name; the brigades of a department ("code  name"), by code.
    std::vector<NamedItem> groups();
    std::vector<NamedItem> brigades(int department);

private:
    void requireView() const;
    void requireEdit() const;
    void requireDelete() const;
    void replaceMonth(int userId, Moment month, int templ, const std::vector<PlannedDay> &days);

    core::Session &s_;
};

// Writes a header's days (used by copying and replacement).
void insertDays(db::Database &db, int headerCode, const std::vector<PlannedDay> &days);
// Deletes the employee's headers of the month with their days.
void deleteMonthHeaders(db::Database &db, int userId, Moment month);

inline const QString kNoScheduleViewRight = QStringLiteral("Недостаточно прав для просмотра рабочих графиков!");
inline const QString kNoScheduleDeleteRight = QStringLiteral("Недостаточно прав для удаления рабочих графиков!");
inline const QString kIncompleteMonth = QStringLiteral("График должен содержать каждый день месяца ровно один раз!");

} // namespace tabu::schedules
