// Stored employee schedules: correcting a month, copying with shift, the one-day editor,
// tolerances, the deletion of old schedules and the rights behind them.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/employeeschedule.h"
#include "schedules/replacement.h"
#include "savelockwait.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

// A working day from `h` o'clock for `len` hours with a one-hour break at 12:00.
PlannedDay working(Moment date, int h, int len, int shift = 5, int templ = 1)
{
    PlannedDay d = PlannedDay::dayOff(date, templ, shift);
    d.start = date + Duration::hours(h);
    d.end = d.start + Duration::hours(len);
    d.all = Moment::onZeroDate(Duration::hours(len));
    d.din1 = date + Duration::hours(12);
    d.din2 = date + Duration::hours(13);
    return d;
}

// Loops from the first day up to the first of the next month, so February 2024 gives 29 days. Each
// day works 9 hours from h.
std::vector<PlannedDay> workingMonth(Moment month, int h = 8)
{
    std::vector<PlannedDay> out;
    for (Moment d = month; d < month.addMonths(1); d = d.addDays(1))
        out.push_back(working(d, h, 9));
    return out;
}

// Parameterised by engine like the construction tests. SetUp gives a timekeeper with rights ALL
// and writes template 1, which store refers to.
class EmployeeSchedules : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(QStringLiteral("ALL"));
        db::Query(db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
    }
    // Replaces the whole timekeeper: code 2, the given rights, and deps used for both department
    // fields. The default ALL leaves every department open.
    void as(const QString &rights, const QString &deps = QStringLiteral("ALL"))
    {
        p_->session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, deps, deps};
    }
    db::Database &db() { return p_->tab.db(); }
    // A new service per call reads the session at that moment, so a change made by as() holds for
    // the next call.
    EmployeeScheduleService svc() { return EmployeeScheduleService(p_->session); }

    // Stores a header with the days given; returns its code.
    int store(int user, Moment month, const std::vector<PlannedDay> &days)
    {
        // Codes come from a counter local to the fixture: 1, 2, 3 and so on, in the order of the
        // store calls.
        const int code = ++lastHeader_;
        db::Query(db(), "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, :u, :m, 1)")
            .bind(":c", code).bind(":u", user).bind(":m", month).exec();
        insertDays(db(), code, days);
        // Codes drawn later must not meet these.
        db::Query(db(), "delete from TABU_GEN where NGEN='TABU_GEN_GR'").exec();
        // After storing code 3 the generator is set to 1003, so any code the service draws later
        // lies above every code written here.
        db::Query(db(), "insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_GR', :v)").bind(":v", 1000 + code).exec();
        return code;
    }
    int headerCount(const char *where = "1=1")
    {
        // The where text is pasted in as it is, and callers pass fixed conditions such as
        // USER_ID=2.
        return db::Query(db(), QStringLiteral("select count(*) from TABU_GRAPHS where ") + QString::fromLatin1(where)).scalar().toInt();
    }
    int count(const QString &sql) { return db::Query(db(), sql).scalar().toInt(); }
    // Each protocol row becomes "EVENT|OBJ|COMM" in CODE order, so value(0) is the first entry of
    // the event and last() the one with the highest CODE.
    QStringList protocol(int event)
    {
        db::Query q(db(), "select EVENT_, OBJ, COMM from TABU_TKEEPING where COD_EVENT=:e order by CODE");
        q.bind(":e", event).exec();
        QStringList out;
        while (q.next())
            out << q.text(0) + u'|' + q.text(1) + u'|' + q.text(2);
        return out;
    }

    std::unique_ptr<CoreProgram> p_;
    int lastHeader_ = 0;
};

const Moment kJan = Moment::date(2024, 1, 1), kFeb = Moment::date(2024, 2, 1), kMar = Moment::date(2024, 3, 1),
             kApr = Moment::date(2024, 4, 1);

