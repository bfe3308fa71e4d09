// Calculating and storing one department day of 1,000 employees in an enterprise of
// 10,000, against a bare baseline measured in the same run on the same databases:
//   baseline  one query reading the door events of the department's cards for the
//             day's window, and one bulk insert of the same number of stored rows;
//   service   DepartmentDayService::recalculateDay as calc-day runs it: lock, bulk
//             loading (employees, cards, post defaults, contours, planned days,
//             registers, events), the employee-day calculation in memory, diary,
//             stored rows, protocol, one transaction. A second line gives the same
//             with the session's display rows written too, as the daily window does.
// Every employee has 4 to 12 door events a day over five days around the calculated
// one. Runs on SQLite, and on PostgreSQL when TABULON_TEST_PG names a server.
// Prints the median of several runs and the ratio service / baseline.
//   build-dir/bench/timesheet/bench_dayservice [--employees N] [--runs R] [--engine SQLite|PostgreSQL]
//                                              [--no-display]
// For a count of instructions that the machine's load does not change, run it under
// callgrind with --toggle-collect=*baselineMs* and then *recalculateDay* (--no-display)
// and divide each total by its number of calls (runs + 1).

#include "base/clock.h"
#include "core/setup.h"
#include "scratchdb.h"
#include "timesheet/departmentday.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace tabu;

