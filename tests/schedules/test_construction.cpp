// Schedule construction on the databases: the session's work area, storing a month or a
// year for an employee, a department (with the people who left during the period and
// nested departments), a brigade or a group, editing a stored month, the refusals, and
// a failed save that leaves the stored month and the prepared days as they were.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "demo/demo.h"
#include "demo/demo_schedules.h"
#include "demo/demo_shifts.h"
#include "schedules/construction.h"
#include "savelockwait.h"

#include <gtest/gtest.h>


using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

// Times of day are written on the zero date. Normalisation, not this helper, picks the real date
// each time lands on: the night shift's 08:00 end below is stored on the following day.
Moment tod(int h, int m = 0)
{
    return Moment::onZeroDate(Duration::hm(h, m));
}

// Every test runs once for each engine from testEngines(), and GetParam() picks the database the
// program opens.
class Construction : public ::testing::TestWithParam<db::Engine> {
protected:
    // Each test starts from an admin session and a single template, 1, with two shifts. Each
    // shift's day rows match its PERIOD: shift 11 repeats over seven days and shift 12 over two.
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        exec("insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')");
        exec("insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (11, 1, 'Дневная', 7, 1, 1)");
        exec("insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (12, 1, 'Ночная', 2, 1, 1)");
        // Days 1 to 5 of shift 11 work 08:00–17:00, 9 hours in all, with breaks at 12:00–13:00 and
        // 15:00–15:15. Days 6 and 7 are written with no times and come back as days off.
        for (int n = 1; n <= 7; ++n) {
            if (n <= 5)
                shiftDay(11, n, {tod(8), tod(17), tod(9), tod(12), tod(13), tod(15), tod(15, 15)});
            else
                shiftDay(11, n, {});
        }
        // Shift 12's first day runs 20:00 to 08:00. Its end lies before its start, so it belongs
        // to the next morning, and so do its breaks at 00:30 and 01:00. The day passes through
        // normalisedDay before it is written.
        shiftDay(12, 1, normalisedDay({tod(20), tod(8), {}, tod(0, 30), tod(1), {}, {}}));
        shiftDay(12, 2, {});
    }

    // The SQL text is read as UTF-8, which the Cyrillic names in the literals need.
    void exec(const char *sql) { db::Query(db(), QString::fromUtf8(sql)).exec(); }
    db::Database &db() { return p_->tab.db(); }
    // Reads the first column of the first row as an int. Tests use it for counts and also to read
    // a single CODE value.
    int count(const QString &sql) { return db::Query(db(), sql).scalar().toInt(); }

    // Writes the row for day number npp of the given shift, one column per field of t.
    void shiftDay(int shift, int npp, const ShiftDayTimes &t)
    {
        db::Query(db(), "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                        " TIME_DIN3, TIME_DIN4) values (:s, :n, :i, :o, :a, :d1, :d2, :d3, :d4)")
            .bind(":s", shift).bind(":n", npp).bind(":i", t.start).bind(":o", t.end).bind(":a", t.all)
            .bind(":d1", t.din1).bind(":d2", t.din2).bind(":d3", t.din3).bind(":d4", t.din4).exec();
    }

    // The caption comes from a throwaway service over the same setup, so it matches the text the
    // service itself would offer. Year-mode tests rebuild it after changing the setup, because it
    // is fixed here.
    ConstructionSetup monthFor(ConstructionTarget target, int year, int month)
    {
        ConstructionSetup st;
        st.year = year;
        st.month = month;
        st.target = target;
        st.caption = ConstructionService(p_->session, st).defaultCaption();
        return st;
    }

    // Picks the shift from those template 1 offers. A code that is not offered leaves r.shifts
    // empty, and fill returns false for that (see RefusalsChangeNothing).
    FillRequest oneShift(ConstructionService &svc, int shiftCode)
    {
        FillRequest r;
        r.templateCode = 1;
        for (const BuildShift &s : svc.shifts(1))
            if (s.code == shiftCode)
                r.shifts = {s};
        return r;
    }

    // Fills the whole period with the shift and saves it; returns the outcome.
    SaveOutcome build(ConstructionService &svc, int shiftCode = 11)
    {
        ScriptedInteraction ui;
        EXPECT_TRUE(svc.fill(oneShift(svc, shiftCode), ui));
        // One answer is queued for the save question; the employee test below records exactly one
        // question.
        ui.confirmAnswers = {true};
        const SaveOutcome o = svc.save(1, ui);
        // These are copied out because ui is local; tests read what the last save said and asked
        // through these members.
        lastMessages_ = ui.texts();
        lastQuestions_ = ui.questions;
        return o;
    }

    // Headers of an employee: MON -> number of days under it.
    std::map<QString, int> headers(int user)
    {
        db::Query q(db(), "select g.MON, (select count(*) from TABU_TIMETABLE t where t.COD_GRAF = g.CODE)"
                          " from TABU_GRAPHS g where g.USER_ID = :u order by g.MON");
        q.bind(":u", user).exec();
        std::map<QString, int> out;
        while (q.next())
            out[q.moment(0)->toString(u"yyyy-MM")] = int(q.integer(1));
        return out;
    }

    // Looks the day up through the employee's headers rather than by header code, so it finds the
    // row whatever header a save created. Empty times come back as Moment().
    ScheduleDay storedDay(int user, Moment date)
    {
        db::Query q(db(), "select t.DAT, t.TIME_I, t.TIME_OUT, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.TIME_DIN3,"
                          " t.TIME_DIN4, t.COD_SMEN, t.COD_SHABL from TABU_TIMETABLE t"
                          " inner join TABU_GRAPHS g on g.CODE = t.COD_GRAF where g.USER_ID = :u and t.DAT = :d");
        q.bind(":u", user).bind(":d", date).exec();
        EXPECT_TRUE(q.next());
        const auto m = [&](int i) { return q.moment(i).value_or(Moment()); };
        // The order follows ScheduleDay: date, start, end, all, four breaks, then shift and
        // template codes.
        return {m(0), m(1), m(2), m(3), m(4), m(5), m(6), m(7), int(q.integer(8)), int(q.integer(9))};
    }

    std::unique_ptr<CoreProgram> p_;
    QStringList lastMessages_, lastQuestions_;
};

