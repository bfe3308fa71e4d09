#pragma once

// The working-time use and staff movement form of one department for a month: head count
// at the start and end with hirings, dismissals and transfers (from the service history),
// person-days worked and missed by kind and person-hours worked (from the department's
// calculated timesheet of the month), the average head count, and second-job hours
// measured from the door events of a chosen contour. Every figure is given in total, for
// engineering staff, for workers and for women.

#include "eventreports/eventkernel.h"

#include <array>
#include <map>

namespace tabu::eventreports {

struct UsageRequest {
    Moment month; // any day of the month; zero: none chosen
    int department = 0;
    int contour = 0; // input contour for second-job hours; 0: none counted
};

// The four value columns of the form (D to G).
enum UsageColumn : int {
    UTotal,
    UItr,
    UWorkers,
    UWomen,
    UColumnCount
};
using UsageValues = std::array<double, UColumnCount>;

// Rows of the form, numbered as on the sheet (1-based).
namespace usagerow {
constexpr int StartCount = 4, Hired = 5, Dismissed = 6, TransferredIn = 7, TransferredOut = 8, EndCount = 9,
              Maternity = 10, Worked = 11, StudyLeave = 12, StudyLeaveWorkdays = 13, Leave = 14, LeaveWorkdays = 15,
              Truancy = 20, DaysOff = 22, AllDays = 23, Average = 24, PreviousAverage = 25, Hours = 26,
              SecondJobHours = 27, OvertimeHours = 28, OrderDays = 29, Last = 32;
}

struct UsageReport {
    xlsx::Lang lang = xlsx::Lang::Russian;
    UsageRequest request; // month as its first day
    QString departmentName;
    std::array<UsageValues, usagerow::Last + 1> rows{}; // by sheet row; rows 9, 23, 24 derived
    bool timesheetFound = false;                        // rows 11 to 32 are filled only with a timesheet
    int workingDays = 0;                                // Monday to Friday less holidays and moved days off
    std::optional<UsageValues> previousAverage;         // row 25: from the previous month's timesheet
    QStringList errors;                                 // for the "Error" sheet
};

// How the history of one person moves him in or out of the department during a month.
struct HistoryRow {
    int department = 0;
    Moment start;
    std::optional<Moment> end; // empty: still current
    int reason = 0;            // 3: dismissal
};
struct Movement {
    bool atStart = false; // in the department on the 1st and the day before
    int hired = 0, dismissed = 0, transferredIn = 0, transferredOut = 0;
};
// rows: one person's whole history ordered by start.
Movement movementOf(const std::vector<HistoryRow> &rows, int department, Moment month);

// The input contours to choose from for second-job hours, by name.
std::vector<std::pair<int, QString>> usageContours(core::Session &s);

// Monday to Friday of the month that are neither holidays nor moved days off.
int workingDaysOf(core::Session &s, Moment month);

class UsageService {
public:
    explicit UsageService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    // Refusals: "Укажите подразделение!", "Задайте период!".
    UsageReport build(const UsageRequest &r);
    // Sheets "Rep" (the form) and "Error" (the messages of the run).
    static xlsx::Workbook workbook(const UsageReport &r);
    static QString baseName(const UsageReport &r);

private:
    struct Person {
        bool itr = false, woman = false;
    };
    Person person(int userId);
    void add(UsageReport &rep, int row, int userId, double v);
    // The day rows of a stored timesheet; returns the users with worked days.
    std::vector<int> countDays(UsageReport &rep, int timesheet);

    core::Session &s_;
    std::map<int, Person> people_;
    std::map<int, int> absenceRows_; // absence type -> form row
};

} // namespace tabu::eventreports
