// The working-time use and staff movement form: movement from the service history, day
// and hour rows from a stored timesheet, the working-day divisor, a month without a
// timesheet; workbooks read back through the reader, on both engines.
#include "../timesheet/dayworld.h"
#include "base/errors.h"
#include "eventreports/usage.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::eventreports;
using tabu::test::DayWorld;
namespace row = tabu::eventreports::usagerow;

// Lets gtest print QString values in failure messages as quoted UTF-8 text instead of raw bytes.
// It is declared outside the anonymous namespace so gtest can find it.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// movementOf takes one employee's history rows, department 30, and a day in the month. Every case
// is read against March 2024, the month of the 17th passed below.
TEST(UsageMovement, RowsLeavingAndJoiningTheDepartment)
{
    const Moment mar = Moment::date(2024, 3, 1);
    // Builds one history row from a department, a start, an optional end and the end reason. In
    // these cases reason 3 ends with a dismissal and reason 1 with a move.
    auto h = [](int dep, Moment start, std::optional<Moment> end = std::nullopt, int reason = 0) {
        return HistoryRow{dep, start, end, reason};
    };
    const Moment old = Moment::date(2020, 1, 1);
    struct Case {
        const char *what;
        std::vector<HistoryRow> rows;
        Movement expected;
    };
    // Fields are atStart, hired, dismissed, transferredIn, transferredOut. Examples: a row ending
    // on 1 March still counts at the start. A row ending with reason 1 and no later row counts as
    // moved out. A later row in the same department is no movement. A return after an old
    // dismissal counts as transferred in, not hired, because an earlier row exists. A move into
    // department 40 on 1 March leaves nothing in 30.
    const Case cases[] = {
        {"stays all month", {h(30, old)}, {true, 0, 0, 0, 0}},
        {"dismissed in the month", {h(30, old, Moment::date(2024, 3, 15), 3)}, {true, 0, 1, 0, 0}},
        {"dismissed on the 1st is still at the start", {h(30, old, mar, 3)}, {true, 0, 1, 0, 0}},
        {"transferred to another department",
         {h(30, old, Moment::date(2024, 3, 10), 1), h(40, Moment::date(2024, 3, 11))},
         {true, 0, 0, 0, 1}},
        {"a row ending without a later row and not dismissed",
         {h(30, old, Moment::date(2024, 3, 10), 1)},
         {true, 0, 0, 0, 1}},
        {"new position in the same department",
         {h(30, old, Moment::date(2024, 3, 10), 1), h(30, Moment::date(2024, 3, 11))},
         {true, 0, 0, 0, 0}},
        {"hired in the month", {h(30, Moment::date(2024, 3, 5))}, {false, 1, 0, 0, 0}},
        {"hired on the 1st", {h(30, mar)}, {false, 1, 0, 0, 0}},
        {"came from another department",
         {h(40, old, Moment::date(2024, 3, 19), 1), h(30, Moment::date(2024, 3, 20))},
         {false, 0, 0, 1, 0}},
        {"rehired after an old dismissal",
         {h(40, old, Moment::date(2022, 5, 1), 3), h(30, Moment::date(2024, 3, 4))},
         {false, 0, 0, 1, 0}},
        {"left before the month", {h(30, old, Moment::date(2024, 2, 29), 1), h(40, mar)}, {false, 0, 0, 0, 0}},
        {"joined and dismissed in the month",
         {h(30, Moment::date(2024, 3, 4), Moment::date(2024, 3, 20), 3)},
         {false, 1, 1, 0, 0}},
    };
    // Each field is compared on its own with the case name attached, so a failure names both the
    // case and the field.
    for (const Case &c : cases) {
        const Movement m = movementOf(c.rows, 30, Moment::date(2024, 3, 17));
        EXPECT_EQ(m.atStart, c.expected.atStart) << c.what;
        EXPECT_EQ(m.hired, c.expected.hired) << c.what;
        EXPECT_EQ(m.dismissed, c.expected.dismissed) << c.what;
        EXPECT_EQ(m.transferredIn, c.expected.transferredIn) << c.what;
        EXPECT_EQ(m.transferredOut, c.expected.transferredOut) << c.what;
    }
}

