// Replacement of the stored days of an interval for many employees: the checks of the
// conditions, the day sequence, months crossed, new headers completed with days off, the
// interrupted-schedule choice and the rights.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/replacement.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;
using Mode = ReplacementConditions::Mode;

namespace {

// Starts from a day off so the date, template and shift are set, then fills in the times. For
// example, working(d, 7, 8, 1, 1) gives 07:00 to 15:00 with a total of 8 hours. Note that dayOff
// takes the template before the shift, while this helper takes the shift first.
PlannedDay working(Moment date, int h, int len, int shift, int templ)
{
    PlannedDay d = PlannedDay::dayOff(date, templ, shift);
    d.start = date + Duration::hours(h);
    d.end = d.start + Duration::hours(len);
    d.all = Moment::onZeroDate(Duration::hours(len));
    return d;
}

// Each test runs once per engine listed by testEngines. SetUp gives the timekeeper the rights
// "ALL" and creates three templates, of which only template 2 has Continual set to '1'. It also
// creates shifts 30 and 31 of template 3, whose day rows the tests build on.
class Replacement : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(QStringLiteral("ALL"));
        db::Query(db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (2, 'Сутки', '1')").exec();
        db::Query(db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (3, 'Две недели', '0')").exec();
        // Shift 30 of template 3: a 3-day cycle 08:00-16:00, 08:00-16:00, off.
        db::Query(db(), "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (30, 3, 'Три', 3, 1, 1)").exec();
        // Shift 31 of template 3: a week bound to weekdays, Saturday and Sunday off.
        db::Query(db(), "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (31, 3, 'Неделя', 7, 1, 1)").exec();
        // Days 1 and 2 get start 8 and length 8. Day 3 gets 0 and 0, a zero-length row that the
        // build test expects as the day off.
        for (int npp = 1; npp <= 3; ++npp)
            shiftDay(30, npp, npp < 3 ? 8 : 0, npp < 3 ? 8 : 0);
        // Days 1 to 5 run 09:00 to 18:00, and days 6 and 7 are zero-length.
        for (int npp = 1; npp <= 7; ++npp)
            shiftDay(31, npp, npp < 6 ? 9 : 0, npp < 6 ? 9 : 0);
    }
    // Writes one day row of a shift. The start sits on the zero date, the end is start plus len
    // hours, the total is len hours, and the four TIME_DIN columns are zero.
    void shiftDay(int shift, int npp, int h, int len)
    {
        const Moment s = Moment::onZeroDate(Duration::hours(h));
        db::Query(db(), "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4)"
                        " values (:s, :n, :i, :o, :a, :z, :z, :z, :z)")
            .bind(":s", shift).bind(":n", npp).bind(":i", s).bind(":o", s + Duration::hours(len))
            .bind(":a", Moment::onZeroDate(Duration::hours(len))).bind(":z", Moment::zero()).exec();
    }
    // Replaces the session's timekeeper, code 2, with one holding the given rights string. The
    // rights test switches to "G", under which replace must refuse.
    void as(const QString &rights) { p_->session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, "ALL", "ALL"}; }
    db::Database &db() { return p_->tab.db(); }
    // Services are built from the session on every call, so a change made by as() is seen by the
    // next call.
    ReplacementService svc() { return ReplacementService(p_->session); }
    EmployeeScheduleService schedules() { return EmployeeScheduleService(p_->session); }

