// The typical schedule: the hours the calendar gives each day, storage per year, hand
// corrections and their right, and the recalculation that replaces them.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/calendar.h"
#include "schedules/typical.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

class TypicalStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(1, QStringLiteral("ALL"));
        CalendarService cal(p_->session);
        for (auto [d, m] : {std::pair{1, 1}, {2, 1}, {7, 1}, {23, 2}, {8, 3}, {1, 5}, {9, 5}, {12, 6}, {4, 11}})
            cal.addHoliday(d, m, "");
    }
    void as(int code, const QString &rights)
    {
        p_->session.keeper = core::Timekeeper{code, "tk", "Табельщик", rights, "ALL", "ALL"};
    }
    TypicalSchedule typical() { return TypicalSchedule(p_->session); }
    // Hours of one day as shown by the stored year.
    std::optional<int> hours(int y, int m, int d)
    {
        const auto rows = typical().show(y);
        return rows.at(m - 1).hours.at(d - 1);
    }

    std::unique_ptr<CoreProgram> p_;
};

TEST_P(TypicalStore, HoursFollowTheCalendar)
{
    // 2023: 8 March is a Wednesday; 2024: 31 December is a Tuesday before a holiday.
    struct Case { int y, m, d; std::optional<int> h; };
    const Case cases[] = {
        {2023, 3, 6, 8}, {2023, 3, 7, 7}, {2023, 3, 8, 0}, {2023, 3, 11, 0}, {2023, 3, 12, 0},
        {2024, 12, 31, 7}, {2024, 12, 30, 8},
        {2023, 2, 22, 7}, {2023, 2, 28, 8}, {2023, 2, 29, std::nullopt}, {2023, 2, 30, std::nullopt},
        {2023, 2, 31, std::nullopt}, {2024, 2, 29, 8}, {2023, 4, 31, std::nullopt},
        // A holiday on a Sunday does not shorten the Saturday (already a day off).
        {2023, 1, 1, 0}, {2022, 12, 31, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.y).arg(c.m).arg(c.d).toStdString());
        EXPECT_EQ(hours(c.y, c.m, c.d), c.h);
    }
    const auto march = typical().show(2023).at(2);
    EXPECT_EQ(march.month, Moment::date(2023, 3, 1));
    EXPECT_EQ(march.workDays(), 22);
    EXPECT_EQ(march.daysOff(), 9);
    EXPECT_EQ(march.totalHours(), 22 * 8 - 1);
}

TEST_P(TypicalStore, AdditionalDaysOffZeroTheirDayOnly)
{
    CalendarService cal(p_->session);
    cal.addDayOff(Moment::date(2023, 6, 17)); // Saturday: changes nothing
    cal.addDayOff(Moment::date(2023, 6, 23)); // Friday: that day only
    const auto june = typical().show(2023).at(5);
    EXPECT_EQ(june.hours[15], 8); // Friday 16th stays whole before the Saturday
    EXPECT_EQ(june.hours[16], 0);
    EXPECT_EQ(june.hours[21], 8); // Thursday 22nd is not shortened
    EXPECT_EQ(june.hours[22], 0);
}

TEST_P(TypicalStore, CorrectionsStayUntilRecalculatedAndNeedTheRight)
{
    ASSERT_EQ(typical().show(2023).size(), 12u);
    typical().setHours(Moment::date(2023, 3, 1), 7, 8);
    EXPECT_EQ(hours(2023, 3, 7), 8); // "Показать" reads, it does not regenerate

    // The calendar changed after the year was generated: only a recalculation sees it.
    CalendarService(p_->session).addDayOff(Moment::date(2023, 3, 9));
    EXPECT_EQ(hours(2023, 3, 9), 8);
    const auto again = typical().recalculate(2023);
    ASSERT_EQ(again.size(), 12u);
    EXPECT_EQ(again[2].hours[6], 7);
    EXPECT_EQ(again[2].hours[8], 0);
    EXPECT_EQ(typical().read(2024).size(), 0u); // other years are not touched

    // Editing is the administrators' right, whoever the timekeeper's code.
    struct Case { int code; const char *rights; bool allowed; };
    const Case cases[] = {{5, "1", true}, {1, "ALL", true}, {5, "ALL", false}, {5, "HWIOX", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        as(c.code, QString::fromUtf8(c.rights));
        EXPECT_EQ(typical().canEdit(), c.allowed);
        if (c.allowed)
            EXPECT_NO_THROW(typical().setHours(Moment::date(2023, 3, 15), 1, 4));
        else
            EXPECT_THROW(typical().setHours(Moment::date(2023, 3, 15), 1, 4), UserError);
    }
    as(1, QStringLiteral("ALL"));
    EXPECT_THROW(typical().setHours(Moment::date(2023, 2, 1), 29, 8), UserError);
    EXPECT_THROW(typical().setHours(Moment::date(2023, 2, 1), 3, 25), UserError);
    EXPECT_THROW(typical().setHours(Moment::date(2030, 2, 1), 3, 8), UserError); // not generated
}

TEST_P(TypicalStore, AFailedRecalculationKeepsTheStoredYear)
{
    typical().show(2023);
    // Hand corrections that make the second day of every month distinct, and an index
    // that a freshly generated year (d2 only 0, 7 or 8) cannot satisfy past its third month.
    for (int m = 1; m <= 12; ++m)
        typical().setHours(Moment::date(2023, m, 1), 2, 12 + m);
    p_->tab.db().exec("create unique index TIPGRAPH_TEST_D2 on TABU_TIPGRAPH (d2)");
    try {
        typical().recalculate(2023);
        ADD_FAILURE() << "recalculated";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.text().startsWith(kTypicalFailure)) << e.text().toStdString();
    }
    const auto kept = typical().read(2023);
    ASSERT_EQ(kept.size(), 12u);
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(kept[m - 1].hours[1], 12 + m);
}

INSTANTIATE_TEST_SUITE_P(Engines, TypicalStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

} // namespace