// Runs once per engine from testEngines(). SetUp builds department 30 with employees 31 to 35,
// whose histories cover every kind of movement in March 2024.
class Usage : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        db::Database &v = w->vorta.db();
        db::Database &t = w->tab.db();
        // Department 40, with contour 5, is the other side of the moves of 33 and 35.
        db::Query(v,
                  "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (40, 'Склад', 0, 0, 0, 5)")
            .exec();
        for (int id = 31; id <= 35; ++id)
            w->addEmployee(id, QStringLiteral("Сотрудник%1").arg(id));
        // setHistory rewrites every PERS_HISTORY row of the employee. It must therefore run before
        // addHistory for the same employee, or it would overwrite the added row as well.
        auto setHistory = [&](int id, Moment start, std::optional<Moment> end, int reason, int dep = DayWorld::kDep) {
            db::Query(v, "update PERS_HISTORY set DATE_START=:s, DATE_END=:e, REASON=:r, DEPARTMENT_ID=:d "
                         "where USER_ID=:id")
                .bind(":s", start)
                .bind(":e", end)
                .bind(":r", reason)
                .bind(":d", dep)
                .bind(":id", id)
                .exec();
        };
        // 31 stays; 32 (engineering staff) is dismissed; 33 moves to the warehouse; 34 is
        // hired; 35 (a woman) comes from the warehouse.
        setHistory(32, Moment::date(2020, 1, 1), Moment::date(2024, 3, 15), 3);
        // 33 leaves with reason 1 on the 10th and gets a row in 40 from the 11th. 35 is moved from
        // 30 into 40 first and returns to 30 on the 20th.
        setHistory(33, Moment::date(2020, 1, 1), Moment::date(2024, 3, 10), 1);
        w->addHistory(33, 40, Moment::date(2024, 3, 11));
        setHistory(34, Moment::date(2024, 3, 5), std::nullopt, 0);
        setHistory(35, Moment::date(2020, 1, 1), Moment::date(2024, 3, 19), 1, 40);
        w->addHistory(35, DayWorld::kDep, Moment::date(2024, 3, 20));
        // ITR=1 puts 32 in the engineering-staff column. 35 gets ITR=0 and POL=1 so that it counts
        // as a woman among the workers.
        db::Query(t, "update TABU_PERSONNEL set ITR=1 where USER_ID=32").exec();
        db::Query(t, "update TABU_PERSONNEL set ITR=0, POL=1 where USER_ID=35").exec();

        // Annual leave counted in row 14 through the form's mapping; child-care leave
        // (RowRep 7) for 31 from the 25th on.
        w->absenceType(3, "ОТ", false, false, false);
        w->absenceType(9, "ОЖ", false, true, true);
        // The CODE returned for the new TAB_REP_COL row, whose NUMCOL is 14, becomes the RowRep of
        // absence type 3. Type 9 is given RowRep 7 directly.
        const int leaveRow = db::Query(t, "insert into TAB_REP_COL (COD_TR, NUMCOL, TTL_COL, NN) values (2, 14, "
                                          "'Отпуск', 0) returning CODE")
                                 .scalar()
                                 .toInt();
        db::Query(t, "update TABU_TIPE_ABS set RowRep=:r where CODE=3").bind(":r", leaveRow).exec();
        db::Query(t, "update TABU_TIPE_ABS set RowRep=7 where CODE=9").exec();
        // The child-care leave runs from 25 March into September, so it covers the end of March.
        // That is what puts 31 in the maternity row.
        w->absence(31, 9, Moment::date(2024, 3, 25), Moment::date(2024, 9, 1));
        // Holidays and moved days off are cleared so each test sees only the calendar rows it adds
        // itself. With both tables empty, February 2024 counts 21 working days, which the
        // previous-month test relies on.
        t.exec("delete from TABU_HLDTAB");
        t.exec("delete from TABU_NEWWEEKEND");
    }

    // Stores a timesheet of department 30 for a month, with the day it was last calculated. A
    // lastCalc before the month's end makes build() report that the timesheet is calculated only
    // up to that day.
    void timesheet(int code, Moment month, Moment lastCalc)
    {
        db::Query(w->tab.db(), "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON, LastCalc, STATUS_ID) "
                               "values (:c, 30, :m, :l, 0)")
            .bind(":c", code)
            .bind(":m", month)
            .bind(":l", lastCalc)
            .exec();
    }

    // One stored timesheet day: employee, day of the month, hours planned, worked, over and by
    // order, and the absence type code, 0 for none.
    struct Day {
        int user, day, plan, fact, over, order, abs;
    };
    // Durations on the zero date, or (onTheDay) as the day plus the duration, as the
    // calculation may keep them.
    void days(int sheet, Moment month, std::initializer_list<Day> list, bool onTheDay = false)
    {
        for (const Day &d : list) {
            const Moment date = Moment::date(month.year(), month.month(), d.day);
            // A duration is stored either as a time on the zero date or as the day plus the
            // duration. Hours must come out the same either way; DayRows stores 35's day in the
            // second form.
            const Moment base = onTheDay ? date : Moment::onZeroDate(Duration());
            db::Query(w->tab.db(),
                      "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT, PlanWorkTime, FactWorkTime, FactOverTime, "
                      "FactOrderTime, COD_ABS) values (:ts, :u, :d, :p, :f, :o, :o2, :a)")
                .bind(":ts", sheet)
                .bind(":u", d.user)
                .bind(":d", date)
                .bind(":p", base + Duration::hours(d.plan))
                .bind(":f", base + Duration::hours(d.fact))
                .bind(":o", base + Duration::hours(d.over))
                .bind(":o2", base + Duration::hours(d.order))
                .bind(":a", d.abs)
                .exec();
        }
    }

    // Builds the report for department 30. Any day of the month will do: StaffMovement passes 14
    // March.
    UsageReport build(Moment month)
    {
        UsageRequest r;
        r.department = DayWorld::kDep;
        r.month = month;
        return UsageService(w->session).build(r);
    }

    // The workbook is serialized and read back, so the tests see formula texts and cached results
    // exactly as they were stored.
    static xlsx::Workbook readBack(const UsageReport &rep)
    {
        return xlsx::readWorkbook(xlsx::workbookBytes(UsageService::workbook(rep)), "usage");
    }

    std::unique_ptr<DayWorld> w;
};

