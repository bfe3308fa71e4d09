// The administration of stored timesheets: the control list, reopening, readiness by
// days read back from its workbook, deletion of old timesheets over a range, the list of
// locked department days and the checks of the parameters dialog.
#include "dayworld.h"
#include "timesheet/calccontrol.h"
#include "timesheet/departmentday.h"
#include "xlsx/reader.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

// Parameterised by database engine; each test builds a fresh DayWorld, so the codes handed out by
// sheet() start again at 1.
class CalcControl : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override { w = std::make_unique<DayWorld>(GetParam()); }

    // A timesheet of dep for month with one stored day and one error of employee user.
    int sheet(int dep, int year, int month, int user = 50)
    {
        db::Database &t = w->tab.db();
        // Codes come from lastCode, so the timesheets of one test get 1, 2, 3 in creation order.
        const int code = ++lastCode;
        const Moment m = Moment::date(year, month, 1);
        // LastCalc equals MON, the first of the month, and LastCalculatedDateOfAMonth reads it
        // back.
        db::Query(t, "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON, LastCalc, Nickname, STATUS_ID) values "
                     "(:c, :d, :m, :m, 'admin', 0)")
            .bind(":c", code)
            .bind(":d", dep)
            .bind(":m", m)
            .exec();
        // Each timesheet gets one stored day and one uncorrected error (Correct '0'), both on the
        // first of the month, which gives deletions something to count.
        db::Query(t, "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT, COD_ABS) values (:c, :u, :m, 0)")
            .bind(":c", code)
            .bind(":u", user)
            .bind(":m", m)
            .exec();
        db::Query(t, "insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, DAT, Comm, Correct) values (:c, :u, 1, :m, "
                     "'x', '0')")
            .bind(":c", code)
            .bind(":u", user)
            .bind(":m", m)
            .exec();
        return code;
    }

    // Lists every stored header as department:month, e.g. "30:04" for department 30 in April,
    // ordered by department and then month; the year is left out.
    QStringList headers()
    {
        db::Query q(w->tab.db(), "select DEPARTMENT_ID, MON from TABU_TIMESHEET order by DEPARTMENT_ID, MON");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.text(0) + u':' + q.moment(1)->toString(u"MM");
        return out;
    }

    std::unique_ptr<DayWorld> w;
    int lastCode = 0;
};

TEST_P(CalcControl, ReadinessByDaysIsWrittenAndReadBack)
{
    w->addEmployee(31, "Андреев");
    w->addEmployee(34, "Григорьев");
    // Both employees get planned days from 11 to 13 March.
    for (int d = 11; d <= 13; ++d)
        for (int id : {31, 34})
            w->plan(id, Moment::date(2024, 3, d));
    for (int d = 11; d <= 13; ++d) {
        const Moment day = Moment::date(2024, 3, d);
        for (int id : {31, 34}) {
            if (id == 34 && d == 12)
                continue; // he does not come on the 12th: an error of that day
            w->event(id, day + Duration::hours(8), 7);
            w->event(id, day + Duration::hours(17), 8);
        }
    }
    // The three days are recalculated in turn into one timesheet, and code keeps the timesheet
    // code of the last call.
    DepartmentDayService days(w->session);
    int code = 0;
    for (int d = 11; d <= 13; ++d)
        code = days.recalculateDay(DayWorld::kDep, Moment::date(2024, 3, d), false).codTab;
    // The 13th had an error that is processed.
    db::Query(w->tab.db(), "insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, DAT, Comm, Correct) values (:c, 31, "
                           "13, :d, 'x', '1')")
        .bind(":c", code)
        .bind(":d", Moment::date(2024, 3, 13))
        .exec();

    CalcControlService svc(w->session);
    // Readiness gives one entry per stored day. Only the 12th is false, because of employee 34's
    // no-show; the error added on the 13th is marked corrected ('1') and does not count against
    // it.
    const auto ready = svc.readiness(code);
    ASSERT_EQ(ready.size(), 3u);
    EXPECT_TRUE(ready[0].allProcessed);
    EXPECT_FALSE(ready[1].allProcessed);
    EXPECT_TRUE(ready[2].allProcessed);

    // ScriptedInteraction records the questions and answers them from confirmAnswers; none are
    // queued here.
    ScriptedInteraction ui;
    const QString path = w->dir.filePath("ready.xlsx");
    // The first write finds no file, so nothing is asked and the path comes back.
    ASSERT_EQ(svc.writeReadiness(code, ui, path), path);
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    const xlsx::Sheet &sh = book.sheet(0);
    // cell reads by A1-style reference, while the loop below uses zero-based row and column, so
    // row 7 is A8, the 11th.
    const auto cell = [&](const char *ref) { return sh.value(xlsx::CellRef(ref)).text(); };
    EXPECT_EQ(cell("A1"), "Готовность табеля по дням");
    EXPECT_EQ(cell("A2"), "Цех сборки");
    EXPECT_EQ(cell("A4"), "Табель за март 2024");
    EXPECT_EQ(cell("A5"), "Последняя рассчитанная дата - 13.03.2024");
    EXPECT_EQ(cell("A7"), "Дата");
    EXPECT_EQ(cell("B7"), "Все ошибки обработаны");
    const char *expected[][2] = {{"11.03.2024", "Да"}, {"12.03.2024", "Нет"}, {"13.03.2024", "Да"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sh.value(7 + i, 0).text(), QString::fromUtf8(expected[i][0]));
        EXPECT_EQ(sh.value(7 + i, 1).text(), QString::fromUtf8(expected[i][1]));
    }
    // Row index 10 (A11) is empty, so three days give exactly three rows.
    EXPECT_TRUE(sh.value(10, 0).text().isEmpty());
    // The reader keeps number formats only: the layout is checked on the model.
    const xlsx::Workbook model = CalcControlService::readinessWorkbook(svc.readinessHeader(code), ready);
    EXPECT_TRUE(model.sheet(0).style(xlsx::CellRef("A7")).bold);
    EXPECT_TRUE(model.sheet(0).style(xlsx::CellRef("B7")).wrap);
    EXPECT_EQ(model.sheet(0).style(xlsx::CellRef("B10")).borders, xlsx::Borders::all(xlsx::Border::Thin));
    EXPECT_FALSE(model.sheet(0).style(xlsx::CellRef("B8")).bold);

    // An existing file is replaced only when confirmed.
    EXPECT_EQ(svc.writeReadiness(code, ui, path), QString());
    EXPECT_EQ(ui.questions.size(), 1);
}