    // A whole stored month of working days 07:00-15:00 from the given template.
    int storeMonth(int user, Moment month, int templ)
    {
        // Header codes count up from 1 within each fixture. The generator row TABU_GEN_GR is
        // deleted and rewritten as 1000 + code, so exactly one such row exists after each call.
        const int code = ++lastHeader_;
        db::Query(db(), "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, :u, :m, :t)")
            .bind(":c", code).bind(":u", user).bind(":m", month).bind(":t", templ).exec();
        std::vector<PlannedDay> days;
        // Adds one day per calendar date up to, but not including, the first of the next month, so
        // a 31-day month stores 31 rows.
        for (Moment d = month; d < month.addMonths(1); d = d.addDays(1))
            days.push_back(working(d, 7, 8, 1, templ));
        insertDays(db(), code, days);
        db::Query(db(), "delete from TABU_GEN where NGEN='TABU_GEN_GR'").exec();
        db::Query(db(), "insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_GR', :v)").bind(":v", 1000 + code).exec();
        return code;
    }
    // Returns an empty vector when the employee has no header for the month. The tests rely on
    // this to tell "no header" from stored days.
    std::vector<PlannedDay> monthOf(int user, Moment month)
    {
        const auto h = schedules().headerOf(user, month);
        return h ? schedules().days(h->code) : std::vector<PlannedDay>{};
    }
    int count(const QString &sql) { return db::Query(db(), sql).scalar().toInt(); }

    std::unique_ptr<CoreProgram> p_;
    int lastHeader_ = 0;
};

// The interval from 25 January to 3 February 2024 is 10 days and crosses a month. 2024 is a leap
// year, so February has 29 days.
const Moment kJan25 = Moment::date(2024, 1, 25), kFeb3 = Moment::date(2024, 2, 3);

// Each case changes one field of a valid set of conditions and expects the given UserError text.
// The last case sets the Group mode and also clears the end, and it still gets the period message,
// so the period is checked before the group.
TEST(ReplacementConditionsCheck, NextRefusesInOrder)
{
    ReplacementConditions ok;
    ok.from = kJan25;
    ok.to = kFeb3;
    EXPECT_NO_THROW(checkConditions(ok));
    struct Case {
        std::function<void(ReplacementConditions &)> change;
        const char *text;
    } cases[] = {
        {[](auto &c) { c.from.reset(); }, "Не корректный период!"},
        {[](auto &c) { c.to = kJan25.addDays(-1); }, "Не корректный период!"},
        {[](auto &c) { c.mode = Mode::Group; }, "Не указана группа!"},
        {[](auto &c) { c.mode = Mode::Department; c.department = 12; c.onlyBrigade = true; }, "Не выбрана бригада!"},
        {[](auto &c) { c.mode = Mode::Group; c.to.reset(); }, "Не корректный период!"},
    };
    for (const Case &k : cases) {
        // Each case starts from a fresh copy, so changes do not build up across cases.
        ReplacementConditions c = ok;
        k.change(c);
        try {
            checkConditions(c);
            // Reports the expected text, so a case that did not throw can be told apart from the
            // others.
            ADD_FAILURE() << k.text;
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), k.text);
        }
    }
    ReplacementConditions one = ok;
    one.to = one.from; // one day is a valid interval
    EXPECT_NO_THROW(checkConditions(one));
}

// The description is " c dd.MM.yy по dd.MM.yy" followed by the mode's part. In the Interrupted
// mode the department and brigade set on c are left out.
TEST(ReplacementConditionsCheck, DescriptionAndMissingDays)
{
    ReplacementConditions c;
    c.from = kJan25;
    c.to = kFeb3;
    c.mode = Mode::Department;
    c.departmentName = "Цех";
    c.onlyBrigade = true;
    c.brigadeName = "01  Первая";
    EXPECT_EQ(replacementDescription(c), " c 25.01.24 по 03.02.24 Подразделение: Цех Бригада: 01  Первая");
    c.mode = Mode::Interrupted;
    EXPECT_EQ(replacementDescription(c), " c 25.01.24 по 03.02.24 все прерывные графики");

    // Skips the 28th and the 2nd. missingDays lists each absent date as a space, dd.MM.yyyy and a
    // comma.
    std::vector<PlannedDay> days;
    for (Moment d = kJan25; d <= kFeb3; d = d.addDays(1))
        if (d.day() != 28 && d.day() != 2)
            days.push_back(PlannedDay::dayOff(d, 1));
    EXPECT_EQ(missingDays(days, kJan25, kFeb3), " 28.01.2024, 02.02.2024,");
    // A long gap is cut once the list passes 200 characters.
    const QString longList = missingDays({}, Moment::date(2024, 1, 1), Moment::date(2024, 12, 31));
    EXPECT_GT(longList.size(), 200);
    EXPECT_LT(longList.size(), 200 + 13);
}