TEST(PlannedDays, NormalisationPutsEveryTimeOnItsDate)
{
    const Moment d = Moment::date(2024, 3, 5);
    // A night shift typed as times on the zero date: 22:00-06:00 with a break at 02:00.
    PlannedDay in = PlannedDay::dayOff(d, 1);
    // Start and end are typed on the zero date, while the breaks at 02:00 and 02:30 are given on d
    // itself.
    in.start = Moment::onZeroDate(Duration::hours(22));
    in.end = Moment::onZeroDate(Duration::hours(6));
    in.din1 = d + Duration::hours(2);
    in.din2 = d + Duration::hm(2, 30);
    const PlannedDay n = normalisedPlannedDay(in);
    EXPECT_EQ(n.start, d + Duration::hours(22));
    // An end earlier than the start moves to the next date.
    EXPECT_EQ(n.end, d.addDays(1) + Duration::hours(6));
    // all is the 8 hours from 22:00 to 06:00.
    EXPECT_EQ(n.all, Moment::onZeroDate(Duration::hours(8)));
    // The breaks at 02:00 on d lie before the 22:00 start, so they move to the next date too.
    EXPECT_EQ(n.din1, d.addDays(1) + Duration::hours(2));
    EXPECT_EQ(n.din2, d.addDays(1) + Duration::hm(2, 30));
    // An unset break comes back as the bare date.
    EXPECT_EQ(n.din3, d);
    // Net length is 8 hours less the 30-minute break from din1 to din2, which gives 7:30. A day
    // off has none.
    EXPECT_EQ(plannedNetLength(n), Duration::hm(7, 30));
    EXPECT_EQ(plannedNetLength(PlannedDay::dayOff(d, 1)), Duration());
}

TEST(PlannedDays, CopyWithShiftKeepsDayNumbersAndCompletesTheMonth)
{
    struct Case {
        Moment source, target;
        int days;          // of the target month
        int lastCopied;    // largest day number copied
    } cases[] = {
        {Moment::date(2024, 1, 1), Moment::date(2024, 4, 1), 30, 30},  // 31 -> 30: day 31 dropped
        {Moment::date(2024, 4, 1), Moment::date(2024, 5, 1), 31, 30},  // 30 -> 31: day 31 a day off
        {Moment::date(2024, 3, 1), Moment::date(2024, 2, 1), 29, 29},  // 31 -> 29 (leap February)
    };
    // Each source day is a 22:00–06:00 night shift of shift 7, and day i of the target takes day i
    // of the source.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toShortDate().toStdString());
        std::vector<PlannedDay> src;
        for (Moment d = c.source; d < c.source.addMonths(1); d = d.addDays(1))
            src.push_back(working(d, 22, 8, 7)); // night shift: the end on the next day
        // Template 1 and shift 9 appear only on the target days that have no source day, as the
        // day-off check below shows.
        const auto out = shiftedMonth(src, c.target, 1, 9);
        ASSERT_EQ(int(out.size()), c.days);
        for (int i = 0; i < c.days; ++i) {
            const Moment date = c.target.addDays(i);
            EXPECT_EQ(out[size_t(i)].date, date);
            // Days up to lastCopied keep the night times on the target date, with the end still on
            // the next date. The rest are days off.
            if (i + 1 <= c.lastCopied) {
                EXPECT_EQ(out[size_t(i)].start, date + Duration::hours(22));
                EXPECT_EQ(out[size_t(i)].end, date.addDays(1) + Duration::hours(6));
                EXPECT_EQ(out[size_t(i)].all, Moment::onZeroDate(Duration::hours(8)));
                EXPECT_EQ(out[size_t(i)].shift, 7);
            } else {
                EXPECT_EQ(out[size_t(i)], PlannedDay::dayOff(date, 1, 9));
            }
        }
    }
}

