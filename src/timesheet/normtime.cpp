#include "timesheet/normtime.h"

#include "timesheet/intervals.h"

namespace tabu::timesheet {

namespace {
constexpr Duration kHour = Duration::hours(1);
}

Duration lessClockHour(Duration d)
{
    return d >= kHour ? d - kHour : d;
}

NormTime CalcNormTime(Moment TDat, Moment DBegin, Moment EndD, Moment DN, Moment DK, Moment DN2,
                      Moment DK2, int UpD, const ShiftFlags &CSmen, bool FHol, bool FNextHol,
                      const AddWindows &windows)
{
    NormTime r;
    r.DNorma = timeOfDay((EndD - DBegin) - (DK - DN) - (DK2 - DN2));
    // Under one minute planned: a day off, nothing to split.
    if (r.DNorma < Duration::minutes(1))
        return r;

    const Breaks breaks{DN, DK, DN2, DK2};
    if (!CSmen.known || CSmen.TNight)
        r.NNight = NormAddTime(true, windows, TDat, DBegin, EndD, breaks);
    if (!CSmen.known || CSmen.TEven)
        r.NEven = NormAddTime(false, windows, TDat, DBegin, EndD, breaks);

    const Moment midnight = TDat.addDays(1);
    const bool crossesMidnight = EndD > midnight;
    // The night after TDat is an hour shorter or longer. Night time gains the hour only
    // when the day has night time at all: a shift without night accounting keeps 0.
    if (crossesMidnight && UpD == -1) {
        r.DNorma = lessClockHour(r.DNorma);
        r.NNight = lessClockHour(timeOfDay(r.NNight));
    } else if (crossesMidnight && UpD == 1) {
        r.DNorma += kHour;
        if (r.NNight > Duration())
            r.NNight += kHour;
    }

    const Moment bs[2] = {DN, DN2};
    const Moment be[2] = {DK, DK2};
    if (FHol) {
        if (!crossesMidnight) {
            r.NHol = r.DNorma;
        } else {
            // The part before midnight, less the breaks' parts before midnight.
            r.NHol = midnight - DBegin;
            for (int i = 0; i < 2; ++i) {
                if (be[i] > bs[i] && bs[i] < midnight)
                    r.NHol -= (be[i] <= midnight ? be[i] : midnight) - bs[i];
            }
        }
    }
    if (FNextHol && crossesMidnight) {
        Duration t = EndD - midnight;
        for (int i = 0; i < 2; ++i) {
            if (be[i] > bs[i] && be[i] > midnight)
                t -= be[i] - (bs[i] >= midnight ? bs[i] : midnight);
        }
        if (UpD == -1)
            t = t >= kHour ? t - kHour : Duration();
        else if (UpD == 1)
            t += kHour;
        r.NHol += t;
    }
    return r;
}

} // namespace tabu::timesheet