// These are free functions on a vector of days, with no database behind them.
TEST(ReplacementGrid, ShiftMultiplyAndPasteWorkWithinTheInterval)
{
    const Moment from = kJan25, to = kFeb3; // 10 days
    std::vector<PlannedDay> days;
    for (int i = 0; i < 10; ++i)
        days.push_back(working(from.addDays(i), 8 + i, 8, 30, 3)); // day i starts at 8 + i
    // Gives the hours from the date's midnight to the start. Since day i starts at 8 + i, each
    // source day can be identified by this value.
    auto startHour = [](const PlannedDay &d) { return int((d.start - d.date).wholeHours()); };

    // Shifting forward by 3 moves day 0, which starts at 8, onto index 3. The three dates left
    // empty at the front become days off of template 3, shift 31, the last two arguments. Shifting
    // backward by 2 empties the last two dates. A count of 0 changes nothing.
    struct Case {
        int count;
        bool forward;
        std::vector<int> starts; // -1: a day off
    } cases[] = {
        {3, true, {-1, -1, -1, 8, 9, 10, 11, 12, 13, 14}},
        {2, false, {10, 11, 12, 13, 14, 15, 16, 17, -1, -1}},
        {0, true, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        auto moved = days;
        shiftDays(moved, c.count, c.forward, from, to, 3, 31);
        // The size stays 10, so days pushed past either end of the interval are dropped.
        ASSERT_EQ(moved.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(moved[size_t(i)].date, from.addDays(i));
            if (c.starts[size_t(i)] < 0)
                EXPECT_EQ(moved[size_t(i)], PlannedDay::dayOff(from.addDays(i), 3, 31));
            else
                EXPECT_EQ(startHour(moved[size_t(i)]), c.starts[size_t(i)]) << i;
        }
    }

    // Multiplying day 3 by 30 stops at the interval's end; the days before stay.
    auto multiplied = days;
    // Copies index 2, which starts at 10, over the following days. The count of 30 exceeds the 7
    // dates left before the end of the interval, so copying stops at index 9. Index 1 still starts
    // at 9.
    multiplyDay(multiplied, 2, 30, to);
    ASSERT_EQ(multiplied.size(), 10u);
    EXPECT_EQ(startHour(multiplied[1]), 9);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(startHour(multiplied[size_t(i)]), 10) << i;

    // A night day pasted onto another date keeps its times there, the end the next day.
    const PlannedDay night = working(from, 22, 8, 31, 3);
    const PlannedDay pasted = pastedDay(night, kFeb3);
    EXPECT_EQ(pasted.start, kFeb3 + Duration::hours(22));
    EXPECT_EQ(pasted.end, kFeb3.addDays(1) + Duration::hours(6));
    EXPECT_EQ(pasted.all, Moment::onZeroDate(Duration::hours(8)));
    EXPECT_EQ(pasted.shift, 31);
}

// Shift 30 starts its cycle on the interval's first day, so every index with i % 3 == 2 is its
// zero-length third day.
TEST_P(Replacement, BuildLaysTheShiftOverTheInterval)
{
    // Three-day cycle from the interval's first day, repeated.
    const auto days = svc().build(kJan25, kFeb3, {3, 30, true, false});
    ASSERT_EQ(days.size(), 10u);
    for (size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].date, kJan25.addDays(int64_t(i)));
        EXPECT_EQ(days[i].isDayOff(), i % 3 == 2) << i;
        EXPECT_EQ(days[i].templ, 3);
        EXPECT_EQ(days[i].shift, 30);
    }
    // A week bound to weekdays: Saturday 27 January and Sunday 28 are off.
    const auto week = svc().build(kJan25, kFeb3, {3, 31, true, false});
    ASSERT_EQ(week.size(), 10u);
    for (const PlannedDay &d : week)
        EXPECT_EQ(d.isDayOff(), d.date.dayOfWeek() >= 6) << d.date.toShortDate().toStdString();
    // A holiday becomes a day off and the cycle goes on past it.
    db::Query(db(), "insert into TABU_HLDTAB (D, M, OPIS) values (26, 1, 'Праздник')").exec();
    const auto hol = svc().build(kJan25, kFeb3, {3, 30, true, true});
    EXPECT_TRUE(hol[1].isDayOff());
    EXPECT_TRUE(hol[2].isDayOff());
    EXPECT_FALSE(hol[3].isDayOff());
    EXPECT_TRUE(hol[5].isDayOff());
}

