#pragma once

// The calculation of one employee on one day of his department, in memory: cards,
// contour and tolerances, the planned day, the absence rules and the day analysis.
// The department day, the error window and the period recalculation all go through
// calculateEmployeeDay, so that the three never disagree. No database here: the
// loader (dayloader.h) fills the inputs, the service stores the outcome.

#include "timesheet/analysejson.h"
#include "timesheet/daymodel.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tabu::timesheet {

// The two display rows of an employee (plan and fact), as TABU_TEMP and TABU_TSHEETDAYS
// hold them: durations are kept as durations here and put on the day when written.
struct DisplayValues {
    Moment in, out; // arrival and departure; the day itself when there is none
    Duration br, dur, n, ev, ov, ov2, hol;
    int tp = 0; // absence type (fact row only)
    bool operator==(const DisplayValues &) const = default;
};

// A TABU_TIMETABLE row as stored.
struct PlannedDayRow {
    Moment TIME_I;
    Moment TIME_ALL;
    Moment DIN1, DIN2, DIN3, DIN4;
    int COD_SMEN = 0;
};

// What FindAbs gives: the absence in force on the day with its type's flags.
struct AbsenceHit {
    int code = 0; // 0 = none
    QString shortName;
    bool WTime = false, WDay = false, PDay = false;
};

// Staff-position defaults of the employee's post (FindDefState); unset values are empty.
struct PostDefaults {
    std::optional<int> cdKont, pIn, rOut, maxAb;
};

// A door event of one of the employee's cards, before the contour is applied.
struct RawDoorEvent {
    Moment DT;
    uint8_t EV_N = DoorEvent::kEntry;
    int reader = 0; // POBJ_N
};

struct EmployeeDayInput {
    int userId = 0;
    QString tabn, fio, job;
    int professionId = 0;
    int subdivId = 0; // department of the service-history row (COD_BRIG / SUBDIV_ID)
    int card1 = 0, card2 = 0;
    bool blockedCard = false;
    PostDefaults post;
    std::optional<PlannedDayRow> plan;
    AbsenceHit absence;
    bool VIP = false, OUT_PERIM = false;
    bool FGrB = false, FGrE = false;
    std::vector<OvertimeRow> overtime;
    std::vector<LeavePassRow> leavePasses;
    std::vector<RawDoorEvent> events; // of both cards, any reader
};

// The department day every employee of it shares.
struct DayContext {
    Moment DR;      // the day, 00:00
    int CodTab = 0; // timesheet; errors of the analysis are kept only when non-zero
    int department = 0;
    QString departmentName;
    int CDKont = -1; // the department's contour, -1 = none
    int DepPIn = 0, DepROut = 0, DepTMax = 0;
    bool FErrSt = false; // ErrState: a missing post contour is an error even when the department's is used
    bool FHol = false, FNextHol = false;
    int UpD = 0;
    AnalysisParams params;
    AddWindows windows;
    std::map<int, ShiftFlags> shifts;               // TNight/TEven of every shift code
    std::map<int, std::vector<int>> contourReaders; // sorted SNS_N of each contour
};

// One error-diary row: USER_ID -1 is a general error of the department day.
struct DiaryEntry {
    int userId = -1;
    QString text;
    QString tabn;
    QString fio;
};

struct EmployeeDayOutcome {
    bool leftOut = false; // no display rows and nothing stored for the employee
    DisplayValues plan, fact;
    std::vector<DiaryEntry> errors;
    // The analysis as run (when the door events were analysed): the same input that
    // `tabulon-cli analyse FILE` takes, and what it returned.
    std::optional<AnalyseCase> analysed;
    std::optional<AnalyseOutcome> analysis;
    QString contourNote; // which contour was used, for the trace
    int contour = -1;
};

// Planned start, end and breaks of a stored planned day put on the day DR.
struct PlacedPlan {
    Moment DBegin, EndD, DN, DK, DN2, DK2;
    Duration breakTime;
};
PlacedPlan placePlannedDay(Moment DR, const PlannedDayRow &row);

// The one employee-day calculation. withTrace keeps the analysis trace.
EmployeeDayOutcome calculateEmployeeDay(const DayContext &ctx, const EmployeeDayInput &in, bool withTrace = false);

// The full name of a general error (with its leading space).
inline const QString kGeneralFio = QStringLiteral(" Общие");

} // namespace tabu::timesheet
