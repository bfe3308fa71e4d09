// The headless department-employee browser on both engines: the viewing interval from
// the INI file, who is listed for a department and an interval, and the employee search.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "core/selectiondepth.h"
#include "deviations/browser.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::deviations;
using tabu::test::CoreProgram;

namespace {

// Keeps the userId of each listed employee in list order, so every expectation checks both who is
// listed and the browser's ordering.
std::vector<int> ids(const std::vector<BrowserEmployee> &list)
{
    std::vector<int> out;
    for (const auto &e : list)
        out.push_back(e.userId);
    return out;
}

// The "от" and "до" keys give months before and after the current one. For 14.01.2024 the missing
// keys act as 1 and 1, giving 12.2023 to 02.2024. Values 0 and 5 give 01.2024 to 06.2024. An "от"
// of 9 falls back to 1, so the start is December again.
TEST(ViewIntervals, ComeFromTheIniAroundTheCurrentMonth)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("t.ini"));
    const Moment today = Moment::date(2024, 1, 14);
    EXPECT_EQ(defaultViewInterval(ini, today), (ViewInterval{2023, 12, 2024, 2})) << "both default to 1";
    ini.writeInteger("Интервал просмотра", "от", 0);
    ini.writeInteger("Интервал просмотра", "до", 5);
    EXPECT_EQ(defaultViewInterval(ini, today), (ViewInterval{2024, 1, 2024, 6}));
    ini.writeInteger("Интервал просмотра", "от", 9);
    EXPECT_EQ(defaultViewInterval(ini, today).fromMonth, 12) << "out of range counts as 1";

    // begin() is the first day of the opening month and end() the last day of the closing month:
    // 29.02 in the leap year 2024, and 31.12 when the interval closes a year.
    const ViewInterval feb{2024, 2, 2024, 2};
    EXPECT_EQ(feb.begin(), Moment::date(2024, 2, 1));
    EXPECT_EQ(feb.end(), Moment::date(2024, 2, 29));
    EXPECT_EQ((ViewInterval{2023, 11, 2023, 12}).end(), Moment::date(2023, 12, 31));
    EXPECT_EQ(EmployeeBrowser::listTitle(7), "  Сотрудники (7 чел)");
}

// Runs once per database engine. Each test gets a fresh program logged in as admin, with two
// employees added straight into the access database on top of what CoreProgram already holds.
class Browser : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        // One employee of the top department itself, and one moved from 14 to 19.
        db::Database &v = p_->vorta.db();
        // Employee 5 has one open history row in node 12 from 2020, so he counts for any interval
        // after that.
        db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, CLI_N, INDICATION) "
                     "values (5, 'Гусев', 'Ян', '', '105', '105', 5, '1')")
            .exec();
        db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START) values (5, 5, 12, :s)")
            .bind(":s", Moment::date(2020, 1, 1))
            .exec();
        db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, CLI_N, INDICATION) "
                     "values (6, 'Афанасьев', 'Ян', '', '099', '099', 6, '1')")
            .exec();
        // Employee 6's row in 14 ends on 10.02.2024 and his row in 19 starts on 11.02.2024. A
        // February interval therefore overlaps both rows, January only 14 and March only 19.
        db::Query(
            v,
            "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END) values (6, 6, 14, :s, :e)")
            .bind(":s", Moment::date(2020, 1, 1))
            .bind(":e", Moment::date(2024, 2, 10))
            .exec();
        db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START) values (7, 6, 19, :s)")
            .bind(":s", Moment::date(2024, 2, 11))
            .exec();
    }
    core::Session &s() { return p_->session; }
    std::unique_ptr<CoreProgram> p_;
};

TEST_P(Browser, ListsTheDepartmentOrItsSubtreeByTheNestingLevel)
{
    // The browser is built once, yet later calls reflect depths written to the INI afterwards, so
    // it reads the nesting level on each call rather than at construction.
    EmployeeBrowser b(s());
    const ViewInterval march{2024, 3, 2024, 3}, jan{2024, 1, 2024, 1}, feb{2024, 2, 2024, 2};
    // Level 1 (default): the top node lists itself only, a node below its whole sub-tree.
    EXPECT_EQ(ids(b.employees(12, 0, march)), std::vector<int>{5});
    EXPECT_EQ(ids(b.employees(14, 1, march)), std::vector<int>{1});
    // An interval counts an employee if any of his history rows overlaps it, so the mid-month move
    // leaves 6 listed under his old node too.
    EXPECT_EQ(ids(b.employees(14, 1, feb)), (std::vector<int>{6, 1})) << "moved away in February: still listed";
    // Employee 2 left 19 on 24.01.2024: listed for January, not for March.
    EXPECT_EQ(ids(b.employees(19, 1, jan)), (std::vector<int>{2}));
    EXPECT_EQ(ids(b.employees(19, 1, march)), (std::vector<int>{6}));
    // The October–March interval spans employee 2's stay, employee 6's arrival and employee 3's
    // stay. Employee 3 is absent from both the January and the March lists, so his stay ended
    // before January.
    EXPECT_EQ(ids(b.employees(19, 1, ViewInterval{2023, 10, 2024, 3})), (std::vector<int>{2, 6, 3}));
    EXPECT_EQ(ids(b.employees(14, 1, march, BrowserOrder::Number)), std::vector<int>{1});
    // Ordered by tab number, 6 ("099") comes before 5 ("105"); under the default order at level 1
    // the same subtree is not checked.
    EXPECT_EQ(ids(b.employees(12, 1, feb, BrowserOrder::Number)), (std::vector<int>{6, 1, 5}));

    // Level 0: the top node lists the whole enterprise under it; level 3: node 14 itself only.
    core::writeSelectionDepth(p_->ini, 0);
    EXPECT_EQ(ids(b.employees(12, 0, march)), (std::vector<int>{6, 5, 1}));
    core::writeSelectionDepth(p_->ini, 3);
    // Level 3 lists node 14 itself only, and employee 1, listed for 14 at level 1, is not in that
    // node itself, so nothing remains.
    EXPECT_TRUE(b.employees(14, 1, march).empty());
}

TEST_P(Browser, SearchFindsTheDepartmentOfTheInterval)
{
    EmployeeBrowser b(s());
    // The tab number is matched after surrounding spaces are trimmed; the result is the userId,
    // not the number.
    EXPECT_EQ(b.userIdOfNumber(" 099 "), 6);
    // An unknown tab number is a UserError whose text quotes the number as typed; ADD_FAILURE
    // fires only if no exception was thrown.
    try {
        b.userIdOfNumber("777");
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Сотрудник с таб.№ 777 не найден!");
    }
    // For January–March both of employee 6's history rows overlap, and the earliest one,
    // department 14, is taken.
    EXPECT_EQ(b.locate(6, ViewInterval{2024, 1, 2024, 3}).department, 14) << "the first row of the interval";
    EXPECT_EQ(b.locate(6, ViewInterval{2024, 3, 2024, 3}).department, 19);
    try {
        // Employee 3 has no history row overlapping January–March, so locate throws instead of
        // returning an empty department.
        b.locate(3, ViewInterval{2024, 1, 2024, 3});
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNotInAnyDepartment);
    }
    const auto active = b.activeEmployees();
    // Active employees of every department come sorted by name, not by userId or tab number;
    // employee 4 is dropped as inactive.
    EXPECT_EQ(ids(active), (std::vector<int>{2, 6, 3, 5, 1})) << "active ones by name; 4 is not active";
}

// Each browser test runs once for every engine that testEngines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, Browser, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
