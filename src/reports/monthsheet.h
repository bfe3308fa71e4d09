#pragma once

// A department's stored timesheet of one month as the printed forms and the monthly view
// read it: every employee with his stored days, the exception types, the days off and
// holidays of the month. Each table is read with one statement per timesheet (employee
// posts in bound batches), never per employee or per day; what is held is bounded by the
// department's rows of the month.

#include "base/errors.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tabu::reports {

// One TABU_TSHEETDAYS row; durations are the stored times past the day's midnight.
struct StoredDay {
    Moment date;
    int day = 0;                 // 1 ... 31
    Duration planWork;           // PlanWorkTime
    Moment planArrive, planLeave;
    Duration planBreak, planNight, planEvening, planHoliday;
    Duration factWork;           // FactWorkTime
    Moment factArrive, factLeave;
    Duration factBreak, factNight, factEvening, factOver, factOrder, factHoliday;
    int absence = 0;             // COD_ABS
    Duration unpaidLeave;        // unpaid leave passes inside the planned day
    bool inBrigade = true;       // with a brigade chosen: a member on that day

    bool planned() const { return planWork.wholeMinutes() != 0; }
};

struct MonthEmployee {
    int userId = 0;
    int timesheet = 0;           // COD_TS the days come from
    QString tabn;
    QString fName, sName, mName;
    int pol = -1;                // POL: 0 male, 1 female, -1 unknown
    bool inPersonnel = true;     // the personnel list has him (his names come from there)
    QString job;                 // post of the first service-history row over the month
    QString brigade;             // last brigade membership over the month: "KOD NAIM"
    std::vector<StoredDay> days; // by date

    QString fullName() const;    // F_NAME, S_NAME, M_NAME joined by single blanks
    bool anyDayInBrigade() const;
};

struct AbsenceKind {
    int code = 0;
    QString naimK, naimD;
    bool wTime = false, wDay = false, pDay = false;
    std::optional<int> reportColumn; // the layout's mapping column, when one was asked for
};

// Told how far the reading of a month has come: done of total steps (a stored day row is
// one step, each further table read is one more). Returning false stops the reading with
// MonthLoadCancelled; nothing has been changed by then.
using MonthLoadProgress = std::function<bool(int done, int total)>;

class MonthLoadCancelled : public UserError {
public:
    MonthLoadCancelled() : UserError(QStringLiteral("Загрузка табеля прервана.")) {}
};

struct MonthSheetRequest {
    int department = 0;
    Moment month;                    // any day of the month
    bool subtree = false;            // the department's descendants too
    std::optional<int> brigade;      // only the brigade's members, on their days in it
    std::optional<int> employee;     // only this employee
    bool sortByName = false;         // by full name, else by personnel number
    QString mappingColumn;           // a column of TABU_TIPE_ABS to read for each type
    MonthLoadProgress progress;      // asked between employees and tables, when set
};

struct MonthSheet {
    int department = 0;
    QString departmentName;
    QString brigadeName;             // with a brigade chosen
    Moment first, last;              // first and last day of the month
    int daysInMonth = 0;
    std::vector<int> timesheets;     // CODE of every timesheet read
    std::vector<int> daysOff;        // Saturdays, Sundays, additional days off: days of the month
    std::vector<int> holidays;       // public holidays: days of the month
    std::vector<MonthEmployee> employees;
    std::map<int, AbsenceKind> absenceKinds; // by CODE

    bool isEmpty() const { return employees.empty(); }
    const AbsenceKind *kind(int code) const;
};

// Reads the month. A department without a timesheet of the month gives no employees. A
// mapping column that TABU_TIPE_ABS does not have is refused with UserError.
MonthSheet loadMonthSheet(core::Session &s, const MonthSheetRequest &request);

// The same for a stored timesheet by its CODE (what the timesheet list has at hand).
MonthSheet loadMonthSheet(core::Session &s, int timesheet, MonthSheetRequest request);

// The name of a department as the program shows it (full when so configured).
QString departmentName(core::Session &s, int department);

// Days off and holidays of a month (days of the month): Saturdays, Sundays and the
// additional days off of TABU_NEWWEEKEND; the holidays of TABU_HLDTAB.
void daysOffAndHolidays(core::Session &s, Moment month, std::vector<int> &daysOff, std::vector<int> &holidays);

// Hours of a duration as the forms sum them: hours + minutes / 60, seconds left out.
double hoursOf(Duration d);

} // namespace tabu::reports