TEST_P(Replacement, RotationChangesShiftsOnTheFirstRotationDateAndThenByCycle)
{
    // Shifts A (40) and B (41) of 7 days; day n of A starts at n o'clock, of B at 10 + n.
    db::Query(db(), "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (40, 3, 'А', 7, 1, 1)").exec();
    db::Query(db(), "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (41, 3, 'Б', 7, 1, 1)").exec();
    for (int npp = 1; npp <= 7; ++npp) {
        // Each day of both shifts lasts one hour. The start hour alone therefore encodes the shift
        // and the day number: n for A and 10 + n for B.
        shiftDay(40, npp, npp, 1);
        shiftDay(41, npp, 10 + npp, 1);
    }
    const Moment mar = Moment::date(2024, 3, 1);
    struct Case {
        int cycle;
        std::vector<std::pair<int, int>> days; // per date from the 1st: shift and its day number
    } cases[] = {
        // The first rotation on the 4th: days 1-3 get A's days 5-7, 4-10 B's 1-7, 11-17 A's 1-7.
        {0, {{40, 5}, {40, 6}, {40, 7}, {41, 1}, {41, 2}, {41, 3}, {41, 4}, {41, 5}, {41, 6}, {41, 7},
             {40, 1}, {40, 2}, {40, 3}, {40, 4}, {40, 5}, {40, 6}, {40, 7}}},
        // With a cycle of 4 days the rotations after the first come every 4 days.
        {4, {{40, 5}, {40, 6}, {40, 7}, {41, 1}, {41, 2}, {41, 3}, {41, 4}, {40, 1}, {40, 2}, {40, 3}, {40, 4},
             {41, 1}, {41, 2}, {41, 3}, {41, 4}, {40, 1}, {40, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cycle);
        // The build uses template 3, starts with shift 40, has rotation on with the given cycle,
        // puts the first rotation on 4 March, and rotates between shifts 40 and 41. Days before
        // the first rotation are counted back so that A ends on day 7 on the 3rd. With a cycle of
        // 0, each shift then runs its full period of 7 days. With a cycle of 4, it switches every
        // 4 days and restarts at day 1.
        ReplacementBuild b{3, 40, false, false, true, c.cycle, mar.addDays(3), {40, 41}};
        const auto days = svc().build(mar, mar.addDays(16), b);
        ASSERT_EQ(days.size(), c.days.size());
        for (size_t i = 0; i < days.size(); ++i) {
            const auto [shift, npp] = c.days[i];
            EXPECT_EQ(days[i].shift, shift) << "day " << i + 1;
            EXPECT_EQ(days[i].start, mar.addDays(int64_t(i)) + Duration::hours(shift == 40 ? npp : 10 + npp)) << "day " << i + 1;
        }
    }
    // A rotation needs its first date and a starting shift.
    ReplacementBuild noDate{3, 40, false, false, true, 0, std::nullopt, {40, 41}};
    try {
        svc().build(mar, mar.addDays(16), noDate);
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Укажите дату первой ротации!");
    }
    // A starting shift of 0 is refused in the same way as a missing rotation date.
    ReplacementBuild noStart{3, 0, false, false, true, 0, mar, {40, 41}};
    EXPECT_THROW(svc().build(mar, mar.addDays(16), noStart), UserError);
}

TEST_P(Replacement, DepartmentAcrossTwoMonthsCreatesTheMissingHeaderAndFillsItsMonth)
{
    // Employee 1 (department 15, nested under 12... replaced through 15 itself) has January
    // stored and no February.
    storeMonth(1, Moment::date(2024, 1, 1), 1);
    const auto days = svc().build(kJan25, kFeb3, {3, 30, true, false});
    ReplacementConditions c;
    c.from = kJan25;
    c.to = kFeb3;
    c.mode = Mode::Department;
    c.department = 15;
    c.departmentName = "Бригада";
    ScriptedInteraction ui;
    // With no scripted answer, the confirmation is asked once and replace returns -1, and no
    // header is written.
    EXPECT_EQ(svc().replace(c, 3, days, ui), -1);
    EXPECT_EQ(ui.questions.value(0), "Заменить график c 25.01.24 по 03.02.24 Подразделение: Бригада ?");
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 1);

    ui.confirmAnswers = {true};
    // The result counts the days written: 10 here for one employee over 10 days, and 14 later for
    // two employees over 7 days.
    EXPECT_EQ(svc().replace(c, 3, days, ui), 10);
    EXPECT_EQ(ui.texts().value(0), "Замена выполнена.");

    const auto jan = monthOf(1, Moment::date(2024, 1, 1));
    ASSERT_EQ(jan.size(), 31u);
    // Index 23 is 24 January, which lies before the interval and is unchanged. Indexes 24 to 30
    // are 25 to 31 January and take days[0] to days[6].
    EXPECT_EQ(jan[23], working(Moment::date(2024, 1, 24), 7, 8, 1, 1)); // before the interval: kept
    for (int i = 24; i < 31; ++i)
        EXPECT_EQ(jan[size_t(i)], days[size_t(i - 24)]);
    EXPECT_EQ(schedules().headerOf(1, Moment::date(2024, 1, 1))->templ, 1); // the header keeps its template

    const auto feb = monthOf(1, Moment::date(2024, 2, 1));
    // The new February header takes the replacement template 3. 1 to 3 February come from days[7]
    // to days[9], and every other day of the month is stored as a day off of template 3.
    ASSERT_EQ(feb.size(), 29u); // every day of the new month has its row
    EXPECT_EQ(schedules().headerOf(1, Moment::date(2024, 2, 1))->templ, 3);
    for (int i = 0; i < 29; ++i) {
        const Moment d = Moment::date(2024, 2, 1).addDays(i);
        EXPECT_EQ(feb[size_t(i)].date, d);
        if (i < 3)
            EXPECT_EQ(feb[size_t(i)], days[size_t(7 + i)]);
        else
            EXPECT_EQ(feb[size_t(i)], PlannedDay::dayOff(d, 3));
    }
    // The department replacement leaves exactly one log record with event code 10.
    EXPECT_EQ(count("select count(*) from TABU_TKEEPING where COD_EVENT=10 and EVENT_='Замена рабочих графиков'"), 1);
}

TEST_P(Replacement, InterruptedChoiceLeavesContinuousDaysAndEmployeesWithoutADay)
{
    const Moment mar = Moment::date(2024, 3, 1), d = Moment::date(2024, 3, 5);
    // Employee 1's template 1 has Continual '0'. Employee 2's template 2 has Continual '1', and
    // the Interrupted mode leaves that employee's month exactly as it was.
    storeMonth(1, mar, 1); // ordinary: replaced
    storeMonth(2, mar, 2); // continuous: kept
    const auto before2 = monthOf(2, mar);
    ReplacementConditions c;
    c.from = d;
    c.to = d; // one day
    c.mode = Mode::Interrupted;
    const auto days = svc().build(d, d, {3, 31, true, false}); // Tuesday of the week shift
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    // One employee times one day gives 1. The neighbouring 4th and 6th keep their stored 07:00 to
    // 15:00 days.
    EXPECT_EQ(svc().replace(c, 3, days, ui), 1);
    EXPECT_EQ(ui.questions.value(0), "Заменить c 05.03.24 по 05.03.24 все прерывные графики ?");
    const auto after1 = monthOf(1, mar);
    EXPECT_EQ(after1[4], days[0]);
    EXPECT_EQ(after1[3], working(d.addDays(-1), 7, 8, 1, 1));
    EXPECT_EQ(after1[5], working(d.addDays(1), 7, 8, 1, 1));
    EXPECT_EQ(monthOf(2, mar), before2);
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 2); // nobody got a new header
}

