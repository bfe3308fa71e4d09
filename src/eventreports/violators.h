#pragma once

// Breaches of labour discipline read from the door events with the day analysis,
// independently of calculated timesheets: the violator lists of one day (late arrivals,
// early departures, absentees, visits outside the schedule) and the summary of a period
// (counts per department with the individual cases).

#include "eventreports/eventkernel.h"

namespace tabu::eventreports {

// How much lateness or early departure is tolerated: so many minutes (negative for
// lateness: the employee must be in that much before the start), or, when unset, the
// tolerance of the staff position, else of the department.
struct Tolerances {
    std::optional<int> lateMinutes;
    std::optional<int> earlyMinutes;
    Duration latestExit = Duration::hm(1, 10); // exits later than the planned end + this are ignored
};

// The latest accepted exit from the parameters: TOut minutes and a second when POut is on.
Duration latestExitAfterEnd(core::Session &s);

struct DayJudgement {
    bool judged = false;   // a planned day analysed, or events outside the schedule
    bool absent = false;   // planned work, no entry
    bool outside = false;  // no planned work, but came
    bool late = false;
    bool early = false;
    Moment planBegin, planEnd;
    Moment firstIn, lastOut; // zero: none
    Duration lateBy, earlyBy;
    Duration paidPass, unpaidPass; // leave passes of the planned day
    Duration lateUnconfirmed, earlyUnconfirmed; // lateness / early time not covered by a pass
};

// Judges one employee-day. The card, contour and schedule checks are the caller's.
DayJudgement judgeDay(const EmployeeDayView &v, const Tolerances &t);

// The choice of departments of both reports.
struct DepartmentChoice {
    bool ownDepartments = false; // all departments of the timekeeper's list
    int department = 0;
    bool withChildren = false;
};

// One line of a list: its fields in column order from column B (the running number in
// column A is the writer's).
struct ViolatorLine {
    int userId = 0;
    std::vector<QString> fields;
};

struct ViolatorLists {
    xlsx::Lang lang = xlsx::Lang::Russian;
    Moment date;
    QString departmentName; // empty for the timekeeper's departments
    std::optional<int> lateMinutes, earlyMinutes;
    std::vector<ViolatorLine> late, goHome, absent, shedul;
    QStringList errors;
};

struct SummaryRow {
    int department = 0;
    QString name;
    int late = 0, early = 0, absent = 0;
};

struct SummaryCase {
    QString department;
    Moment date;
    QString fio;
};

struct ViolatorSummary {
    xlsx::Lang lang = xlsx::Lang::Russian;
    Moment from, to;
    QString departmentName;
    std::vector<SummaryRow> rows;
    std::vector<SummaryCase> late, early, absent;
    QStringList errors;
};

class ViolatorService {
public:
    explicit ViolatorService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    // Refusals: "Укажите дату!", "Укажите подразделение!", the "По подотчетным" refusal
    // for a timekeeper with all departments, rights.
    ViolatorLists lists(Moment date, const DepartmentChoice &deps, const Tolerances &t);
    static xlsx::Workbook listsWorkbook(const ViolatorLists &l);
    static QString listsBaseName(const ViolatorLists &l);

    // Refusals: "Укажите подразделение!", "Некорректно определён период!", rights.
    ViolatorSummary summary(Moment from, Moment to, const DepartmentChoice &deps);
    static xlsx::Workbook summaryWorkbook(const ViolatorSummary &s);
    static QString summaryBaseName(const ViolatorSummary &s);

private:
    std::vector<int> departments(const DepartmentChoice &deps);
    core::Session &s_;
};

} // namespace tabu::eventreports
