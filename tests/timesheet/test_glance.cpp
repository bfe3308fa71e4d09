// The glance at a department in the main window: today's planned, present, late and
// absent employees of the department with its sub-departments, and the stored totals of
// the last calculated day with the two weeks before today.
#include "dayworld.h"
#include "timesheet/glance.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

Moment zero(int h, int m = 0)
{
    return Moment::onZeroDate(Duration::hm(h, m));
}

class Glance : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->clock.set(w->day + Duration::hours(10));
        db::Database &v = w->vorta.db();
        // 31 "Участок" lies under 30; department 12 of the enterprise is outside.
        db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (31, 'Участок')").exec();
        db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (31, 30, 1)").exec();
        w->absenceType(3, "Б", false, true, true);

        const Moment d = w->day;
        w->addEmployee(501, "Антонов");   // on time, in
        w->addEmployee(502, "Борисов");   // late, in
        w->addEmployee(503, "Васильев");  // came and left again
        w->addEmployee(504, "Григорьев"); // away, sick
        w->addEmployee(505, "Дмитриев");  // away without a reason; his entry lies after now
        w->addEmployee(506, "Егоров");    // starts at 14:00, not here yet
        w->addEmployee(507, "Жуков");     // day off, in all the same
        w->addEmployee(508, "Зайцев", false, 31); // late in the sub-department
        w->addEmployee(509, "Ильин", false, 12);  // outside the department
        for (int id : {501, 502, 503, 504, 505, 508, 509})
            w->plan(id, d);
        w->plan(506, d, 14, 8);
        w->plan(507, d, 0, 0);
        w->event(501, d + Duration::hm(7, 55), 7);
        w->event(502, d + Duration::hm(8, 20), 7);
        w->visit(503, 7, 50, 9, 30);
        w->absence(504, 3, d.addDays(-2), d.addDays(5));
        w->absence(501, 3, d.addDays(-10), d.addDays(-5)); // over before today
        w->event(505, d + Duration::hm(11, 0), 7);
        w->event(507, d + Duration::hm(9, 0), 7);
        w->event(508, d + Duration::hm(8, 5), 7);
        w->event(509, d + Duration::hm(8, 30), 7);
        w->event(501, d.addDays(-1) + Duration::hm(17, 0), 7); // yesterday's entry does not make him late
    }

    void timesheet(int code, int dep)
    {
        db::Query(w->tab.db(), "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON) values (:c, :d, :m)")
            .bind(":c", code)
            .bind(":d", dep)
            .bind(":m", Moment::date(2024, 3, 1))
            .exec();
    }

    void stored(int ts, int user, Moment day, Moment plan, Moment fact, int absence = 0)
    {
        db::Query(w->tab.db(), "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT, PlanWorkTime, FactWorkTime, COD_ABS) "
                               "values (:t, :u, :d, :p, :f, :a)")
            .bind(":t", ts)
            .bind(":u", user)
            .bind(":d", day)
            .bind(":p", plan)
            .bind(":f", fact)
            .bind(":a", absence)
            .exec();
    }

    std::unique_ptr<DayWorld> w;
};

TEST_P(Glance, CountsTodaysEmployeesOfTheDepartmentAndItsSubDepartments)
{
    const DepartmentGlance g = GlanceService(w->session).load(DayWorld::kDep);
    EXPECT_EQ(g.department, DayWorld::kDep);
    EXPECT_EQ(g.at, w->day + Duration::hours(10));
    EXPECT_EQ(g.staff, 8);
    EXPECT_EQ(g.planned, 7);         // all but the day off; 509 is outside
    EXPECT_EQ(g.present, 4);         // 501, 502, 507, 508
    EXPECT_EQ(g.late, 2);            // 502, 508
    EXPECT_EQ(g.absentExcused, 1);   // 504
    EXPECT_EQ(g.absentUnexcused, 1); // 505; 506 is not due yet

    // Later in the day the entry of 505 and the start of 506 have come.
    w->clock.set(w->day + Duration::hours(15));
    const DepartmentGlance later = GlanceService(w->session).load(DayWorld::kDep);
    EXPECT_EQ(later.present, 5);
    EXPECT_EQ(later.late, 3);
    EXPECT_EQ(later.absentUnexcused, 1); // now 506

    // The sub-department alone.
    const DepartmentGlance sub = GlanceService(w->session).load(31);
    EXPECT_EQ(sub.staff, 1);
    EXPECT_EQ(sub.late, 1);
}

