#include "timesheet/dayanalyser.h"
#include "timesheet/intervals.h"
#include "timesheet/normtime.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;

namespace {

Moment at(int h, int m, int s = 0, int ms = 0, int day = 4)
{
    return Moment::dateTime(2024, 3, day, h, m, s, ms);
}
const Moment kDR = Moment::date(2024, 3, 4);

TEST(Intervals, DelDinRemovesTheOverlapWithTheBreak)
{
    const Moment DN = at(13, 0), DK = at(14, 0);
    struct Case { Moment a, b; Duration want; };
    const Case cases[] = {
        {at(9, 0), at(18, 0), Duration::hours(8)},          // covers the break
        {at(13, 10), at(13, 50), Duration()},               // inside it
        {at(12, 0), at(13, 30), Duration::hours(1)},        // ends inside
        {at(13, 30), at(15, 0), Duration::hours(1)},        // starts inside
        {at(9, 0), at(13, 0), Duration::hours(4)},          // touches its start
        {at(14, 0), at(16, 0), Duration::hours(2)},         // touches its end
        {at(15, 0), at(16, 0), Duration::hours(1)},         // apart
    };
    for (const Case &c : cases)
        EXPECT_EQ(DelDin(c.a, c.b, DN, DK, c.b - c.a), c.want) << c.a.toStorage().toStdString();
    // DN = DK is no break at all.
    EXPECT_EQ(DelDin(at(9, 0), at(18, 0), DN, DN, Duration::hours(9)), Duration::hours(9));
}

TEST(Intervals, WindowsAreAnchoredOnThreeDaysAndCrossMidnight)
{
    const AddWindow night = AddWindow::fromParams(true, Duration::hours(22), Duration::hours(8));
    const Breaks none{};
    // A night shift: the window of DR covers 22:00-06:00.
    EXPECT_EQ(CalcAddH(kDR, night, at(20, 0), at(8, 0, 0, 0, 5), none), Duration::hours(8));
    // Early morning of DR lies in the window anchored on the day before.
    EXPECT_EQ(CalcAddH(kDR, night, at(3, 0), at(7, 0), none), Duration::hours(3));
    // The windows of the day before and of DR in one interval.
    EXPECT_EQ(CalcAddH(kDR, night, at(5, 0), at(23, 59, 59), none),
              Duration::hours(2) + Duration::minutes(59) + Duration::seconds(59));
    // Less a break at 02:00-02:30 of the next day.
    const Breaks br{at(2, 0, 0, 0, 5), at(2, 30, 0, 0, 5), {}, {}};
    EXPECT_EQ(CalcAddH(kDR, night, at(21, 0), at(8, 0, 0, 0, 5), br), Duration::hm(7, 30));
    // An accounting that is off gives nothing; a length of 24 h keeps only its time of day.
    EXPECT_EQ(CalcAddH(kDR, AddWindow::fromParams(false, Duration::hours(22), Duration::hours(8)),
                       at(20, 0), at(8, 0, 0, 0, 5), none), Duration());
    EXPECT_TRUE(AddWindow::fromParams(true, Duration(), Duration::days(1)).isOff());
    EXPECT_EQ(CalcAddH(kDR, night, at(8, 0), at(7, 0), none), Duration());
}

TEST(Intervals, HolidayPartIsTheShareOfTheDate)
{
    const Breaks br{at(0, 0, 0, 0, 5), at(0, 30, 0, 0, 5), {}, {}};
    EXPECT_EQ(CalcHol(kDR, at(20, 0), at(8, 0, 0, 0, 5), br), Duration::hours(4));
    EXPECT_EQ(CalcHol(kDR.addDays(1), at(20, 0), at(8, 0, 0, 0, 5), br), Duration::hm(7, 30));
    EXPECT_EQ(CalcHol(kDR.addDays(1), at(9, 0), at(18, 0), br), Duration());
    Moment a = at(7, 0), b = at(19, 0);
    NormTimeInt(at(9, 0), at(18, 0), a, b);
    EXPECT_EQ(a, at(9, 0));
    EXPECT_EQ(b, at(18, 0));
}

TEST(NormTime, ShiftFlagsChooseWhatIsComputed)
{
    AddWindows w{AddWindow::fromParams(true, Duration::hours(22), Duration::hours(8)),
                 AddWindow::fromParams(true, Duration::hours(18), Duration::hours(4))};
    const Moment b = at(16, 0), e = at(0, 30, 0, 0, 5);
    // No shift: both; a shift without night accounting: evening only.
    NormTime all = CalcNormTime(kDR, b, e, {}, {}, {}, {}, 0, ShiftFlags{}, false, false, w);
    EXPECT_EQ(all.NNight, Duration::hm(2, 30));
    EXPECT_EQ(all.NEven, Duration::hours(4));
    NormTime even = CalcNormTime(kDR, b, e, {}, {}, {}, {}, 0, ShiftFlags{true, false, true}, false, false, w);
    EXPECT_EQ(even.NNight, Duration());
    EXPECT_EQ(even.NEven, Duration::hours(4));
    // Under one minute planned: nothing at all.
    NormTime off = CalcNormTime(kDR, b, b + Duration::seconds(59), {}, {}, {}, {}, 0, ShiftFlags{}, true, true, w);
    EXPECT_EQ(off.DNorma, Duration::seconds(59));
    EXPECT_EQ(off.NHol, Duration());
    // The hour after midnight of a shortened night: holiday time never below zero.
    NormTime eve = CalcNormTime(kDR, at(20, 0), at(0, 45, 0, 0, 5), {}, {}, {}, {}, -1, ShiftFlags{}, false, true, {});
    EXPECT_EQ(eve.NHol, Duration());
    EXPECT_EQ(eve.DNorma, Duration::hm(3, 45));
}

// A 09:00-18:00 day with a break 13:00-14:00 and the given events.
struct Day {
    DayRecord rec;
    DayFacts facts;
    std::vector<DoorEvent> events;
    DayResult out;
    Day()
    {
        rec.CodTab = 1;
        rec.DR = kDR;
        rec.DBegin = at(9, 0);
        rec.EndD = at(18, 0);
        rec.DN = at(13, 0);
        rec.DK = at(14, 0);
    }
    std::vector<QString> run(std::initializer_list<DoorEvent> ev)
    {
        events.assign(ev);
        facts.events = events;
        DayAnalyser().Analysis(rec, facts, out);
        return out.errorTexts(rec.DR);
    }
};

TEST(Analysis, ToleranceEdgesAreExactToTheMillisecond)
{
    // Lateness: later than the start + iPIn minutes + 1 ms.
    for (auto [arrive, late] : {std::pair{at(9, 10), false}, {at(9, 10, 0, 1), false}, {at(9, 10, 0, 2), true}}) {
        Day d;
        d.rec.iPIn = 10;
        d.run({{arrive, 7}, {at(18, 0), 8}});
        EXPECT_EQ(d.out.FLate, late) << arrive.toStorage().toStdString();
    }
    // Early leave: earlier than the end - iROut minutes - 1 ms.
    for (auto [leave, early] : {std::pair{at(17, 50), false}, {at(17, 49, 59, 999), false}, {at(17, 49, 59, 998), true}}) {
        Day d;
        d.rec.iROut = 10;
        d.run({{at(9, 0), 7}, {leave, 8}});
        EXPECT_EQ(d.out.FGo, early) << leave.toStorage().toStdString();
    }
    // Early arrival: at least TIn minutes + 1 s before the start.
    for (auto [arrive, reported] : {std::pair{at(8, 54, 59), true}, {at(8, 54, 59, 1), false}}) {
        Day d;
        d.facts.params.RIn = true;
        d.facts.params.TIn = 5;
        EXPECT_EQ(d.run({{arrive, 7}, {at(18, 0), 8}}).size(), reported ? 1u : 0u);
    }
    // Late departure: more than TOut minutes + 1 s after the end.
    for (auto [leave, reported] : {std::pair{at(18, 5, 1), false}, {at(18, 5, 1, 1), true}}) {
        Day d;
        d.facts.params.POut = true;
        d.facts.params.TOut = 5;
        EXPECT_EQ(d.run({{at(9, 0), 7}, {leave, 8}}).size(), reported ? 1u : 0u);
    }
}

TEST(Analysis, MinuteThresholdsOfADayOrMoreArePlainDurations)
{
    Day d;
    d.rec.iTMax = 1440;
    d.rec.iPIn = 2000;
    d.run({{at(10, 0), 7}, {at(11, 0), 8}, {at(16, 0), 7}, {at(18, 0), 8}});
    EXPECT_FALSE(d.out.FLate);
    EXPECT_TRUE(d.out.errors.empty());
    EXPECT_EQ(d.out.PDur, Duration::hours(8)); // 10:00-11:00 late but tolerated, gap counted as work
}

TEST(Analysis, EventsMayComeInAnyOrderAndTheAnalyserIsReusable)
{
    DayAnalyser an;
    Day a, b;
    a.events = {{at(18, 0), 8}, {at(12, 40), 7}, {at(9, 5), 7}, {at(12, 0), 8}};
    a.facts.events = a.events;
    a.rec.iTMax = 15;
    b.events = {{at(8, 0), 7}};
    b.facts.events = b.events;
    DayResult first, again, other;
    an.Analysis(a.rec, a.facts, first);
    an.Analysis(b.rec, b.facts, other);
    an.Analysis(a.rec, a.facts, again);
    EXPECT_EQ(first.PDur, Duration::hm(7, 15));
    EXPECT_EQ(first.TNoWork, Duration::minutes(40));
    EXPECT_EQ(first.errorTexts(kDR), again.errorTexts(kDR));
    EXPECT_EQ(std::tie(first.PIn, first.POut, first.PDur, first.PBr, first.TNoWork, first.FIn, first.LOut),
              std::tie(again.PIn, again.POut, again.PDur, again.PBr, again.TNoWork, again.FIn, again.LOut));
    EXPECT_EQ(other.errorTexts(kDR).size(), 2u); // last exit missing, no exit
}

TEST(Analysis, ErrorTextsAreTheDiaryTexts)
{
    const Duration d = Duration::hm(1, 5) + Duration::seconds(59);
    struct Case { DayError::Kind k; const char *text; };
    const Case cases[] = {
        {DayError::SeveralEntries, "04.03.2024  несколько входов подряд."},
        {DayError::SeveralExits, "04.03.2024  несколько выходов подряд."},
        {DayError::NoShow, "04.03.2024  неявка"},
        {DayError::EarlyArrival, "04.03.2024 приход на работу за 1:05 до начала рабочего дня"},
        {DayError::OnlyEarlyVisit, "04.03.2024  вход-выход до начала рабочего дня и больше событий нет"},
        {DayError::FirstEntryMissing, "04.03.2024  не найден первый вход"},
        {DayError::Late, "04.03.2024  опоздание на 01:05"},
        {DayError::LateDeparture, "04.03.2024 уход с работы на 1:05 позже окончания рабочего дня"},
        {DayError::LastExitMissing, "04.03.2024  последний выход не найден."},
        {DayError::EarlyLeave, "04.03.2024  выход раньше окончания рабочего дня на 01:05"},
        {DayError::NoExit, "04.03.2024 не найден выход."},
        {DayError::Absence, "04.03.2024  отсутствие на рабочем месте в течение 01:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dayErrorText({c.k, d}, kDR), QString::fromUtf8(c.text));
}

TEST(Analysis, NegativeTimesheetCodeRecordsOnlyTheUnconditionalErrors)
{
    // Errors are recorded for any non-zero code, but some checks need a positive one.
    Day d;
    d.rec.CodTab = -5;
    d.rec.iTMax = 5;
    d.facts.params.MultiIO = true;
    const auto errs = d.run({{at(9, 30), 7}, {at(11, 0), 8}, {at(12, 0), 7}, {at(12, 10), 7}, {at(16, 0), 8}});
    // Lateness yes; repeated entries, absence and early leave no.
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0], QStringLiteral("04.03.2024  опоздание на 00:30"));
    EXPECT_TRUE(d.out.FGo);
    EXPECT_EQ(d.out.TNoWork, Duration::hours(1) + Duration::minutes(10));
}

} // namespace
