// The production calendar: holidays of every year, additional days off, clock changes,
// the rights of each directory, and the rules of the two bulk operations.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/calendar.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

// Fixture run once for each engine returned by testEngines(). Each test gets a fresh CoreProgram,
// so holidays, days off and clock changes stored by one test are never seen by another.
class CalendarStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        // Full rights by default; tests that check refusals narrow them with as().
        as(QStringLiteral("ALL"));
    }
    // Replaces the session's timekeeper with one that differs only in the rights string. Services
    // built after this call see the new rights.
    void as(const QString &rights) { p_->session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, "ALL", "ALL"}; }
    // A new CalendarService is built over the session on every call, so a rights change made by
    // as() applies to the very next call.
    CalendarService cal() { return CalendarService(p_->session); }

    std::unique_ptr<CoreProgram> p_;
};

// A holiday is stored as day and month only. The years are spread around the present and include a
// leap year, to show that no year is bound to it. The facts over a whole year must agree: a
// holiday is a calendar day off, but not an additional day off.
TEST_P(CalendarStore, AHolidayMarksItsDateInEveryYear)
{
    cal().addHoliday(8, 3, "Международный женский день");
    for (int year : {1999, 2023, 2024, 2031}) {
        SCOPED_TRACE(year);
        EXPECT_TRUE(cal().isHoliday(Moment::date(year, 3, 8)));
        EXPECT_FALSE(cal().isHoliday(Moment::date(year, 3, 7)));
        const CalendarFacts f = cal().facts(Moment::date(year, 1, 1), Moment::date(year, 12, 31));
        EXPECT_TRUE(f.isHoliday(Moment::date(year, 3, 8)));
        EXPECT_TRUE(f.isCalendarDayOff(Moment::date(year, 3, 8)));
        EXPECT_FALSE(f.isExtraDayOff(Moment::date(year, 3, 8)));
    }
    // Holidays are listed by month, then day.
    cal().addHoliday(23, 2, "");
    cal().addHoliday(1, 1, "Новый год");
    // Three holidays exist here: 08.03 from the loop, 23.02 and 01.01. Encoding month*100+day
    // gives 308, 223 and 101, which must come back as 101, 223, 308.
    const auto list = cal().holidays();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].month * 100 + list[0].day, 101);
    EXPECT_EQ(list[1].month * 100 + list[1].day, 223);
    EXPECT_EQ(list[2].month * 100 + list[2].day, 308);
}

