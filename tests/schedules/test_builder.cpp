// Building day sequences from templates without a database: one shift and rotations,
// weekday binding, holidays, partial fills, shifting, multiplying, pasting, the
// normalisation of a day and the completeness check before storing.
#include "schedules/builder.h"

#include <gtest/gtest.h>

#include <set>

using namespace tabu;
using namespace tabu::schedules;

namespace {

Moment tod(int h, int m = 0, bool next = false)
{
    return Moment::onZeroDate(Duration::hm(h, m) + (next ? Duration::days(1) : Duration()));
}

// A shift whose day n starts at base + n hours and lasts two hours: every built day
// tells which cycle day it came from.
BuildShift numbered(int code, int period, int base)
{
    BuildShift s;
    s.code = code;
    s.period = period;
    for (int n = 1; n <= period; ++n) {
        ShiftDay d;
        d.npp = n;
        d.times = normalisedDay({tod(base + n), tod(base + n + 2), {}, {}, {}, {}, {}});
        s.days.push_back(d);
    }
    return s;
}

// "A3", "B7", "-" (day off) for each day of the sequence; "?" for a missing day.
QString label(const ScheduleDay *d, int baseA = 0, int baseB = 10)
{
    if (!d)
        return QStringLiteral("?");
    if (d->isDayOff())
        return QStringLiteral("-");
    const int h = d->start.hour();
    return h > baseB ? QStringLiteral("B%1").arg(h - baseB) : QStringLiteral("A%1").arg(h - baseA);
}

QStringList labels(const DaySequence &seq, const Period &p)
{
    QStringList out;
    for (Moment d = p.first; d <= p.last; d = d.addDays(1)) {
        const auto it = seq.find(d.dayNumber());
        out << label(it == seq.end() ? nullptr : &it->second);
    }
    return out;
}

QStringList labels(const std::vector<ScheduleDay> &days)
{
    QStringList out;
    for (const ScheduleDay &d : days)
        out << label(&d);
    return out;
}

QStringList repeat(const QStringList &cycle, int times)
{
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << cycle;
    return out;
}

FillRequest rotationAB(std::optional<Moment> first, int cycle = 0)
{
    FillRequest r;
    r.templateCode = 5;
    r.bindToWeekdays = false;
    r.rotation = true;
    r.shifts = {numbered(1, 7, 0), numbered(2, 7, 10)};
    r.startShift = 0;
    r.firstRotation = first;
    r.cycle = cycle;
    return r;
}

const auto noHolidays = std::function<bool(Moment)>();

} // namespace

TEST(ScheduleBuilder, RotationOfTwoWeeklyShiftsFromTheFourth)
{
    const Period march = monthPeriod(2025, 3);
    const auto days = labels(buildDays(march, rotationAB(Moment::date(2025, 3, 4)), noHolidays));
    // Days 1-3 end A's cycle, the 4th starts B, then the shifts take turns every 7 days.
    QStringList expected{"A5", "A6", "A7"};
    const QStringList a{"A1", "A2", "A3", "A4", "A5", "A6", "A7"}, b{"B1", "B2", "B3", "B4", "B5", "B6", "B7"};
    expected << b << a << b << a;
    expected = expected.mid(0, 31);
    EXPECT_EQ(days, expected);

    // With a fixed cycle of 4 days the rotations after the first come every 4 days.
    const auto four = labels(buildDays(march, rotationAB(Moment::date(2025, 3, 4), 4), noHolidays));
    EXPECT_EQ(four.mid(0, 15),
              (QStringList{"A5", "A6", "A7", "B1", "B2", "B3", "B4", "A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4"}));

    // The default first rotation is the period's first day: the month starts with B.
    const auto byDefault = labels(buildDays(march, rotationAB(march.first), noHolidays));
    EXPECT_EQ(byDefault.mid(0, 9), (QStringList{"B1", "B2", "B3", "B4", "B5", "B6", "B7", "A1", "A2"}));
}

