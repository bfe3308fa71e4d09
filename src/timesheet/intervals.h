#pragma once

// Interval helpers of the day analysis: breaks, clipping, night/evening windows and the
// part of an interval that falls on a holiday. Exact millisecond arithmetic.

#include "timesheet/daymodel.h"

namespace tabu::timesheet {

// The two breaks of a planned day ([DN, DK], [DN2, DK2]; start = end means none).
struct Breaks {
    Moment DN, DK, DN2, DK2;
};

// Time of day of a duration (the value modulo one day, never negative).
Duration timeOfDay(Duration d);

// W less the overlap of [Din, Dout] with the break [DN, DK].
Duration DelDin(Moment Din, Moment Dout, Moment DN, Moment DK, Duration W);

// Clips [ResBeg, ResEnd] to [NormBeg, NormEnd].
void NormTimeInt(Moment NormBeg, Moment NormEnd, Moment &ResBeg, Moment &ResEnd);

// The part of [DBeg, DEnd] inside the window anchored on RDt, less the breaks.
Duration CalcAddInt(Moment RDt, const AddWindow &w, Moment DBeg, Moment DEnd, const Breaks &b);

// The part of [DIn, DOut] inside the windows anchored on DR-1, DR and DR+1, less the breaks.
Duration CalcAddH(Moment DR, const AddWindow &w, Moment DIn, Moment DOut, const Breaks &b);

// Planned night (FN) or evening time of [DBeg, DEnd] on TDat, less the breaks.
Duration NormAddTime(bool FN, const AddWindows &w, Moment TDat, Moment DBeg, Moment DEnd,
                     const Breaks &b);

// The part of [DIn, DOut] on the calendar date DR, less the breaks.
Duration CalcHol(Moment DR, Moment DIn, Moment DOut, const Breaks &b);

// Length of the overlap of two intervals (0 when they do not overlap).
inline Duration overlap(Moment a1, Moment a2, Moment b1, Moment b2)
{
    const Moment s = a1 < b1 ? b1 : a1;
    const Moment e = a2 < b2 ? a2 : b2;
    return s < e ? e - s : Duration();
}

} // namespace tabu::timesheet
