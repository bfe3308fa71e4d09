// Processing the errors of a department day and recalculating an employee over a period:
// marks set and taken back, a correction that recalculates and stores the day in one
// transaction (and stores nothing when it fails), the register rights, closed and locked
// days refused.
#include "dayworld.h"
#include "deviations/leavepass.h"
#include "timesheet/calclock.h"
#include "timesheet/departmentday.h"
#include "timesheet/errorprocessing.h"
#include "timesheet/recalc.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

// Runs every test once per database engine (see the instantiation at the end). SetUp recalculates
// the department's days so the error diary already holds rows that the tests then mark, correct or
// leave alone.
class ErrorWork : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        // A fresh DayWorld per test means no diary marks, locks or stored days carry over between
        // tests.
        w = std::make_unique<DayWorld>(GetParam());
        w->addEmployee(31, "Андреев");
        w->addEmployee(32, "Борисов");
        w->addEmployee(34, "Григорьев");
        // All three employees are planned on 11 to 13 March 2024; visits below fall on w->day,
        // which the tests treat as the 12th, so 34 has a "неявка" row on each of the three days.
        for (int id : {31, 32, 34})
            for (int d = 11; d <= 13; ++d)
                w->plan(id, Moment::date(2024, 3, d));
        w->visit(31, 8, 0, 17, 0);
        // Arriving at 8:30 against 31's 8:00 gives the "опоздание на 00:30" row the tests expect
        // for 32.
        w->visit(32, 8, 30, 17, 0); // late by 30 minutes
        // 34 does not come on the 12th: "неявка".
        DepartmentDayService svc(w->session);
        // codTab is overwritten on each pass, so it keeps the timesheet code returned for the
        // 13th; the tests use it for the 12th as well.
        for (int d = 11; d <= 13; ++d)
            codTab = svc.recalculateDay(DayWorld::kDep, Moment::date(2024, 3, d), false).codTab;
    }

    // Texts and marks of the employee's diary rows of a day, "text|1" or "text|0".
    QStringList diary(int userId, int day = 12)
    {
        // Ordered by CODE so the list compares in a fixed order; ErrDay holds the day of the
        // month, bound here as a plain int.
        db::Query q(w->tab.db(), "select Comm, Correct from TABU_ERRDIARY where USER_ID=:id and ErrDay=:d order by CODE");
        q.bind(":id", userId).bind(":d", day).exec();
        QStringList out;
        while (q.next())
            out << q.text(0) + u'|' + q.text(1);
        return out;
    }

    // Returns the fact duration stored for the user on that March day, or -1 ms when no row
    // exists, which keeps "no row" apart from a stored zero.
    Duration storedFact(int userId, int day = 12)
    {
        for (const EmployeeRows &r : readStoredDay(w->tab.db(), codTab, Moment::date(2024, 3, day)))
            if (r.userId == userId)
                return r.fact.dur;
        return Duration::ms(-1);
    }

    // Counts protocol rows of event 6 with exactly this text; each processing action is expected
    // to add one, a refused or failed one none.
    int protocol(const QString &text)
    {
        return db::Query(w->tab.db(), "select count(*) from TABU_TKEEPING where COD_EVENT=6 and EVENT_=:t")
            .bind(":t", text)
            .scalar()
            .toInt();
    }

    // Brace order is timesheet code, department, day, user; most tests work on employee 34's
    // missed 12th.
    ErrorDay day34() const { return {codTab, DayWorld::kDep, w->day, 34}; }

    std::unique_ptr<DayWorld> w;
    int codTab = 0;
};

