// The main window's glance at a department on an enterprise of 10,000 employees in 10
// departments under one root, against a bare baseline measured in the same run:
//   baseline  plain statements reading the same volume without the department filter:
//             today's door events up to now, today's planned days, and the stored days
//             of two weeks grouped by day;
//   glance    GlanceService::load of the root (the whole enterprise) and of one
//             department: sub-tree, staff, events, planned days, absences, last
//             calculated day and two weeks of stored totals.
// Every employee has 4 to 12 door events today and yesterday, a planned day, and stored
// timesheet rows for the two weeks before today; a few have an absence. Runs on SQLite,
// and on PostgreSQL when TABULON_TEST_PG names a server. Prints the median of several
// runs and the ratios glance / baseline.
//   build-dir/bench/timesheet/bench_glance [--employees N] [--runs R]

#include "base/clock.h"
#include "core/setup.h"
#include "scratchdb.h"
#include "timesheet/glance.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace tabu;

namespace {

// The glance day and the moment it is viewed at, 11:30 on it; the fixed clock is set to kNow, and
// the baseline reads today's events from kDay up to kNow only.
const Moment kDay = Moment::date(2024, 3, 12);
const Moment kNow = kDay + Duration::hm(11, 30);
// The root's code lies outside the department codes 1 to 10, so its DEPARTMENT and STRUCTURE rows
// cannot collide with theirs; the root hangs under parent 0.
constexpr int kRoot = 100;
constexpr int kDepartments = 10;
// Every baseline read adds into this volatile, so the rows it fetched are used.
volatile long long gSink = 0;

// Fills both databases inside one transaction each. The bulk inserters are all flushed before the
// two commits, so no row is left out of them.
void populate(db::Database &v, db::Database &t, int employees)
{
    std::mt19937 rnd(11);
    db::Transaction tv(v), tt(t);
    db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (:c, 'Завод')").bind(":c", kRoot).exec();
    db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, 0, 1)").bind(":c", kRoot).exec();
    for (int d = 1; d <= kDepartments; ++d) {
        db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (:c, :n)")
            .bind(":c", d)
            .bind(":n", QStringLiteral("Цех %1").arg(d))
            .exec();
        db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :c2)")
            .bind(":c", d)
            .bind(":p", kRoot)
            .bind(":c2", d)
            .exec();
        // Two timesheet headers per department, February and March, coded department * 100 +
        // month: department 3 in March gets 303. The stored rows built with the same formula (26
        // February to 11 March) therefore always find their header.
        for (const Moment mon : {Moment::date(2024, 2, 1), Moment::date(2024, 3, 1)})
            db::Query(t, "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON) values (:c, :d, :m)")
                .bind(":c", d * 100 + mon.month())
                .bind(":d", d)
                .bind(":m", mon)
                .exec();
    }
    // Created here only when the set-up left it out; expandDdl turns the braced placeholders into
    // the engine's own types.
    if (!t.tableExists("TABU_ABSENCE"))
        t.exec(t.dialect().expandDdl("create table TABU_ABSENCE (CODE {identity}, USER_ID integer, COD_ABS integer, "
                                     "DAT_N {datetime}, DAT_K {datetime}, COMMEN {varchar:255})"));
    db::BulkInsert hist(v, "PERS_HISTORY", {"CODE", "USER_ID", "DEPARTMENT_ID", "PROFESSION_ID", "DATE_START"});
    db::BulkInsert card(v, "HIST_PCARD", {"USER_ID", "CLI_N", "DATE_START", "CARD_STS"});
    db::BulkInsert log(v, "LOGTAB", {"DT", "EV_N", "POBJ_N", "CLI_N"}, 500);
    db::BulkInsert graphs(t, "TABU_GRAPHS", {"CODE", "USER_ID", "MON", "COD_SHABL"});
    db::BulkInsert days(t, "TABU_TIMETABLE", {"COD_GRAF", "DAT", "TIME_I", "TIME_OUT", "TIME_ALL", "COD_SMEN"});
    db::BulkInsert absences(t, "TABU_ABSENCE", {"USER_ID", "COD_ABS", "DAT_N", "DAT_K"});
    db::BulkInsert stored(t, "TABU_TSHEETDAYS", {"COD_TS", "USER_ID", "DAT", "PlanWorkTime", "FactWorkTime", "COD_ABS"},
                          500);
    const Moment start = Moment::date(2020, 1, 1), mon = Moment::date(2024, 3, 1);
    for (int id = 1; id <= employees; ++id) {
        const int dep = 1 + (id - 1) % kDepartments;
        hist.add(id).add(id).add(dep).add(1).add(start).endRow();
        card.add(id).add(id + 100000).add(start).add(1).endRow();
        graphs.add(id).add(id).add(mon).add(0).endRow();
        days.add(id)
            .add(kDay)
            .add(kDay + Duration::hours(8))
            .add(kDay + Duration::hours(17))
            .add(Moment::onZeroDate(Duration::hours(9)))
            .add(0)
            .endRow();
        // About one employee in 30 is absent from three days before to four days after kDay; the
        // loop condition below gives such an employee no door events on either day.
        const bool away = rnd() % 30 == 0;
        if (away)
            absences.add(id).add(3).add(kDay.addDays(-3)).add(kDay.addDays(4)).endRow();
        // Yesterday (k = -1) and today (k = 0). Each day has 2 to 6 pairs of events 7 and 8, so 4
        // to 12 events, starting between 7:30 and 8:19; the later ones of today may fall after
        // kNow and stay outside the baseline window.
        for (int k = -1; k <= 0 && !away; ++k) {
            const Moment d = kDay.addDays(k);
            const int pairs = 2 + int(rnd() % 5);
            Moment at = d + Duration::hours(7) + Duration::minutes(30 + int(rnd() % 50));
            for (int p = 0; p < pairs; ++p) {
                log.add(at).add(7).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                at = at + Duration::minutes(60 + int(rnd() % 120));
                log.add(at).add(8).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                at = at + Duration::minutes(3 + int(rnd() % 10));
            }
        }
        // Stored rows for the 14 days before kDay. One in 20 is an absence with code 3 and zero
        // fact time; the others have 420 to 509 minutes of fact time against a plan of 8 hours.
        for (int k = 1; k <= 14; ++k) {
            const Moment d = kDay.addDays(-k);
            const int ts = dep * 100 + d.month();
            const bool worked = rnd() % 20 != 0;
            stored.add(ts)
                .add(id)
                .add(d)
                .add(Moment::onZeroDate(Duration::hours(8)))
                .add(Moment::onZeroDate(worked ? Duration::minutes(420 + int(rnd() % 90)) : Duration()))
                .add(worked ? 0 : 3)
                .endRow();
        }
    }
    for (db::BulkInsert *b : {&hist, &card, &log, &graphs, &days, &absences, &stored})
        b->flush();
    tv.commit();
    tt.commit();
}

