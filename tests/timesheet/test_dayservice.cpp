// The department day as the daily timesheet and the nightly job run it: calculated,
// stored and loaded again; refused while locked, closed or without the right; a
// cancelled calculation leaves the stored day as it was.
#include "dayworld.h"
#include "timesheet/departmentday.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

class DayService : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->addEmployee(31, "Андреев");
        w->addEmployee(32, "Борисов");
        // The third argument marks the one employee the tests expect to be left out of the day:
        // openDay counts four employees, and a general error under user -1 reports that no card
        // was issued.
        w->addEmployee(33, "Волков", true);
        w->addEmployee(34, "Григорьев");
        w->addEmployee(35, "Дмитриев");
        // All five employees, the cardless one too, get a planned day, so any employee without
        // stored rows is left out by the calculation and not for want of a plan.
        for (int id : {31, 32, 33, 34, 35})
            w->plan(id, w->day);
        // Two visits around the 12:00-13:00 break; the first test expects them to count as the
        // planned 08:00-17:00, worth 8 hours, with no error.
        w->visit(31, 7, 55, 12, 0);
        w->visit(31, 13, 0, 17, 5);
        // Arrives 08:30, half an hour after the planned 08:00 start: the tests expect one lateness
        // error of 00:30 and 7:30 worked (08:30-17:00 less the hour's break).
        w->visit(32, 8, 30, 17, 0);
        w->visit(35, 8, 0, 17, 0, 900); // a door outside the contour
    }

    // Returns the error-diary texts of one user in CODE order, so the comparisons below see a
    // fixed order; user -1 holds the general errors that belong to no employee.
    QStringList errors(int userId)
    {
        db::Query q(w->tab.db(), "select Comm from TABU_ERRDIARY where USER_ID=:id order by CODE");
        q.bind(":id", userId).exec();
        QStringList out;
        while (q.next())
            out << q.text(0);
        return out;
    }

    // Keys the stored rows of one timesheet code and day by user, so a duplicated user would
    // silently overwrite an earlier row; the tests count duplicates in SQL for that reason.
    std::map<int, EmployeeRows> stored(int codTab, Moment d)
    {
        std::map<int, EmployeeRows> m;
        for (const EmployeeRows &r : readStoredDay(w->tab.db(), codTab, d))
            m[r.userId] = r;
        return m;
    }

    std::unique_ptr<DayWorld> w;
};

