// The event reports over a small department: workbooks written into the report folder
// and read back through the reader, on both engines.
#include "../timesheet/dayworld.h"
#include "eventreports/entries.h"
#include "eventreports/inout.h"
#include "eventreports/violators.h"
#include "base/errors.h"
#include "base/interaction.h"
#include "xlsx/reader.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::eventreports;
using tabu::test::DayWorld;
using timesheet::DoorEvent;

// Lets gtest print a failing `QString` as quoted readable text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Sums the entry (7) to exit (8) spans of one day, corrects them by the clock change and caps the
// result. For example, 8:00 to 17:00 gives 9 hours; with UpDown 1 it gives 10, and with -1 it
// gives 8.
TEST(UnscheduledTime, SpansClockChangeAndCap)
{
    const Moment d = Moment::date(2024, 10, 26);
    auto at = [&](int h, int m) { return d + Duration::hm(h, m); };
    struct Case {
        std::vector<DoorEvent> events;
        int upDown;
        Duration expected;
    };
    // More traces: a lone 23:30 entry counts to midnight, 30 minutes, and -1 takes nothing off it.
    // In the two-visit case the 7:00 exit adds nothing, 8 to 12 gives 4 hours and 13 to 17:30
    // gives 4:30, 8:30 in all. A 0:00 entry gives 24 hours plus 1, capped at 23:59.
    const Case cases[] = {
        {{{at(8, 0), 7}, {at(17, 0), 8}}, 0, Duration::hours(9)},
        // The night an hour longer adds the hour, an hour shorter takes it off.
        {{{at(8, 0), 7}, {at(17, 0), 8}}, 1, Duration::hours(10)},
        {{{at(8, 0), 7}, {at(17, 0), 8}}, -1, Duration::hours(8)},
        // Not taken off an hour or less.
        {{{at(23, 30), 7}}, -1, Duration::minutes(30)},
        // An entry without exit counts to midnight; a repeated entry does not restart the span.
        {{{at(20, 0), 7}, {at(21, 0), 7}}, 0, Duration::hours(4)},
        // Two visits; an exit without entry adds nothing.
        {{{at(7, 0), 8}, {at(8, 0), 7}, {at(12, 0), 8}, {at(13, 0), 7}, {at(17, 30), 8}}, 0, Duration::hm(8, 30)},
        // At most 23:59.
        {{{at(0, 0), 7}}, 1, Duration::hm(23, 59)},
    };
    // The event count and UpDown identify the failing case, since `Case` has no printer.
    for (const Case &c : cases)
        EXPECT_EQ(unscheduledWorkedTime(c.events, d, c.upDown), c.expected)
            << c.events.size() << " events, UpDown " << c.upDown;
}

// Each test gets a fresh `DayWorld` on the engine under test, with the report and program folders
// in its temporary directory.
class EventReports : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->session.reportFolder = w->dir.path() + u'/';
        w->session.programFolder = w->dir.path() + u'/';
    }

    // An empty path means the report was refused or not written; the prefix check shows the file
    // landed in the test's directory before it is read back.
    xlsx::Workbook readBack(const QString &path)
    {
        EXPECT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.startsWith(w->dir.path()));
        return xlsx::readWorkbook(path);
    }

    // Rows and columns are zero-based. In the month sheet day d sits at column 4 + d - 1, so `4 +
    // 11` is day 12.
    QString cell(const xlsx::Sheet &sh, int row, int col) { return sh.value(row, col).text(); }

    // The texts of one column of a list sheet from its first data row.
    QStringList column(const xlsx::Sheet &sh, int col, int firstRow = 6)
    {
        QStringList out;
        for (int r = firstRow; !sh.value(r, 0).isEmpty(); ++r)
            out << sh.value(r, col).text();
        return out;
    }

    // Inserts the pass directly into the table with document number "1" and the type as text.
    void leavePass(int id, Moment from, Moment to, int type)
    {
        db::Query(w->tab.db(), "insert into TABU_LEAVEPASS (USER_ID, NDoc, TypePass, DatBeg, DatEnd) "
                               "values (:id, '1', :t, :b, :e)")
            .bind(":id", id)
            .bind(":t", QString::number(type))
            .bind(":b", from)
            .bind(":e", to)
            .exec();
    }

    std::unique_ptr<DayWorld> w;
    // Collects the messages shown and supplies the queued confirmation answers.
    ScriptedInteraction ui;
};