TEST_P(Glance, TotalsOfTheLastCalculatedDayAndTwoWeeksOfStoredDays)
{
    const Moment d = w->day;
    timesheet(1, DayWorld::kDep);
    timesheet(2, 31);
    timesheet(3, 12);
    const Moment y = d.addDays(-1);
    stored(1, 501, y, zero(8), zero(8));
    // The calculation stores durations on their day; older rows may hold them on the zero date.
    stored(1, 502, y, y + Duration::hours(8), y + Duration::hm(7, 30));
    stored(1, 504, y, zero(8), zero(0), 3);
    stored(1, 505, y, y + Duration::hours(8), y);
    stored(1, 507, y, zero(0), zero(0));
    stored(2, 508, d.addDays(-3), d.addDays(-3) + Duration::hours(8), d.addDays(-3) + Duration::hours(6));
    stored(3, 509, d, zero(8), zero(8));              // another department's today
    stored(1, 501, d.addDays(-20), zero(8), zero(8)); // before the two weeks

    const DepartmentGlance g = GlanceService(w->session).load(DayWorld::kDep);
    ASSERT_TRUE(g.lastCalculated);
    EXPECT_EQ(g.lastCalculated->day, y);
    EXPECT_EQ(g.lastCalculated->employees, 5);
    EXPECT_EQ(g.lastCalculated->planned, Duration::hours(32));
    EXPECT_EQ(g.lastCalculated->worked, Duration::hm(15, 30));
    EXPECT_EQ(g.lastCalculated->absentExcused, 1);
    EXPECT_EQ(g.lastCalculated->absentUnexcused, 1);

    ASSERT_EQ(g.history.size(), size_t(GlanceService::kHistoryDays));
    EXPECT_EQ(g.history.front().day, d.addDays(-13));
    EXPECT_EQ(g.history.back().day, d);
    EXPECT_EQ(g.history.back().employees, 0);
    EXPECT_EQ(g.history[12].worked, Duration::hm(15, 30));
    EXPECT_EQ(g.history[10].worked, Duration::hours(6));
    int filled = 0;
    for (const GlanceDay &h : g.history)
        filled += h.employees > 0;
    EXPECT_EQ(filled, 2);
}

TEST_P(Glance, LastCalculatedDayBeforeTheTwoWeeksAndNothingStored)
{
    EXPECT_FALSE(GlanceService(w->session).load(DayWorld::kDep).lastCalculated);

    timesheet(1, DayWorld::kDep);
    stored(1, 501, w->day.addDays(-20), zero(8), zero(7));
    const DepartmentGlance g = GlanceService(w->session).load(DayWorld::kDep);
    ASSERT_TRUE(g.lastCalculated);
    EXPECT_EQ(g.lastCalculated->day, w->day.addDays(-20));
    EXPECT_EQ(g.lastCalculated->worked, Duration::hours(7));
    for (const GlanceDay &h : g.history)
        EXPECT_EQ(h.employees, 0);
}

TEST_P(Glance, RefusesADepartmentOutsideTheTimekeepersDepartments)
{
    w->session.keeper.workDepartments = QStringLiteral("31");
    const GlanceService s(w->session);
    EXPECT_TRUE(s.canView(31));
    EXPECT_FALSE(s.canView(DayWorld::kDep));
    try {
        s.load(DayWorld::kDep);
        FAIL() << "the department of another timekeeper was shown";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Подразделение 30 недоступно табельщику"));
    }
    EXPECT_EQ(s.load(31).staff, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Glance, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