TEST_P(EmployeeSchedules, SavingAMonthStoresItWholeOrNotAtAll)
{
    // March 2024 gives 31 working days of 08:00–17:00.
    const int h = store(1, kMar, workingMonth(kMar));
    auto days = svc().days(h);
    ASSERT_EQ(days.size(), 31u);

    // The corrected day is stored normalised; the others as they were.
    days[4].start = Moment::onZeroDate(Duration::hours(20));
    days[4].end = Moment::onZeroDate(Duration::hours(4));
    svc().saveMonth(h, days);
    auto back = svc().days(h);
    ASSERT_EQ(back.size(), 31u);
    // Stored normalised: 20:00 on 5 March to 04:00 on 6 March, 8 hours.
    EXPECT_EQ(back[4].start, kMar.addDays(4) + Duration::hours(20));
    EXPECT_EQ(back[4].end, kMar.addDays(5) + Duration::hours(4));
    EXPECT_EQ(back[4].all, Moment::onZeroDate(Duration::hours(8)));
    EXPECT_EQ(back[5], days[5]);
    // One protocol entry of event 10 names the employee and the month, and its COMM part is empty.
    EXPECT_EQ(protocol(10).value(0), "Изменение рабочего графика|график сотрудника Яковлев Иван за Март 2024 г.|");

    // A month that lacks a day, holds one twice or one of another month is refused and
    // the stored month stays.
    auto missing = back;
    missing.pop_back();
    auto twice = back;
    // twice keeps 31 entries, but 3 March appears twice and 4 March not at all.
    twice[3].date = twice[2].date;
    auto foreign = back;
    // foreign keeps 31 entries, but one is dated in April.
    foreign[0] = working(kApr, 8, 9);
    for (const auto &bad : {missing, twice, foreign}) {
        try {
            svc().saveMonth(h, bad);
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), kIncompleteMonth);
        }
        // The month stored before the refused call reads back unchanged.
        EXPECT_EQ(svc().days(h), back);
    }
}

TEST_P(EmployeeSchedules, RightsDecideWhatTheTimekeeperMayDo)
{
    const int h = store(1, kMar, workingMonth(kMar));
    const auto days = workingMonth(kMar, 9);
    ScriptedInteraction ui;
    // Three Yes answers are queued, but with G none is used, because each refusal comes before its
    // question.
    ui.confirmAnswers = {true, true, true};

    as(QStringLiteral("G")); // viewing only
    EXPECT_EQ(svc().days(h).size(), 31u);
    EXPECT_FALSE(svc().canEdit());
    EXPECT_THROW(svc().saveMonth(h, days), UserError);
    EXPECT_THROW(svc().saveDay(1, working(kMar, 9, 8)), UserError);
    EXPECT_THROW(svc().deleteHeader(h, ui), UserError);
    ScheduleTarget t{ScheduleTarget::Kind::Employee, 2, 0, false, "Андреева", {}};
    EXPECT_THROW(svc().copyToTarget(h, t, ui), UserError);
    EXPECT_THROW(svc().deleteOld(OldSchedulesChoice{}, ui), UserError);
    EXPECT_THROW(svc().saveTolerances(15, "Бригада", 3, "Слесарь", 1, {}, ui), UserError);
    try {
        svc().saveMonth(h, days);
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoScheduleEditRight);
    }
    EXPECT_TRUE(ui.questions.isEmpty());
    // The 09:00 days were never stored, so the month still starts at 08:00.
    EXPECT_EQ(svc().days(h)[0].start, kMar + Duration::hours(8));

    as(QStringLiteral("B")); // not even viewing
    // Without G even reading the days throws.
    EXPECT_THROW(svc().days(h), UserError);

    as(QStringLiteral("E")); // editing, but no deleting
    // With E the 09:00 month is stored, but deleting needs D.
    svc().saveMonth(h, days);
    EXPECT_THROW(svc().deleteHeader(h, ui), UserError);
    as(QStringLiteral("D"));
    // With D the header and all its days go, and event 11 is written.
    EXPECT_TRUE(svc().deleteHeader(h, ui));
    EXPECT_EQ(headerCount(), 0);
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 0);
    EXPECT_EQ(protocol(11).value(0), "Удаление рабочего графика|график сотрудника Яковлев Иван за Март 2024 г.|");
}