// The values of a form row (1-based) as read back: total, engineering staff, workers, women.
std::vector<double> rowOf(const xlsx::Sheet &rep, int r)
{
    // Columns D to G, 0-based 3 to 6, hold total, engineering staff, workers and women. result()
    // returns the cached value, so formula cells are read as numbers too.
    std::vector<double> out;
    for (int c = 3; c <= 6; ++c)
        out.push_back(rep.value(r - 1, c).result().number());
    return out;
}

// A March timesheet calculated to the 31st, with no day rows, is enough for the movement rows,
// which come from the service history.
TEST_P(Usage, StaffMovementByCategory)
{
    timesheet(1, Moment::date(2024, 3, 1), Moment::date(2024, 3, 31));
    const UsageReport rep = build(Moment::date(2024, 3, 14));
    const xlsx::Workbook book = readBack(rep);
    const xlsx::Sheet &sh = *book.findSheet(u"Rep");
    using V = std::vector<double>;
    EXPECT_EQ(rowOf(sh, row::StartCount), (V{3, 1, 2, 0}));     // 31, 32 (ITR), 33
    EXPECT_EQ(rowOf(sh, row::Hired), (V{1, 0, 1, 0}));          // 34
    EXPECT_EQ(rowOf(sh, row::Dismissed), (V{1, 1, 0, 0}));      // 32, reason 3
    EXPECT_EQ(rowOf(sh, row::TransferredIn), (V{1, 0, 1, 1}));  // 35, a woman
    EXPECT_EQ(rowOf(sh, row::TransferredOut), (V{1, 0, 1, 0})); // 33
    EXPECT_EQ(rowOf(sh, row::Maternity), (V{1, 0, 1, 0}));      // 31 on child-care leave on the 31st
    // Row 9 is a formula over the rows above it, with its result cached.
    EXPECT_TRUE(sh.value(8, 3).isFormula());
    EXPECT_EQ(sh.value(8, 3).text(), "D4+D5-D6+D7-D8");
    EXPECT_EQ(sh.value(8, 6).text(), "G4+G5-G6+G7-G8");
    // 3+1-1+1-1 = 3 in total. For engineering staff 1+0-1+0-0 = 0, for workers 2+1-0+1-1 = 3, and
    // for women 0+0-0+1-0 = 1, matching the formula in row 9.
    EXPECT_EQ(rowOf(sh, row::EndCount), (V{3, 0, 3, 1}));
    // The title in row 2 joins the department name and the month, with two spaces before "за".
    EXPECT_EQ(sh.value(1, 0).text(), "Цех сборки  за Март 2024г.");
}