// 29 February is accepted without a year, since the holiday has to match in leap years. Invalid
// day or month numbers and a second holiday on the same date are refused with a UserError carrying
// the exact text.
TEST_P(CalendarStore, HolidayDatesAreCheckedAndUnique)
{
    const int id = cal().addHoliday(29, 2, "високосный");
    EXPECT_TRUE(cal().isHoliday(Moment::date(2024, 2, 29)));
    // Fields are in day, month order, as addHoliday takes them.
    struct Case { int day, month; const char *message; };
    // 30.02 is past February's 29 days, 32.01 past January's 31, day 0 and month 13 are out of
    // range, and 29.02 repeats the holiday added above.
    const Case cases[] = {{30, 2, "Некорректно указан день!"}, {32, 1, "Некорректно указан день!"},
                          {0, 5, "Некорректно указан день!"}, {1, 13, "Некорректно указан месяц!"},
                          {29, 2, "Этот день уже указан в праздниках!"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            cal().addHoliday(c.day, c.month, "x");
            // Reached only if the add did not throw.
            ADD_FAILURE() << "accepted " << c.day << "." << c.month;
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
    // Moving a holiday onto another one is refused; onto a free day it moves.
    cal().addHoliday(1, 5, "Праздник весны и труда");
    // 01.05 was just added, so moving holiday id onto it is a duplicate and is refused.
    EXPECT_THROW(cal().updateHoliday({id, 1, 5, "x"}), UserError);
    // The move goes through, and it also frees 29.02, which the next line checks.
    cal().updateHoliday({id, 9, 5, "День Победы"});
    EXPECT_FALSE(cal().isHoliday(Moment::date(2024, 2, 29)));
    EXPECT_TRUE(cal().isHoliday(Moment::date(2025, 5, 9)));
    // The holiday is removed by the id addHoliday returned, not by its date.
    cal().removeHoliday(id);
    EXPECT_FALSE(cal().isHoliday(Moment::date(2025, 5, 9)));
}

TEST_P(CalendarStore, DaysOffAndClockChangesAreDated)
{
    // The second date is where the day off was moved from; it is read back below as movedFrom.
    cal().addDayOff(Moment::date(2025, 5, 2), Moment::date(2025, 1, 4));
    cal().addDayOff(Moment::dateTime(2025, 12, 31, 15, 30)); // the time of day is dropped
    EXPECT_TRUE(cal().isExtraDayOff(Moment::date(2025, 5, 2)));
    EXPECT_TRUE(cal().isExtraDayOff(Moment::date(2025, 12, 31)));
    // Days off carry a full date, unlike holidays, so the same day one year later is not a day
    // off.
    EXPECT_FALSE(cal().isExtraDayOff(Moment::date(2026, 5, 2)));
    EXPECT_THROW(cal().addDayOff(Moment::date(2025, 5, 2)), UserError);
    // The range January to June holds only 02.05; 31.12 falls outside it.
    const auto list = cal().daysOff(Moment::date(2025, 1, 1), Moment::date(2025, 6, 30));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].movedFrom, Moment::date(2025, 1, 4));

    cal().setClockChange(Moment::date(2010, 3, 28), -1);
    cal().setClockChange(Moment::date(2010, 10, 31), -1);
    // Setting a clock change on a date that already has one replaces its value; the count of 2
    // below confirms there is no second row.
    cal().setClockChange(Moment::date(2010, 10, 31), 1); // changes the value, no second row
    EXPECT_EQ(cal().upD(Moment::date(2010, 3, 28)), -1);
    EXPECT_EQ(cal().upD(Moment::date(2010, 10, 31)), 1);
    // A date without a clock change answers 0.
    EXPECT_EQ(cal().upD(Moment::date(2010, 10, 30)), 0);
    EXPECT_EQ(cal().clockChanges().size(), 2u);
    // The facts loaded for a range answer the same as the direct queries.
    const CalendarFacts f = cal().facts(Moment::date(2010, 1, 1), Moment::date(2010, 12, 31));
    EXPECT_EQ(f.upD(Moment::date(2010, 3, 28)), -1);
    EXPECT_EQ(f.upD(Moment::date(2010, 3, 29)), 0);
    // A shift of 0 is refused.
    EXPECT_THROW(cal().setClockChange(Moment::date(2010, 4, 1), 0), UserError);
    cal().removeClockChange(Moment::date(2010, 3, 28));
    EXPECT_EQ(cal().upD(Moment::date(2010, 3, 28)), 0);
}

// Each right letter unlocks one directory: H for holidays, W for days off, O for clock changes.
// ALL unlocks all three, and letters outside these unlock none. The can* answers must match what
// the adds actually do.
TEST_P(CalendarStore, EachDirectoryNeedsItsRight)
{
    struct Case { const char *rights; bool holidays, daysOff, clock; };
    const Case cases[] = {{"ALL", true, true, true}, {"H", true, false, false}, {"W", false, true, false},
                          {"O", false, false, true}, {"ABIX1", false, false, false}};
    // n gives each case its own dates (holiday n.01, day off 2025-06-n, clock change 2025-07-n),
    // so an add allowed in an earlier case cannot make a later one a duplicate.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        as(QString::fromUtf8(c.rights));
        ++n;
        EXPECT_EQ(cal().canEditHolidays(), c.holidays);
        EXPECT_EQ(cal().canEditDaysOff(), c.daysOff);
        EXPECT_EQ(cal().canEditClockChanges(), c.clock);
        // Runs the action and reports whether it went through. A refusal must be a UserError whose
        // text starts with the rights refusal prefix; any other error is not caught.
        const auto tries = [](const std::function<void()> &f) {
            try {
                f();
                return true;
            } catch (const UserError &e) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("Недостаточно прав"))) << e.text().toStdString();
                return false;
            }
        };
        EXPECT_EQ(tries([&] { cal().addHoliday(n, 1, ""); }), c.holidays);
        EXPECT_EQ(tries([&] { cal().addDayOff(Moment::date(2025, 6, n)); }), c.daysOff);
        EXPECT_EQ(tries([&] { cal().setClockChange(Moment::date(2025, 7, n), -1); }), c.clock);
        // A refused change leaves nothing behind.
        EXPECT_EQ(cal().isHoliday(Moment::date(2025, 1, n)), c.holidays);
        EXPECT_EQ(cal().isExtraDayOff(Moment::date(2025, 6, n)), c.daysOff);
    }
}

// Names each instance after its engine, so a failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Engines, CalendarStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

