#pragma once

// The daily timesheet of a department, headless: opening a department day (calculating
// it when nothing is stored yet, else loading the stored rows into the session's display
// table), recalculating the whole day or one employee, and the display rows to show.
// Every calculation of a department day runs under the calculation lock, and its
// delete, calculation and storing are one transaction: a failure or a killed process
// leaves the day as it was stored before. Rights are checked here.

#include "base/interaction.h"
#include "core/session.h"
#include "timesheet/calclock.h"
#include "timesheet/tabprocs.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tabu::timesheet {

// Called once per employee while a day is calculated or loaded; returning false
// cancels (the day stays as it was stored before).
using DayProgress = std::function<bool(int done, int total)>;

struct DayStatus {
    int codTab = 0;                 // the month's timesheet
    std::optional<Moment> lastCalc; // its last calculated date ("Рассчитан по:")
    bool closed = false;            // "Табель закрыт!"
    bool calculated = false;        // the day was calculated (and stored) now, not loaded
    int employees = 0;              // employees with display rows
    int errors = 0;                 // diary rows the calculation wrote
    bool alreadyDone = false;       // a period run found the day calculated since its start; nothing done
};

// One display row: plan ("план") or fact ("факт") of an employee.
struct DayDisplayRow {
    int userId = 0;
    QString tabn, fio, job;
    int professionId = 0;
    int subdivId = 0;
    bool fact = false;
    DisplayValues values;
};

// One row of the error diary of a department day.
struct DiaryRow {
    int code = 0;
    int userId = 0; // -1 for a general error of the department
    QString text, tabn, fio;
    bool processed = false; // Correct = "1"
};

class DepartmentDayService {
public:
    explicit DepartmentDayService(core::Session &s) : s_(s) {}

    // Whether a calculation writes the session's display rows (TABU_TEMP). The nightly
    // job stores days without showing them and turns it off; the stored rows, the
    // diary and the protocol are the same either way.
    void setFillDisplay(bool on) { fillDisplay_ = on; }

    // A run over a period: its protocol records of a department calculation carry the
    // department's code in the comment, and with since set, recalculateDay leaves a day
    // alone (DayStatus::alreadyDone) when such a record of that day is dated at or after
    // since. Several runs sharing one night's work find each other's days that way once
    // they hold the day's lock.
    void setPeriodRun(bool on, std::optional<Moment> since = std::nullopt)
    {
        periodRun_ = on;
        doneSince_ = since;
    }

    // The calculation right ("C").
    bool canCalculate() const { return s_.keeper.hasRight(u'C'); }

    // Opens a department day: under the lock, finds (or, with the right, creates) the
    // month's timesheet, calculates and stores the day when nothing is stored, else
    // loads the stored rows into the display.
    DayStatus openDay(int dep, Moment day, const DayProgress &progress = {});

    // Recalculates and stores the whole department day. keepProcessed keeps the stored
    // rows and processed errors of employees who have processed errors of the day.
    DayStatus recalculateDay(int dep, Moment day, bool keepProcessed, const DayProgress &progress = {});

    // Recalculates one employee of the day shown and stores his row.
    void recalculateEmployee(int dep, Moment day, int userId);

    // Closes one day of the timesheet codTab with the planned values (CloseTab): every
    // employee's fact equals his plan, absences applied; an employee without a planned
    // day gets an error and no row. Runs inside the caller's transaction and holds the
    // day's lock while it runs.
    void closeDay(int codTab, int dep, Moment day);

    // Closes the month of the department: fills the days after the last calculated one
    // with planned values and marks the timesheet closed, asking through ui first.
    // Returns false when it stopped (already closed, unprocessed errors, a No, a day
    // being calculated), with the message shown.
    bool closeMonth(int dep, Moment month, Interaction &ui);

    // The session's display rows, by full name, personnel number, plan before fact.
    std::vector<DayDisplayRow> displayRows() const;

    // The error diary of day of timesheet codTab, in the order the rows were written.
    std::vector<DiaryRow> dayErrors(int codTab, Moment day) const;

    // Short names of the absence types, by code (empty when the register is absent).
    std::map<int, QString> absenceShortNames() const;

    // The department's name, for captions and messages.
    QString departmentName(int dep) const;

private:
    DayStatus calculateLocked(int dep, Moment day, const QString &name, const DepTab &tab, bool keepProcessed,
                              const DayProgress &progress, CalcLock &lock);
    DayStatus loadStored(int dep, Moment day, const DepTab &tab, const std::vector<EmployeeRows> &stored);
    void requireOpen(const DepTab &tab) const;
    void requireDepartment(int dep) const;

    bool calculatedSince(int dep, Moment day, const QString &name) const;
    QString periodComment(int dep) const;

    core::Session &s_;
    bool fillDisplay_ = true;
    bool periodRun_ = false;
    std::optional<Moment> doneSince_;
};

// What a run over a period did with one department day: its status, or the refusal.
struct PeriodDay {
    int department = 0;
    Moment day;
    std::optional<DayStatus> status;
    std::optional<DayRefusal::Kind> refusal;
    QString message; // the refusal's or the failure's text
};

// Recalculates every day of [from, to] for every department listed (processed errors
// kept, as the nightly job does it): the same lock, results and protocol records as a
// timekeeper's recalculation. A refused or failed day is reported and the run goes on.
// progress receives the department and day with the employee counts.
std::vector<PeriodDay>
calculatePeriod(core::Session &s, const std::vector<int> &departments, Moment from, Moment to,
                const std::function<void(const PeriodDay &)> &onDay = {},
                const std::function<bool(int dep, Moment day, int done, int total)> &progress = {});

// The object of the protocol record of a department day's calculation.
QString dayCalculationObject(Moment day, const QString &departmentName);

// The month of a day: its first day, 00:00.
inline Moment monthOf(Moment day)
{
    return day.startOfDay().addDays(1 - day.day());
}

} // namespace tabu::timesheet