TEST_P(Usage, DayRowsOneOfEachKindAndTheWorkingDayDivisor)
{
    // The timesheet is calculated only to the 29th, which produces the error checked below.
    timesheet(1, Moment::date(2024, 3, 1), Moment::date(2024, 3, 29));
    // 31: worked with an hour over (11th); absent on a working day (12th); annual leave on
    // a working day (13th) and on his Sunday (17th); day off (16th); a Saturday worked by
    // order (9th). 35 (a woman) worked one day.
    days(1, Moment::date(2024, 3, 1),
         {{31, 11, 8, 9, 1, 0, 0},
          {31, 12, 8, 0, 0, 0, 0},
          {31, 13, 8, 0, 0, 0, 3},
          {31, 17, 0, 0, 0, 0, 3},
          {31, 16, 0, 0, 0, 0, 0},
          {31, 9, 0, 4, 0, 4, 0}});
    // 35's day is stored as the day plus the duration, and it still yields 8 hours.
    days(1, Moment::date(2024, 3, 1), {{35, 21, 8, 8, 0, 0, 0}}, true);
    // The 8th a holiday, the 11th a moved day off: 21 weekdays less 2.
    db::Query(w->tab.db(), "insert into TABU_HLDTAB (D, M, OPIS) values (8, 3, 'Праздник')").exec();
    // The 11th, a Monday, becomes a day off moved from Saturday the 9th. March's 21 weekdays lose
    // the 8th and the 11th, giving 19. The holiday row is for month 3 only, so April keeps its 22
    // weekdays.
    db::Query(w->tab.db(), "insert into TABU_NEWWEEKEND (DAT, FROM_DAT) values (:d, :f)")
        .bind(":d", Moment::date(2024, 3, 11))
        .bind(":f", Moment::date(2024, 3, 9))
        .exec();
    EXPECT_EQ(workingDaysOf(w->session, Moment::date(2024, 3, 1)), 19);
    EXPECT_EQ(workingDaysOf(w->session, Moment::date(2024, 4, 1)), 22);

    const UsageReport rep = build(Moment::date(2024, 3, 1));
    // The error quotes the lastCalc day as 29.03.24.
    EXPECT_EQ(rep.errors, QStringList{"Табель подразделения Цех сборки за Март 2024г. рассчитан только до 29.03.24"});
    const xlsx::Workbook book = readBack(rep);
    const xlsx::Sheet &sh = *book.findSheet(u"Rep");
    using V = std::vector<double>;
    // Worked 3 = 31 on the 11th and the 9th, plus 35 on the 21st. Leave 2 = the 13th and 17th;
    // LeaveWorkdays 1 = only the 13th had a plan. Truancy is the planned 12th without work,
    // DaysOff the 16th. Hours 9+4+8 = 21, the woman's 8. Overtime 1+4 = 5, with the order day
    // being the 9th.
    struct Expect {
        int row;
        V values;
    } const expected[] = {
        {row::Worked, {3, 0, 3, 1}},         {row::Leave, {2, 0, 2, 0}},         {row::LeaveWorkdays, {1, 0, 1, 0}},
        {row::Truancy, {1, 0, 1, 0}},        {row::DaysOff, {1, 0, 1, 0}},       {row::StudyLeave, {0, 0, 0, 0}},
        {row::Hours, {21, 0, 21, 8}},        {row::OvertimeHours, {5, 0, 5, 0}}, {row::OrderDays, {1, 0, 1, 0}},
        {row::SecondJobHours, {0, 0, 0, 0}},
    };
    for (const Expect &e : expected)
        EXPECT_EQ(rowOf(sh, e.row), e.values) << "row " << e.row;
    // Row 23 sums the day rows but not the "in which" rows; row 24 divides it by the
    // working days.
    EXPECT_EQ(sh.value(22, 3).text(), "D11+D12+D14+D16+D17+D18+D19+D20+D21+D22");
    // 3 worked + 2 leave + 1 truancy + 1 day off = 7. The woman's column holds only her one worked
    // day.
    EXPECT_EQ(rowOf(sh, row::AllDays), (V{7, 0, 7, 1}));
    // The divisor is the 19 working days from workingDaysOf, written into the formula as a number;
    // the cached result is 7/19.
    EXPECT_EQ(sh.value(23, 3).text(), "D23/19");
    EXPECT_DOUBLE_EQ(sh.value(23, 3).result().number(), 7.0 / 19);
    EXPECT_TRUE(sh.value(24, 3).isEmpty()) << "no timesheet of February";
    EXPECT_TRUE(sh.value(29, 3).isEmpty()) << "rows 30 to 32 are not filled";
}