// One employee with a plan and one without, two days with events, and a clock change on the 12th;
// the month is made by schedule and then from raw events in two-row layout.
TEST_P(EventReports, InOutMonthWithAClockChange)
{
    w->addEmployee(31, "Андреев");
    w->addEmployee(32, "Борисов"); // no schedule at all
    const Moment d12 = w->day, d13 = w->day.addDays(1);
    for (Moment d : {d12, d13})
        w->plan(31, d);
    w->visit(31, 7, 55, 17, 5);
    w->event(31, d13 + Duration::hours(8), 7); // came, never left
    w->visit(32, 9, 0, 12, 0);
    w->visit(32, 13, 0, 14, 0, 900); // a door outside the contour
    // UpDown 1 on the 12th makes that night an hour longer, which adds an hour to the unscheduled
    // counts on that day.
    db::Query(w->tab.db(), "insert into TABU_SUMMERTIME (DAT, UpDown) values (:d, 1)").bind(":d", d12).exec();

    InOutService svc(w->session);
    InOutRequest r;
    r.department = DayWorld::kDep;
    r.month = Moment::date(2024, 3, 1);
    r.bySchedule = true;
    QStringList errors;
    {
        // By schedule, the employee without a schedule is reported through `errors` and still gets
        // a row, marked "нет графика".
        const xlsx::Workbook book = readBack(svc.make(r, ui, &errors));
        const xlsx::Sheet &sh = *book.findSheet(u"Tab");
        EXPECT_EQ(cell(sh, 1, 2), "за Март 2024 года");
        EXPECT_EQ(cell(sh, 5, 1), "31"); // ordered by personnel number
        EXPECT_EQ(cell(sh, 5, 2), "Андреев Иван Петрович");
        const QString c12 = cell(sh, 5, 4 + 11);
        EXPECT_TRUE(c12.startsWith(" вх 7:55     вых 17:05      (")) << c12.toStdString();
        EXPECT_EQ(cell(sh, 5, 4 + 12), " вх 8:00            --") << "an entry without exit";
        EXPECT_EQ(cell(sh, 5, 4 + 0), "-");
        EXPECT_EQ(sh.value(5, 4 + 31).number(), 1.0);
        EXPECT_EQ(cell(sh, 6, 4 + 11), "нет графика");
        EXPECT_EQ(cell(sh, 6, 4 + 31 + 1), "0.00");
        // The missing schedule gives exactly one collected error, naming the whole month.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], "Нет графика для сотрудника Борисов Иван Петрович за 01.03.2024-31.03.2024.");
    }

    // Without the schedule: all events of the day at the contour's doors, the clock change
    // counted by the sign of UpDown (the night after 12.03 an hour longer).
    r.bySchedule = false;
    // The two-row layout puts days 1 to 15 on the first row and continues with day 16 on the
    // second, so each employee takes two rows.
    r.twoRows = true;
    // Queues one yes answer for a confirmation asked during the second `make`.
    ui.confirmAnswers.push_back(true);
    const xlsx::Workbook book = readBack(svc.make(r, ui, &errors));
    // The same `errors` list comes back empty, so `make` resets it rather than adding to the first
    // run's error.
    EXPECT_TRUE(errors.isEmpty());
    const xlsx::Sheet &sh = *book.findSheet(u"Tab");
    // 7:55 to 17:05 is 9:10, and the clock change adds the hour: 10:10.
    EXPECT_EQ(cell(sh, 5, 4 + 11), " вх 7:55     вых 17:05  (10:10)");
    // An entry without exit counts to midnight: 8:00 to 24:00 is 16:00.
    EXPECT_EQ(cell(sh, 5, 4 + 12), " вх 8:00     вых     --   (16:00)");
    EXPECT_EQ(cell(sh, 5, 4 + 15), "X");
    EXPECT_EQ(cell(sh, 6, 4 + 0), "-"); // day 16 on the second row
    // The second employee's 9:00 to 12:00 is 3 hours plus the clock-change hour; the 13:00 visit
    // at door 900 is outside the contour and not counted.
    EXPECT_EQ(cell(sh, 7, 4 + 11), " вх 9:00     вых 12:00  (04:00)"); // the whole department day is a clock-change day
    EXPECT_EQ(sh.value(5, 4 + 16).number(), 2.0);
    // 10:10 plus 16:00 is 26 hours 10 minutes, written as decimal hours: 26 + 10/60 gives 26.17.
    EXPECT_EQ(cell(sh, 5, 4 + 17), "26.17");
}