TEST_P(CalcControl, DeletingADepartmentRangeTakesItsChildrenOnlyWhenAsked)
{
    db::Database &v = w->vorta.db();
    // Department 31 becomes a child of 30, so withChildren reaches it. Department 12 is outside
    // both requests and survives.
    db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (31, 'Участок сборки')").exec();
    db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (31, 30, 1)").exec();
    // Twelve headers: departments 30, 31 and 12 for each month from January to April 2023.
    for (int dep : {30, 31, 12})
        for (int m = 1; m <= 4; ++m)
            sheet(dep, 2023, m);
    CalcControlService svc(w->session);
    OldTimesheets c;
    c.mode = OldTimesheets::Mode::Department;
    c.department = 30;
    c.firstMonth = Moment::date(2023, 1, 1);
    c.lastMonth = Moment::date(2023, 3, 1);

    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    // The first round covers department 30 alone from January to March, so its three headers go
    // while April and the other departments stay.
    auto res = svc.deleteOld(c, ui);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->timesheets, 3);
    EXPECT_EQ(ui.questions,
              QStringList{"Удалить табель подразделения \"Цех сборки\" за период с января 2023г. по март 2023г. ?"});
    EXPECT_EQ(headers(), (QStringList{"12:01", "12:02", "12:03", "12:04", "30:04", "31:01", "31:02", "31:03", "31:04"}));

    // The second round takes 30 with its child 31 through April: 30's April plus 31's four months
    // make five.
    c.withChildren = true;
    c.lastMonth = Moment::date(2023, 4, 1);
    ui.confirmAnswers = {true};
    res = svc.deleteOld(c, ui);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->timesheets, 5);
    EXPECT_EQ(headers(), (QStringList{"12:01", "12:02", "12:03", "12:04"}));
    // Their days and errors went with them.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 4);
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY"), 4);
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=19"), 2);
}

