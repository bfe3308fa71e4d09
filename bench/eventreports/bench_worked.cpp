// The worked-time report of a month of one department against a baseline measured in the
// same run on the same databases:
//   baseline  the daily calculation of the same employee-days: for every day of the month
//             the bulk loading of the department day and calculateEmployeeDay for each
//             employee, in memory (nothing stored);
//   worked    WorkedService::build with employee rows and the deviation sheet (the same
//             loading and calculation, the classification and the totals), the workbook
//             laid out and written to a file; the share of the workbook is printed too.
// Every employee has a planned day 08:00-17:00 and 4 to 12 door events on each day.
// Runs on SQLite, and on PostgreSQL when TABULON_TEST_PG names a server. Prints the
// median of several runs and the ratio to the baseline.
//   build-dir/bench/eventreports/bench_worked [--employees N] [--runs R] [--out FOLDER]

#include "eventreports/worked.h"
#include "monthworld.h"
#include "xlsx/writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace tabu;
using namespace tabu::bench;

namespace {

void runEngine(db::Engine e, int employees, int runs, const QString &out)
{
    MonthWorld world(e, employees);
    core::Session &s = world.session;

    // The whole report, and the share of it that lays out and writes the workbook.
    struct Times {
        double total = 0, book = 0;
    };
    auto worked = [&] {
        QElapsedTimer t;
        t.start();
        eventreports::WorkedRequest r;
        r.department = kDep;
        r.from = kMonth;
        r.to = kMonth.addDays(kDays - 1);
        const eventreports::WorkedReport rep = eventreports::WorkedService(s).build(r);
        const qint64 built = t.nsecsElapsed();
        OutputFileOptions o;
        o.replace = true;
        xlsx::writeWorkbook(eventreports::WorkedService::workbook(rep), world.filePath("worked.xlsx"), o);
        gSink = gSink + long(rep.rows.size() + rep.details.size());
        const qint64 all = t.nsecsElapsed();
        return Times{double(all) / 1e6, double(all - built) / 1e6};
    };

    std::vector<double> base, rep, book;
    for (int i = 0; i < runs + 1; ++i) { // the first round warms the caches and is not counted
        const double b = world.baselineMs();
        const Times w = worked();
        if (i > 0) {
            base.push_back(b);
            rep.push_back(w.total);
            book.push_back(w.book);
        }
    }
    if (!out.isEmpty()) {
        const QString kept = QDir(out).filePath(QStringLiteral("worked-%1.xlsx").arg(test::engineName(e)));
        QFile::remove(kept);
        QFile::copy(world.filePath("worked.xlsx"), kept);
    }
    const double mb = median(base);
    std::printf("  baseline (daily calculation of the month): %.0f ms\n", mb);
    std::printf("  worked-time report:                        %.0f ms, ratio %.2f\n", median(rep), median(rep) / mb);
    std::printf("    of which the workbook laid out and written: %.0f ms, ratio %.2f\n", median(book),
                median(book) / mb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions o = benchOptions(app.arguments(), {3000, 3, {}});
    for (db::Engine e : test::testEngines())
        runEngine(e, o.employees, o.runs, o.out);
    return 0;
}
