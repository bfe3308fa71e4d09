/*
 * Implements the time arithmetic of shift day rows. Every time is reduced to its time of day and
 * put back on the zero date, then moved one day on when it falls before the time it must follow.
 * normaliseBreak is the shared step that normalisedDay and netLength apply to both breaks.
 */
#include "schedules/shiftrules.h"

#include <array>

namespace tabu::schedules {

namespace {

Moment onDate(Moment m, Moment base)
{
    return base.startOfDay() + m.timeOfDay();
}

} // namespace

void normaliseBreak(Moment &b1, Moment &b2, Moment shiftStart, Moment base)
{
    b1 = onDate(b1, base);
    b2 = onDate(b2, base);
    if (b1 == b2)
        return;
    // Example: a shift starting at 22:00 with a break from 01:00 to 01:30 gets both break times on
    // the next day.
    if (b1 < shiftStart)
        b1 = b1.addDays(1);
    if (b2 < b1)
        b2 = b2.addDays(1);
}

ShiftDayTimes normalisedDay(const ShiftDayTimes &d)
{
    ShiftDayTimes r = d;
    r.start = Moment::zero() + d.start.timeOfDay();
    r.end = Moment::zero() + d.end.timeOfDay();
    if (r.end < r.start)
        r.end = r.end.addDays(1);
    // Example: 20:00 to 06:00 puts the end on the next day and stores a gross length of ten hours.
    r.all = r.end == r.start ? Moment::zero() : Moment::zero() + (r.end - r.start);
    normaliseBreak(r.din1, r.din2, r.start, Moment::zero());
    normaliseBreak(r.din3, r.din4, r.start, Moment::zero());
    return r;
}

EndEdit editedEnd(Moment start, Moment end)
{
    const Duration s = start.timeOfDay();
    Duration e = end.timeOfDay();
    if (s.isZero() && e.isZero())
        return {Moment::zero(), Moment::zero()};
    // Example: start 08:00 and end 08:00 give an end of 07:59 on the next day and a length of
    // 23:59.
    if (e == s)
        e = e - Duration::minutes(1);
    if (e.isNegative()) // 00:00 moved back is 23:59
        e += Duration::days(1);
    Duration all = e - s;
    if (all.isNegative())
        all += Duration::days(1);
    const Moment endOut = Moment::zero() + e;
    return {e < s ? endOut.addDays(1) : endOut, Moment::zero() + all};
}

Duration netLength(const ShiftDayTimes &d)
{
    const Duration s = d.start.timeOfDay();
    const Duration e = d.end.timeOfDay();
    if (s.isZero() && e.isZero())
        return {};
    const Moment start = Moment::zero() + s;
    Moment end = Moment::zero() + e;
    if (end < start)
        end = end.addDays(1);
    Moment b1 = d.din1, b2 = d.din2, b3 = d.din3, b4 = d.din4;
    normaliseBreak(b1, b2, start, Moment::zero());
    normaliseBreak(b3, b4, start, Moment::zero());
    // A break whose start equals its end subtracts nothing. Example: 08:00 to 17:00 with a 12:00
    // to 13:00 break gives eight hours.
    return (end - start) - (b2 - b1) - (b4 - b3);
}

QString weekdayLabel(int npp)
{
    static const std::array<QString, 7> labels = {QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
                                                  QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб"),
                                                  QStringLiteral("Вс")};
    if (npp < 1 || npp > 31)
        return {};
    // Labels repeat every seven days, so day 8 gets the same label as day 1.
    return labels[size_t((npp - 1) % 7)];
}

QString dayNumberText(int npp)
{
    const QString label = weekdayLabel(npp);
    return label.isEmpty() ? QString::number(npp) : QStringLiteral("%1 (%2)").arg(npp).arg(label);
}

bool isWeekendLabel(int npp)
{
    return npp >= 1 && npp <= 31 && (npp - 1) % 7 >= 5;
}

} // namespace tabu::schedules