TEST_P(EventReports, ViolatorListsLatenessEarlyDepartureAbsenceAndVisitsOutsideTheSchedule)
{
    const char *names[] = {"Андреев", "Борисов", "Волков", "Григорьев", "Дмитриев", "Егоров", "Жуков"};
    // Employee 33 is added with the flag set and is the one reported below as never issued a card.
    for (int i = 0; i < 7; ++i)
        w->addEmployee(31 + i, names[i], 31 + i == 33);
    // Employee 35 gets no plan, so his visit shows up only on the outside-schedule list.
    for (int id : {31, 32, 33, 34, 36, 37})
        w->plan(id, w->day);
    w->visit(31, 8, 30, 17, 0);        // 30 minutes late, 20 of them on a paid pass
    leavePass(31, w->day + Duration::hours(8), w->day + Duration::hm(8, 20), 0);
    w->visit(32, 8, 0, 16, 0);         // left an hour early
    // An exit long after the planned end does not change the early-departure check based on the
    // 16:00 exit.
    w->event(32, w->day + Duration::hm(19, 0), 8); // an exit long after the end is ignored
    // 34 planned, never came; 35 without a plan came anyway
    w->visit(35, 9, 0, 12, 0);
    w->visit(36, 8, 0, 17, 0);         // exactly on time
    w->visit(37, 7, 55, 17, 0);        // five minutes before the start

    ViolatorService svc(w->session);
    DepartmentChoice deps;
    deps.department = DayWorld::kDep;
    // Builds the lists with a lateness tolerance and no early tolerance, saves them through
    // `saveReport`, checks the file name and returns the lists together with the workbook read
    // back.
    auto run = [&](int late) {
        Tolerances t;
        t.lateMinutes = late;
        t.earlyMinutes = 0;
        const ViolatorLists l = svc.lists(w->day, deps, t);
        const QString path =
            saveReport(w->session, ViolatorService::listsWorkbook(l), w->session.outputFolder(),
                       ViolatorService::listsBaseName(l), ui);
        EXPECT_TRUE(path.endsWith("Списки нарушителей Цех сборки 12.03.2024.xlsx")) << path.toStdString();
        return std::make_pair(l, readBack(path));
    };

    {
        // With tolerance 0 only the 8:30 arrival is late: 30 minutes, 20 covered by the paid pass
        // from 8:00 to 8:20, and 10 left. Arrivals at 8:00 and 7:55 are on time.
        const auto [l, book] = run(0);
        const xlsx::Sheet &late = *book.findSheet(u"Late");
        EXPECT_EQ(cell(late, 0, 0), "Список опоздавших  12.03.2024");
        EXPECT_EQ(column(late, 3), QStringList{"Андреев Иван Петрович"});
        EXPECT_EQ(column(late, 5), QStringList{"08:30"});
        EXPECT_EQ(column(late, 7), QStringList{"00:30"});
        EXPECT_EQ(column(late, 8), QStringList{"00:20"});  // paid pass
        EXPECT_EQ(column(late, 10), QStringList{"00:10"}); // not covered by a pass
        // With no lead time, the caption row holds nothing.
        EXPECT_TRUE(cell(late, 2, 0).isEmpty());
        const xlsx::Sheet &go = *book.findSheet(u"GoHome");
        EXPECT_EQ(column(go, 3), QStringList{"Борисов Иван Петрович"});
        EXPECT_EQ(column(go, 5), QStringList{"16:00"});
        EXPECT_EQ(column(go, 7), QStringList{"01:00"});
        const xlsx::Sheet &abs = *book.findSheet(u"Absent");
        EXPECT_EQ(column(abs, 3), QStringList{"Григорьев Иван Петрович"});
        EXPECT_EQ(column(abs, 5), QStringList{"08:00 - 17:00"});
        const xlsx::Sheet &out = *book.findSheet(u"Shedul");
        EXPECT_EQ(column(out, 3), QStringList{"Дмитриев Иван Петрович"});
        EXPECT_EQ(column(out, 6), QStringList{"09:00"});
        EXPECT_EQ(column(out, 7), QStringList{"12:00"});
        // Card and schedule problems are collected, not shown one by one.
        EXPECT_TRUE(l.errors.contains("Цех сборки. Сотруднику Волков Иван Петрович в \"Картовед\" не была выдана "
                                      "карта 12.03.2024"))
            << l.errors.join('\n').toStdString();
        EXPECT_TRUE(l.errors.contains("Цех сборки. Не найден график сотрудника Дмитриев Иван Петрович на 12.03.2024"));
    }
    {
        // A changing-room lead of 10 minutes: whoever is not in 10 minutes before the start is late.
        ui.confirmAnswers.push_back(true);
        // A lead of 10 minutes moves the deadline to 7:50: 8:30 is 40 minutes late, both 8:00
        // arrivals 10, and 7:55 is 5.
        const auto [l, book] = run(-10);
        const xlsx::Sheet &late = *book.findSheet(u"Late");
        EXPECT_EQ(column(late, 3), (QStringList{"Андреев Иван Петрович", "Борисов Иван Петрович", "Егоров Иван Петрович",
                                                 "Жуков Иван Петрович"}));
        EXPECT_EQ(column(late, 7), (QStringList{"00:40", "00:10", "00:10", "00:05"}));
        EXPECT_EQ(cell(late, 2, 0), "время до раздевалки = 10 мин.");
    }
}

