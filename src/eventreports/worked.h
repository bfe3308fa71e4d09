#pragma once

// The worked-time report: for a period of days and a department (with its sub-departments,
// or all departments of the timekeeper) each employee's planned and worked hours, night,
// evening, holiday and overtime hours and his deviations, with department totals at every
// level of the tree; a second sheet lists every day with a deviation.

#include "eventreports/eventkernel.h"

#include <array>

namespace tabu::eventreports {

struct WorkedRequest {
    int department = 0;
    bool allOwn = false;          // "По всем подотчетным подразделениям"
    bool withChildren = false;    // "Включая дочерние подразделения"
    Moment from, to;              // days, both included
    bool detail = true;           // employee rows and the deviation sheet; else totals only
    std::optional<int> toleranceMinutes; // 1..280: allowed lateness and early departure; else the staff's
};

// The 19 accumulated values in the order of the report's columns D to V.
enum WorkedValue : int {
    WPlan, WFact, WDelta, WNight, WEven, WHol, WOver, WOver2, WDays, WIll, WAbsent, WLate, WLateTime,
    WAway, WAwayTime, WDinner, WDinnerTime, WUnpaid, WUnpaidTime, WValueCount
};
using WorkedValues = std::array<double, WValueCount>; // hours, or counts

struct WorkedRow {
    enum Kind : uint8_t { DepartmentHeader, Employee, Total };
    Kind kind = Employee;
    int level = 0;                // tree level of the department
    int department = 0;
    QString tabn, name, job;      // name: the department's for headers and totals
    WorkedValues values{};
};

struct WorkedReport {
    xlsx::Lang lang = xlsx::Lang::Russian;
    WorkedRequest request;
    QString departmentName;
    QString eveningName;          // EName
    bool nightCounted = true, eveningCounted = true;
    std::vector<WorkedRow> rows;
    std::vector<QStringList> details; // 19 fields each
    QStringList errors;
};

class WorkedService {
public:
    explicit WorkedService(core::Session &s) : s_(s) {}
    bool canMake() const { return canMakeReports(s_); }

    WorkedReport build(const WorkedRequest &r);
    // Sheets "Rep" and "Detail" and a chart of planned against worked hours per department.
    static xlsx::Workbook workbook(const WorkedReport &r);
    static QString baseName(const WorkedReport &r);
    QString make(const WorkedRequest &r, Interaction &ui, QStringList *errors = nullptr);

private:
    core::Session &s_;
};

// "Surname I.P." from a full name; missing parts give no initials.
QString shortName(const QString &fio);

// Department totals over a tree walked in order: before a node not deeper than the one
// before it the finished nodes are closed (deepest first); a closed node's totals go to
// its nearest open ancestor. Any depth.
class LevelTotals {
public:
    // Opens a node at `level`; returns the nodes closed by it, deepest first.
    std::vector<std::pair<int, WorkedValues>> open(int node, int level);
    void add(const WorkedValues &v);
    std::vector<std::pair<int, WorkedValues>> closeAll();

private:
    struct Open {
        int node, level;
        WorkedValues sum{};
    };
    std::vector<std::pair<int, WorkedValues>> closeTo(int level);
    std::vector<Open> stack_;
};

} // namespace tabu::eventreports