using Kind = ConstructionTarget::Kind;

} // namespace

TEST_P(Construction, MonthForOneEmployeeIsStoredNormalisedAndReplacedOnTheNextSave)
{
    ConstructionService svc(p_->session, monthFor({Kind::Employee, 1}, 2024, 4));
    EXPECT_EQ(svc.setup().caption, QStringLiteral("Построение рабочего графика на Апрель 2024г.  Сотрудник: Яковлев Иван"));
    // Shift 12 over all of April puts a night on the 1st, 3rd, 5th and so on, with days off in
    // between: 30 rows under one header.
    ASSERT_EQ(build(svc, 12), SaveOutcome::Saved);
    EXPECT_EQ(lastQuestions_, QStringList{"Сохранить график на Апрель 2024г.  Сотрудник: Яковлев Иван ?"});
    EXPECT_EQ(headers(1), (std::map<QString, int>{{"2024-04", 30}}));
    // The night day: its end and break lie on the next day once stored.
    const ScheduleDay night = storedDay(1, Moment::date(2024, 4, 1));
    EXPECT_EQ(night.start, Moment::dateTime(2024, 4, 1, 20, 0));
    EXPECT_EQ(night.end, Moment::dateTime(2024, 4, 2, 8, 0));
    EXPECT_EQ(night.din1, Moment::dateTime(2024, 4, 2, 0, 30));
    EXPECT_EQ(night.shiftCode, 12);
    // 2 April is the second day of shift 12's period, a day off carrying template 1 and shift 12.
    EXPECT_EQ(storedDay(1, Moment::date(2024, 4, 2)), dayOff(Moment::date(2024, 4, 2), 1, 12));
    // The save writes one protocol entry of event 10 whose object is the caption.
    EXPECT_EQ(count("select count(*) from TABU_TKEEPING where COD_EVENT = 10 and EVENT_ = 'Изменение рабочего графика'"
                    " and OBJ = 'Построение рабочего графика на Апрель 2024г.  Сотрудник: Яковлев Иван'"),
              1);

    // Shifted forward by two days and saved again: one header, the old days gone, and
    // the second break (which the shift does not move) back on its own day.
    ScriptedInteraction ui;
    ASSERT_TRUE(svc.fill(oneShift(svc, 11), ui));
    // Moves the freshly filled shift-11 days two dates later. 1 April has no source day left, so
    // it comes back as a day off of template 1 and shift 11.
    svc.shift(2, true, 1, 11);
    ui.confirmAnswers = {true};
    ASSERT_EQ(svc.save(1, ui), SaveOutcome::Saved);
    EXPECT_EQ(headers(1), (std::map<QString, int>{{"2024-04", 30}}));
    // The whole table holds only 30 rows, so the night-shift days of the first save were removed,
    // not kept beside the new ones.
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 30);
    const ScheduleDay moved = storedDay(1, Moment::date(2024, 4, 3)); // Monday's day now on Wednesday
    EXPECT_EQ(moved.start, Moment::dateTime(2024, 4, 3, 8, 0));
    EXPECT_EQ(moved.din3, Moment::dateTime(2024, 4, 3, 15, 0));
    EXPECT_EQ(storedDay(1, Moment::date(2024, 4, 1)), dayOff(Moment::date(2024, 4, 1), 1, 11));

    // The work area belongs to this session only.
    core::Session other = p_->session;
    // A copy of this session under another session id sees an empty work area, so the prepared
    // days belong to the session that filled them.
    other.sessionId = 78;
    EXPECT_TRUE(ConstructionService(other, svc.setup()).rows().empty());
    EXPECT_EQ(svc.rows().size(), 30u);
    // clear empties the work area. The count covers the whole TABU_BUFER table, and only this
    // session filled it.
    svc.clear();
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 0);
}