TEST_P(EmployeeSchedules, CopyOverwritesTheMonthOfEveryoneInTheDepartmentLeaversIncluded)
{
    // Department 19 had employee 2 (left 50 days before 14.03.2024, i.e. in January) and
    // employee 3 (left in October 2023). Employee 2 already has a January schedule.
    const int src = store(1, kJan, workingMonth(kJan, 7));
    store(2, kJan, workingMonth(kJan, 10));
    ScriptedInteraction ui;
    ScheduleTarget t{ScheduleTarget::Kind::Department, 12, 0, true, "Цех", {}};
    // -1 means nothing was copied, and both headers remain.
    EXPECT_EQ(svc().copyToTarget(src, t, ui), -1); // answered No
    EXPECT_EQ(ui.questions.value(0), "Копировать рабочий график на январь 2024г. для подразделения: Цех (включая вложенные) ?");
    EXPECT_EQ(headerCount(), 2);

    ui.confirmAnswers = {true};
    // Returns the number of employees copied to: employee 1 through 15 under 12, and employee 2
    // through 19. Employee 1 owns the source, so his own January is rewritten with the same days.
    EXPECT_EQ(svc().copyToTarget(src, t, ui), 2); // 1 (nested 15) and 2 (19); 3 left before January
    // Still two headers: employee 2's 10 o'clock January was replaced, not joined by a second one.
    EXPECT_EQ(headerCount(), 2);
    for (int user : {1, 2}) {
        const auto h = svc().headerOf(user, kJan);
        ASSERT_TRUE(h);
        EXPECT_EQ(svc().days(h->code), workingMonth(kJan, 7));
    }
}

TEST_P(EmployeeSchedules, AFailedCopyLeavesTheTargetMonthAsItWas)
{
    const int src = store(1, kMar, workingMonth(kMar, 7));
    store(2, kMar, workingMonth(kMar, 10));
    // Employee 2's March before the copy, kept to compare after the failure.
    const auto before = svc().days(svc().headerOf(2, kMar)->code);
    // The generator hands out the code of the source header: the second employee's new
    // header cannot be written after his old month was deleted in the same transaction.
    db::Query(db(), "update TABU_GEN set VGEN=0 where NGEN='TABU_GEN_GR'").exec();
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    ScheduleTarget t{ScheduleTarget::Kind::Employee, 2, 0, false, "Андреева", {}};
    // The DbError leaves the copy. The checks below find both months as they were and no protocol
    // entry, so the delete inside the copy was undone.
    EXPECT_THROW(svc().copyToTarget(src, t, ui), DbError);
    EXPECT_EQ(headerCount(), 2);
    const auto h = svc().headerOf(2, kMar);
    ASSERT_TRUE(h);
    EXPECT_EQ(svc().days(h->code), before);
    EXPECT_EQ(svc().days(src), workingMonth(kMar, 7));
    EXPECT_TRUE(protocol(10).isEmpty());
}