TEST_P(DayService, OpeningADayCalculatesStoresAndThenLoadsIt)
{
    DepartmentDayService svc(w->session);
    const DayStatus st = svc.openDay(DayWorld::kDep, w->day);
    EXPECT_TRUE(st.calculated);
    ASSERT_GT(st.codTab, 0);
    EXPECT_EQ(st.employees, 4); // the employee without a card has no rows
    // lastCalc moves to the day just calculated.
    EXPECT_EQ(st.lastCalc, w->day);

    auto rows = stored(st.codTab, w->day);
    ASSERT_EQ(rows.size(), 4u);
    const Moment d = w->day;
    // Arrival 07:55 and departure 17:05 count as the planned 08:00-17:00, less the break.
    EXPECT_EQ(rows[31].plan.in, d + Duration::hours(8));
    // The planned 08:00-17:00 spans 9 hours; less the 1-hour break this gives 8.
    EXPECT_EQ(rows[31].plan.dur, Duration::hours(8));
    EXPECT_EQ(rows[31].plan.br, Duration::hours(1));
    EXPECT_EQ(rows[31].fact.in, d + Duration::hours(8));
    EXPECT_EQ(rows[31].fact.out, d + Duration::hours(17));
    // The 12:00-13:00 gap between visits falls on the planned break, so it takes nothing off the 8
    // hours.
    EXPECT_EQ(rows[31].fact.dur, Duration::hours(8));
    EXPECT_EQ(rows[32].fact.dur, Duration::hm(7, 30));
    EXPECT_EQ(rows[34].fact.dur, Duration());
    EXPECT_EQ(rows[35].fact.dur, Duration()); // its door is not in the contour

    EXPECT_EQ(errors(31), QStringList());
    EXPECT_EQ(errors(32), QStringList{"12.03.2024  опоздание на 00:30"});
    EXPECT_EQ(errors(34), QStringList{"12.03.2024  неявка"});
    EXPECT_EQ(errors(35), QStringList{"12.03.2024  неявка"});
    EXPECT_EQ(errors(-1),
              QStringList{"12.03.2024 сотруднику Волков Иван Петрович в \"Картовед\" не была выдана карта."});
    // The calculation lock is gone once openDay returns.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);
    // The calculation writes exactly one journal row with this event code.
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14"), 1);

    // Display: plan then fact per employee, by full name.
    const auto display = svc.displayRows();
    // Two display rows per employee with rows, plan then fact: 4 × 2 = 8, sorted by full name, so
    // the first belongs to employee 31 and the last to 35.
    ASSERT_EQ(display.size(), 8u);
    EXPECT_EQ(display[0].fio, "Андреев Иван Петрович");
    EXPECT_FALSE(display[0].fact);
    EXPECT_TRUE(display[1].fact);
    EXPECT_EQ(display[7].fio, "Дмитриев Иван Петрович");

    // The stored day is loaded, not calculated, the second time.
    db::Query(w->tab.db(), "update TABU_TSHEETDAYS set FactWorkTime=:v where USER_ID=31")
        .bind(":v", d + Duration::hours(3))
        .exec();
    // FactWorkTime was overwritten with 3 hours by hand; if the second open calculated again the
    // value would be 8 hours, so seeing 3 proves the day was loaded.
    const DayStatus again = svc.openDay(DayWorld::kDep, w->day);
    EXPECT_FALSE(again.calculated);
    EXPECT_EQ(again.employees, 4);
    const auto loaded = svc.displayRows();
    ASSERT_EQ(loaded.size(), 8u);
    // FactWorkTime is stored as a moment on the day: d + 3 h reads back as a duration of 3 hours.
    EXPECT_EQ(loaded[1].values.dur, Duration::hours(3));

    // Recalculating twice leaves exactly one row per employee and one set of errors.
    svc.recalculateDay(DayWorld::kDep, w->day, false);
    // Running the recalculation twice must replace the day's rows and errors, not append to them.
    svc.recalculateDay(DayWorld::kDep, w->day, false);
    // One stored row for each of the four employees with rows.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 4);
    EXPECT_EQ(
        w->count(
            "select count(*) from (select USER_ID from TABU_TSHEETDAYS group by USER_ID, DAT having count(*) > 1) x"),
        0);
    // The recalculation replaced the hand-written 3 hours with the calculated 8.
    EXPECT_EQ(stored(st.codTab, d)[31].fact.dur, Duration::hours(8));
    EXPECT_EQ(errors(32).size(), 1);
    // One timesheet header is reused by every open and recalculation of the month.
    EXPECT_EQ(w->count("select count(*) from TABU_TIMESHEET"), 1);
}

TEST_P(DayService, AnEmployeeTwiceInTheHistoryIsCalculatedOnce)
{
    // A second history row for employee 31 in the same department: the temporary table keeps both
    // rows, yet only one day row is stored and the count stays at four.
    w->addHistory(31, DayWorld::kDep, Moment::date(2024, 3, 1)); // a transfer within the department
    DepartmentDayService svc(w->session);
    EXPECT_EQ(svc.openDay(DayWorld::kDep, w->day).employees, 4);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS where USER_ID=31"), 1);
    EXPECT_EQ(w->count("select count(*) from TABU_TEMP where USER_ID=31"), 2);
}