TEST_P(Construction, DepartmentSavesReachEveryoneWhoWorkedThereInThePeriod)
{
    // Department 19: employee 2 left on 24 January 2024, employee 3 in October 2023.
    ConstructionService jan(p_->session, monthFor({Kind::Department, 19}, 2024, 1));
    // Employee 2 is included although he left on 24 January, because he was in the department for
    // part of the month. Employee 3 left before the month began.
    EXPECT_EQ(jan.targetEmployees(), std::vector<int>{2});
    ASSERT_EQ(build(jan), SaveOutcome::Saved);
    EXPECT_EQ(headers(2), (std::map<QString, int>{{"2024-01", 31}}));
    // Employee 3 gets no header at all, not an empty one.
    EXPECT_TRUE(headers(3).empty());

    // Nested: 12 has 14 (with 15 below it) and 19; own employees before sub-departments.
    ConstructionTarget nested{Kind::Department, 12};
    nested.nested = true;
    // Department 12 has no employees of its own (the flat target below is empty), so 1 and 2 both
    // come from the departments under it.
    ConstructionService all(p_->session, monthFor(nested, 2024, 1));
    EXPECT_EQ(all.setup().caption,
              QStringLiteral("Построение рабочего графика на Январь 2024г.  Подразделение: Цех (включая вложенные)"));
    EXPECT_EQ(all.targetEmployees(), (std::vector<int>{1, 2}));
    ConstructionTarget flat{Kind::Department, 12};
    EXPECT_TRUE(ConstructionService(p_->session, monthFor(flat, 2024, 1)).targetEmployees().empty());

    // A year from March: ten months for everyone there in March to December.
    ConstructionSetup year = monthFor(nested, 2024, 3);
    // yearMode makes the setup run from its month to December. The caption must be rebuilt because
    // monthFor fixed it for a single month.
    year.yearMode = true;
    year.caption = ConstructionService(p_->session, year).defaultCaption();
    EXPECT_EQ(year.caption,
              QStringLiteral("Построение рабочего графика на 2024г. начиная с марта.  Подразделение: Цех (включая вложенные)"));
    ConstructionService y(p_->session, year);
    // One fill and one save write every month of the period: ten headers for employee 1.
    ASSERT_EQ(build(y), SaveOutcome::Saved);
    const std::map<QString, int> expected{{"2024-03", 31}, {"2024-04", 30}, {"2024-05", 31}, {"2024-06", 30},
                                          {"2024-07", 31}, {"2024-08", 31}, {"2024-09", 30}, {"2024-10", 31},
                                          {"2024-11", 30}, {"2024-12", 31}};
    EXPECT_EQ(headers(1), expected);
    // Employee 2 left in January, so the year save adds nothing for him, and his January header
    // from the first save stays.
    EXPECT_EQ(headers(2), (std::map<QString, int>{{"2024-01", 31}}));
    // Mondays stay Mondays across the months of the year.
    EXPECT_EQ(storedDay(1, Moment::date(2024, 12, 2)).start, Moment::dateTime(2024, 12, 2, 8, 0));
    // 1 December 2024 is a Sunday, so it is stored as a day off of shift 11.
    EXPECT_TRUE(storedDay(1, Moment::date(2024, 12, 1)).isDayOff());
}