// Counts second-job hours only for employees who worked in the month, and only for time inside the
// requested contour.
TEST_P(Usage, SecondJobHoursOfThoseWhoWorkedFromTheContourEvents)
{
    timesheet(1, Moment::date(2024, 3, 1), Moment::date(2024, 3, 31));
    // 31 worked a day; 35 was only on leave. Both spent 18:00-20:30 of Saturday the 16th
    // inside contour 5 on a registered second job; 31 also 21:00-22:00 outside it.
    days(1, Moment::date(2024, 3, 1), {{31, 11, 8, 8, 0, 0, 0}, {35, 12, 8, 0, 0, 0, 3}});
    // The registered second job on Saturday the 16th runs 17:00 to 23:00, and both employees'
    // events inside it span 18:00 to 20:30.
    const Moment sat = Moment::date(2024, 3, 16);
    for (int id : {31, 35}) {
        db::Query(w->tab.db(),
                  "insert into TABU_PLURAL (USER_ID, DAT, DatBeg, DatEnd, Reason) values (:u, :d, :b, :e, '')")
            .bind(":u", id)
            .bind(":d", sat)
            .bind(":b", sat + Duration::hours(17))
            .bind(":e", sat + Duration::hours(23))
            .exec();
        w->event(id, sat + Duration::hours(18), 7);
        w->event(id, sat + Duration::hm(20, 30), 8);
    }
    // This extra hour is left out, so 31 gets 2.5 second-job hours rather than 3.5.
    w->event(31, sat + Duration::hours(21), 7, 900);
    w->event(31, sat + Duration::hours(22), 8, 900);
    UsageRequest r;
    r.department = DayWorld::kDep;
    r.month = Moment::date(2024, 3, 1);
    r.contour = 5;
    const xlsx::Workbook book = readBack(UsageService(w->session).build(r));
    const xlsx::Sheet &sh = *book.findSheet(u"Rep");
    using V = std::vector<double>;
    // Only 31 counts, since 35 only had leave, so the women's column stays 0. Hours become the 8
    // worked plus the 2.5 second-job hours, giving 10.5.
    EXPECT_EQ(rowOf(sh, row::SecondJobHours), (V{2.5, 0, 2.5, 0}));
    EXPECT_EQ(rowOf(sh, row::Hours), (V{10.5, 0, 10.5, 0}));
    // Without a contour no second-job hours are counted.
    r.contour = 0;
    // Checks the service rows directly, indexed by form row, without writing a workbook.
    EXPECT_EQ(UsageService(w->session).build(r).rows[row::SecondJobHours], (UsageValues{0, 0, 0, 0}));
}

// February's own timesheet feeds the previous-month average. February 2024 starts on a Thursday
// and has 29 days, so it has 21 weekdays.
TEST_P(Usage, PreviousMonthAverageFromItsOwnTimesheet)
{
    timesheet(1, Moment::date(2024, 3, 1), Moment::date(2024, 3, 31));
    timesheet(2, Moment::date(2024, 2, 1), Moment::date(2024, 2, 29));
    // Three February person-days: 31 working on the 5th, 35 planned but not working on the 5th,
    // and 35 on leave on the 6th. All three count, two of them the woman's.
    days(2, Moment::date(2024, 2, 1), {{31, 5, 8, 8, 0, 0, 0}, {35, 5, 8, 0, 0, 0, 0}, {35, 6, 8, 0, 0, 0, 3}});
    const xlsx::Workbook book = readBack(build(Moment::date(2024, 3, 1)));
    const std::vector<double> avg = rowOf(*book.findSheet(u"Rep"), row::PreviousAverage);
    // 3 person-days over February's 21 working days; the woman's 2 of them.
    EXPECT_DOUBLE_EQ(avg[0], 3.0 / 21);
    EXPECT_DOUBLE_EQ(avg[3], 2.0 / 21);
}

