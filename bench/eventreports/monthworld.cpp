/*
 * Builds the fixed world that the event-report benchmarks measure in. The constructor creates the
 * schema on two scratch databases of one engine, fills them through populate with one department,
 * its contour of four readers, N employees with their cards, schedules and door events for every
 * day of kMonth, and then points the session at them. baselineMs loads each department day of the
 * month and runs the daily calculation for each employee, feeding the sum into gSink. median and
 * benchOptions are helpers that both benchmarks share.
 */
#include "monthworld.h"

#include "core/setup.h"
#include "timesheet/dayloader.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>

namespace tabu::bench {

volatile long long gSink = 0;

namespace {

void populate(db::Database &v, db::Database &t, int employees)
{
    // The fixed seed gives every run and every engine the same door events, so timings can be
    // compared between engines.
    std::mt19937 rnd(7);
    // Both transactions open before the first insert and commit only at the end, so each database
    // is filled in a single transaction.
    db::Transaction tv(v), tt(t);
    // Department code 1 is the same value as kDep, which the histories below and the reports use.
    db::Query(v, "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (1, 'Цех 1', 5, 5, 15, 1)")
        .exec();
    db::Query(v, "insert into STATE (COD_DEP, PROFESSION_ID) values (1, 1)").exec();
    db::Query(v, "insert into PROFESSION (PROFESSION_ID, NAME) values (1, 'Слесарь')").exec();
    db::Query(v, "insert into TABU_KONTUR (CODE, NAIM) values (1, 'Проходная')").exec();
    // Four reader rows numbered 1 to 4; the log rows below draw their POBJ_N from the same range
    // with 1 + rnd() % 4.
    for (int r = 1; r <= 4; ++r)
        db::Query(v, "insert into TABU_D_IN_KONT (COD_KONT, SNS_N) values (1, :r)").bind(":r", r).exec();
    db::BulkInsert pers(v, "PERSONNEL", {"USER_ID", "F_NAME", "S_NAME", "M_NAME", "TABN", "TABN_REAL", "INDICATION"});
    db::BulkInsert hist(v, "PERS_HISTORY", {"CODE", "USER_ID", "DEPARTMENT_ID", "PROFESSION_ID", "DATE_START"});
    db::BulkInsert card(v, "HIST_PCARD", {"USER_ID", "CLI_N", "DATE_START", "CARD_STS"});
    db::BulkInsert log(v, "LOGTAB", {"DT", "EV_N", "POBJ_N", "CLI_N"}, 500);
    db::BulkInsert mirror(t, "TABU_PERSONNEL", {"USER_ID", "F_NAME", "OUT_PERIM", "VIP"});
    db::BulkInsert graphs(t, "TABU_GRAPHS", {"CODE", "USER_ID", "MON", "COD_SHABL"});
    db::BulkInsert days(t, "TABU_TIMETABLE",
                        {"COD_GRAF", "DAT", "TIME_I", "TIME_OUT", "TIME_ALL", "TIME_DIN1", "TIME_DIN2", "TIME_DIN3",
                         "TIME_DIN4", "COD_SMEN"});
    const Moment start = Moment::date(2020, 1, 1);
    for (int id = 1; id <= employees; ++id) {
        // Numbers come from the id, so they never repeat: id 1 gets personnel number "10001" and
        // card 100001, and that card number is also the CLI_N of its log rows.
        const QString tabn = QString::number(10000 + id);
        pers.add(id).add(QStringLiteral("Фамилия%1").arg(id)).add(QStringLiteral("Имя")).add(QStringLiteral("Отчество"));
        pers.add(tabn).add(tabn).add(QStringLiteral("1")).endRow();
        hist.add(id).add(id).add(kDep).add(1).add(start).endRow();
        card.add(id).add(id + 100000).add(start).add(1).endRow();
        mirror.add(id).add(QStringLiteral("Фамилия%1").arg(id)).add(0).add(QStringLiteral("0")).endRow();
        // One graph per employee, with CODE equal to USER_ID, which is the COD_GRAF of each of its
        // timetable rows.
        graphs.add(id).add(id).add(kMonth).add(0).endRow();
        for (int k = 0; k < kDays; ++k) {
            const Moment d = kMonth.addDays(k);
            // The planned day: 08:00 in and 17:00 out, a 9-hour total stored on the zero date,
            // 12:00 and 13:00 in the first two TIME_DIN fields, and the bare day in the other two.
            days.add(id).add(d).add(d + Duration::hours(8)).add(d + Duration::hours(17));
            days.add(Moment::onZeroDate(Duration::hours(9)));
            days.add(d + Duration::hours(12)).add(d + Duration::hours(13)).add(d).add(d).add(0).endRow();
            // Between 2 and 6 pairs of events 7 and 8, which gives the 4 to 12 events a day.
            const int pairs = 2 + int(rnd() % 5);
            // The first event falls 30 to 79 minutes after 07:00, so between 07:30 and 08:19.
            Moment at = d + Duration::hours(7) + Duration::minutes(30 + int(rnd() % 50));
            for (int p = 0; p < pairs; ++p) {
                log.add(at).add(7).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                // Each spell between the two events of a pair lasts 60 to 179 minutes.
                at = at + Duration::minutes(60 + int(rnd() % 120));
                log.add(at).add(8).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                // The gap before the next pair is 20 to 59 minutes for about one pair in eight
                // (rnd() % 8 == 0), and 3 to 12 minutes otherwise.
                at = at + Duration::minutes(rnd() % 8 == 0 ? 20 + int(rnd() % 40) : 3 + int(rnd() % 10));
            }
        }
    }
    // Flushed before the commits, so that whatever each builder still holds is written inside the
    // two transactions.
    for (db::BulkInsert *b : {&pers, &hist, &card, &log, &mirror, &graphs, &days})
        b->flush();
    tv.commit();
    tt.commit();
}

} // namespace

// dir_ is declared before ini_, so the folder exists when ini_ takes its path from it. The fixed
// clock is later than every day of kMonth, so the measured month lies wholly before the clock's
// today.
MonthWorld::MonthWorld(db::Engine e, int employees)
    : vorta_(e), tab_(e), clock_(Moment::dateTime(2024, 4, 2, 9, 0)), ini_(dir_.filePath("Tabulon.INI"))
{
    // The schema has to exist before populate writes into it.
    core::setUpDatabases(vorta_.db(), tab_.db(), QStringLiteral("secret12"), clock_);
    QElapsedTimer fill;
    fill.start();
    populate(vorta_.db(), tab_.db(), employees);
    std::printf("%s: %d employees x %d days, filled in %.1f s\n", test::engineName(e), employees, kDays,
                double(fill.elapsed()) / 1000.0);
    session.ini = &ini_;
    session.vorta = &vorta_.db();
    session.timesheet = &tab_.db();
    session.clock = &clock_;
    session.sessionId = 1;
    session.keeper = core::Timekeeper{1, "bench", "Замер", "ALL", "ALL", "ALL"};
    // The trailing slash is kept so that file names can be added straight onto programFolder.
    session.programFolder = dir_.path() + u'/';
}

double MonthWorld::baselineMs()
{
    QElapsedTimer timer;
    timer.start();
    long long n = 0;
    for (int k = 0; k < kDays; ++k) {
        timesheet::DepartmentDay day = timesheet::loadDepartmentDay(session, kDep, kMonth.addDays(k));
        day.ctx.CodTab = 0;
        for (const timesheet::EmployeeDayInput &in : day.employees)
            n += timesheet::calculateEmployeeDay(day.ctx, in).fact.dur.msecs();
    }
    gSink = gSink + n;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Works on a copy, so the caller's order is kept. For an even count it takes the upper middle
// value: {1, 2, 3, 4} gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads the arguments two at a time from index 1. An unknown flag is skipped together with the
// word after it, and a flag left at the end with no value is ignored. runs is raised to at least 1
// ("--runs 0" gives 1), but employees is not clamped.
BenchOptions benchOptions(const QStringList &a, BenchOptions o)
{
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == u"--employees")
            o.employees = a[i + 1].toInt();
        else if (a[i] == u"--runs")
            o.runs = std::max(1, a[i + 1].toInt());
        else if (a[i] == u"--out")
            o.out = a[i + 1];
    }
    return o;
}

} // namespace tabu::bench