TEST_P(Construction, BrigadeAndGroupTargets)
{
    // Brigade 5 belongs to department 19, and the brigade target below names both.
    exec("insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID) values (5, 'Б1', 'Первая', 19)");
    // A null DATE_END marks a membership that is still open.
    const auto member = [&](int user, Moment from, std::optional<Moment> to) {
        db::Query q(db(), "insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START, DATE_END) values (5, :u, :s, :e)");
        q.bind(":u", user).bind(":s", from);
        if (to)
            q.bind(":e", *to);
        else
            q.bindNull(":e");
        q.exec();
    };
    // Any membership that overlaps April counts. Employee 3 joins on the 20th, and employee 2
    // leaves on the 10th and returns on the 25th. Employee 4's membership ended on 31 March, so he
    // is left out.
    member(3, Moment::date(2024, 4, 20), std::nullopt);
    member(2, Moment::date(2024, 3, 1), Moment::date(2024, 4, 10));
    member(2, Moment::date(2024, 4, 25), std::nullopt); // twice in the month: stored once
    member(4, Moment::date(2024, 1, 1), Moment::date(2024, 3, 31)); // before the month
    ConstructionTarget brigade{Kind::Brigade, 19, 5};
    ConstructionService b(p_->session, monthFor(brigade, 2024, 4));
    EXPECT_EQ(b.setup().caption,
              QStringLiteral("Построение рабочего графика на Апрель 2024г.  Подразделение: Участок 2 Бригада: Б1  Первая"));
    // Employee 2 appears once despite his two rows, and the list comes back in user order.
    EXPECT_EQ(b.targetEmployees(), (std::vector<int>{2, 3}));

    exec("insert into TABU_CLIGROUP (CODE, NAIM) values (7, 'Сменщики')");
    exec("insert into TABU_CLIINGR (COD_GR, USER_ID) values (7, 4)");
    exec("insert into TABU_CLIINGR (COD_GR, USER_ID) values (7, 1)");
    // Group members are inserted as 4 then 1 but listed as {1, 4}.
    ConstructionService g(p_->session, monthFor({Kind::Group, 7}, 2024, 4));
    EXPECT_EQ(g.setup().caption, QStringLiteral("Построение рабочего графика на Апрель 2024г.  Группа: Сменщики"));
    EXPECT_EQ(g.targetEmployees(), (std::vector<int>{1, 4}));
    // Each group member gets exactly one header for April.
    ASSERT_EQ(build(g), SaveOutcome::Saved);
    EXPECT_EQ(headers(1).size(), 1u);
    EXPECT_EQ(headers(4).size(), 1u);
}

