#pragma once

// One employee-day as a JSON document, analysed and written back as JSON: what
// `tabulon-cli analyse` does and what the golden days run through.
//
// Input, one object (unknown keys are refused, "comment" is ignored anywhere):
//   DR, DBegin, EndD, CodTab      required; DR a date, the others date-times
//   DN, DK, DN2, DK2              breaks; omitted = none (DK defaults to DN)
//   NNight, NEven, NHol           planned values "H:MM"; each one omitted comes from
//                                 CalcNormTime, run as the daily timesheet runs it
//   FHol, FNextHol                flags, default off
//   iPIn, iTMax, iROut            minutes 0..65535, default 0
//   UpD                           -1, 0 or 1, default 0
//   params    {MultiIO, RIn, TIn, POut, TOut, CalcNoExit, FNight, NBeg, NAll, FEven,
//              EBeg, EAll}: flags, minutes, and the windows' start and length "HH:MM"
//   CSmen     {TNight, TEven}: the shift's flags; omitted = no shift (both computed)
//   VIP, OUT_PERIM, FGrB, FGrE    flags
//   overtime     [{TypeOver "0"|"1"|"2", DatBeg, DatEnd, WOrder}]
//   leavePasses  [{DatBeg, DatEnd, TypePass "0" paid | "1" unpaid}]
//   events       [{DT, EV_N 7 entry | 8 exit}], any order
// Date-times are "YYYY-MM-DD HH:MM[:SS[.zzz]]"; flags "1"/"0", 1/0 or true/false.
//
// Output, keys in this order: DNorma, NNight, NEven, NHol, FProg, FLate, FGo, PIn, POut,
// PBr, PDur, PN, PEv, POv, POv2, PHol, TNoWork, NOUv, FIn, LOut as stored datetimes
// "YYYY-MM-DD HH:MM:SS.zzz" (durations on DR; DNorma, TNoWork and NOUv on the zero date
// 1899-12-30; a missing FIn/LOut is the zero date), "errors" (diary texts in order) and,
// when asked for, "trace" (the analysis step by step).

#include "timesheet/daymodel.h"
#include "timesheet/normtime.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace tabu::timesheet {

struct AnalyseCase {
    DayRecord record;
    AnalysisParams params;
    AddWindows windows;
    ShiftFlags shift;
    bool VIP = false;
    bool OUT_PERIM = false;
    bool FGrB = false;
    bool FGrE = false;
    // Planned values given in the file; the missing ones come from CalcNormTime.
    std::optional<Duration> NNight, NEven, NHol;
    std::vector<OvertimeRow> overtime;
    std::vector<LeavePassRow> leavePasses;
    std::vector<DoorEvent> events;
};

struct AnalyseOutcome {
    NormTime norm;   // DNorma and the planned values the analysis used
    DayResult result;
    AnalysisTrace trace;
};

// Reads the input document. A malformed document throws UserError naming the field.
AnalyseCase parseAnalyseInput(const QByteArray &json);

// Runs CalcNormTime (for what the file does not give) and the analysis, as the daily
// timesheet does.
AnalyseOutcome runAnalyseCase(const AnalyseCase &c, bool withTrace);

// The output document (keys in a fixed order; "trace" only when asked for).
QByteArray analyseOutputJson(const AnalyseCase &c, const AnalyseOutcome &o, bool withTrace);

// The input document of a case: what `tabulon-cli analyse --dump` writes, so that a day
// loaded from the databases can be analysed again from the file alone.
QByteArray analyseInputJson(const AnalyseCase &c);

// The three above in a row: what the command prints for a file.
QByteArray analyseJson(const QByteArray &input, bool withTrace);

} // namespace tabu::timesheet