TEST_P(Usage, MonthWithoutTimesheetKeepsMovementAndExplains)
{
    // No timesheet is stored at all, so every day row stays empty while the movement rows, which
    // come from the history, are still filled.
    const UsageReport rep = build(Moment::date(2024, 3, 1));
    ASSERT_EQ(rep.errors, QStringList{"Табель подразделения Цех сборки за Март 2024г. не рассчитан!"});
    const xlsx::Workbook book = readBack(rep);
    const xlsx::Sheet &sh = *book.findSheet(u"Rep");
    // Row 4, column D is the start count: 31, 32 and 33.
    EXPECT_EQ(sh.value(3, 3).number(), 3.0) << "movement is filled regardless";
    for (int r = row::Worked; r <= row::Last; ++r)
        for (int c = 3; c <= 6; ++c)
            EXPECT_TRUE(sh.value(r - 1, c).isEmpty()) << "row " << r << " col " << c;
    // The Error sheet has its title in row 1 and the first error in row 3.
    const xlsx::Sheet &err = *book.findSheet(u"Error");
    EXPECT_EQ(err.value(0, 0).text(), "Список ошибок при построении отчета");
    EXPECT_EQ(err.value(2, 0).text(), rep.errors[0]);
}

TEST_P(Usage, RefusalsAndUkrainianCaptions)
{
    // Returns the text of the UserError thrown by build(), or an empty string if build() did not
    // refuse.
    auto refusal = [&](UsageRequest r) {
        try {
            UsageService(w->session).build(r);
        } catch (const UserError &e) {
            return e.text();
        }
        return QString();
    };
    UsageRequest r;
    r.month = Moment::date(2024, 3, 1);
    // The department is checked first. With a department but a null month, the period refusal
    // follows.
    EXPECT_EQ(refusal(r), "Укажите подразделение!");
    r.department = DayWorld::kDep;
    r.month = Moment();
    EXPECT_EQ(refusal(r), "Задайте период!");

    // RULang '0' makes build() choose Ukrainian, which the ASSERT confirms before any caption is
    // compared.
    db::Query(w->tab.db(), "update TABU_PARAMS set RULang='0'").exec();
    const UsageReport rep = build(Moment::date(2024, 3, 1));
    ASSERT_EQ(rep.lang, xlsx::Lang::Ukrainian);
    const xlsx::Workbook book = readBack(rep);
    const xlsx::Sheet &sh = *book.findSheet(u"Rep");
    const std::pair<xlsx::CellRef, QString> cells[] = {
        {{0, 0}, "Облік використання робочого часу та рух кадрів"},
        {{2, 0}, "Назва показника"},
        {{2, 4}, "ІТР"},
        {{3, 1}, "Облікова чисельн. на початок м-ця"},
        {{3, 2}, "чол."},
        {{8, 1}, "Облікова чисельн. на кінець звітн.м-ця  гр1+гр2-гр3+гр4-гр5"},
        {{10, 2}, "люд/дн."},
        {{22, 1}, "Всього явок  неявок    гр8+гр9+гр11 +гр13+гр14+гр15+гр16+гр17+гр18+гр19"},
        {{23, 1}, "Середньооблікова чисельн.звітного м-ця (гр20 : кільк.календ.днів м-ця)"},
        {{25, 2}, "люд/год."},
        {{28, 2}, "люд/дн."},
        {{31, 1}, "Неявки у зв'язку з переведенням на скорочений робочий день, тиждень"},
        {{33, 2}, "З табелем обліку робочого часу звірено:"},
    };
    EXPECT_EQ(book.findSheet(u"Error")->value(0, 0).text(), "Список ошибок при построении отчета");
    for (const auto &[at, text] : cells)
        EXPECT_EQ(sh.value(at).text(), text) << at.row << ',' << at.col;
    // The Ukrainian title ends with "р." where the Russian one ends with "г.".
    EXPECT_TRUE(sh.value(1, 0).text().endsWith("р.")) << sh.value(1, 0).text().toStdString();
}

// Names each instance after its engine, so a failure shows which database it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, Usage, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