TEST_P(Construction, EditingAStoredMonthKeepsItsHeader)
{
    ConstructionService first(p_->session, monthFor({Kind::Employee, 1}, 2024, 4));
    ASSERT_EQ(build(first), SaveOutcome::Saved);
    // clear empties the work area but leaves the stored month, which the edit setup below loads
    // again.
    first.clear();
    // The employee has one header at this point, so the scalar read gives its code.
    const int header = count("select CODE from TABU_GRAPHS where USER_ID = 1");
    // A second template gives the later save something visible to change in the header's
    // COD_SHABL.
    exec("insert into TABU_SHABL (CODE, NAIM_K, Continual) values (2, 'Другой', '0')");

    ConstructionSetup st = monthFor({Kind::Employee, 1}, 2024, 4);
    // editHeader, editTemplate and editEmployee point the service at the stored header. The edit
    // caption differs from the construction one, as the question below shows: "2024 г." with a
    // space.
    st.editHeader = header;
    st.editTemplate = 1;
    st.editEmployee = 1;
    st.caption = editCaption(monthLabel(Moment::date(2024, 4, 1)), QStringLiteral("Яковлев Иван"));
    ConstructionService edit(p_->session, st);
    // loadStored brings the header's 30 days into the work area, and rows() keys them by day
    // number.
    edit.loadStored(header);
    ASSERT_EQ(edit.rows().size(), 30u);
    ScheduleDay d = edit.rows().at(Moment::date(2024, 4, 6).dayNumber());
    // Times are typed on the zero date. saveRow puts them on 6 April and derives all from them:
    // 14:00 − 10:00 = 4 hours.
    d.start = Moment::onZeroDate(Duration::hours(10));
    d.end = Moment::onZeroDate(Duration::hours(14));
    const ScheduleDay saved = edit.saveRow(d);
    EXPECT_EQ(saved.start, Moment::dateTime(2024, 4, 6, 10, 0));
    EXPECT_EQ(saved.all, tod(4));
    // A day outside the edited month is refused with a UserError.
    EXPECT_THROW(edit.saveRow(dayOff(Moment::date(2024, 5, 1), 1, 0)), UserError);

    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    // Saving with template 2 rewrites the same header. There is still one row in TABU_GRAPHS with
    // the same CODE, now with COD_SHABL 2, and 30 day rows, the edited 6 April among them.
    ASSERT_EQ(edit.save(2, ui), SaveOutcome::Saved);
    EXPECT_EQ(ui.questions, QStringList{"Сохранить график на Апрель 2024 г.  Сотрудник: Яковлев Иван ?"});
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 1);
    EXPECT_EQ(count("select CODE from TABU_GRAPHS"), header);
    EXPECT_EQ(count("select COD_SHABL from TABU_GRAPHS"), 2);
    EXPECT_EQ(storedDay(1, Moment::date(2024, 4, 6)).end, Moment::dateTime(2024, 4, 6, 14, 0));
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 30);

    // readStoredMonth reads the stored month back with names: the template name of code 2 and the
    // shift names by shift code.
    const auto shown = readStoredMonth(p_->session, 1, Moment::date(2024, 4, 1));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->templateName, QStringLiteral("Другой"));
    EXPECT_EQ(shown->days.size(), 30u);
    EXPECT_EQ(shown->shiftNames.at(11), QStringLiteral("Дневная"));
}