TEST_P(DayService, LastCalcOnlyGrowsAndProcessedEmployeesAreKept)
{
    DepartmentDayService svc(w->session);
    // Only four employees are planned on the later day; 33 is left out as on the first day.
    const Moment later = w->day.addDays(2), earlier = w->day;
    for (int id : {31, 32, 34, 35})
        w->plan(id, later);
    // Calculating the later day first sets lastCalc to it.
    const int cod = svc.recalculateDay(DayWorld::kDep, later, false).codTab;
    svc.recalculateDay(DayWorld::kDep, earlier, false);
    // Recalculating an earlier day must not move lastCalc back.
    EXPECT_EQ(FindDepTab(w->tab.db(), DayWorld::kDep, earlier, "x", false).lastCalc, later);

    // Employee 32's error is processed and his row corrected by hand: a recalculation
    // that keeps processed employees leaves both; the others are calculated again.
    db::Query(w->tab.db(), "update TABU_ERRDIARY set Correct='1' where USER_ID=32 and ErrDay=12").exec();
    // Sets every stored row of the earlier day to 2 hours, employee 31 included, so the keeping
    // recalculation below shows who was calculated again.
    db::Query(w->tab.db(), "update TABU_TSHEETDAYS set FactWorkTime=:v where DAT=:d")
        .bind(":v", earlier + Duration::hours(2))
        .bind(":d", earlier)
        .exec();
    // true keeps employees whose error on the day is marked Correct='1': here only 32, whose 2
    // hours stay, while 31 goes back to 8.
    svc.recalculateDay(DayWorld::kDep, earlier, true);
    auto rows = stored(cod, earlier);
    EXPECT_EQ(rows[32].fact.dur, Duration::hours(2));
    EXPECT_EQ(rows[31].fact.dur, Duration::hours(8));
    EXPECT_TRUE(errors(32).contains("12.03.2024  опоздание на 00:30"));
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=32 and ErrDay=12 and Correct='1'"), 1);
    // 34's no-show is still recorded exactly once after the recalculation.
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=34 and ErrDay=12"), 1);

    // Without keeping, everybody is calculated again.
    svc.recalculateDay(DayWorld::kDep, earlier, false);
    // Without keeping, 32 is calculated again, back to 7:30, and the processed mark on the day's
    // errors is gone.
    EXPECT_EQ(stored(cod, earlier)[32].fact.dur, Duration::hm(7, 30));
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where Correct='1' and ErrDay=12"), 0);
}

TEST_P(DayService, LockAgesDecideTheMessage)
{
    db::Database &t = w->tab.db();
    // Each case is a lock age; the expected refusal text ends with the given suffix.
    const struct {
        Duration age;
        const char *suffix; // nullptr: the lock is stale and the day opens
    } cases[] = {{Duration::minutes(90), " Подождите окончания расчета."},
                 {Duration::hours(3), " Обратитесь к администратору!"},
                 {Duration::hours(25), nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.age.toHMM().toStdString());
        // Clears the lock table so each case starts with exactly one lock, the one inserted below.
        db::Query(t, "delete from TABU_TSHEETINWORK").exec();
        // A lock held under another nickname; its start is taken from serverNow, so the lock's age
        // is measured on the database's clock and not on the test machine's.
        db::Query(t, "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) values (900, "
                     "30, :d, :s, 'petrova')")
            .bind(":d", w->day)
            .bind(":s", serverNow(t) - c.age)
            .exec();
        DepartmentDayService svc(w->session);
        // A 25-hour-old lock is treated as stale: the day opens and afterwards the lock table is
        // empty, so the stale lock and the opener's own lock are both gone.
        if (!c.suffix) {
            EXPECT_NO_THROW(svc.openDay(DayWorld::kDep, w->day));
            EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);
            continue;
        }
        // openDay and recalculateDay must both refuse a live lock with the same kind and text.
        for (bool recalc : {false, true}) {
            try {
                recalc ? svc.recalculateDay(DayWorld::kDep, w->day, true) : svc.openDay(DayWorld::kDep, w->day);
                ADD_FAILURE() << "a locked day was opened";
            } catch (const DayRefusal &e) {
                EXPECT_EQ(e.kind(), DayRefusal::Locked);
                EXPECT_EQ(e.text(),
                          QStringLiteral("В данный момент табель для подразделения \"Цех сборки\" загружается или "
                                         "рассчитывается табельщиком petrova.")
                              + QString::fromUtf8(c.suffix));
            }
        }
        // The holder's lock stays; nothing was calculated.
        EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK where CODE=900"), 1);
        // A refused call stores no day rows.
        EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 0);
    }
}