TEST(ScheduleBuilder, RotationSkipCountsFromTheRotationDayWhateverTheIntervalStart)
{
    const Period march = monthPeriod(2025, 3);
    struct Case {
        const char *what;
        int from, to, rotationDay;
        QStringList expected;
    };
    const Case cases[] = {
        // 7 − 12 + 1 is not positive: nothing is skipped, A starts at its first day.
        {"rotation after the interval start", 10, 14, 12, {"A1", "A2", "B1", "B2", "B3"}},
        // The rotation day lies before the interval: the skip of 4 days still applies and
        // the first rotation never comes.
        {"rotation before the interval", 10, 20, 4, {"A5", "A6", "A7", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A1"}},
    };
    for (const Case &c : cases) {
        FillRequest r = rotationAB(Moment::date(2025, 3, c.rotationDay));
        r.from = Moment::date(2025, 3, c.from);
        r.to = Moment::date(2025, 3, c.to);
        const auto days = buildDays(march, r, noHolidays);
        EXPECT_EQ(labels(days), c.expected) << c.what;
        ASSERT_FALSE(days.empty());
        EXPECT_EQ(days.front().date, Moment::date(2025, 3, c.from)) << c.what;
    }
}

TEST(ScheduleBuilder, WeeklyShiftBoundToWeekdaysGivesEveryMondayItsFirstDay)
{
    const Period march = monthPeriod(2025, 3); // 1 March 2025 is a Saturday
    FillRequest r;
    r.templateCode = 5;
    r.shifts = {numbered(1, 7, 0)};
    r.from = Moment::date(2025, 3, 5); // a Wednesday
    const auto days = buildDays(march, r, noHolidays);
    ASSERT_EQ(days.size(), 27u);
    for (const ScheduleDay &d : days)
        EXPECT_EQ(label(&d), QStringLiteral("A%1").arg(d.date.dayOfWeek())) << d.date.toShortDate().toStdString();

    // Unbound, the same shift starts its cycle on the interval's first day.
    r.bindToWeekdays = false;
    EXPECT_EQ(label(&buildDays(march, r, noHolidays).front()), QStringLiteral("A1"));

    // Without a day for Sunday, Sundays get no record and the check before storing names them.
    r.bindToWeekdays = true;
    r.from.reset();
    r.shifts.front().days.pop_back();
    DaySequence seq;
    fillSequence(seq, march, r, noHolidays);
    const Completeness c = checkComplete(seq, march);
    EXPECT_EQ(c.message(), QStringLiteral("Сохранение невозможно! Не создан график за  02.03.2025, 09.03.2025, "
                                          "16.03.2025, 23.03.2025, 30.03.2025."));
}

TEST(ScheduleBuilder, OneShiftRepeatsFromTheIntervalAndHolidaysAdvanceTheCycle)
{
    const Period march = monthPeriod(2025, 3);
    FillRequest r;
    r.templateCode = 5;
    r.shifts = {numbered(3, 5, 0)};
    r.zeroOnHolidays = true;
    const std::set<int> holidayDays{3, 8};
    const auto isHoliday = [&](Moment d) { return holidayDays.count(d.day()) > 0; };
    const auto days = buildDays(march, r, isHoliday);
    ASSERT_EQ(days.size(), 31u);
    QStringList expected = repeat({"A1", "A2", "A3", "A4", "A5"}, 7).mid(0, 31);
    expected[2] = expected[7] = QStringLiteral("-");
    EXPECT_EQ(labels(days), expected);
    // A holiday's day off carries the template and the current shift.
    EXPECT_EQ(days[2], dayOff(Moment::date(2025, 3, 3), 5, 3));

    // The box cleared: no day is a holiday.
    r.zeroOnHolidays = false;
    EXPECT_EQ(labels(buildDays(march, r, isHoliday)), repeat({"A1", "A2", "A3", "A4", "A5"}, 7).mid(0, 31));

    // A cycle as long as the period is laid once from the interval's first day.
    r.shifts = {numbered(4, 31, 0)};
    r.shifts.front().days.resize(5); // only five days are there to lay
    r.from = Moment::date(2025, 3, 20);
    EXPECT_EQ(labels(buildDays(march, r, isHoliday)), (QStringList{"A1", "A2", "A3", "A4", "A5"}));
}

TEST(ScheduleBuilder, PartialFillStartsTheSequenceAtThePeriodStart)
{
    const Period march = monthPeriod(2025, 3);
    FillRequest r;
    r.templateCode = 5;
    r.bindToWeekdays = false;
    r.shifts = {numbered(3, 5, 0)};
    DaySequence seq;
    seq[Moment::date(2025, 3, 2).dayNumber()] = dayFromShift(Moment::date(2025, 3, 2), r.shifts[0].days[4].times, 3, 5);
    r.from = Moment::date(2025, 3, 10);
    r.to = Moment::date(2025, 3, 20);
    fillSequence(seq, march, r, noHolidays);
    QStringList expected{"-", "A5", "-", "-", "-", "-", "-", "-", "-"};
    expected << repeat({"A1", "A2", "A3", "A4", "A5"}, 3).mid(0, 11) << repeat({"?"}, 11);
    EXPECT_EQ(labels(seq, march), expected);
    // The filled gap carries the template and shift 0.
    EXPECT_EQ(seq.at(march.first.dayNumber()), dayOff(march.first, 5, 0));

    // The interval is brought into the period.
    struct Case {
        std::optional<Moment> from, to;
        int expectFrom, expectTo;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, 1, 31},
                          {Moment::date(2025, 2, 27), Moment::date(2025, 3, 5), 1, 5},
                          {Moment::date(2025, 3, 5), Moment::date(2025, 4, 5), 5, 31},
                          {Moment::date(2025, 3, 20), Moment::date(2025, 3, 10), 20, 20}};
    for (const Case &c : cases) {
        const Interval i = clampInterval(march, c.from, c.to);
        EXPECT_EQ(i.from.day(), c.expectFrom);
        EXPECT_EQ(i.to.day(), c.expectTo);
    }
}

TEST(ScheduleBuilder, ShiftingForwardAndBackMovesTheDaysWithinThePeriod)
{
    const Period april = monthPeriod(2025, 4);
    FillRequest r;
    r.templateCode = 5;
    r.bindToWeekdays = false;
    r.shifts = {numbered(3, 5, 0)};
    DaySequence filled;
    fillSequence(filled, april, r, noHolidays);
    const QStringList cycle = repeat({"A1", "A2", "A3", "A4", "A5"}, 6);

    DaySequence fwd = filled;
    shiftSequence(fwd, april, 3, true, 5, 3);
    EXPECT_EQ(labels(fwd, april), QStringList({"-", "-", "-"}) + cycle.mid(0, 27));
    EXPECT_EQ(fwd.at(april.first.dayNumber()), dayOff(april.first, 5, 3));
    // Start, end and first break move with the day.
    const ScheduleDay &moved = fwd.at(Moment::date(2025, 4, 4).dayNumber());
    EXPECT_EQ(moved.start, Moment::dateTime(2025, 4, 4, 1, 0));
    EXPECT_EQ(moved.end, Moment::dateTime(2025, 4, 4, 3, 0));

    DaySequence back = filled;
    shiftSequence(back, april, 2, false, 5, 3);
    EXPECT_EQ(labels(back, april), cycle.mid(2, 28) + QStringList({"-", "-"}));

    // More days than the month has leave no record outside it.
    DaySequence far = filled;
    shiftSequence(far, monthPeriod(2025, 4), 30, true, 5, 3);
    EXPECT_EQ(far.size(), 30u);
    EXPECT_EQ(far.rbegin()->second.date, april.last);
}

TEST(ScheduleBuilder, MultiplyAndPasteRedateARow)
{
    const Period april = monthPeriod(2025, 4);
    DaySequence seq;
    for (Moment d = april.first; d <= april.last; d = d.addDays(1))
        seq[d.dayNumber()] = dayOff(d, 5, 0);
    const ShiftDayTimes night = normalisedDay({tod(22), tod(6), {}, tod(2), tod(2, 30), {}, {}});
    const Moment d28 = Moment::date(2025, 4, 28);
    seq[d28.dayNumber()] = normalisedRow(dayFromShift(d28, night, 9, 5));

    multiplyRow(seq, april, d28, 5);
    EXPECT_EQ(seq.size(), 30u); // stops at the period's end
    const ScheduleDay &d30 = seq.at(april.last.dayNumber());
    EXPECT_EQ(d30.start, Moment::dateTime(2025, 4, 30, 22, 0));
    EXPECT_EQ(d30.end, Moment::dateTime(2025, 5, 1, 6, 0));
    EXPECT_EQ(d30.shiftCode, 9);
    EXPECT_EQ(normalisedRow(d30).din1, Moment::dateTime(2025, 5, 1, 2, 0));

    const ScheduleDay pasted = pasteRow(seq.at(Moment::date(2025, 4, 3).dayNumber()), copyRow(seq.at(d28.dayNumber())));
    EXPECT_EQ(pasted.start, Moment::dateTime(2025, 4, 3, 22, 0));
    EXPECT_EQ(pasted.end, Moment::dateTime(2025, 4, 4, 6, 0));
    EXPECT_EQ(pasted.all, tod(8));
    EXPECT_EQ(pasted.din1, Moment::dateTime(2025, 4, 4, 2, 0));
    EXPECT_EQ(pasted.din2, Moment::dateTime(2025, 4, 4, 2, 30));
    EXPECT_EQ(shownLength(pasted), Duration::hm(7, 30));
}

TEST(ScheduleBuilder, RowsAreNormalisedAgainstTheirOwnDate)
{
    const Moment d = Moment::date(2025, 4, 10);
    struct Case {
        const char *what;
        ScheduleDay in;
        Moment start, end, all, din1, din2;
    };
    const auto row = [&](Moment s, Moment e, Moment b1, Moment b2) {
        ScheduleDay r;
        r.date = d;
        r.start = s;
        r.end = e;
        r.all = tod(0);
        r.din1 = b1;
        r.din2 = b2;
        r.din3 = r.din4 = d;
        return r;
    };
    const Case cases[] = {
        {"a night day edited as times of day",
         row(tod(20), tod(8), tod(0, 30), tod(1)),
         Moment::dateTime(2025, 4, 10, 20, 0), Moment::dateTime(2025, 4, 11, 8, 0), tod(12),
         Moment::dateTime(2025, 4, 11, 0, 30), Moment::dateTime(2025, 4, 11, 1, 0)},
        {"a day moved by a shift keeps its times on its own date",
         row(Moment::dateTime(2025, 4, 7, 8, 0), Moment::dateTime(2025, 4, 7, 17, 0),
             Moment::dateTime(2025, 4, 7, 12, 0), Moment::dateTime(2025, 4, 7, 13, 0)),
         Moment::dateTime(2025, 4, 10, 8, 0), Moment::dateTime(2025, 4, 10, 17, 0), tod(9),
         Moment::dateTime(2025, 4, 10, 12, 0), Moment::dateTime(2025, 4, 10, 13, 0)},
        {"a day off", row(d, d, d, d), d, d, tod(0), d, d},
    };
    for (const Case &c : cases) {
        const ScheduleDay n = normalisedRow(c.in);
        EXPECT_EQ(n.start, c.start) << c.what;
        EXPECT_EQ(n.end, c.end) << c.what;
        EXPECT_EQ(n.all, c.all) << c.what;
        EXPECT_EQ(n.din1, c.din1) << c.what;
        EXPECT_EQ(n.din2, c.din2) << c.what;
    }
}

TEST(ScheduleBuilder, CompletenessListsMissingDatesUpToTwoHundredCharacters)
{
    const Period march = monthPeriod(2025, 3);
    DaySequence seq;
    for (Moment d = march.first; d <= march.last; d = d.addDays(1))
        seq[d.dayNumber()] = dayOff(d, 5, 0);
    EXPECT_TRUE(checkComplete(seq, march).complete());

    seq.erase(Moment::date(2025, 3, 15).dayNumber());
    EXPECT_EQ(checkComplete(seq, march).message(),
              QStringLiteral("Сохранение невозможно! Не создан график за  15.03.2025."));

    // Nothing built: the walk stops once the list passes 200 characters (17 dates).
    const Completeness empty = checkComplete({}, march);
    EXPECT_EQ(empty.missing.size(), 17 * 12);
    EXPECT_TRUE(empty.message().endsWith(QStringLiteral(" 17.03.2025.")));
    EXPECT_FALSE(empty.message().contains(QStringLiteral("18.03.2025")));

    // A present row out of shape is returned normalised.
    ScheduleDay odd = dayOff(Moment::date(2025, 3, 3), 5, 0);
    odd.start = Moment::dateTime(2025, 3, 3, 22, 0);
    odd.end = Moment::dateTime(2025, 3, 3, 6, 0);
    seq[odd.date.dayNumber()] = odd;
    seq[Moment::date(2025, 3, 15).dayNumber()] = dayOff(Moment::date(2025, 3, 15), 5, 0);
    const Completeness c = checkComplete(seq, march);
    ASSERT_EQ(c.changed.size(), 1u);
    EXPECT_EQ(c.changed.front().end, Moment::dateTime(2025, 3, 4, 6, 0));
    EXPECT_EQ(c.changed.front().all, tod(8));
}

TEST(ScheduleBuilder, RefusedRequests)
{
    FillRequest ok = rotationAB(Moment::date(2025, 3, 4));
    EXPECT_FALSE(checkFill(ok));
    struct Case {
        std::function<void(FillRequest &)> change;
        QString text;
        bool warning;
    };
    const Case cases[] = {
        {[](FillRequest &r) { r.templateCode = 0; }, kChooseTemplate, true},
        {[](FillRequest &r) { r.rotation = false; r.shifts.clear(); }, kChooseShift, false},
        {[](FillRequest &r) { r.firstRotation.reset(); }, kFirstRotationDate, false},
        {[](FillRequest &r) { r.startShift = 2; }, kStartShift, false},
    };
    for (const Case &c : cases) {
        FillRequest r = ok;
        c.change(r);
        const auto p = checkFill(r);
        ASSERT_TRUE(p) << c.text.toStdString();
        EXPECT_EQ(p->text, c.text);
        EXPECT_EQ(p->warning, c.warning);
        EXPECT_TRUE(buildDays(monthPeriod(2025, 3), r, noHolidays).empty());
    }
}