TEST_P(EventReports, ViolatorRefusals)
{
    ViolatorService svc(w->session);
    DepartmentChoice none;
    // Returns the text of the `UserError` the call throws, or "no refusal" if it returns normally,
    // so each check compares one string.
    auto refusal = [&](auto &&f) -> std::string {
        try {
            f();
        } catch (const UserError &e) {
            return e.text().toStdString();
        }
        return "no refusal";
    };
    EXPECT_EQ(refusal([&] { svc.lists(Moment(), none, {}); }), "Укажите дату!");
    EXPECT_EQ(refusal([&] { svc.lists(w->day, none, {}); }), "Укажите подразделение!");
    DepartmentChoice own;
    // The fixture's keeper may work with all departments, so asking for own departments only is
    // refused.
    own.ownDepartments = true;
    EXPECT_EQ(refusal([&] { svc.lists(w->day, own, {}); }),
              "Выбор опции \"По подотчетным\" запрещен для табельщика, которому разрешено работать со всеми "
              "подразделениями! Укажите конкретное подразделение!");
    DepartmentChoice dep;
    dep.department = DayWorld::kDep;
    // The end lies a day before the start.
    EXPECT_EQ(refusal([&] { svc.summary(w->day, w->day.addDays(-1), dep); }), "Некорректно определён период!");
    // Rights "S" alone do not allow reports: `canMake` is false and `summary` refuses.
    w->session.keeper.rights = "S";
    EXPECT_FALSE(svc.canMake());
    EXPECT_EQ(refusal([&] { svc.summary(w->day, w->day, dep); }), "Нет права на формирование отчетов!");
}