TEST_P(CalcControl, DeletingAnEmployeeRangeCrossesDepartments)
{
    // Employee 50 has rows in January (dep 30), February (dep 12) and May (dep 30); employee 51
    // has February in dep 19.
    sheet(30, 2023, 1, 50);
    sheet(12, 2023, 2, 50);
    sheet(19, 2023, 2, 51);
    sheet(30, 2023, 5, 50);
    CalcControlService svc(w->session);
    OldTimesheets c; // no mode chosen: the employee
    c.userId = 50;
    c.firstMonth = Moment::date(2023, 1, 1);
    c.lastMonth = Moment::date(2023, 3, 1);
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    // Employee mode removes user 50's days and errors from January to March across departments:
    // two of each. May's rows and user 51's row remain.
    const auto res = svc.deleteOld(c, ui);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->days, 2);
    EXPECT_EQ(res->errors, 2);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS where USER_ID=50"), 1);
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=50"), 1);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS where USER_ID=51"), 1);
    EXPECT_EQ(headers().size(), 4); // headers stay in this mode
}

TEST_P(CalcControl, DeletionChecksAndTheWarningAboutToday)
{
    sheet(30, 2024, 3);
    CalcControlService svc(w->session);
    // base is a valid department request for January to March 2024, which includes the current
    // month.
    const auto base = [] {
        OldTimesheets c;
        c.mode = OldTimesheets::Mode::Department;
        c.department = 30;
        c.firstMonth = Moment::date(2024, 1, 1);
        c.lastMonth = Moment::date(2024, 3, 1);
        return c;
    };
    // Each refusal changes one field of base and must throw UserError with its message before any
    // question is asked: no department, employee mode without an employee, no end month, or a
    // start after the end.
    const struct {
        void (*change)(OldTimesheets &);
        const char *message;
    } refusals[] = {
        {[](OldTimesheets &c) { c.department.reset(); }, "Укажите подразделение!"},
        {[](OldTimesheets &c) { c.mode = OldTimesheets::Mode::Employee; }, "Укажите сотрудника!"},
        {[](OldTimesheets &c) { c.lastMonth.reset(); }, "Задайте период!"},
        {[](OldTimesheets &c) { c.firstMonth = Moment::date(2024, 4, 1); }, "Некорректный период!"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.message);
        OldTimesheets c = base();
        r.change(c);
        ScriptedInteraction ui;
        try {
            svc.deleteOld(c, ui);
            ADD_FAILURE() << "not refused";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(r.message));
        }
        EXPECT_TRUE(ui.questions.isEmpty());
    }

    // Today (14.03.2024) lies in the range: the warning comes first, and No stops. It
    // also comes when the range ends in the current month, and not for an older range.
    const QString warning = "Период удаляемых табелей захватывает текущий месяц. Продолжить удаление?";
    ScriptedInteraction ui;
    ui.confirmAnswers = {false};
    // Declining the warning returns an empty result and leaves the March header in place.
    EXPECT_FALSE(svc.deleteOld(base(), ui));
    EXPECT_EQ(ui.questions, QStringList{warning});
    EXPECT_EQ(headers().size(), 1);
    EXPECT_TRUE(svc.rangeHoldsToday(Moment::date(2024, 3, 1), Moment::date(2024, 5, 1)));
    EXPECT_FALSE(svc.rangeHoldsToday(Moment::date(2024, 1, 1), Moment::date(2024, 2, 1)));
    EXPECT_FALSE(svc.rangeHoldsToday(Moment::date(2024, 4, 1), Moment::date(2024, 5, 1)));

    // Without right "F" nothing is asked or deleted.
    w->session.keeper.rights = "CQ";
    ScriptedInteraction none;
    EXPECT_THROW(svc.deleteOld(base(), none), UserError);
    EXPECT_TRUE(none.questions.isEmpty());
}

