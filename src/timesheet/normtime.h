#pragma once

#include "timesheet/daymodel.h"

namespace tabu::timesheet {

// Planned values of a scheduled day.
struct NormTime {
    Duration DNorma; // net planned time (time only; callers put it on the day)
    Duration NNight; // planned night, evening and holiday time (on TDat when stored)
    Duration NEven;
    Duration NHol;
};

// Planned net time of the day TDat planned [DBegin, EndD] with breaks [DN, DK] and
// [DN2, DK2], and its night, evening and holiday parts. UpD is the clock change in the
// night after TDat; CSmen the shift's night/evening flags.
NormTime CalcNormTime(Moment TDat, Moment DBegin, Moment EndD, Moment DN, Moment DK, Moment DN2,
                      Moment DK2, int UpD, const ShiftFlags &CSmen, bool FHol, bool FNextHol,
                      const AddWindows &windows);

// The clock-change correction of one hour, applied only to a value of at least one hour
// so that it never goes below zero.
Duration lessClockHour(Duration d);

} // namespace tabu::timesheet