TEST_P(EmployeeSchedules, StoringACopyWithShiftReplacesTheTargetMonth)
{
    const int src = store(1, kJan, workingMonth(kJan));
    store(2, kApr, workingMonth(kApr, 10));
    // shiftedCopy takes the January days into April by day number. April has 30 days, so January's
    // 31st is dropped.
    const auto days = svc().shiftedCopy(src, kApr, 5);
    ASSERT_EQ(days.size(), 30u);
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    ScheduleTarget t{ScheduleTarget::Kind::Employee, 2, 0, false, "Андреева", {}};
    const QString caption = "Копирование рабочего графика на апрель 2024г.  Сотрудник: Андреева";
    // Returns 1 for the single employee, whose 10 o'clock April is replaced by the copied days.
    EXPECT_EQ(svc().storeForTarget(kApr, 1, days, t, caption, ui), 1);
    EXPECT_EQ(ui.questions.value(0), "Сохранить график на апрель 2024г.  Сотрудник: Андреева ?");
    const auto h = svc().headerOf(2, kApr);
    ASSERT_TRUE(h);
    EXPECT_EQ(svc().days(h->code), days);
    // Employee 2 ends with a single header.
    EXPECT_EQ(headerCount("USER_ID=2"), 1);

    // An incomplete month is refused before anything is asked.
    auto part = days;
    part.pop_back();
    EXPECT_THROW(svc().storeForTarget(kApr, 1, part, t, caption, ui), UserError);
    // Still one question: the 29-day month was refused before anything was asked.
    EXPECT_EQ(ui.questions.size(), 1);
}

TEST_P(EmployeeSchedules, TheOneDayEditorStoresTheDayNormalised)
{
    store(1, kMar, workingMonth(kMar));
    // 14 March.
    const Moment d = kMar.addDays(13);
    auto day = svc().dayOf(1, d);
    ASSERT_TRUE(day);
    // Employee 2 has no schedule, so there is no day to return.
    EXPECT_FALSE(svc().dayOf(2, d));
    day->start = d + Duration::hours(23);
    // 23:00 to 07:00. The breaks at 03:00–03:30 lie before the start and move to the next date
    // along with the end.
    day->end = d + Duration::hours(7); // earlier: the next morning
    day->din1 = d + Duration::hours(3);
    day->din2 = d + Duration::hm(3, 30);
    const PlannedDay saved = svc().saveDay(1, *day);
    EXPECT_EQ(saved.end, d.addDays(1) + Duration::hours(7));
    EXPECT_EQ(saved.din1, d.addDays(1) + Duration::hours(3));
    EXPECT_EQ(svc().dayOf(1, d), saved);
    // The day replaced its own row, so March still has 31.
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 31);
    // No header of that month: refused, nothing made up.
    EXPECT_THROW(svc().saveDay(1, working(kApr, 8, 8)), UserError);
    EXPECT_EQ(headerCount(), 1);
    // recordDayChange writes event 10 whose object is the given text followed by the date in
    // dd.MM.yyyy form.
    svc().recordDayChange("График сотрудника Яковлев Иван", d);
    EXPECT_EQ(protocol(10).value(0), "Изменение рабочего графика|График сотрудника Яковлев Иван за 14.03.2024|");
}

TEST_P(EmployeeSchedules, TolerancesUpdateThePositionOrAddOneWithAContour)
{
    db::Database &v = p_->vorta.db();
    // Tolerances live in the STATE table of the vorta database: one row per department and
    // profession, with a contour code.
    db::Query(v, "insert into STATE (COD_DEP, PROFESSION_ID, P_IN, R_OUT, MAX_AB, COD_KONT) values (15, 3, 5, 10, 60, 1)").exec();
    const Tolerances t = svc().tolerances(15, 3);
    EXPECT_EQ(t.lateArrival, 5);
    EXPECT_EQ(t.earlyLeaving, 10);
    EXPECT_EQ(t.maxAbsence, 60);
    // There is no row for department 19, so lateArrival has no value.
    EXPECT_FALSE(svc().tolerances(19, 3).lateArrival);

    ScriptedInteraction ui;
    ui.confirmAnswers = {true, true, true};
    // Contour 0 is given, and the existing row for 15/3 is updated. Each successful call asks one
    // question.
    EXPECT_TRUE(svc().saveTolerances(15, "Бригада", 3, "Слесарь", 0, {7, 8, 90}, ui));
    EXPECT_EQ(ui.questions.value(0), "Изменить допустимые интервалы для должности \"Слесарь\" в подразделении Бригада?");
    EXPECT_EQ(svc().tolerances(15, 3).maxAbsence, 90);
    // No position: nothing without a contour, a new row with one.
    EXPECT_TRUE(svc().saveTolerances(19, "Участок 2", 3, "Слесарь", 0, {1, 2, 3}, ui));
    EXPECT_EQ(db::Query(v, "select count(*) from STATE").scalar().toInt(), 1);
    // With contour 4 a row is added for 19, carrying COD_KONT 4.
    EXPECT_TRUE(svc().saveTolerances(19, "Участок 2", 3, "Слесарь", 4, {1, 2, 3}, ui));
    EXPECT_EQ(db::Query(v, "select COD_KONT from STATE where COD_DEP=19").scalar().toInt(), 4);
    EXPECT_EQ(svc().tolerances(19, 3).earlyLeaving, 2);
    // A negative interval is refused before the question.
    EXPECT_THROW(svc().saveTolerances(15, "Бригада", 3, "Слесарь", 0, {-1, 0, 0}, ui), UserError);
    EXPECT_EQ(ui.questions.size(), 3);
    EXPECT_EQ(svc().tolerances(15, 3).lateArrival, 7);
}

