#pragma once

// The stored monthly timesheets of a period (TABU_TIMESHEET), for the timesheet list:
// who calculated and closed them, and whether every error of the diary is processed.

#include "base/inifile.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::reports {

struct TimesheetRow {
    int code = 0;
    int department = 0;
    QString departmentName;           // empty when the department is not found
    Moment month;
    std::optional<Moment> lastCalc;
    QString nickname;                 // Nickname
    bool allErrorsProcessed = true;   // no error row with Correct "0"
    bool closed = false;              // STATUS_ID = 1
    std::optional<Moment> closeDate;
    QString nicknameClose;

    // "Апрель 2024 г."
    QString periodText() const;
};

// The columns the list sorts by; the order clause of each comes from a fixed table.
enum class TimesheetSort { Department, Period, LastCalc, Nickname, Status, CloseDate, NicknameClose };
QString orderClause(TimesheetSort sort);

struct TimesheetFilter {
    int fromYear = 0, fromMonth = 0;  // the first month
    int toYear = 0, toMonth = 0;      // the last month, included
    std::optional<int> department;
};

// The default period: the current month moved back by "от" and ahead by "до" months of
// the INI section "Интервал просмотра" (1 each when missing or outside 0 ... 5).
TimesheetFilter defaultTimesheetFilter(const IniFile &ini, Moment today);

class TimesheetListService {
public:
    explicit TimesheetListService(core::Session &s) : s_(s) {}

    // The printed forms need right "R".
    bool canReport() const { return s_.keeper.hasRight(u'R'); }

    // The timesheets of the period, limited to the timekeeper's work departments unless
    // they are "ALL".
    std::vector<TimesheetRow> list(const TimesheetFilter &filter, TimesheetSort sort = TimesheetSort::Department);

    // The brigades of a department (CODE and NAIM), for the report filter.
    std::vector<std::pair<int, QString>> brigades(int department);

private:
    core::Session &s_;
};

} // namespace tabu::reports
