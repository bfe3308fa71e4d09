#pragma once

// Plain records of one employee-day as the day analysis sees them: what a loader fills
// from the databases, and what the analysis hands back for the timesheet row and the
// error diary. No Qt containers and no ownership of the per-day lists, so that a
// department calculation can reuse its buffers from one employee to the next.

#include "base/moment.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace tabu::timesheet {

// A night or evening window: start as a time of day and a length. Both zero means the
// accounting is off. A window anchored on a date D runs from D + start to
// D + start + length, so it may cross midnight.
struct AddWindow {
    Duration start;
    Duration length;

    bool isOff() const { return start.isZero() && length.isZero(); }
    // The form kept from TABU_PARAMS: only the time of day of the start and of the
    // length count; an accounting that is off keeps 0 for both.
    static AddWindow fromParams(bool on, Duration beg, Duration all);
};

// The program-wide night (`FNight`, `NBeg`, `NAll`) and evening (`FEven`, `EBeg`, `EAll`)
// windows.
struct AddWindows {
    AddWindow night;
    AddWindow evening;
};

// The columns of TABU_PARAMS read at the start of every analysis.
struct AnalysisParams {
    bool MultiIO = false;    // report several entries or exits in a row
    bool RIn = false;        // report an arrival earlier than TIn minutes before the start
    int TIn = 0;
    bool POut = false;       // report a departure later than TOut minutes after the end
    int TOut = 0;
    bool CalcNoExit = false; // a missing last exit counts up to the planned end
};

// The shift of the planned day (`COD_SMEN` > 0) with its `TNight` / `TEven` flags.
// A day without a shift has `known` false: both night and evening time are computed.
struct ShiftFlags {
    bool known = false;
    bool TNight = false;
    bool TEven = false;
};

// One TABU_OVERTIME row of the employee for the analysed date.
struct OvertimeRow {
    enum Type : uint8_t { BeforeStart = 0, AfterEnd = 1, DayOff = 2 };
    uint8_t TypeOver = BeforeStart;
    Moment DatBeg;
    Moment DatEnd;
    bool WOrder = false; // by order
};

// One TABU_LEAVEPASS row overlapping the planned day.
struct LeavePassRow {
    enum Type : uint8_t { Paid = 0, Unpaid = 1 };
    Moment DatBeg;
    Moment DatEnd;
    uint8_t TypePass = Paid;
};

// A door event of the employee's cards at a door of the input contour.
struct DoorEvent {
    static constexpr uint8_t kEntry = 7;
    static constexpr uint8_t kExit = 8;
    Moment DT;
    uint8_t EV_N = kEntry;
};

// The inputs of the day record.
struct DayRecord {
    int CodTab = 0; // timesheet code; errors are recorded only when it is non-zero
    int CodS = 0;   // the employee's cards and contour: carried for the loader, unused here
    int CodS1 = 0;
    int ID = 0;
    int Kont = 0;
    Moment DR;      // the analysed date, 00:00
    Moment DBegin;  // planned start and end
    Moment EndD;
    Moment DN, DK;  // first break (DN = DK: none)
    Moment DN2, DK2;
    Duration NNight; // planned night, evening and holiday time from CalcNormTime
    Duration NEven;
    Duration NHol;
    bool FHol = false;     // DR is a public holiday
    bool FNextHol = false; // the next date is
    int iPIn = 0;  // permitted lateness, minutes
    int iTMax = 0; // longest absence counted as work, minutes
    int iROut = 0; // permitted early leave, minutes
    int UpD = 0;   // clock change in the night after DR: -1, 0, 1
};

// Everything else one analysis needs besides the day record.
struct DayFacts {
    AnalysisParams params;
    bool VIP = false;       // presence not checked: a day with any door event counts as planned
    bool OUT_PERIM = false; // works outside the perimeter: every day counts as planned
    bool FGrB = false;      // the planned day joins the previous day's
    bool FGrE = false;      // ... or the next day's
    std::span<const OvertimeRow> overtime;
    std::span<const LeavePassRow> leavePasses;
    std::span<const DoorEvent> events; // any order; times outside the event window are ignored
};

// A day error as it goes to the error diary. The text is built only when asked for:
// most days have none, and the hot path stays free of string work.
struct DayError {
    enum Kind : uint8_t {
        SeveralEntries,
        SeveralExits,
        NoShow,
        EarlyArrival,     // value: how early
        OnlyEarlyVisit,
        FirstEntryMissing,
        Late,             // value: how late
        LateDeparture,    // value: how late
        LastExitMissing,
        EarlyLeave,       // value: how early
        NoExit,
        Absence,          // value: length
    };
    Kind kind;
    Duration value;
};

// The diary text of an error of the day DR, exactly as written to the error diary.
QString dayErrorText(const DayError &e, Moment DR);

// The outputs of the day record. Durations marked "on DR" are stored as DR + the
// duration; TNoWork and NOUv are stored on the zero date.
struct DayResult {
    bool FProg = false; // no-show
    bool FLate = false;
    bool FGo = false;   // early leave
    Moment PIn;         // counted arrival and departure
    Moment POut;
    Duration PBr;       // on DR
    Duration PDur;      // on DR
    Duration PN;        // on DR
    Duration PEv;       // on DR
    Duration POv;       // on DR
    Duration POv2;      // on DR
    Duration PHol;      // on DR
    Duration TNoWork;
    Duration NOUv;
    Moment FIn;         // first entry and last exit as recorded, 0 = none
    Moment LOut;
    std::vector<DayError> errors; // in diary order; cleared, not freed, between days

    std::vector<QString> errorTexts(Moment DR) const;
};

// Step-by-step account of one analysis for timekeepers (tabulon-cli analyse --trace).
struct AnalysisTrace {
    std::vector<QString> lines;
};

} // namespace tabu::timesheet
