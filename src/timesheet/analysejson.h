#pragma once

// One employee-day as a JSON document, analysed and written back as JSON: what
// `tabulon-cli analyse` does and what the golden cases run through.
//
// Input: an object with the day record by its names (DR, DBegin, EndD, DN, DK, DN2, DK2,
// FHol, FNextHol, iPIn, iTMax, iROut, UpD, CodTab; optional NNight, NEven, NHol), and
// "params", "CSmen", "VIP", "OUT_PERIM", "FGrB", "FGrE", "overtime", "leavePasses",
// "events". Date-times are "YYYY-MM-DD HH:MM[:SS[.zzz]]", times of day and lengths
// "HH:MM". Output: the planned values and every output of the day record as stored
// datetimes, and the error texts in diary order.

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

// The three above in a row: what the command prints for a file.
QByteArray analyseJson(const QByteArray &input, bool withTrace);

} // namespace tabu::timesheet