TEST_P(ErrorWork, ErrorsAreMarkedAndUnmarked)
{
    ErrorProcessingService svc(w->session);
    EXPECT_EQ(diary(32), QStringList{"12.03.2024  опоздание на 00:30|0"});
    // ASSERT because the CODE lookup below needs this row to exist.
    ASSERT_EQ(svc.employeeErrors({codTab, DayWorld::kDep, w->day, 32}), QStringList{"12.03.2024  опоздание на 00:30"});

    // One row, from the daily timesheet, and back.
    const int code = db::Query(w->tab.db(), "select CODE from TABU_ERRDIARY where USER_ID=32 and ErrDay=12").scalar().toInt();
    // markRow sets or clears the mark of one diary row, found by its CODE.
    svc.markRow(codTab, code, true);
    EXPECT_EQ(diary(32), QStringList{"12.03.2024  опоздание на 00:30|1"});
    svc.markRow(codTab, code, false);
    EXPECT_EQ(diary(32), QStringList{"12.03.2024  опоздание на 00:30|0"});

    // Without correction: all the employee's errors of that day, no other day, no other employee.
    svc.markWithoutCorrection(day34(), "Григорьев Иван Петрович", "12.03.2024  неявка");
    // Only the 12th is marked; the 13th of the same employee and 32's row keep 0.
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  неявка|1"});
    EXPECT_EQ(diary(34, 13), QStringList{"13.03.2024  неявка|0"});
    EXPECT_EQ(diary(32), QStringList{"12.03.2024  опоздание на 00:30|0"});
    EXPECT_EQ(protocol("Обработка ошибок в табеле без исправления"), 1);
    // Marking without correction leaves the stored day as calculated: the absent day's fact stays
    // an empty Duration.
    EXPECT_EQ(storedFact(34), Duration());

    // Without the calculation right nothing is marked.
    w->session.keeper.rights = "LYEB";
    // The rights string lacks "C"; both kinds of marking are refused and the diary stays as it
    // was.
    EXPECT_THROW(svc.markRow(codTab, code, true), DayRefusal);
    EXPECT_THROW(svc.markWithoutCorrection({codTab, DayWorld::kDep, w->day, 32}, "x", "y"), DayRefusal);
    EXPECT_EQ(diary(32), QStringList{"12.03.2024  опоздание на 00:30|0"});
}

TEST_P(ErrorWork, ACorrectionRecalculatesStoresAndMarks)
{
    ErrorProcessingService svc(w->session);
    // The employee did come; the events reach the access-control log late.
    w->visit(34, 8, 0, 16, 0);
    // The day is recalculated from the new 8:00–16:00 events and stored; with the same plan an
    // 8:00–17:00 visit stores 8 hours, so leaving an hour earlier gives 7.
    svc.recalculateAndStore(day34(), "Григорьев Иван Петрович", "12.03.2024  неявка");
    EXPECT_EQ(storedFact(34), Duration::hours(7));
    // The recalculation found early leave; that new error is processed as well.
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  выход раньше окончания рабочего дня на 01:00|1"});
    // Only the corrected day changes; the 13th keeps its unmarked row.
    EXPECT_EQ(diary(34, 13), QStringList{"13.03.2024  неявка|0"});
    EXPECT_EQ(protocol("Обработка ошибки в табеле с исправлением"), 1);
    // The correction leaves no row in TABU_TSHEETINWORK, the table that holds day locks.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);
}

TEST_P(ErrorWork, AFailedCorrectionStoresAndMarksNothing)
{
    ErrorProcessingService svc(w->session);
    db::Database &t = w->tab.db();
    w->visit(34, 8, 0, 17, 0);
    deviations::LeavePassService passes(w->session);
    // The pass is stored by the edit, then the database refuses a statement: the whole
    // correction is rolled back.
    const auto failing = [&] {
        deviations::LeavePass p;
        p.userId = 34;
        p.nDoc = "7";
        // The pass covers 10:00 to 11:00 of w->day.
        p.datBeg = w->day + Duration::hours(10);
        p.datEnd = w->day + Duration::hours(11);
        passes.save(p);
        // The statement fails after the pass is saved; the checks below expect the saved pass to
        // be rolled back with the rest.
        db::Query(t, "insert into NO_SUCH_TABLE (X) values (1)").exec();
    };
    // The DbError comes through editAndRecalculate unchanged.
    EXPECT_THROW(svc.editAndRecalculate(RegisterEdit::LeavePass, day34(), failing, "Григорьев", "неявка"), DbError);
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS"), 0);
    EXPECT_EQ(storedFact(34), Duration());
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  неявка|0"});
    EXPECT_EQ(protocol("Обработка ошибки в табеле с исправлением"), 0);
    // The day lock is released on failure as well.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);

    // The same edit without the failure goes through as one.
    const auto good = [&] {
        deviations::LeavePass p;
        p.userId = 34;
        p.nDoc = "7";
        p.datBeg = w->day + Duration::hours(10);
        p.datEnd = w->day + Duration::hours(11);
        passes.save(p);
    };
    svc.editAndRecalculate(RegisterEdit::LeavePass, day34(), good, "Григорьев", "неявка");
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS"), 1);
    // With the 10:00–11:00 pass the 8:00–17:00 day stores 8 hours, and the recalculation leaves no
    // diary row for the 12th.
    EXPECT_EQ(storedFact(34), Duration::hours(8));
    EXPECT_EQ(diary(34), QStringList());
    EXPECT_EQ(protocol("Обработка ошибки в табеле с исправлением"), 1);
}