TEST_P(EmployeeSchedules, DeletionOfOldSchedulesByChoice)
{
    // January to April for employees 1 (dep 15), 2 (19) and 3 (19, dismissed kind).
    for (int user : {1, 2, 3})
        for (Moment m : {kJan, kFeb, kMar, kApr})
            store(user, m, {working(m, 8, 8)});
    db::Query(db(), "insert into TABU_PERSONNEL (USER_ID, CLI_KIND) values (3, 4)").exec();
    db::Query(db(), "insert into TABU_PERSONNEL (USER_ID, CLI_KIND) values (2, 1)").exec();
    // Employee 3 has CLI_KIND 4, which this parameter marks as dismissed; employee 2 has kind 1.
    p_->session.params.dismissedUserType = 4;
    ScriptedInteraction ui;
    using Who = OldSchedulesChoice::Who;

    // Refusals, in order, before any question.
    struct Bad { OldSchedulesChoice c; const char *text; } bad[] = {
        {{Who::Department, 0, {}, false, 0, {}, kJan, kFeb}, "Выберите подразделение!"},
        {{Who::Employee, 0, {}, false, 0, {}, kJan, kFeb}, "Выберите сотрудника!"},
        {{Who::All, 0, {}, false, 0, {}, std::nullopt, kFeb}, "Задайте период!"},
    };
    for (const Bad &b : bad) {
        try {
            svc().deleteOld(b.c, ui);
            ADD_FAILURE() << b.text;
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), b.text);
        }
    }
    EXPECT_TRUE(ui.questions.isEmpty());

    // One employee, January only.
    ui.confirmAnswers = {true};
    // Only employee 1's January is deleted.
    EXPECT_EQ(svc().deleteOld({Who::Employee, 0, {}, false, 1, "Яковлев Иван", kJan, kJan}, ui), 1);
    EXPECT_EQ(ui.questions.value(0), "Удалить графики сотрудника Яковлев Иван за период с 01.2024 по 01.2024 ?");
    EXPECT_EQ(ui.texts().value(0), "Удаление графиков завершено. Удалено 1 графиков.");
    // The dismissed, January and February.
    ui.confirmAnswers = {true};
    // Employee 3's January and February go; his March and April remain.
    EXPECT_EQ(svc().deleteOld({Who::Dismissed, 0, {}, false, 0, {}, kJan, kFeb}, ui), 2);
    EXPECT_EQ(headerCount("USER_ID=3"), 2);
    // Department 12 with its sub-tree, February: employee 1 of 15; employee 2 left 19
    // on 24 January and keeps his February.
    ui.confirmAnswers = {true};
    // Only employee 1's February is left to delete under 12. What remains before March is employee
    // 2's January and February.
    EXPECT_EQ(svc().deleteOld({Who::Department, 12, "Цех", true, 0, {}, kFeb, kFeb}, ui), 1);
    EXPECT_EQ(ui.questions.last(), "Удалить графики подразделения \"Цех\", включая вложенные, за период с 02.2024 по 02.2024 ?");
    EXPECT_EQ(db::Query(db(), "select count(*) from TABU_GRAPHS where MON<:m").bind(":m", kMar).scalar().toInt(), 2);

    // A period into the current month (March 2024) asks twice; No to either keeps all.
    const int before = headerCount();
    // A period reaching March asks a second question. A No to the first or to the second returns
    // -1 and deletes nothing.
    ui.confirmAnswers = {false};
    EXPECT_EQ(svc().deleteOld({Who::All, 0, {}, false, 0, {}, kJan, kApr}, ui), -1);
    ui.confirmAnswers = {true, false};
    EXPECT_EQ(svc().deleteOld({Who::All, 0, {}, false, 0, {}, kJan, kApr}, ui), -1);
    EXPECT_EQ(headerCount(), before);
    EXPECT_EQ(ui.questions.last(), "Удалить все графики за период с 01.2024 по 04.2024 ?");
    ui.questions.clear();

    // An operator limited to department 15 deletes only for its employees.
    as(QStringLiteral("D"), QStringLiteral("15"));
    ui.confirmAnswers = {true, true};
    // Employee 1 has only March and April left, and employees 2 and 3 are in 19, outside the
    // limit.
    EXPECT_EQ(svc().deleteOld({Who::All, 0, {}, false, 0, {}, kJan, kApr}, ui), 2); // 1's March and April
    EXPECT_EQ(ui.questions.value(1), "Удалить все графики подотчетных подразделений за период с 01.2024 по 04.2024 ?");
    EXPECT_EQ(headerCount("USER_ID=1"), 0);
    EXPECT_EQ(headerCount(), before - 2);
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), headerCount());
    // The protocol entry of event 11 carries the second question's text without the question mark,
    // and the number deleted.
    EXPECT_EQ(protocol(11).last(), "Удаление рабочих графиков|Удалить все графики подотчетных подразделений за период с 01.2024 по 04.2024|Удалено 2 графиков");

    // Everybody's January and February: employee 2's two months.
    as(QStringLiteral("D"));
    ui.confirmAnswers = {true};
    EXPECT_EQ(svc().deleteOld({Who::All, 0, {}, false, 0, {}, kJan, kFeb}, ui), 2);
    EXPECT_EQ(db::Query(db(), "select count(*) from TABU_GRAPHS where MON<:m").bind(":m", kMar).scalar().toInt(), 0);
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), headerCount());
    // 8 − 2 − 2 = 4 headers remain: the March and April of employees 2 and 3.
    EXPECT_EQ(headerCount(), before - 4);
}