TEST_P(Construction, RefusalsChangeNothing)
{
    ConstructionService svc(p_->session, monthFor({Kind::Employee, 1}, 2024, 4));
    ScriptedInteraction ui;
    ASSERT_TRUE(svc.fill(oneShift(svc, 11), ui));
    // After a fill, the schedule ini section holds "Нет" under the zero-on-holiday key.
    EXPECT_EQ(p_->ini.readString(kScheduleIniSection, kZeroOnHolidayKey), QStringLiteral("Нет"));
    // Removing one day leaves 29 of April's 30, which is enough to make every save below
    // incomplete.
    svc.deleteRow(Moment::date(2024, 4, 15));

    struct Case {
        int templateCode;
        std::deque<bool> answers;
        SaveOutcome outcome;
        QStringList messages;
    };
    // The three cases show the order inside save. Template 0 is refused with no answer queued. A
    // No to the question cancels without a message. Completeness is judged only after a Yes; if it
    // came first, the No case would give Incomplete too.
    const Case cases[] = {
        {0, {}, SaveOutcome::NoTemplate, {"Не указан шаблон!"}},
        {1, {false}, SaveOutcome::Cancelled, {}},
        {1, {true}, SaveOutcome::Incomplete, {"Сохранение невозможно! Не создан график за  15.04.2024."}},
    };
    for (const Case &c : cases) {
        ScriptedInteraction u;
        u.confirmAnswers = c.answers;
        EXPECT_EQ(svc.save(c.templateCode, u), c.outcome);
        EXPECT_EQ(u.texts(), c.messages);
    }
    // None of the refused saves wrote a header.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);

    // A fill that fails its check leaves the prepared days alone.
    FillRequest bad = oneShift(svc, 11);
    // With no shift chosen, fill reports one error and returns false.
    bad.shifts.clear();
    ScriptedInteraction u;
    EXPECT_FALSE(svc.fill(bad, u));
    ASSERT_EQ(u.messages.size(), 1u);
    EXPECT_EQ(u.messages[0].level, Interaction::Level::Error);
    EXPECT_EQ(u.messages[0].text, QStringLiteral("Выберите смену!"));
    // The 29 rows left before the refused fill are still there.
    EXPECT_EQ(svc.rows().size(), 29u);

    // Without right "E" nothing is changed.
    p_->session.keeper.rights = QStringLiteral("G");
    // canEdit follows the keeper's rights string, and "G" alone does not allow editing.
    EXPECT_FALSE(svc.canEdit());
    try {
        svc.fill(oneShift(svc, 11), u);
        // Reached only if fill did not throw.
        ADD_FAILURE() << "fill without the right";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoScheduleEditRight);
    }
    EXPECT_THROW(svc.save(1, u), UserError);
    EXPECT_THROW(svc.shift(1, true, 1, 11), UserError);
    // The refused calls left the prepared days as they were.
    EXPECT_EQ(svc.rows().size(), 29u);
}

TEST_P(Construction, DepartmentTargetsOutsideTheTimekeepersDepartmentsAreRefused)
{
    // Prepared while the timekeeper had every department.
    ConstructionTarget brigade{Kind::Brigade, 19};
    brigade.brigade = 1;
    ConstructionTarget nested{Kind::Department, 14};
    nested.nested = true;
    // Three targets are prepared while every department is allowed: department 19, brigade 1 in
    // 19, and 14 with its sub-departments. All three fill successfully.
    const ConstructionSetup setups[] = {monthFor({Kind::Department, 19}, 2024, 1), monthFor(brigade, 2024, 1),
                                        monthFor(nested, 2024, 1)};
    std::vector<std::unique_ptr<ConstructionService>> services;
    for (const ConstructionSetup &st : setups) {
        services.push_back(std::make_unique<ConstructionService>(p_->session, st));
        ScriptedInteraction ui;
        ASSERT_TRUE(services.back()->fill(oneShift(*services.back(), 11), ui));
    }

    // Then given department 14 only (with 15 below it): 19 is refused, 14 is stored.
    p_->session.keeper.workDepartments = QStringLiteral("14,15");
    const struct {
        int department;
        bool allowed;
    } scope[] = {{14, true}, {15, true}, {19, false}, {12, false}};
    for (const auto &c : scope)
        EXPECT_EQ(services[0]->departmentInScope(c.department), c.allowed) << c.department;
    // The dialog offers the same departments.
    const auto offered = services[0]->departmentTree();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0].code, 14);
    for (const core::DepartmentNode &n : offered)
        EXPECT_TRUE(n.code == 14 || n.code == 15) << n.code;
    // Services 0 and 1 both aim at department 19, one directly and one through its brigade.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ScriptedInteraction ui;
        ui.confirmAnswers = {true};
        try {
            services[size_t(i)]->save(1, ui);
            ADD_FAILURE() << "saved outside the departments";
        } catch (const UserError &e) {
            // The refusal comes before the save question, so the queued Yes stays unused and
            // ui.questions stays empty.
            EXPECT_EQ(e.text(), kDepartmentOutOfScope);
        }
        // fill is refused as well, not just save.
        EXPECT_THROW(services[size_t(i)]->fill(oneShift(*services[size_t(i)], 11), ui), UserError);
        EXPECT_TRUE(ui.questions.isEmpty());
    }
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    // The nested 14 target still saves, and employee 1 gets his January.
    EXPECT_EQ(services[2]->save(1, ui), SaveOutcome::Saved);
    EXPECT_EQ(headers(1), (std::map<QString, int>{{"2024-01", 31}}));

    // An empty list gives no department at all.
    p_->session.keeper.workDepartments.clear();
    // An empty list allows no department rather than all of them.
    EXPECT_FALSE(services[2]->departmentInScope(14));
    EXPECT_TRUE(services[2]->departmentTree().empty());
}

