/*
 * Tests for the calendar and time types, where day 0 is 1899-12-30, a Moment is a point read in
 * milliseconds through msecs() and fromMsecs(), and a Duration is a signed span. The cases trace
 * values through each conversion: civil date to day number and back, fractional days to whole
 * milliseconds, fixed-width storage text, parsed and short text forms, month and day arithmetic,
 * and the bridge to QDateTime. One case checks storage text against Qt's own formatting from year
 * 1 to 9999.
 */
#include "base/moment.h"
#include "scopedenv.h"

#include <gtest/gtest.h>

using namespace tabu;

TEST(Moment, CalendarRoundTripAcrossCenturiesAndLeapDays)
{
    struct Case { int y, m, d; int64_t days; };
    // Worked count for 1900-03-01: Dec 30 is 0 and Jan 1 is 2; January's 31 days make Feb 1 day
    // 33; 1900 is not a leap year, so its 28 February days make Mar 1 day 61.
    const Case cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {1970, 1, 1, 25569}, {2000, 2, 29, 36585}, {2008, 2, 29, 39507}, {1899, 12, 29, -1},
    };
    // Each case is checked both ways: the date must give the day number, and the day number must
    // give back the same date.
    for (const auto &c : cases) {
        EXPECT_EQ(daysFromCivil(c.y, c.m, c.d), c.days) << c.y << '-' << c.m << '-' << c.d;
        int y, m, d;
        civilFromDays(c.days, y, m, d);
        EXPECT_EQ(std::tie(y, m, d), std::tie(c.y, c.m, c.d));
    }
    // 2007 is not a leap year and month 13 does not exist, so both dates are refused.
    EXPECT_FALSE(Moment::fromYmd(2007, 2, 29));
    EXPECT_FALSE(Moment::fromYmd(2024, 13, 1));
    EXPECT_TRUE(Moment::fromYmd(2024, 2, 29));
}

TEST(Moment, DayFractionsRoundToTheMillisecond)
{
    // 08:30 on the zero date, the way a duration is stored.
    EXPECT_EQ(Duration::fromDays(8.5 / 24), Duration::hm(8, 30));
    // The whole part 39507 is 2008-02-29, and the fraction .75 of a day is 18 hours.
    EXPECT_EQ(Moment::fromDays(39507.75), Moment::dateTime(2008, 2, 29, 18, 0));
    // A float that is a hair below a whole minute still lands on it.
    EXPECT_EQ(Duration::fromDays(1.0 / 1440 - 1e-12), Duration::minutes(1));
    EXPECT_DOUBLE_EQ(Moment::dateTime(2008, 2, 29, 18, 0).toDays(), 39507.75);
}

TEST(Moment, StorageFormIsFixedWidthAndSortsAsText)
{
    const Moment a = Moment::dateTime(2024, 3, 5, 7, 8, 9, 10);
    EXPECT_EQ(a.toStorage(), "2024-03-05 07:08:09.010");
    EXPECT_EQ(Moment::zero().toStorage(), "1899-12-30 00:00:00.000");
    EXPECT_EQ(Moment::parse(a.toStorage()), a);
    // Fixed width and zero padding make text order match time order: "…23:59…" on the 5th sorts
    // before the 6th.
    EXPECT_LT(Moment::dateTime(2024, 3, 5, 23, 59).toStorage(), Moment::date(2024, 3, 6).toStorage());
}

TEST(Moment, StorageFormMatchesQtFormattingOverTheWholeRange)
{
    // Every field at its edges and in between: years 1..9999, each time-of-day digit.
    const Moment first = Moment::dateTime(1, 1, 1, 0, 0, 0, 0);
    const Moment last = Moment::dateTime(9999, 12, 31, 23, 59, 59, 999);
    // The difference between the two ends is in milliseconds and fits in int64_t.
    const int64_t span = last.msecs() - first.msecs();
    std::vector<Moment> values{first, last, Moment::zero(), Moment::dateTime(1899, 12, 29, 23, 59, 59, 999),
                               Moment::dateTime(2000, 2, 29, 12, 0, 0, 1), Moment::dateTime(999, 9, 9, 9, 9, 9, 9)};
    for (int64_t i = 1; i < 2000; ++i)
        values.push_back(Moment::fromMsecs(first.msecs() + span / 2000 * i + i * 7919));
    for (const Moment m : values) {
        // Qt's formatter is the reference for each value: storage text must match it character for
        // character, and parse must read it back.
        const QString want = m.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        ASSERT_EQ(m.toStorage(), want) << m.msecs();
        ASSERT_EQ(Moment::parse(want), m) << want.toStdString();
    }
}