TEST_P(EmployeeSchedules, FindLeadsToTheDepartmentAndHeaderOfTheMonth)
{
    const int h = store(1, kFeb, workingMonth(kFeb));
    // The search range runs from 1 January to 31 March 2024.
    const Moment from = kJan, to = Moment::date(2024, 3, 31);
    // Checked in this order: no employee, no month, a month after or before the range, unknown
    // employee 99.
    struct Bad { std::optional<int> user; std::optional<Moment> month; const char *text; } bad[] = {
        {std::nullopt, kFeb, "Выберите сотрудника!"},
        {1, std::nullopt, "Выберите месяц!"},
        {1, kApr, "Дата выходит за границы интервала! Поиск не возможен."},
        {1, Moment::date(2023, 12, 1), "Дата выходит за границы интервала! Поиск не возможен."},
        {99, kFeb, "Сотрудник не найден!"},
    };
    for (const Bad &b : bad) {
        try {
            svc().find(b.user, b.month, from, to);
            ADD_FAILURE() << b.text;
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), b.text);
        }
    }
    // Any date in the month finds its header: 11 February gives February's. Department 15 is
    // employee 1's.
    const FoundSchedule f = svc().find(1, kFeb.addDays(10), from, to);
    EXPECT_EQ(f.department, 15);
    EXPECT_EQ(f.headerCode, h);
    // A month inside the range with no header gives headerCode 0, not an error.
    EXPECT_EQ(svc().find(1, kMar, from, to).headerCode, 0);
}

