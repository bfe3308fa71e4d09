// The in-out timesheet and the violator summary of a month of one department of 1,000
// employees, against a baseline measured in the same run on the same databases:
//   baseline  the daily calculation of the same employee-days: for every day of the
//             month the bulk loading of the department day and calculateEmployeeDay for
//             each employee, in memory (nothing stored);
//   in-out    InOutService::build (the same loading and calculation, and the cells),
//             the workbook laid out and written to a file, in both modes;
//   summary   ViolatorService::summary over the month and its workbook written.
// Every employee has a planned day 08:00-17:00 and 4 to 12 door events on each day.
// Runs on SQLite, and on PostgreSQL when TABULON_TEST_PG names a server. Prints the
// median of several runs and the ratio to the baseline.
//   build-dir/bench/eventreports/bench_inout [--employees N] [--runs R]

#include "eventreports/inout.h"
#include "eventreports/violators.h"
#include "monthworld.h"
#include "xlsx/writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace tabu;
using namespace tabu::bench;

namespace {

void runEngine(db::Engine e, int employees, int runs)
{
    MonthWorld world(e, employees);
    core::Session &s = world.session;

    auto inout = [&](bool bySchedule) {
        QElapsedTimer t;
        t.start();
        eventreports::InOutRequest r;
        r.department = kDep;
        r.month = kMonth;
        r.bySchedule = bySchedule;
        const eventreports::InOutReport rep = eventreports::InOutService(s).build(r);
        OutputFileOptions o;
        o.replace = true;
        xlsx::writeWorkbook(eventreports::InOutService::workbook(rep), world.filePath("inout.xlsx"), o);
        return double(t.nsecsElapsed()) / 1e6;
    };
    auto summary = [&] {
        QElapsedTimer t;
        t.start();
        eventreports::DepartmentChoice d;
        d.department = kDep;
        const eventreports::ViolatorSummary sum =
            eventreports::ViolatorService(s).summary(kMonth, kMonth.addDays(kDays - 1), d);
        OutputFileOptions o;
        o.replace = true;
        xlsx::writeWorkbook(eventreports::ViolatorService::summaryWorkbook(sum), world.filePath("sum.xlsx"), o);
        return double(t.nsecsElapsed()) / 1e6;
    };

    std::vector<double> base, inSched, inFree, sum;
    for (int i = 0; i < runs + 1; ++i) { // the first round warms the caches and is not counted
        const double b = world.baselineMs(), a = inout(true), f = inout(false), v = summary();
        if (i > 0) {
            base.push_back(b);
            inSched.push_back(a);
            inFree.push_back(f);
            sum.push_back(v);
        }
    }
    const double mb = median(base);
    std::printf("  baseline (daily calculation of the month): %.0f ms\n", mb);
    std::printf("  in-out, within the schedule:  %.0f ms, ratio %.2f\n", median(inSched), median(inSched) / mb);
    std::printf("  in-out, without the schedule: %.0f ms, ratio %.2f\n", median(inFree), median(inFree) / mb);
    std::printf("  violator summary:             %.0f ms, ratio %.2f\n", median(sum), median(sum) / mb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions o = benchOptions(app.arguments(), {1000, 3, {}});
    for (db::Engine e : test::testEngines())
        runEngine(e, o.employees, o.runs);
    return 0;
}