// Department 40 is added under department 30. With children included, both departments get a row
// plus a total row of formulas, and absences are listed per person and day.
TEST_P(EventReports, SummaryCountsPerDepartmentWithTotals)
{
    db::Database &v = w->vorta.db();
    db::Query(v, "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (40, 'Участок', 0, 0, 0, 5)")
        .exec();
    db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (40, 30, 1)").exec();
    w->addEmployee(31, "Андреев");
    w->addEmployee(32, "Борисов");
    w->addEmployee(34, "Григорьев");
    w->addEmployee(41, "Жуков", false, 40);
    const Moment d11 = w->day.addDays(-1), d12 = w->day;
    for (int id : {31, 32, 34, 41})
        for (Moment d : {d11, d12})
            w->plan(id, d);
    // 31: late on both days; 32: early on the 12th, absent on the 11th; 34: works outside
    // the perimeter and never comes; 41: absent on the 12th.
    for (Moment d : {d11, d12})
        w->event(31, d + Duration::hm(9, 0), 7), w->event(31, d + Duration::hours(17), 8);
    w->visit(32, 8, 0, 15, 0);
    w->event(41, d11 + Duration::hours(8), 7), w->event(41, d11 + Duration::hours(17), 8);
    // Marking 34 as working outside the perimeter keeps his absences out of every count.
    db::Query(w->tab.db(), "update TABU_PERSONNEL set OUT_PERIM=1 where USER_ID=34").exec();

    ViolatorService svc(w->session);
    DepartmentChoice deps;
    deps.department = DayWorld::kDep;
    deps.withChildren = true;
    const ViolatorSummary s = svc.summary(d11, d12, deps);
    const QString path = saveReport(w->session, ViolatorService::summaryWorkbook(s), w->session.outputFolder(),
                                    ViolatorService::summaryBaseName(s), ui);
    EXPECT_TRUE(path.endsWith("Итоговый отчет за период 11.03.2024-12.03.2024 Цех сборки.xlsx"));
    const xlsx::Workbook book = readBack(path);
    const xlsx::Sheet &rep = *book.findSheet(u"Rep");
    EXPECT_EQ(cell(rep, 0, 0), "Итоги по нарушениям трудовой дисциплины за период с 11.03.2024 по 12.03.2024");
    EXPECT_EQ(cell(rep, 4, 0), "Цех сборки");
    // Department totals over both days: 31 late twice (2), 32 early once (1), 32 absent on the
    // 11th (1).
    EXPECT_EQ(rep.value(4, 1).number(), 2.0);
    EXPECT_EQ(rep.value(4, 2).number(), 1.0);
    EXPECT_EQ(rep.value(4, 3).number(), 1.0); // 34 outside the perimeter is never counted
    EXPECT_EQ(cell(rep, 5, 0), "Участок");
    EXPECT_EQ(rep.value(5, 3).number(), 1.0);
    EXPECT_EQ(cell(rep, 6, 0), "ИТОГО");
    // Zero-based rows 4 and 5 are spreadsheet rows 5 and 6, so the total row holds the formula
    // text over them.
    EXPECT_EQ(rep.value(6, 1).text(), "SUM(B5:B6)");
    EXPECT_EQ(rep.value(6, 3).text(), "SUM(D5:D6)");
    const xlsx::Sheet &abs = *book.findSheet(u"Abs");
    EXPECT_EQ(column(abs, 2, 2), (QStringList{"Борисов Иван Петрович", "Жуков Иван Петрович"}));
    EXPECT_EQ(column(abs, 1, 2), (QStringList{"11.03.2024", "12.03.2024"}));

    // One department alone: no total row. RULang other than "1": Ukrainian captions.
    deps.withChildren = false;
    // Any RULang other than "1" switches the captions to Ukrainian.
    db::Query(w->tab.db(), "update TABU_PARAMS set RULang='0'").exec();
    const xlsx::Workbook one = ViolatorService::summaryWorkbook(svc.summary(d11, d12, deps));
    const xlsx::Sheet &uk = *one.findSheet(u"Rep");
    // With one department there is no total row, so the row after it stays empty.
    EXPECT_TRUE(uk.value(5, 0).isEmpty());
    EXPECT_EQ(cell(uk, 0, 0), "Підсумки по порушеннях трудової дисципліни за період з 11.03.2024 по 12.03.2024");
    EXPECT_EQ(cell(uk, 2, 0), "Підрозділ");
    EXPECT_EQ(cell(*one.findSheet(u"Abs"), 1, 2), "ПІБ");
}