TEST(Moment, ParsesTheTextFormsAndRejectsTheRest)
{
    EXPECT_EQ(Moment::parse(u"2024-01-31"), Moment::date(2024, 1, 31));
    EXPECT_EQ(Moment::parse(u"2024-01-31 22:05"), Moment::dateTime(2024, 1, 31, 22, 5));
    EXPECT_EQ(Moment::parse(u"2024-01-31T22:05:07.5"), Moment::dateTime(2024, 1, 31, 22, 5, 7, 500));
    // The ISO form needs two-digit month and day, an hour below 24 and minutes below 60. It also
    // rejects a dot with no fraction after it and any trailing text.
    for (const char *bad : {"2024-02-30", "2024-1-31", "2024-01-31 24:00", "2024-01-31 10:60", "", "x",
                            "2024-01-31 10:00:00.", "2024-01-31 10:00x"}) {
        EXPECT_FALSE(Moment::parse(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_EQ(Moment::parseShortDate(u"29.02.2008"), Moment::date(2008, 2, 29));
    // The short form, unlike the ISO form, accepts one-digit day, month and hour.
    EXPECT_EQ(Moment::parseShortDate(u"1.3.2007 6:05"), Moment::dateTime(2007, 3, 1, 6, 5));
    EXPECT_EQ(Moment::date(2007, 3, 1).toShortDate(), "01.03.2007");
}

TEST(Moment, DurationsFormatAndParse)
{
    EXPECT_EQ(Duration::hm(30, 5).toHMM(), "30:05");
    // The sign goes in front of the whole value: -75 minutes is -1 h 15 min, shown as "-1:15".
    EXPECT_EQ((-Duration::minutes(75)).toHMM(), "-1:15");
    EXPECT_EQ(Duration::hm(6, 0).toHHMM(), "06:00");
    EXPECT_EQ(Duration::parse(u"08:30"), Duration::hm(8, 30));
    // Hours may exceed 24, but minutes above 59 are refused, and so is a value with no colon.
    EXPECT_EQ(Duration::parse(u"26:00"), Duration::hours(26));
    EXPECT_EQ(Duration::parse(u"00:00:01.5"), Duration::ms(1500));
    EXPECT_FALSE(Duration::parse(u"8:75"));
    EXPECT_FALSE(Duration::parse(u"830"));
}

TEST(Moment, DayArithmeticAndMonths)
{
    const Moment m = Moment::dateTime(2024, 1, 31, 22, 0);
    EXPECT_EQ(m.startOfDay(), Moment::date(2024, 1, 31));
    EXPECT_EQ(m.timeOfDay(), Duration::hours(22));
    // The day is clamped to the end of the target month: Jan 31 plus one month has no Feb 31, so
    // it becomes Feb 29, 2024.
    EXPECT_EQ(m.addMonths(1), Moment::dateTime(2024, 2, 29, 22, 0));
    EXPECT_EQ(m.addMonths(-13), Moment::dateTime(2022, 12, 31, 22, 0));
    EXPECT_EQ(m.startOfMonth(), Moment::date(2024, 1, 1));
    // Monday is 1. 2024-12-16 is a Monday and 1899-12-30 is a Saturday, so they give 1 and 6.
    EXPECT_EQ(Moment::date(2024, 12, 16).dayOfWeek(), 1);
    EXPECT_EQ(Moment::date(1899, 12, 30).dayOfWeek(), 6);
    // Before the zero date the day still starts at midnight.
    const Moment before = Moment::dateTime(1899, 12, 29, 6, 0);
    // This moment is day -0.75. Truncating toward zero would give day 0 (Dec 30), so the start of
    // the day has to round down to -1.
    EXPECT_EQ(before.startOfDay(), Moment::date(1899, 12, 29));
    EXPECT_EQ(before.hour(), 6);
    // A night window from 22:00 lasting 8 hours ends at 06:00 of the next day.
    EXPECT_EQ(Moment::date(2024, 5, 1) + Duration::hours(22) + Duration::hours(8), Moment::dateTime(2024, 5, 2, 6, 0));
}

TEST(Moment, QtConversionIgnoresDaylightSaving)
{
    // 02:30 on the night the clock goes forward in New York does not exist locally.
    const test::ScopedTimeZone zone("America/New_York");
    const Moment m = Moment::dateTime(2024, 3, 10, 2, 30);
    const QDateTime dt = m.toQDateTime();
    EXPECT_EQ(dt.time(), QTime(2, 30));
    EXPECT_EQ(Moment::fromQDateTime(dt), m);
    // Formatting reads the stored fields directly, so the hour that does not exist locally still
    // prints as 02:30.
    EXPECT_EQ(m.toString(u"dd.MM.yyyy hh:mm"), "10.03.2024 02:30");
    // A local-time QDateTime is read by its fields as well.
    EXPECT_EQ(Moment::fromQDateTime(QDateTime(QDate(2024, 7, 1), QTime(12, 0))), Moment::dateTime(2024, 7, 1, 12, 0));
}