TEST_P(Construction, AFailedSaveKeepsTheStoredMonthAndThePreparedDays)
{
    ConstructionService one(p_->session, monthFor({Kind::Employee, 1}, 2024, 1));
    // The first save stores employee 1's January with shift 12 and writes one protocol entry.
    ASSERT_EQ(build(one, 12), SaveOutcome::Saved);
    const int header = count("select CODE from TABU_GRAPHS where USER_ID = 1");
    // A rule the second save breaks once it has replaced employee 1's days: no two days
    // of one date. Employee 2's copy of the month collides with employee 1's.
    exec("create unique index TEST_ONE_DAY on TABU_TIMETABLE (DAT)");

    ConstructionTarget nested{Kind::Department, 12};
    nested.nested = true;
    // Department 12 with its sub-departments covers employees 1 and 2 in January, so the save
    // writes a 1 January row for each of them.
    ConstructionService both(p_->session, monthFor(nested, 2024, 1));
    ScriptedInteraction ui;
    ASSERT_TRUE(both.fill(oneShift(both, 11), ui));
    ui.confirmAnswers = {true};
    // The DbError leaves save. The checks below find the header, its 31 days and shift 12 as
    // before the call, nothing for employee 2, and still a single protocol entry.
    EXPECT_THROW(both.save(1, ui), DbError);
    EXPECT_EQ(count("select CODE from TABU_GRAPHS where USER_ID = 1"), header);
    EXPECT_EQ(headers(1), (std::map<QString, int>{{"2024-01", 31}}));
    EXPECT_TRUE(headers(2).empty());
    EXPECT_EQ(storedDay(1, Moment::date(2024, 1, 1)).shiftCode, 12);
    EXPECT_EQ(count("select count(*) from TABU_TKEEPING where COD_EVENT = 10"), 1);
    // The prepared days are still there for another try.
    const DaySequence kept = both.rows();
    EXPECT_EQ(kept.size(), 31u);
    // The work area still holds shift 11 days for the whole month.
    EXPECT_EQ(kept.begin()->second.shiftCode, 11);
}