namespace {

const Moment kDay = Moment::date(2024, 3, 12);
constexpr int kDepartments = 10;
volatile long long gSink = 0; // keeps the baseline's reading from being optimised away

void populate(db::Database &v, db::Database &t, int employees)
{
    std::mt19937 rnd(7);
    db::Transaction tv(v), tt(t);
    for (int d = 1; d <= kDepartments; ++d) {
        db::Query(v, "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (:c, :n, 5, 5, 15, 1)")
            .bind(":c", d)
            .bind(":n", QStringLiteral("Цех %1").arg(d))
            .exec();
        db::Query(v, "insert into STATE (COD_DEP, PROFESSION_ID) values (:c, 1)").bind(":c", d).exec();
    }
    db::Query(v, "insert into PROFESSION (PROFESSION_ID, NAME) values (1, 'Слесарь')").exec();
    db::Query(v, "insert into TABU_KONTUR (CODE, NAIM) values (1, 'Проходная')").exec();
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
    const Moment start = Moment::date(2020, 1, 1), mon = Moment::date(2024, 3, 1);
    for (int id = 1; id <= employees; ++id) {
        const int dep = 1 + (id - 1) % kDepartments; // departments interleave, as hiring does
        const QString tabn = QString::number(10000 + id);
        pers.add(id)
            .add(QStringLiteral("Фамилия%1").arg(id))
            .add(QStringLiteral("Имя"))
            .add(QStringLiteral("Отчество"));
        pers.add(tabn).add(tabn).add(QStringLiteral("1")).endRow();
        hist.add(id).add(id).add(dep).add(1).add(start).endRow();
        card.add(id).add(id + 100000).add(start).add(1).endRow();
        mirror.add(id).add(QStringLiteral("Фамилия%1").arg(id)).add(0).add(QStringLiteral("0")).endRow();
        graphs.add(id).add(id).add(mon).add(0).endRow();
        for (int k = -2; k <= 2; ++k) {
            const Moment d = kDay.addDays(k);
            days.add(id)
                .add(d)
                .add(d + Duration::hours(8))
                .add(d + Duration::hours(17))
                .add(Moment::onZeroDate(Duration::hours(9)));
            days.add(d + Duration::hours(12)).add(d + Duration::hours(13)).add(d).add(d).add(0).endRow();
            // 4 to 12 events: arrival, departure and some exits and returns in between.
            const int pairs = 2 + int(rnd() % 5);
            Moment at = d + Duration::hours(7) + Duration::minutes(30 + int(rnd() % 50));
            for (int p = 0; p < pairs; ++p) {
                log.add(at).add(7).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                at = at + Duration::minutes(60 + int(rnd() % 120));
                log.add(at).add(8).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                // Mostly short absences; now and then one longer than the department allows.
                at = at + Duration::minutes(rnd() % 8 == 0 ? 20 + int(rnd() % 40) : 3 + int(rnd() % 10));
            }
        }
    }
    for (db::BulkInsert *b : {&pers, &hist, &card, &log, &mirror, &graphs, &days})
        b->flush();
    tv.commit();
    tt.commit();
}

[[gnu::noinline]] double baselineMs(db::Database &v, db::Database &t, int dep, int rows)
{
    QElapsedTimer timer;
    timer.start();
    db::Query q(v, "select l.CLI_N, l.DT, l.EV_N, l.POBJ_N from LOGTAB l join HIST_PCARD c on c.CLI_N=l.CLI_N "
                   "join PERS_HISTORY h on h.USER_ID=c.USER_ID where h.DEPARTMENT_ID=:d and l.DT>=:a and l.DT<=:b");
    q.bind(":d", dep)
        .bind(":a", kDay - Duration::hours(4))
        .bind(":b", kDay + Duration::days(2) + Duration::hours(4))
        .exec();
    long long n = 0;
    while (q.next())
        n += q.integer(0) + (q.moment(1) ? 1 : 0);
    {
        db::Transaction tx(t);
        db::BulkInsert ins(t, "TABU_TSHEETDAYS",
                           {"COD_TS",
                            "USER_ID",
                            "TABN",
                            "SUBDIV_ID",
                            "DAT",
                            "PlanWorkTime",
                            "PlanTimeArrive",
                            "PlanTimeLeave",
                            "PlanBreakTime",
                            "PlanNightWorkTime",
                            "PlanAddWorkTime",
                            "PlanHolTime",
                            "FactWorkTime",
                            "FactTimeArrive",
                            "FactTimeLeave",
                            "FactBreakTime",
                            "FactNightWorkTime",
                            "FactAddWorkTime",
                            "FactOverTime",
                            "FactOrderTime",
                            "FactHolTime",
                            "COD_ABS"});
        for (int i = 0; i < rows; ++i) {
            ins.add(-1).add(i).add(QStringLiteral("10001")).add(dep).add(kDay);
            for (int c = 0; c < 16; ++c)
                ins.add(kDay + Duration::minutes(c));
            ins.add(0).endRow();
        }
        ins.flush();
        db::Query(t, "delete from TABU_TSHEETDAYS where COD_TS=-1").exec();
        tx.commit();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    gSink = gSink + n;
    return ms;
}

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void runEngine(db::Engine e, int employees, int runs, bool display)
{
    test::ScratchDatabase vorta(e), tab(e);
    FixedClock clock(Moment::dateTime(2024, 3, 14, 9, 0));
    core::setUpDatabases(vorta.db(), tab.db(), QStringLiteral("secret12"), clock);
    QElapsedTimer fill;
    fill.start();
    populate(vorta.db(), tab.db(), employees);
    std::printf("%s: %d employees, %d departments, filled in %.1f s\n", test::engineName(e), employees, kDepartments,
                double(fill.elapsed()) / 1000.0);
    core::Session s;
    s.vorta = &vorta.db();
    s.timesheet = &tab.db();
    s.clock = &clock;
    s.sessionId = 1;
    s.keeper = core::Timekeeper{1, "bench", "Замер", "ALL", "ALL", "ALL"};
    timesheet::DepartmentDayService svc(s);
    svc.setFillDisplay(false); // as calc-day and calc-period run it
    const int dep = 3;
    const long rssBefore = maxRssKb();
    std::vector<double> base, service;
    int rows = 0;
    for (int i = 0; i < runs + 1; ++i) { // the first round warms the caches and is not counted
        QElapsedTimer t;
        t.start();
        const timesheet::DayStatus st = svc.recalculateDay(dep, kDay, false);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        rows = st.employees;
        const double b = baselineMs(vorta.db(), tab.db(), dep, rows);
        if (i > 0) {
            service.push_back(ms);
            base.push_back(b);
        }
    }
    std::sort(base.begin(), base.end());
    std::sort(service.begin(), service.end());
    const double mb = base[base.size() / 2], ms = service[service.size() / 2];
    std::printf("  department day of %d employees: baseline %.1f ms, service %.1f ms, ratio %.2f\n", rows, mb, ms,
                ms / mb);
    if (display) {
    svc.setFillDisplay(true);
    std::vector<double> shown;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        svc.recalculateDay(dep, kDay, false);
        shown.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(shown.begin(), shown.end());
    std::printf("  with the display rows: service %.1f ms, ratio %.2f\n", shown[shown.size() / 2],
                shown[shown.size() / 2] / mb);
    }
    std::printf("  peak memory grew by %ld KB over the runs\n", maxRssKb() - rssBefore);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int employees = 10000, runs = 5;
    bool display = true;
    QString engine;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == u"--no-display")
            display = false;
        else if (i + 1 >= a.size())
            break;
        else if (a[i] == u"--employees")
            employees = a[++i].toInt();
        else if (a[i] == u"--runs")
            runs = std::max(1, a[++i].toInt());
        else if (a[i] == u"--engine")
            engine = a[++i];
    }
    for (db::Engine e : test::testEngines())
        if (engine.isEmpty() || engine.compare(QString::fromUtf8(test::engineName(e)), Qt::CaseInsensitive) == 0)
            runEngine(e, employees, runs, display);
    return 0;
}