TEST_P(DayService, ClosedTimesheetsAndMissingRightsAreRefused)
{
    DepartmentDayService svc(w->session);
    // Turns a DayRefusal into a (kind, text) pair; a call that returns normally gives -1 and an
    // empty text, and any other exception passes through.
    auto refusal = [&](auto &&call) -> std::pair<int, QString> {
        try {
            call();
        } catch (const DayRefusal &e) {
            return {e.kind(), e.text()};
        }
        return {-1, {}};
    };
    // Without the calculation right: nothing stored, no timesheet header made.
    w->session.keeper.rights = "EB";
    // With rights "EB" the keeper may not calculate.
    EXPECT_FALSE(svc.canCalculate());
    // Without a header or stored day, openDay reports the day as not calculated (NotFound), while
    // recalculateDay reports the missing right.
    EXPECT_EQ(refusal([&] { svc.openDay(DayWorld::kDep, w->day); }),
              std::make_pair(int(DayRefusal::NotFound), QStringLiteral("Табель за этот день не рассчитан!")));
    EXPECT_EQ(refusal([&] { svc.recalculateDay(DayWorld::kDep, w->day, true); }),
              std::make_pair(int(DayRefusal::NoRight), QStringLiteral("Вы не имеете прав на изменение табеля!")));
    // The refused calls made no timesheet header.
    EXPECT_EQ(w->count("select count(*) from TABU_TIMESHEET"), 0);
    // A header made by someone else, but no day stored yet.
    FindDepTab(w->tab.db(), DayWorld::kDep, w->day, "petrova", true);
    // Now a header exists but no day is stored, so openDay refuses with NoRight and a text naming
    // both the missing calculation and the missing right.
    EXPECT_EQ(refusal([&] { svc.openDay(DayWorld::kDep, w->day); }),
              std::make_pair(int(DayRefusal::NoRight),
                             QStringLiteral("Табель за этот день не рассчитан и у вас нет прав на его расчет!")));
    // Another timekeeper's departments.
    w->session.keeper.rights = "C";
    // With rights "C" the keeper can calculate, but the department is not in this work list, so
    // the recalculation is still refused with NoRight.
    w->session.keeper.workDepartments = "12,14,15";
    EXPECT_EQ(refusal([&] { svc.recalculateDay(DayWorld::kDep, w->day, true); }).first, int(DayRefusal::NoRight));
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 0);

    // A closed timesheet: stored days load, nothing is recalculated.
    w->session.keeper.workDepartments = "ALL";
    // With rights "C" and "ALL", the recalculation succeeds and stores a day in the header that is
    // closed below.
    const int cod = svc.recalculateDay(DayWorld::kDep, w->day, false).codTab;
    // After STATUS_ID is set to 1 the calls below see the timesheet as closed.
    db::Query(w->tab.db(), "update TABU_TIMESHEET set STATUS_ID=1").exec();
    EXPECT_EQ(refusal([&] { svc.recalculateDay(DayWorld::kDep, w->day, true); }),
              std::make_pair(int(DayRefusal::Closed), QStringLiteral("Табель закрыт! Изменения запрещены.")));
    EXPECT_EQ(refusal([&] { svc.recalculateEmployee(DayWorld::kDep, w->day, 31); }).first, int(DayRefusal::Closed));
    // The next day has no stored rows, and a closed timesheet cannot be calculated, so it is
    // refused with its own text.
    EXPECT_EQ(refusal([&] { svc.openDay(DayWorld::kDep, w->day.addDays(1)); }),
              std::make_pair(int(DayRefusal::Closed), QStringLiteral("Табель не рассчитан, но закрыт!")));
    // The stored day still opens: closed, not calculated, same header.
    const DayStatus st = svc.openDay(DayWorld::kDep, w->day);
    EXPECT_TRUE(st.closed);
    EXPECT_FALSE(st.calculated);
    EXPECT_EQ(st.codTab, cod);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);
}

TEST_P(DayService, ACancelledCalculationLeavesTheStoredDayAndReleasesTheLock)
{
    DepartmentDayService svc(w->session);
    // A first full run stores the day that the cancelled run must leave as it was.
    const int cod = svc.recalculateDay(DayWorld::kDep, w->day, false).codTab;
    const auto before = stored(cod, w->day);
    const int errorsBefore = w->count("select count(*) from TABU_ERRDIARY");
    // New door events would change the day; the run is stopped half-way.
    w->visit(34, 8, 0, 17, 0);
    // The progress callback returns false once done reaches half of total (with total 4, at done
    // 2), which stops the run with a UserError.
    EXPECT_THROW(
        svc.recalculateDay(DayWorld::kDep, w->day, false, [](int done, int total) { return done < total / 2; }),
        UserError);
    const auto after = stored(cod, w->day);
    ASSERT_EQ(after.size(), before.size());
    // Every stored fact is unchanged, so nothing the cancelled run wrote is left in the stored
    // day.
    for (const auto &[id, r] : before)
        EXPECT_EQ(after.at(id).fact, r.fact) << id;
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY"), errorsBefore);
    // The lock is released even though the run threw.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);
    // The next run calculates the new events.
    svc.recalculateDay(DayWorld::kDep, w->day, false);
    // 34's new 08:00-17:00 visit gives 8 hours once the run completes.
    EXPECT_EQ(stored(cod, w->day)[34].fact.dur, Duration::hours(8));
}

