#pragma once

// The monthly timesheet view ("Табель рабочего времени") as data: two rows per employee
// (plan and fact) with the nine values of every day and the month's totals, the columns a
// display mode shows, and how each cell reads. The window only draws what this gives.

#include "core/session.h"
#include "reports/monthsheet.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace tabu::reports {

// The "Показывать" choice, saved as its number under "Табель" / "За месяц".
enum class MonthViewMode { All = 0, TotalsOnly = 1, DurationOnly = 2 };

// The shown values of a day slot, in column order.
enum class DayField { Arrive, Leave, Break, Duration, Evening, Night, Over, Order, Holiday };
inline constexpr int kDayFields = 9;

// The monthly totals, in column order.
enum class MonthTotal { Days, Duration, Night, Evening, Over, Order, Holiday };
inline constexpr int kMonthTotals = 7;

// One day slot of a row; `stored` is false for a day without a stored row (or, with a
// brigade, a day the employee was not in it): such a slot shows nothing and counts nothing.
struct MonthViewSlot {
    bool stored = false;
    Moment date;
    Moment arrive, leave;
    Duration brk, work, evening, night, over, order, holiday;
    int type = 0;                  // fact rows: COD_ABS
};

struct MonthViewRow {
    int userId = 0;
    QString tabn, fullName, post;
    bool fact = false;             // PL_FT: false plan, true fact
    std::array<MonthViewSlot, 31> days{};   // slot n-1 holds day n

    int workedDays() const;                  // days whose duration is not 0:00
    double totalHours(MonthTotal t) const;   // hours + minutes / 60 summed over the month
};

struct MonthViewRequest {
    int department = 0;
    Moment month;                          // any day of the month
    std::optional<int> employee;           // only this employee
    std::optional<int> brigade;            // only the brigade's members, on their days in it
};

struct MonthView {
    bool found = false;                    // the department has a timesheet of the month
    int department = 0;
    QString departmentName, brigadeName;
    Moment first, last;
    int daysInMonth = 0;
    int timesheet = 0;                     // CODE of the timesheet shown
    std::optional<Moment> lastCalc;
    bool nightOn = false, eveningOn = false;   // FNight, FEven
    std::vector<int> daysOff, holidays;    // days of the month
    std::map<int, QString> typeNames;      // NAIM_K by CODE
    std::vector<MonthViewRow> rows;        // plan row, then fact row, per employee

    bool isDayOff(int day) const;
    bool isHoliday(int day) const;
};

inline const QString kNothingCalculated = QStringLiteral("Ни один день табеля не рассчитан!");

// The month of a department (rights "T" or "C", the department within the timekeeper's
// work departments). Without a timesheet of the month the view is not found and has no rows.
// The progress is told as the stored days are read; when it answers false the reading
// stops with MonthLoadCancelled.
MonthView loadMonthView(core::Session &s, const MonthViewRequest &request, const MonthLoadProgress &progress = {});

// The caption of the progress window while a month is read: of the department, of one
// employee or of the brigade.
QString monthLoadCaption(core::Session &s, const MonthViewRequest &request);

// The days whose entries and exits "Информация о входах/выходах сотрудника" shows for a row
// of the view: the whole month for day 0 (no day column current), else that day, to the
// next day when the row's departure time of day is before its arrival time or the arrival
// is at 18:00 or later.
struct EntriesExitsDays {
    Moment from, to;
};
EntriesExitsDays entriesExitsDays(const MonthView &v, const MonthViewRow &row, int day);

// Orders the rows by full name (Russian order) or by personnel number, then USER_ID, plan
// before fact.
void sortMonthView(MonthView &v, bool byName);

// The grid's columns.
enum class ColumnKind { Tabn, Name, Post, RowKind, Day, Separator, Total };
struct MonthViewColumn {
    ColumnKind kind = ColumnKind::Tabn;
    int day = 0;                    // Day, Separator: 1 ... 31
    DayField field = DayField::Arrive;
    MonthTotal total = MonthTotal::Days;
    QString title;
    bool visible = true;
};

// Every column of the grid with its visibility in a mode: days after the month's last
// day, night columns with the night window off and evening columns with the evening
// window off are hidden in every mode; "Только итоги" hides all day columns, "Только
// длительность" the arrival, departure and break. The post column only with showPost.
std::vector<MonthViewColumn> monthViewColumns(const MonthView &v, MonthViewMode mode, bool showPost);

// How a cell reads and is drawn.
enum class CellColour { Default, Navy, Maroon };
enum class CellBackground { Default, Aqua, ButtonFace };
struct MonthViewCell {
    QString text;
    bool bold = false;
    CellColour colour = CellColour::Default;
    CellBackground background = CellBackground::Default;
};
MonthViewCell monthViewCell(const MonthView &v, const MonthViewRow &row, const MonthViewColumn &c);

// One row of the error diary of the timesheet (USER_ID -1 holds the general errors).
struct MonthViewError {
    int day = 0;
    QString text;
    bool corrected = false;
};
std::vector<MonthViewError> monthViewErrors(core::Session &s, const MonthView &v, int userId);

// The parameters dialog: whom to show. Kind 0 all employees of the department, 1 one
// employee, 3 one brigade.
struct MonthViewChoice {
    std::optional<int> department;
    QString departmentName;
    std::optional<Moment> month;           // first day of the month
    int kind = 0;
    std::optional<int> employee;
    std::optional<int> brigade;
};

// The employees who belonged to the department at some time in the month (service
// history), by full name.
struct MonthViewPerson {
    int userId = 0;
    QString tabn, fullName;
};
std::vector<MonthViewPerson> monthViewEmployees(core::Session &s, int department, Moment month);

// Checks the choice in the dialog's order ("Не выбран отдел!", "Не указан месяц!", "Не
// выбран сотрудник!" or the employee not in the department that month, "Не выбрана
// бригада!") and gives the request; UserError with the first failure.
MonthViewRequest checkMonthViewChoice(core::Session &s, const MonthViewChoice &c);

} // namespace tabu::reports