// swapOrder returns (driving, partner). When one date falls on a weekend and the other on a
// weekday, the weekday drives in either order: (sat, mon) and (mon, sat) both give mon, and (sun,
// tue) gives tue. With two weekdays, the first one given drives. A missing date is refused with
// kNoDates.
TEST(CalendarRules, SwapOrderLetsAWeekdayDrive)
{
    const Moment sat = Moment::date(2025, 11, 1), mon = Moment::date(2025, 11, 3), tue = Moment::date(2025, 11, 4),
                 sun = Moment::date(2025, 11, 2);
    struct Case { Moment first, second, driving, partner; };
    const Case cases[] = {{sat, mon, mon, sat}, {mon, sat, mon, sat}, {sun, tue, tue, sun}, {mon, tue, mon, tue}};
    for (const Case &c : cases) {
        const auto [d, p] = swapOrder(c.first, c.second);
        EXPECT_EQ(d, c.driving);
        EXPECT_EQ(p, c.partner);
    }
    try {
        swapOrder(sat, std::nullopt);
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoDates);
    }
}

// The limit is inclusive: 04:00 passes, while 04:01 and 05:00 are refused with kReductionTooLong.
TEST(CalendarRules, ReductionIsAtMostFourHours)
{
    EXPECT_NO_THROW(checkReduction(Duration::hours(1)));
    EXPECT_NO_THROW(checkReduction(Duration::hours(4)));
    for (Duration refused : {Duration::hm(4, 1), Duration::hours(5)}) {
        try {
            checkReduction(refused);
            ADD_FAILURE() << refused.toHHMM().toStdString();
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), kReductionTooLong);
        }
    }
    // A reduction of nothing (or less) would lengthen the days.
    EXPECT_THROW(checkReduction(Duration()), UserError);
    EXPECT_THROW(checkReduction(-Duration::hours(1)), UserError);
}

// shortenDay moves the end and the length back by the reduction and keeps the start. It returns
// nullopt when the planned length is not greater than the reduction. The fifth case has a 3-hour
// window but only 30 minutes of length, so the length decides, not the window.
TEST(CalendarRules, ShorteningNeverGivesANegativeLength)
{
    const Moment d = Moment::date(2025, 3, 7);
    const auto at = [&](int h, int m = 0) { return Moment::dateTime(2025, 3, 7, h, m); };
    const auto zero = [](int h, int m = 0) { return Moment::onZeroDate(Duration::hm(h, m)); };
    struct Case { Moment start, end, length; Duration reduction; std::optional<Moment> newEnd, newLength; };
    const Case cases[] = {
        // 09:00-18:00, 9 hours gross, by 01:00: ends 17:00 with 8 hours.
        {at(9), at(18), zero(9), Duration::hours(1), at(17), zero(8)},
        // The length held on the day itself keeps its base.
        {at(9), at(18), d + Duration::hours(9), Duration::hours(1), at(17), d + Duration::hours(8)},
        // A night day crossing midnight.
        {at(22), d.addDays(1) + Duration::hours(6), zero(8), Duration::hours(2), d.addDays(1) + Duration::hours(4), zero(6)},
        // Planned no longer than the reduction: stays as it is.
        {at(9), at(10), zero(1), Duration::hours(1), std::nullopt, std::nullopt},
        {at(9), at(12), zero(0, 30), Duration::hours(1), std::nullopt, std::nullopt},
        {at(9), at(9, 30), zero(0, 30), Duration::hours(4), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto r = shortenDay(c.start, c.end, c.length, c.reduction);
        // ASSERT stops the case before an empty result is dereferenced; the message names the case
        // by its start.
        ASSERT_EQ(r.has_value(), c.newEnd.has_value()) << c.start.toStorage().toStdString();
        if (r) {
            EXPECT_EQ(r->end, *c.newEnd);
            EXPECT_EQ(r->length, *c.newLength);
        }
    }
}

// The window is built on date d from two times of day. When the end is not later than the start,
// it falls on the next day: 22:00 and 06:00 give 07.03 22:00 to 08.03 06:00, and equal times 08:00
// and 08:00 give a full 24 hours ending 08.03 08:00.
TEST(CalendarRules, ShorteningWindowEndsNextDayWhenNotLater)
{
    const Moment d = Moment::date(2025, 3, 7);
    EXPECT_EQ(shorteningWindow(d, Duration::hours(9), Duration::hours(18)),
              std::pair(Moment::dateTime(2025, 3, 7, 9, 0), Moment::dateTime(2025, 3, 7, 18, 0)));
    EXPECT_EQ(shorteningWindow(d, Duration::hours(22), Duration::hours(6)),
              std::pair(Moment::dateTime(2025, 3, 7, 22, 0), Moment::dateTime(2025, 3, 8, 6, 0)));
    EXPECT_EQ(shorteningWindow(d, Duration::hours(8), Duration::hours(8)).second, Moment::dateTime(2025, 3, 8, 8, 0));
}

} // namespace