TEST_P(Construction, ASaveWaitsForAnotherSaveOfTheSameMonthAndThenReplacesIt)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer in at a time";
    const ConstructionSetup st = monthFor({Kind::Employee, 1}, 2024, 1);
    {
        ConstructionService svc(p_->session, st);
        ScriptedInteraction ui;
        ASSERT_TRUE(svc.fill(oneShift(svc, 11), ui));
    }
    // Another program is in the middle of its save of the same month: it holds the save
    // lock and has written its header, not yet committed.
    auto other = p_->tab.connectAgain();
    // Held in an optional so the helper is handed the other program's open transaction.
    std::optional<db::Transaction> theirs(std::in_place, *other);
    // Header 900 and its single day are written while the save lock is held and stay uncommitted.
    other->exec(other->dialect().exclusiveLock(kScheduleSaveLock));
    db::Query(*other, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (900, 1, :m, 1)")
        .bind(":m", Moment::date(2024, 1, 1)).exec();
    db::Query(*other, "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL, COD_SMEN, COD_SHABL)"
                      " values (900, :d, :d, :d, :z, 12, 1)")
        .bind(":d", Moment::date(2024, 1, 1)).bind(":z", Moment::zero()).exec();

    // This program saves on a connection of its own meanwhile, and waits for the other.
    SaveOutcome outcome = SaveOutcome::Cancelled;
    // The helper runs the save on its own session while the other side holds the lock. It returns
    // an empty string when nothing went wrong.
    const std::string failure = tabu::test::writeWhileTheyHoldTheLock(p_->tab, p_->session, theirs, [&](core::Session &mine) {
        ScriptedInteraction ui;
        ui.confirmAnswers = {true};
        outcome = ConstructionService(mine, st).save(1, ui);
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(outcome, SaveOutcome::Saved);
    EXPECT_EQ(headers(1), (std::map<QString, int>{{"2024-01", 31}}));
    // Header 900's day is gone, and employee 1 has a single January header with shift 11 days, so
    // the waiting save replaced what the other program wrote.
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE where COD_GRAF = 900"), 0);
    EXPECT_EQ(storedDay(1, Moment::date(2024, 1, 1)).shiftCode, 11);
}

TEST_P(Construction, DemoSchedulesAreCompleteStoredMonthsForTheEventMonths)
{
    demo::Options o;
    o.employees = 40;
    o.today = Moment::date(2024, 3, 14);
    o.replace = true;
    // The employees and their patterns are generated in the vorta database around 14 March 2024,
    // and the schedules are then written from that result.
    const demo::Result r = demo::generate(p_->vorta.db(), o);
    demo::writeShiftTemplates(db(), true); // the demo templates in place of the fixture's
    // writeSchedules returns the number of headers it wrote.
    const long long headers = demo::writeSchedules(p_->vorta.db(), db(), r, o.today);
    EXPECT_GT(headers, 2 * 30);
    // Run again: the two months are replaced, not doubled.
    EXPECT_EQ(demo::writeSchedules(p_->vorta.db(), db(), r, o.today), headers);
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), headers);
    // Half the headers are February 2024, which has 29 days in a leap year, and half are March
    // with 31. For example, 80 headers give 40 × 60 = 2400 rows.
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), (headers / 2) * (29 + 31));

    bool night = false;
    for (const auto &[user, pattern] : r.patterns) {
        for (Moment month : {Moment::date(2024, 2, 1), Moment::date(2024, 3, 1)}) {
            const auto m = readStoredMonth(p_->session, user, month);
            if (!m)
                continue;
            DaySequence seq;
            for (const ScheduleDay &d : m->days) {
                seq[d.date.dayNumber()] = d;
                // Every stored day is already normalised, so normalising it again changes nothing.
                EXPECT_EQ(normalisedRow(d), d) << user << " " << d.date.toShortDate().toStdString();
                // A working day whose end falls on a later date than its own is a night day. At
                // least one must exist across all employees.
                night = night || (!d.isDayOff() && d.end.dayNumber() > d.date.dayNumber());
                // What the door events were made from.
                const auto plan = demo::plannedDay(pattern, d.date);
                EXPECT_EQ(plan.has_value(), !d.isDayOff());
                if (plan) {
                    EXPECT_EQ(d.start, d.date + plan->start);
                }
            }
            // The days collected by day number must cover the whole month.
            EXPECT_TRUE(checkComplete(seq, monthPeriod(month.year(), month.month())).complete()) << user;
            EXPECT_NE(m->templateCode, 0);
        }
    }
    EXPECT_TRUE(night);
}

// The engine name becomes the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Engines, Construction, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
