// The worked-time report of a month of one department against a baseline measured in the
// same run on the same databases:
//   baseline  the daily calculation of the same employee-days: for every day of the month
//             the bulk loading of the department day and calculateEmployeeDay for each
//             employee, in memory (nothing stored);
//   worked    WorkedService::build with employee rows and the deviation sheet (the same
//             loading and calculation, the classification and the totals), the workbook
//             laid out and written to a file.
// Every employee has a planned day 08:00-17:00 and 4 to 12 door events on each day.
// Runs on SQLite, and on PostgreSQL when TABULON_TEST_PG names a server. Prints the
// median of several runs and the ratio to the baseline.
//   build-dir/bench/eventreports/bench_worked [--employees N] [--runs R]

#include "base/clock.h"
#include "base/inifile.h"
#include "core/setup.h"
#include "eventreports/worked.h"
#include "scratchdb.h"
#include "timesheet/dayloader.h"
#include "xlsx/writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace tabu;

namespace {

const Moment kMonth = Moment::date(2024, 3, 1);
constexpr int kDays = 31;
constexpr int kDep = 1;
volatile long long gSink = 0;

void populate(db::Database &v, db::Database &t, int employees)
{
    std::mt19937 rnd(7);
    db::Transaction tv(v), tt(t);
    db::Query(v, "insert into DEPARTMENT (CODE, NAME, P_IN, R_OUT, MAX_AB, COD_KONT) values (1, 'Цех 1', 5, 5, 15, 1)")
        .exec();
    db::Query(v, "insert into STATE (COD_DEP, PROFESSION_ID) values (1, 1)").exec();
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
    const Moment start = Moment::date(2020, 1, 1);
    for (int id = 1; id <= employees; ++id) {
        const QString tabn = QString::number(10000 + id);
        pers.add(id).add(QStringLiteral("Фамилия%1").arg(id)).add(QStringLiteral("Имя")).add(QStringLiteral("Отчество"));
        pers.add(tabn).add(tabn).add(QStringLiteral("1")).endRow();
        hist.add(id).add(id).add(kDep).add(1).add(start).endRow();
        card.add(id).add(id + 100000).add(start).add(1).endRow();
        mirror.add(id).add(QStringLiteral("Фамилия%1").arg(id)).add(0).add(QStringLiteral("0")).endRow();
        graphs.add(id).add(id).add(kMonth).add(0).endRow();
        for (int k = 0; k < kDays; ++k) {
            const Moment d = kMonth.addDays(k);
            days.add(id).add(d).add(d + Duration::hours(8)).add(d + Duration::hours(17));
            days.add(Moment::onZeroDate(Duration::hours(9)));
            days.add(d + Duration::hours(12)).add(d + Duration::hours(13)).add(d).add(d).add(0).endRow();
            const int pairs = 2 + int(rnd() % 5);
            Moment at = d + Duration::hours(7) + Duration::minutes(30 + int(rnd() % 50));
            for (int p = 0; p < pairs; ++p) {
                log.add(at).add(7).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                at = at + Duration::minutes(60 + int(rnd() % 120));
                log.add(at).add(8).add(1 + int(rnd() % 4)).add(id + 100000).endRow();
                at = at + Duration::minutes(rnd() % 8 == 0 ? 20 + int(rnd() % 40) : 3 + int(rnd() % 10));
            }
        }
    }
    for (db::BulkInsert *b : {&pers, &hist, &card, &log, &mirror, &graphs, &days})
        b->flush();
    tv.commit();
    tt.commit();
}

double baselineMs(core::Session &s)
{
    QElapsedTimer timer;
    timer.start();
    long long n = 0;
    for (int k = 0; k < kDays; ++k) {
        timesheet::DepartmentDay day = timesheet::loadDepartmentDay(s, kDep, kMonth.addDays(k));
        day.ctx.CodTab = 0;
        for (const timesheet::EmployeeDayInput &in : day.employees)
            n += timesheet::calculateEmployeeDay(day.ctx, in).fact.dur.msecs();
    }
    gSink = gSink + n;
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void runEngine(db::Engine e, int employees, int runs)
{
    test::ScratchDatabase vorta(e), tab(e);
    FixedClock clock(Moment::dateTime(2024, 4, 2, 9, 0));
    core::setUpDatabases(vorta.db(), tab.db(), QStringLiteral("secret12"), clock);
    QElapsedTimer fill;
    fill.start();
    populate(vorta.db(), tab.db(), employees);
    std::printf("%s: %d employees x %d days, filled in %.1f s\n", test::engineName(e), employees, kDays,
                double(fill.elapsed()) / 1000.0);
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tabulon.INI"));
    core::Session s;
    s.ini = &ini;
    s.vorta = &vorta.db();
    s.timesheet = &tab.db();
    s.clock = &clock;
    s.sessionId = 1;
    s.keeper = core::Timekeeper{1, "bench", "Замер", "ALL", "ALL", "ALL"};
    s.programFolder = dir.path() + u'/';

    auto worked = [&] {
        QElapsedTimer t;
        t.start();
        eventreports::WorkedRequest r;
        r.department = kDep;
        r.from = kMonth;
        r.to = kMonth.addDays(kDays - 1);
        const eventreports::WorkedReport rep = eventreports::WorkedService(s).build(r);
        OutputFileOptions o;
        o.replace = true;
        xlsx::writeWorkbook(eventreports::WorkedService::workbook(rep), dir.filePath("worked.xlsx"), o);
        gSink = gSink + long(rep.rows.size());
        return double(t.nsecsElapsed()) / 1e6;
    };

    std::vector<double> base, rep;
    for (int i = 0; i < runs + 1; ++i) { // the first round warms the caches and is not counted
        const double b = baselineMs(s), w = worked();
        if (i > 0) {
            base.push_back(b);
            rep.push_back(w);
        }
    }
    const double mb = median(base);
    std::printf("  baseline (daily calculation of the month): %.0f ms\n", mb);
    std::printf("  worked-time report:                        %.0f ms, ratio %.2f\n", median(rep), median(rep) / mb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int employees = 3000, runs = 3;
    const QStringList a = app.arguments();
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