TEST_P(CalcControl, ReopeningAndTheLockList)
{
    // sheet() stores STATUS_ID 0, so the first reopen only reports that the timesheet is not
    // closed.
    const int code = sheet(30, 2024, 3);
    db::Database &t = w->tab.db();
    CalcControlService svc(w->session);
    ScriptedInteraction ui;
    EXPECT_FALSE(svc.reopen(code, ui));
    EXPECT_EQ(ui.texts(), QStringList{"Табель не закрыт."});

    // Closes the timesheet by hand; without a where clause the update reaches the only header.
    db::Query(t, "update TABU_TIMESHEET set STATUS_ID=1, CloseDate=:d, NicknameClose='admin'")
        .bind(":d", w->day)
        .exec();
    // The first reopen is declined and the timesheet stays closed. The second is confirmed and
    // clears the close date and the closer's nickname.
    ui.confirmAnswers = {false, true};
    EXPECT_FALSE(svc.reopen(code, ui));
    EXPECT_TRUE(svc.timesheet(code)->closed);
    EXPECT_TRUE(svc.reopen(code, ui));
    const auto info = svc.timesheet(code);
    EXPECT_FALSE(info->closed);
    EXPECT_FALSE(info->closeDate);
    EXPECT_TRUE(info->nickClose.isEmpty());
    EXPECT_FALSE(info->allProcessed);
    // One keeping row with COD_EVENT 28 names the reopened timesheet by month and department.
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=28 and OBJ='Табель за март 2024 для Цех "
                       "сборки'"),
              1);
    // Only the senior timekeeper reopens.
    w->session.keeper.code = 5;
    EXPECT_THROW(svc.reopen(code, ui), DayRefusal);
    w->session.keeper.code = 1;

    // The lock list, in each order, and deleting a stuck row after the question.
    for (int i = 0; i < 3; ++i)
        db::Query(t, "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) values (:c, "
                     ":d, :w, :s, :n)")
            .bind(":c", 100 + i)
            .bind(":d", i == 2 ? 999 : 30)
            .bind(":w", w->day.addDays(-i))
            .bind(":s", w->day + Duration::hours(i))
            .bind(":n", QString("k%1").arg(2 - i))
            .exec();
    // Expected codes per order: Day and Nick put 102 first, Start runs from 100, and Department
    // puts the rows of 30 before 999.
    const struct {
        LockOrder order;
        std::vector<int> codes;
    } orders[] = {{LockOrder::Day, {102, 101, 100}},
                  {LockOrder::Start, {100, 101, 102}},
                  {LockOrder::Nick, {102, 101, 100}},
                  {LockOrder::Department, {100, 101, 102}}};
    for (const auto &o : orders) {
        std::vector<int> got;
        for (const LockRow &r : svc.locks(o.order))
            got.push_back(r.code);
        EXPECT_EQ(got, o.codes);
    }
    // Department 999 has no row, so its name comes back empty.
    EXPECT_EQ(svc.locks(LockOrder::Department).back().departmentName, QString());
    EXPECT_EQ(svc.locks(LockOrder::Department).front().departmentName, "Цех сборки");
    ScriptedInteraction del;
    // Declined, then confirmed: the same question is asked twice, and the row goes on the second
    // call, leaving two locks.
    del.confirmAnswers = {false, true};
    EXPECT_FALSE(svc.deleteLock(100, del));
    EXPECT_TRUE(svc.deleteLock(100, del));
    EXPECT_EQ(del.questions, (QStringList{"Удалить запись?", "Удалить запись?"}));
    EXPECT_EQ(svc.locks().size(), 2u);
}

TEST(TimesheetParams, ChecksInOrder)
{
    // Checks run in order and the first failing one is returned with its level. A missing
    // department or month is a warning; a missing date or one outside the month is an error.
    const Moment mar = Moment::date(2024, 3, 1);
    const struct {
        std::optional<int> dep;
        std::optional<Moment> month, date;
        const char *message; // nullptr: accepted
        Interaction::Level level;
    } cases[] = {
        {std::nullopt, mar, mar, "Не выбран отдел!", Interaction::Level::Warning},
        {30, std::nullopt, mar, "Не указан месяц!", Interaction::Level::Warning},
        {30, mar, std::nullopt, "Не указана дата!", Interaction::Level::Error},
        {30, mar, Moment::date(2024, 4, 1), "Дата выходит за границы периода!", Interaction::Level::Error},
        {30, mar, Moment::date(2024, 2, 29), "Дата выходит за границы периода!", Interaction::Level::Error},
        {30, mar, Moment::date(2024, 3, 31), nullptr, Interaction::Level::Error},
    };
    for (const auto &c : cases) {
        const auto r = checkTimesheetParams(c.dep, c.month, c.date);
        // Dates must lie within the month: 1 April and 29 February are refused, and 31 March gives
        // no result.
        if (!c.message) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
        EXPECT_EQ(r->level, c.level);
    }
}

TEST_P(CalcControl, LastCalculatedDateOfAMonth)
{
    sheet(30, 2024, 3);
    CalcControlService svc(w->session);
    // The March sheet stored LastCalc as 1 March; a month with no timesheet gives no date.
    EXPECT_EQ(svc.lastCalcDate(30, Moment::date(2024, 3, 1)), Moment::date(2024, 3, 1));
    EXPECT_FALSE(svc.lastCalcDate(30, Moment::date(2024, 4, 1)));
}

// Every TEST_P of the suite runs once per engine from testEngines, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, CalcControl, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