TEST_P(ErrorWork, RegisterEditsNeedTheRegistersRights)
{
    ErrorProcessingService svc(w->session);
    const struct {
        RegisterEdit edit;
        const char *message;
    } cases[] = {
        {RegisterEdit::PlannedDay, "Недостаточно прав для изменения рабочих графиков!"},
        {RegisterEdit::LeavePass, "Недостаточно прав для оформления увольнительных!"},
        {RegisterEdit::Overtime, "Недостаточно прав для оформления сверхурочных!"},
        {RegisterEdit::Absence, "Недостаточно прав для ввода отсутствий по уважительным причинам!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The calculation right and every register's right but this one.
        QString rights = "CELYB";
        // registerRight gives a single character, removed from "CELYB" so that only this
        // register's right is missing.
        rights.remove(registerRight(c.edit));
        w->session.keeper.rights = rights;
        EXPECT_FALSE(svc.canEdit(c.edit));
        bool edited = false;
        try {
            // The edit callback must not run when refused; edited is checked after the catch.
            svc.editAndRecalculate(c.edit, day34(), [&] { edited = true; }, "Григорьев", "неявка");
            ADD_FAILURE() << "refused edit went through";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(edited);
        // The register's right alone is not enough either.
        w->session.keeper.rights = QString(registerRight(c.edit));
        EXPECT_FALSE(svc.canEdit(c.edit));
        EXPECT_THROW(svc.editAndRecalculate(c.edit, day34(), [&] { edited = true; }, "Г", "н"), DayRefusal);
        EXPECT_FALSE(edited);
        // "C" together with the register's right is what canEdit accepts.
        w->session.keeper.rights = "C" + QString(registerRight(c.edit));
        EXPECT_TRUE(svc.canEdit(c.edit));
    }
    // None of the refused edits touched the diary or wrote a protocol entry.
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  неявка|0"});
    EXPECT_EQ(protocol("Обработка ошибки в табеле с исправлением"), 0);
}

TEST_P(ErrorWork, PeriodRecalculationReplacesOnlyTheRange)
{
    w->visit(34, 8, 0, 17, 0); // he came on the 12th after all
    w->event(34, Moment::dateTime(2024, 3, 13, 8, 0), 7);
    w->event(34, Moment::dateTime(2024, 3, 13, 17, 0), 8);
    // Marks the 11th as processed so the test can show a narrow range keeps the mark and the full
    // range does not.
    db::Query(w->tab.db(), "update TABU_ERRDIARY set Correct='1' where USER_ID=34 and ErrDay=11").exec();

    // Begin and end are both w->day, so only the 12th is recalculated.
    const EmployeeRecalcResult r =
        recalculateEmployeePeriod(w->session, {DayWorld::kDep, 34, w->day, w->day, std::nullopt});
    EXPECT_EQ(r.days, 1);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(storedFact(34), Duration::hours(8));
    EXPECT_EQ(diary(34), QStringList());
    // The days around it are as they were.
    EXPECT_EQ(diary(34, 11), QStringList{"11.03.2024  неявка|1"});
    EXPECT_EQ(diary(34, 13), QStringList{"13.03.2024  неявка|0"});
    EXPECT_EQ(storedFact(34, 13), Duration());
    // 32's 12th is untouched: 8:30 to 17:00 against 8 hours for 8:00–17:00 gives 7:30.
    EXPECT_EQ(storedFact(32), Duration::hm(7, 30));
    // Three stored rows remain for 34: the period replaced only the 12th's row.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS where USER_ID=34"), 3);
    // The period recalculation writes one protocol event 14 whose OBJ mentions "период".
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and OBJ like '%период%'"), 1);

    // The whole range: the 13th is recalculated as well; the processed 11th is not kept.
    recalculateEmployeePeriod(w->session, {DayWorld::kDep, 34, Moment::date(2024, 3, 11), Moment::date(2024, 3, 13), {}});
    // Recalculating the 11th rebuilds its diary row with the mark back at 0.
    EXPECT_EQ(diary(34, 11), QStringList{"11.03.2024  неявка|0"});
    // The 13th now has 8:00 and 17:00 events, so it stores 8 hours and has no error row.
    EXPECT_EQ(diary(34, 13), QStringList());
    EXPECT_EQ(storedFact(34, 13), Duration::hours(8));
}

TEST_P(ErrorWork, PeriodRecalculationRefusals)
{
    const Moment d = w->day;
    // Cases 2 and 3 pass 1 March as the last field; a begin of 29 February or an end of 1 April is
    // refused with the month message. The last case ends after the 13th, the last day SetUp
    // calculated.
    const struct {
        EmployeeRecalc r;
        const char *message;
    } cases[] = {
        {{DayWorld::kDep, 0, d, d, {}}, "Не выбран сотрудник!"},
        {{DayWorld::kDep, 34, Moment::date(2024, 2, 29), d, Moment::date(2024, 3, 1)}, "Дата выходит за границы месяца!"},
        {{DayWorld::kDep, 34, d, Moment::date(2024, 4, 1), Moment::date(2024, 3, 1)}, "Дата выходит за границы месяца!"},
        {{DayWorld::kDep, 34, d, d.addDays(-1), {}}, "Некорректный период!"},
        {{DayWorld::kDep, 34, d, Moment::date(2024, 3, 20), {}}, "Последняя рассчитанная дата табеля 13.03.2024!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            recalculateEmployeePeriod(w->session, c.r);
            ADD_FAILURE() << "not refused";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
    // The same period checked directly gives a PastLastCalc that carries the 13th as the last
    // calculated date.
    try {
        checkEmployeeRecalc(w->session, cases[4].r);
    } catch (const PastLastCalc &e) {
        EXPECT_EQ(e.lastCalc(), Moment::date(2024, 3, 13));
    }
    // No refusal changed the diary.
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  неявка|0"});
}

TEST_P(ErrorWork, ClosedMonthsAndLockedDaysAreRefused)
{
    db::Database &t = w->tab.db();
    w->visit(34, 8, 0, 17, 0);
    ErrorProcessingService svc(w->session);
    const EmployeeRecalc period{DayWorld::kDep, 34, Moment::date(2024, 3, 11), Moment::date(2024, 3, 13), {}};

    // Another timekeeper calculates the 13th.
    db::Query(t, "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) values (900, 30, "
                 ":d, :s, 'petrova')")
        .bind(":d", Moment::date(2024, 3, 13))
        .bind(":s", serverNow(t))
        .exec();
    // The period 11–13 meets the foreign lock on the 13th and is refused as Locked.
    try {
        recalculateEmployeePeriod(w->session, period);
        ADD_FAILURE() << "a locked day was recalculated";
    } catch (const DayRefusal &e) {
        EXPECT_EQ(e.kind(), DayRefusal::Locked);
    }
    // The locks taken for the 11th and 12th went with the refusal; his 11th is untouched.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 1);
    EXPECT_EQ(diary(34, 11), QStringList{"11.03.2024  неявка|0"});
    // Moving the foreign lock to w->day makes the single-day correction meet it.
    db::Query(t, "update TABU_TSHEETINWORK set WorkDay=:d").bind(":d", w->day).exec();
    try {
        svc.recalculateAndStore(day34(), "Григорьев", "неявка");
        ADD_FAILURE() << "a locked day was recalculated";
    } catch (const DayRefusal &e) {
        EXPECT_EQ(e.kind(), DayRefusal::Locked);
    }
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  неявка|0"});
    // Locks are cleared so the next refusals come only from the closed timesheet.
    db::Query(t, "delete from TABU_TSHEETINWORK").exec();

    // A closed timesheet: nothing changes.
    db::Query(t, "update TABU_TIMESHEET set STATUS_ID=1").exec();
    // i = 0 corrects a day, i = 1 recalculates the period; the comma with void() gives both
    // branches of ?: type void.
    for (int i = 0; i < 2; ++i) {
        try {
            i ? recalculateEmployeePeriod(w->session, period), void()
              : svc.recalculateAndStore(day34(), "Григорьев", "неявка");
            ADD_FAILURE() << "a closed timesheet was changed";
        } catch (const DayRefusal &e) {
            EXPECT_EQ(e.kind(), DayRefusal::Closed);
            EXPECT_EQ(e.text(), "Табель закрыт! Изменения запрещены.");
        }
    }
    // After both refusals the stored day and the diary are as SetUp left them.
    EXPECT_EQ(storedFact(34), Duration());
    EXPECT_EQ(diary(34), QStringList{"12.03.2024  неявка|0"});
}

// Each engine from testEngines becomes a separate instantiation, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ErrorWork, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