TEST_P(EmployeeSchedules, WritesOfAMonthBeingSavedElsewhereWaitAndThenApply)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer in at a time";
    // Employee 2's March works from 10:00 and is the source of the copy.
    const int source = store(2, kMar, workingMonth(kMar, 10));
    struct Case {
        const char *name;
        std::function<void(core::Session &, ScriptedInteraction &)> write;
        int headerAfter; // 0: a new header replaces the other program's one
        int startOn5th;  // hour of the stored 5 March
        int startOn20th; // hour of the stored 20 March
    } cases[] = {
        {"copy",
         [&](core::Session &s, ScriptedInteraction &ui) {
             EXPECT_EQ(EmployeeScheduleService(s).copyToTarget(source, {ScheduleTarget::Kind::Employee, 1, 0, false,
                                                                          "Яковлев Иван", {}},
                                                                 ui),
                       1);
         },
         0, 10, 10},
        {"replacement",
         [&](core::Session &s, ScriptedInteraction &ui) {
             ReplacementConditions c;
             c.from = kMar.addDays(4);
             c.to = kMar.addDays(6);
             c.mode = ReplacementConditions::Mode::Selected;
             c.selected = {{1, "Яковлев Иван"}};
             std::vector<PlannedDay> days;
             for (Moment d = *c.from; d <= *c.to; d = d.addDays(1))
                 days.push_back(working(d, 6, 8));
             EXPECT_EQ(ReplacementService(s).replace(c, 1, days, ui), 3);
         },
         900, 6, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with employee 1 holding no schedule.
        db::Query(db(), "delete from TABU_TIMETABLE where COD_GRAF in (select CODE from TABU_GRAPHS where USER_ID=1)")
            .exec();
        db::Query(db(), "delete from TABU_GRAPHS where USER_ID=1").exec();
        // Another program is in the middle of its save of employee 1's March: it holds the
        // save lock and has written its header, not yet committed.
        auto other = p_->tab.connectAgain();
        std::optional<db::Transaction> theirs(std::in_place, *other);
        // Takes the schedule save lock on the other connection, inside its open transaction.
        lockScheduleSaves(*other);
        db::Query(*other, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (900, 1, :m, 1)")
            .bind(":m", kMar).exec();
        // The other program's March works from 07:00.
        insertDays(*other, 900, workingMonth(kMar, 7));

        const std::string failure = tabu::test::writeWhileTheyHoldTheLock(p_->tab, p_->session, theirs, [&](core::Session &mine) {
            ScriptedInteraction ui;
            ui.confirmAnswers = {true};
            c.write(mine, ui);
        });
        EXPECT_EQ(failure, "");
        ASSERT_EQ(headerCount("USER_ID=1"), 1);
        const int header = count("select CODE from TABU_GRAPHS where USER_ID=1");
        // The copy ends with a header of its own, and employee 2's 10 o'clock days on both checked
        // dates. The replacement keeps header 900 and moves only 5 to 7 March to 06:00, so 20
        // March keeps the other program's 07:00.
        if (c.headerAfter)
            EXPECT_EQ(header, c.headerAfter);
        else
            EXPECT_NE(header, 900);
        const auto stored = svc().days(header);
        ASSERT_EQ(stored.size(), 31u);
        EXPECT_EQ(stored[4].start, kMar.addDays(4) + Duration::hours(c.startOn5th));
        EXPECT_EQ(stored[19].start, kMar.addDays(19) + Duration::hours(c.startOn20th));
    }
}

// No name generator is given, so the engine instances are named by their index.
INSTANTIATE_TEST_SUITE_P(Engines, EmployeeSchedules, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