TEST_P(Replacement, SelectedEmployeesGetOneRecordEachAndAGapStoresNothing)
{
    const Moment mar = Moment::date(2024, 3, 1);
    storeMonth(1, mar, 1);
    const auto stored = monthOf(1, mar);
    ReplacementConditions c;
    c.from = Moment::date(2024, 3, 4);
    c.to = Moment::date(2024, 3, 10);
    c.mode = Mode::Selected;
    ScriptedInteraction ui;
    ui.confirmAnswers = {true, true, true};
    auto days = svc().build(*c.from, *c.to, {3, 31, true, false});

    // An empty selection gives a warning message and -1, not an exception.
    EXPECT_EQ(svc().replace(c, 3, days, ui), -1); // empty list
    EXPECT_EQ(ui.messages.back().level, Interaction::Level::Warning);
    EXPECT_EQ(ui.texts().value(0), "Список выбранных сотрудников пуст!");
    c.selected = {{1, "Яковлев Иван"}, {2, "Андреева Мар'яна"}};
    EXPECT_THROW(svc().replace(c, 0, days, ui), UserError); // no template
    // Removing index 2 leaves 6 March without a day. The error names that date, and nothing is
    // stored. Employee 2 does not even get a header, so the check runs before any write.
    days.erase(days.begin() + 2);
    try {
        svc().replace(c, 3, days, ui);
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Сохранение невозможно! Не создан график за  06.03.2024.");
    }
    EXPECT_EQ(monthOf(1, mar), stored);
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 1);

    days = svc().build(*c.from, *c.to, {3, 31, true, false});
    EXPECT_EQ(svc().replace(c, 3, days, ui), 14);
    // One log record per selected employee, in order, each with the description followed by the
    // employee's name.
    db::Query q(db(), "select OBJ from TABU_TKEEPING where COD_EVENT=10 order by CODE");
    q.exec();
    QStringList objects;
    while (q.next())
        objects << q.text(0);
    EXPECT_EQ(objects, QStringList({" c 04.03.24 по 10.03.24 выбранным сотрудникам Яковлев Иван",
                                    " c 04.03.24 по 10.03.24 выбранным сотрудникам Андреева Мар'яна"}));
    // Employee 2 had no March header, so the new one holds all 31 days, with the week filling 4 to
    // 10 March.
    EXPECT_EQ(monthOf(2, mar).size(), 31u);
}

TEST_P(Replacement, WithoutTheEditingRightNothingIsAskedOrWritten)
{
    storeMonth(1, Moment::date(2024, 3, 1), 1);
    // The rights "G" are not enough to replace. The refusal comes before any question is asked,
    // and the stored 5 March day stays.
    as(QStringLiteral("G"));
    ReplacementConditions c;
    c.from = c.to = Moment::date(2024, 3, 5);
    const auto days = svc().build(*c.from, *c.to, {3, 30, true, false});
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    try {
        svc().replace(c, 3, days, ui);
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoReplaceRight);
    }
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(monthOf(1, Moment::date(2024, 3, 1))[4], working(Moment::date(2024, 3, 5), 7, 8, 1, 1));
}

// Runs every Replacement test once per engine from testEngines.
INSTANTIATE_TEST_SUITE_P(Engines, Replacement, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