// Card 1031 is valid through the 13th and card 2031 from the 14th; only events of a card within
// its validity and the period count, so 3 of the 6 events remain.
TEST_P(EventReports, EntriesAndExitsThroughEachCardWithinItsValidity)
{
    w->addEmployee(31, "Андреев");
    db::Database &v = w->vorta.db();
    const Moment d13 = Moment::date(2024, 3, 13), d14 = d13.addDays(1), d15 = d13.addDays(2);
    db::Query(v, "update HIST_PCARD set DATE_END=:e where USER_ID=31").bind(":e", d13).exec();
    db::Query(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (31, 2031, :s, 1)")
        .bind(":s", d14)
        .exec();
    auto ev = [&](int card, Moment at, int kind, const char *door) {
        db::Query(v, "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N, POBJ_TEXT) values (:dt, :ev, 101, :c, :t)")
            .bind(":dt", at)
            .bind(":ev", kind)
            .bind(":c", card)
            .bind(":t", QString::fromUtf8(door))
            .exec();
    };
    ev(1031, d13 + Duration::hm(21, 30), 8, "Проходная 1");               // the old card's last evening
    ev(1031, d14 + Duration::hours(9), 7, "Проходная 1");                 // after the old card's end
    ev(2031, d14 + Duration::hours(8), 7, "Проходная 2");
    ev(2031, d14 + Duration::hm(8, 1), 9, "Проходная 2");                 // "разрешен вход"
    // 23:59:30 on the last day is still inside the period; the next event, 30 seconds past
    // midnight, is not.
    ev(2031, d15 + Duration::hm(23, 59) + Duration::seconds(30), 8, "Проходная 2"); // the last day's last minute
    ev(2031, d15.addDays(1) + Duration::seconds(30), 7, "Проходная 2");  // past the period

    EntriesService svc(w->session);
    const EntriesReport r = svc.load(31, d13, d15, false);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].dt, d13 + Duration::hm(21, 30));
    EXPECT_EQ(r.events[1].dt, d14 + Duration::hours(8));
    EXPECT_EQ(r.events[2].kind, "выход");
    // With the flag set, the kind 9 event is also included: 4 events.
    EXPECT_EQ(svc.load(31, d13, d15, true).events.size(), 4u);

    const QStringList lines = EntriesService::textLines(r, d15);
    EXPECT_EQ(lines[0], "Информация о входах-выходах сотрудника Андреев Иван Петрович");
    EXPECT_EQ(lines[1], "за период с 13.03.2024 по 15.03.2024");
    EXPECT_EQ(lines[6], "13.03.2024    21:30     выход             Проходная 1");
    EXPECT_EQ(lines.last(), "15.03.2024");

    const QString path = saveReport(w->session, EntriesService::workbook(r), w->session.outputFolder(),
                                    EntriesService::workbookBaseName(r), ui);
    const xlsx::Workbook book = readBack(path);
    const xlsx::Sheet &sh = book.sheet(0);
    EXPECT_EQ(cell(sh, 3, 2), "Вход/Выход");
    EXPECT_EQ(cell(sh, 6, 0), "15.03.2024");
    // The 23:59:30 exit shows minutes only; its row is the last, so the row after it is empty.
    EXPECT_EQ(cell(sh, 6, 1), "23:59");
    EXPECT_TRUE(sh.value(7, 0).isEmpty());

    // A listing that cannot be written is reported, not passed over.
    EXPECT_THROW(svc.writeText(r, w->dir.path() + "/нет такой папки/list.txt", false), UserError);
    const QString txt = EntriesService::textPath(w->session.outputFolder(), r);
    // The first write creates the file; the second finds it and, without confirmation, refuses.
    svc.writeText(r, txt, false);
    EXPECT_THROW(svc.writeText(r, txt, false), UserError); // exists, not confirmed
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("15.03.2024    23:59     выход"));

    auto refusal = [&](int user, Moment from, Moment to) -> std::string {
        try {
            svc.load(user, from, to, false);
        } catch (const UserError &e) {
            return e.text().toStdString();
        }
        return "no refusal";
    };
    // A missing employee (0), an empty end, an end before the start, and a period in which no card
    // was issued are each refused with their own text.
    EXPECT_EQ(refusal(0, d13, d15), "Выберите сотрудника!");
    EXPECT_EQ(refusal(31, d13, Moment()), "Задайте период!");
    EXPECT_EQ(refusal(31, d15, d13), "Задан некорректный период!");
    EXPECT_EQ(refusal(31, Moment::date(2019, 1, 1), Moment::date(2019, 1, 2)),
              "В указанный период сотруднику не была выдана карта.");
}

// Runs on every engine `testEngines` returns, with `engineName` giving each instance a readable
// name.
INSTANTIATE_TEST_SUITE_P(Engines, EventReports, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