TEST_P(DayService, OneEmployeeIsRecalculatedAlone)
{
    DepartmentDayService svc(w->session);
    const int cod = svc.openDay(DayWorld::kDep, w->day).codTab;
    w->visit(34, 8, 0, 17, 0);
    w->visit(35, 8, 0, 17, 0);
    // Only employee 34 is recalculated, although 35 also has new events.
    svc.recalculateEmployee(DayWorld::kDep, w->day, 34);
    auto rows = stored(cod, w->day);
    EXPECT_EQ(rows[34].fact.dur, Duration::hours(8));
    EXPECT_EQ(rows[35].fact.dur, Duration::hours(0)); // not recalculated
    // 34's no-show error is replaced by the new result, which has no error.
    EXPECT_EQ(errors(34), QStringList());
    EXPECT_EQ(errors(35), QStringList{"12.03.2024  неявка"});
    // Still four rows: 34's row was replaced, not added.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 4);
    // The single-employee recalculation writes its own journal row with this comment.
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'"), 1);
}

TEST_P(DayService, ClosingTheMonthFillsTheRestWithPlannedValues)
{
    DepartmentDayService svc(w->session);
    const int cod = svc.recalculateDay(DayWorld::kDep, w->day, false).codTab;
    // The two days after the calculated day; only 31 and 32 are planned on d13 and only 31 on d14.
    const Moment d13 = w->day.addDays(1), d14 = w->day.addDays(2);
    w->plan(31, d13);
    w->plan(32, d13);
    w->plan(31, d14);
    // The flags follow the employee-day tests' order WTime, WDay, PDay.
    w->absenceType(3, "Б", true, false, false);  // sick leave, counted as worked
    w->absenceType(4, "А", false, false, false); // leave without pay
    w->absence(31, 3, d13, d13);
    w->absence(32, 4, d13, d13);

    ScriptedInteraction ui;
    // The errors from the calculated day are not yet processed, so closing is refused with a
    // message and no question.
    EXPECT_FALSE(svc.closeMonth(DayWorld::kDep, w->day, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Найдены необработанные ошибки! Табель не закрыт.");
    // Marks every error processed so the next attempt gets as far as the question.
    db::Query(w->tab.db(), "update TABU_ERRDIARY set Correct='1'").exec();

    ui.messages.clear();
    // The scripted dialog answers the fill question with no.
    ui.confirmAnswers = {false};
    EXPECT_FALSE(svc.closeMonth(DayWorld::kDep, w->day, ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0],
              "Табель не рассчитан до конца месяца. На период с 13.03.2024 по 31.03.2024 будет выполнено "
              "автоматическое заполнение плановыми показателями.\n Продолжить закрытие?");
    // Declining stores nothing after the calculated day.
    EXPECT_EQ(
        db::Query(w->tab.db(), "select count(*) from TABU_TSHEETDAYS where DAT>:d").bind(":d", w->day).scalar().toInt(),
        0);

    ui.confirmAnswers = {true};
    ASSERT_TRUE(svc.closeMonth(DayWorld::kDep, w->day, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Табель закрыт. На период с 13.03.2024 по 31.03.2024 выполнено автоматическое заполнение.");
    const DepTab tab = FindDepTab(w->tab.db(), DayWorld::kDep, w->day, "x", false);
    EXPECT_TRUE(tab.closed());
    // lastCalc stays on the calculated day; the automatic fill does not move it.
    EXPECT_EQ(tab.lastCalc, w->day);
    auto rows13 = stored(cod, d13);
    // Only the two employees planned on d13 get rows.
    ASSERT_EQ(rows13.size(), 2u);
    // Sick leave counted as worked: type 3 and the planned 8 hours from the planned 08:00 start.
    EXPECT_EQ(rows13[31].fact.tp, 3);
    EXPECT_EQ(rows13[31].fact.dur, Duration::hours(8));
    EXPECT_EQ(rows13[31].fact.in, d13 + Duration::hours(8));
    // Leave without pay: type 4, no duration, arrival at midnight of the day, while the plan keeps
    // its 8 hours.
    EXPECT_EQ(rows13[32].fact.tp, 4);
    EXPECT_EQ(rows13[32].fact.dur, Duration());
    EXPECT_EQ(rows13[32].fact.in, d13);
    EXPECT_EQ(rows13[32].plan.dur, Duration::hours(8));
    // A day without an absence copies the plan into the fact.
    EXPECT_EQ(stored(cod, d14)[31].fact, stored(cod, d14)[31].plan);
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where Comm='13.03.2024 график не найден! Табель не может "
                       "быть рассчитан.'"),
              3);
    // Closing leaves no lock behind.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);
    EXPECT_EQ(
        w->count("select count(*) from TABU_TKEEPING where COD_EVENT=27 and OBJ='Табель за Март 2024 для Цех сборки'"),
        1);

    ui.messages.clear();
    // A closed timesheet is refused before any check on errors or dates.
    EXPECT_FALSE(svc.closeMonth(DayWorld::kDep, w->day, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Табель уже закрыт.");
}

TEST_P(DayService, ProceduresOfOneEmployee)
{
    db::Database &t = w->tab.db();
    const Moment d = w->day;
    // The planned day and the absence of a date.
    EXPECT_GT(FindGraph(t, 31, monthOf(d), d), 0);
    EXPECT_EQ(FindGraph(t, 31, monthOf(d), d.addDays(1)), 0);
    w->absenceType(3, "Б", true, false, true);
    w->absence(31, 3, d.addDays(-3), d);
    // The absence from d-3 to d covers d; FindAbs returns its code, short name and flags, and code
    // 0 for the next day.
    const AbsenceHit a = FindAbs(t, 31, d);
    EXPECT_EQ(a.code, 3);
    EXPECT_EQ(a.shortName, "Б");
    EXPECT_TRUE(a.WTime && !a.WDay && a.PDay);
    EXPECT_EQ(FindAbs(t, 31, d.addDays(1)).code, 0);

    // Door events of the contour only, two entries in a row, and the leave passes.
    w->event(31, d + Duration::hm(14, 0), 7);
    // This second entry of kind 7 is at reader 900, outside the contour.
    w->event(31, d + Duration::hm(15, 0), 7, 900);
    SelManEvent(w->vorta.db(), t, d, d + Duration::days(1), 1031, 0, 5, 31, 77);
    // CheckTabCalc flags the two entries in a row but no exit error.
    TabCalcCheck c = CheckTabCalc(t, 77);
    EXPECT_EQ(c.NRow, 5);
    EXPECT_TRUE(c.ErrIn);
    EXPECT_FALSE(c.ErrOut);
    // A leave pass of type '1' from 11:00 to 14:00 for employee 31.
    db::Query(t, "insert into TABU_LEAVEPASS (USER_ID, TypePass, DatBeg, DatEnd) values (31, '1', :b, :e)")
        .bind(":b", d + Duration::hm(11, 0))
        .bind(":e", d + Duration::hm(14, 0))
        .exec();
    // 11:00-14:00 less the 12:00-13:00 break: two hours unpaid.
    EXPECT_EQ(InsCalcLPass(t, 77, 31, d + Duration::hours(8), d + Duration::hours(17), d + Duration::hours(12),
                           d + Duration::hours(13), d, d, c.NRow),
              120);
    // The leave pass adds two rows to calculation 77: 5 becomes 7.
    c = CheckTabCalc(t, 77);
    EXPECT_EQ(c.NRow, 7);

    // A night shift running into the next planned day joins it.
    w->plan(36, d, 20, 12);
    w->plan(36, d.addDays(1), 8, 9);
    const BigGraph g = CheckBigGraph(t, 36, d, d + Duration::hours(20), d + Duration::hours(32));
    EXPECT_FALSE(g.FGrB);
    EXPECT_TRUE(g.FGrE);
    // A day shift with no planned next day joins nothing.
    EXPECT_FALSE(CheckBigGraph(t, 31, d, d + Duration::hours(8), d + Duration::hours(17)).FGrE);
}

// Names each instantiation by its engine.
INSTANTIATE_TEST_SUITE_P(Engines, DayService, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
