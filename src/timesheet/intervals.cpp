/*
 * Interval arithmetic on Moment and Duration values. DelDin takes one break's overlap off a
 * length, and CalcAddInt clips an interval to one anchored window and removes both breaks by
 * chaining DelDin. CalcAddH, NormAddTime and CalcHol build on these for three neighbouring anchors
 * or for one calendar day.
 */
#include "timesheet/intervals.h"

namespace tabu::timesheet {

namespace {
constexpr Duration kDay = Duration::days(1);
}

AddWindow AddWindow::fromParams(bool on, Duration beg, Duration all)
{
    if (!on)
        return {};
    return {timeOfDay(beg), timeOfDay(all)};
}

Duration timeOfDay(Duration d)
{
    const int64_t day = kDay.msecs();
    // Adding a day before the second modulo lifts a negative remainder: -1 h % 24 h is -1 h in
    // C++, plus 24 h gives 23 h, which the second modulo keeps.
    return Duration::ms(((d.msecs() % day) + day) % day);
}

Duration DelDin(Moment Din, Moment Dout, Moment DN, Moment DK, Duration W)
{
    if (DN == DK || Dout <= Din)
        return W;
    Duration c;
    // The three cases are the interval inside the break, the break starting inside the interval
    // (cut at the earlier end), and the break ending inside it. Any other case leaves c at zero.
    // Example: [08:00, 17:00] with break [12:00, 13:00] and W 9 h gives 8 h.
    if (DN <= Din && Dout <= DK)
        c = Dout - Din;
    else if (Din <= DN && DN < Dout)
        c = DK < Dout ? DK - DN : Dout - DN;
    else if (Din < DK && DK <= Dout)
        c = DK - Din;
    return W - c;
}

void NormTimeInt(Moment NormBeg, Moment NormEnd, Moment &ResBeg, Moment &ResEnd)
{
    if (ResBeg <= NormBeg)
        ResBeg = NormBeg;
    if (ResEnd >= NormEnd)
        ResEnd = NormEnd;
}

Duration CalcAddInt(Moment RDt, const AddWindow &w, Moment DBeg, Moment DEnd, const Breaks &b)
{
    const Moment S = RDt + w.start;
    const Moment E = S + w.length;
    if (DBeg >= E || DEnd <= S)
        return {};
    const Moment s = DBeg < S ? S : DBeg;
    const Moment e = DEnd < E ? DEnd : E;
    Duration r = DelDin(s, e, b.DN, b.DK, e - s);
    return DelDin(s, e, b.DN2, b.DK2, r);
}

Duration CalcAddH(Moment DR, const AddWindow &w, Moment DIn, Moment DOut, const Breaks &b)
{
    if (DIn >= DOut || w.isOff())
        return {};
    // Anchoring on DR-1 and DR+1 catches the parts of windows that wrap past midnight into or out
    // of the day.
    return CalcAddInt(DR, w, DIn, DOut, b) + CalcAddInt(DR.addDays(-1), w, DIn, DOut, b)
        + CalcAddInt(DR.addDays(1), w, DIn, DOut, b);
}

Duration NormAddTime(bool FN, const AddWindows &windows, Moment TDat, Moment DBeg, Moment DEnd,
                     const Breaks &b)
{
    const AddWindow &w = FN ? windows.night : windows.evening;
    if (w.length.isZero())
        return {};
    return CalcAddInt(TDat, w, DBeg, DEnd, b) + CalcAddInt(TDat.addDays(-1), w, DBeg, DEnd, b)
        + CalcAddInt(TDat.addDays(1), w, DBeg, DEnd, b);
}

Duration CalcHol(Moment DR, Moment DIn, Moment DOut, const Breaks &b)
{
    const Moment next = DR.addDays(1);
    if (!(DIn < next && DOut > DR))
        return {};
    if (DIn < DR)
        DIn = DR;
    if (DOut > next)
        DOut = next;
    Duration r = DelDin(DIn, DOut, b.DN, b.DK, DOut - DIn);
    return DelDin(DIn, DOut, b.DN2, b.DK2, r);
}

} // namespace tabu::timesheet
