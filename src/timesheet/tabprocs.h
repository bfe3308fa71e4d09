#pragma once

// The server-side procedures of the timesheet database that the calculation uses, with
// their documented names and effects, and the writers of the display and stored rows.

#include "db/database.h"
#include "timesheet/employeeday.h"

#include <optional>
#include <vector>

namespace tabu::timesheet {

// ---- planned days and absences ----

// CODE of the employee's TABU_TIMETABLE row of DR in his schedule of the month DNPer; 0 = none.
int FindGraph(db::Database &db, int usId, Moment DNPer, Moment DR);

// The absence in force on DR: the latest begun, and of those the latest registered.
// Statements reading it in bulk use the same clauses.
inline const QString kFindAbsFrom = QStringLiteral("from TABU_ABSENCE a left join TABU_TIPE_ABS k on k.CODE=a.COD_ABS "
                                                   "where a.DAT_N<=:pD and (a.DAT_K>=:pD or a.DAT_K is null)");
inline const QString kFindAbsOrder = QStringLiteral("order by a.USER_ID, a.DAT_N desc, a.CODE desc");
AbsenceHit absenceFromRow(const db::Query &q, int firstColumn); // COD_ABS, NAIM_K, WTime, WDay, PDay
AbsenceHit FindAbs(db::Database &db, int usId, Moment DR);

// Whether the planned day [DBeg, DEnd] of DR joins the previous day's planned day
// (FGrB: that one ends at or after DBeg) or the next day's (FGrE: that one starts at
// or before DEnd). Days without planned time join nothing.
struct BigGraph {
    bool FGrB = false, FGrE = false;
};
BigGraph CheckBigGraph(Moment DR, Moment DBeg, Moment DEnd, const std::optional<PlannedDayRow> &prev,
                       const std::optional<PlannedDayRow> &next);
BigGraph CheckBigGraph(db::Database &db, int usId, Moment DR, Moment DBeg, Moment DEnd);

// ---- the session's event table ----

// Fills session CurrUs's TABU_TABCALC rows with the door events of either card in
// [DV1, DV2] at the doors of contour Kont (EV_N 7 entry, 8 exit).
void SelManEvent(db::Database &vorta, db::Database &timesheet, Moment DV1, Moment DV2, int Card1, int Card2, int Kont,
                 int UsID, int CurrUs);
struct TabCalcCheck {
    bool ErrIn = false, ErrOut = false;
    int NRow = 0;
};
// In time order: two entries in a row, two exits in a row, and the row count.
TabCalcCheck CheckTabCalc(db::Database &db, int CurrUs);
// Adds a start and an end row (TypePass = the pass type) for each leave pass of UsID
// overlapping the planned day [LogB, LogE], clipped to it and to the passes before it;
// returns the minutes of unpaid passes inside the planned day less the breaks
// [DBeg, EndD] and [Din1, Din2] (the day analysis counts the same). Row numbers
// continue after MCod.
int InsCalcLPass(db::Database &db, int CurrUs, int UsID, Moment LogB, Moment LogE, Moment DBeg, Moment EndD,
                 Moment Din1, Moment Din2, int MCod);

// ---- the error diary and the stored timesheet ----

void InsTabErr(db::Database &db, int CdTab, int UsID, int TDay, Moment TDat, const QString &Comm, const QString &TabN,
               const QString &FIO);
// The day's errors with Correct other than "1" are deleted.
void DelNoCheckError(db::Database &db, int CdTab, int DayR);

struct DepTab {
    int CdTab = 0;                  // 0 = none
    std::optional<Moment> lastCalc; // LastCalc
    int Sts = 0;                    // STATUS_ID
    bool closed() const { return Sts == 1; }
};
// The timesheet of department Dep for the month DNPer; created with Nickname NOper when
// FAdd and there is none. One per department and month, even with concurrent callers.
DepTab FindDepTab(db::Database &db, int Dep, Moment DNPer, const QString &NOper, bool FAdd);

// One employee's rows of a day as the display and the stored timesheet hold them.
struct EmployeeRows {
    int userId = 0;
    QString tabn, fio, job;
    int professionId = 0;
    int subdivId = 0;
    DisplayValues plan, fact;
};

// Writes the session's TABU_TEMP rows (plan and fact per employee, day slot 1).
void insertDisplayRows(db::Database &db, int session, Moment DR, const std::vector<EmployeeRows> &rows);
// Replaces the rows of DR of timesheet CdTab by rows (one per employee); onlyUser
// replaces that employee's row only.
void storeDayRows(db::Database &db, int CdTab, Moment DR, const std::vector<EmployeeRows> &rows,
                  std::optional<int> onlyUser = std::nullopt);
// The session's display rows as stored rows; onlyUser reads one employee.
std::vector<EmployeeRows> readDisplayRows(db::Database &db, int session, Moment DR,
                                          std::optional<int> onlyUser = std::nullopt);
// The stored rows of a day of a timesheet.
std::vector<EmployeeRows> readStoredDay(db::Database &db, int CdTab, Moment DR);

// DR's TABU_TSHEETDAYS rows replaced by the session's TABU_TEMP rows.
void SaveTSheet(db::Database &db, int CurrUs, int CdTab, Moment DR);
// The same for employee ID.
void SaveOneTSheet(db::Database &db, int CurrUs, int ID, int CdTab, Moment DR);

// Moves LastCalc of the timesheet forward to DR; it never moves back.
void advanceLastCalc(db::Database &db, int CdTab, Moment DR);

} // namespace tabu::timesheet