// Reads roughly what the glance reads, but for every employee and with no department filter or
// joins: today's arrivals and departures, today's planned days, and stored days grouped by date.
double baselineMs(db::Database &v, db::Database &t)
{
    QElapsedTimer timer;
    timer.start();
    long long n = 0;
    {
        db::Query q(v, "select CLI_N, DT, EV_N from LOGTAB where DT>=:a and DT<=:b and EV_N in (7,8) order by DT, N");
        q.bind(":a", kDay).bind(":b", kNow).exec();
        while (q.next())
            n += q.integer(0) + q.integer(2) + (q.moment(1) ? 1 : 0);
    }
    {
        db::Query q(t, "select COD_GRAF, TIME_I, TIME_OUT from TABU_TIMETABLE where DAT=:d");
        q.bind(":d", kDay).exec();
        while (q.next())
            n += q.integer(0) + (q.moment(1) ? 1 : 0) + (q.moment(2) ? 1 : 0);
    }
    {
        // Per day, the count of stored rows and the sum of their absence codes, over the window
        // from kDay - 13 to kDay.
        db::Query q(t, "select DAT, count(*), sum(COD_ABS) from TABU_TSHEETDAYS where DAT>=:a and DAT<=:b group by DAT");
        q.bind(":a", kDay.addDays(-13)).bind(":b", kDay).exec();
        while (q.next())
            n += q.integer(1) + q.integer(2);
    }
    gSink = gSink + n;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy and returns the upper middle for an even count: with four values it returns the
// third smallest. main keeps runs at 1 or more, so the vectors passed in are never empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void runEngine(db::Engine e, int employees, int runs)
{
    test::ScratchDatabase vorta(e), tab(e);
    // Pinning the clock to kNow makes the service treat kDay as today at 11:30 on every run.
    FixedClock clock(kNow);
    core::setUpDatabases(vorta.db(), tab.db(), QStringLiteral("secret12"), clock);
    QElapsedTimer fill;
    fill.start();
    populate(vorta.db(), tab.db(), employees);
    std::printf("%s: %d employees, %d departments, filled in %.1f s\n", test::engineName(e), employees, kDepartments,
                double(fill.elapsed()) / 1000.0);
    const timesheet::GlanceService svc(vorta.db(), tab.db(), clock);
    std::vector<double> base, whole, one;
    int staff = 0, oneStaff = 0;
    // Each round measures the baseline, then the root, then department 3, so all three see caches
    // warmed the same way.
    for (int i = 0; i < runs + 1; ++i) { // the first round warms the caches and is not counted
        const double b = baselineMs(vorta.db(), tab.db());
        QElapsedTimer t;
        t.start();
        // The root covers the whole enterprise, so its staff is all employees placed in a
        // department.
        staff = svc.load(kRoot).staff;
        const double w = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // Department 3 holds the ids congruent to 3 modulo 10: 1,000 of 10,000 employees.
        oneStaff = svc.load(3).staff;
        const double o = double(t.nsecsElapsed()) / 1e6;
        if (i > 0) {
            base.push_back(b);
            whole.push_back(w);
            one.push_back(o);
        }
    }
    const double mb = median(base), mw = median(whole), mo = median(one);
    std::printf("  baseline (bare reads of the whole enterprise): %.1f ms\n", mb);
    std::printf("  glance of the whole enterprise (%d employees): %.1f ms, ratio %.2f\n", staff, mw, mw / mb);
    std::printf("  glance of one department (%d employees): %.1f ms, ratio %.2f\n", oneStaff, mo, mo / mb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int employees = 10000, runs = 5;
    const QStringList a = app.arguments();
    // Arguments are read as flag and value pairs. An unpaired last argument is ignored, and an
    // unknown flag skips its value. A non-numeric --runs becomes 0 and is then raised to 1.
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == u"--employees")
            employees = a[i + 1].toInt();
        else if (a[i] == u"--runs")
            runs = std::max(1, a[i + 1].toInt());
    }
    for (db::Engine e : test::testEngines())
        runEngine(e, employees, runs);
    return 0;
}
