// The list of stored timesheets.

#include "reportsfixture.h"

#include "reports/timesheetlist.h"

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

using reports::TimesheetFilter;
using reports::TimesheetListService;
using reports::TimesheetSort;

// Each test runs once per engine from testEngines. SetUp builds four timesheets, named by
// department and month (march14, april14, april19 and may12), so the period, the department and
// the sort each separate them.
class TimesheetList : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override
    {
        w = std::make_unique<ReportsWorld>(GetParam());
        march14 = w->timesheet(14, 2024, 3);
        april14 = w->timesheet(14, 2024, 4);
        april19 = w->timesheet(19, 2024, 4);
        may12 = w->timesheet(12, 2024, 5);
        // The March sheet is closed by 'boss', which is what the first row of the March-to-April
        // listing reports as closed, with that nickname.
        db::Query(w->tab(), "update TABU_TIMESHEET set STATUS_ID=1, CloseDate=:d, NicknameClose='boss' where CODE=:c")
            .bind(":d", Moment::date(2024, 4, 2)).bind(":c", march14).exec();
        // April 19 gets an error that is still open (Correct '0') and April 14 one already
        // processed ('1'), so the two April rows differ in allErrorsProcessed.
        db::Query(w->tab(), "insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, Correct) values (:c, 1, 3, '0')")
            .bind(":c", april19).exec();
        db::Query(w->tab(), "insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, Correct) values (:c, 1, 3, '1')")
            .bind(":c", april14).exec();
    }

    // Keeps only the codes, in the order list returns them; the sort defaults to Department.
    std::vector<int> codes(const TimesheetFilter &f, TimesheetSort sort = TimesheetSort::Department)
    {
        std::vector<int> out;
        for (const auto &r : TimesheetListService(w->s()).list(f, sort))
            out.push_back(r.code);
        return out;
    }

    std::unique_ptr<ReportsWorld> w;
    int march14 = 0, april14 = 0, april19 = 0, may12 = 0;
};

TEST_P(TimesheetList, PeriodDepartmentAndSort)
{
    // The filter reads from year, from month, to year, to month, then an optional department.
    // Department order puts 12 before 14 before 19, with months ascending inside a department.
    // Period order puts months first and departments second inside a month.
    const TimesheetFilter all{2024, 3, 2024, 5, std::nullopt};
    EXPECT_EQ(codes(all), (std::vector<int>{may12, march14, april14, april19}));
    EXPECT_EQ(codes(all, TimesheetSort::Period), (std::vector<int>{march14, april14, april19, may12}));
    EXPECT_EQ(codes({2024, 4, 2024, 4, std::nullopt}), (std::vector<int>{april14, april19}));
    // Department 14 leaves only its March and April sheets.
    EXPECT_EQ(codes({2024, 3, 2024, 5, 14}), (std::vector<int>{march14, april14}));

    // These rows are expected as march14, april14 and april19, in that order.
    const auto rows = TimesheetListService(w->s()).list({2024, 3, 2024, 4, std::nullopt});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].periodText(), "Март 2024 г.");
    EXPECT_EQ(rows[0].departmentName, "Участок 1");
    EXPECT_TRUE(rows[0].closed);
    EXPECT_EQ(rows[0].nicknameClose, "boss");
    EXPECT_TRUE(rows[1].allErrorsProcessed);    // its only error is processed
    EXPECT_FALSE(rows[2].allErrorsProcessed);
}

TEST_P(TimesheetList, WorkDepartmentsLimitTheList)
{
    // The codes in workDepartments limit the list to departments 19 and 12, still in department
    // order.
    w->s().keeper.workDepartments = QStringLiteral("19,12");
    EXPECT_EQ(codes({2024, 3, 2024, 5, std::nullopt}), (std::vector<int>{may12, april19}));
    // Text that is not a department code never reaches a statement.
    w->s().keeper.workDepartments = QStringLiteral("14) or (1=1");
    // A value that is not a list of codes yields no rows at all, not the unfiltered list.
    EXPECT_TRUE(codes({2024, 3, 2024, 5, std::nullopt}).empty());
}

TEST_P(TimesheetList, DefaultPeriodFromTheIni)
{
    const Moment today = Moment::date(2024, 1, 15);
    // With nothing in the ini, 15 January 2024 gives one month back and one ahead: December 2023
    // to February 2024.
    auto f = reports::defaultTimesheetFilter(*w->s().ini, today);
    EXPECT_EQ(std::tuple(f.fromYear, f.fromMonth, f.toYear, f.toMonth), std::tuple(2023, 12, 2024, 2));
    w->s().ini->writeString(ini::kViewInterval, QStringLiteral("от"), QStringLiteral("3"));
    w->s().ini->writeString(ini::kViewInterval, QStringLiteral("до"), QStringLiteral("9"));
    f = reports::defaultTimesheetFilter(*w->s().ini, today);
    // Only the start follows the ini here: от 3 moves it three months back to October 2023, while
    // до 9 leaves the end at February 2024.
    EXPECT_EQ(std::tuple(f.fromYear, f.fromMonth, f.toYear, f.toMonth), std::tuple(2023, 10, 2024, 2));
}

INSTANTIATE_TEST_SUITE_P(Engines, TimesheetList, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
