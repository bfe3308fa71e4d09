#pragma once

// The world both event-report benchmarks measure in: one department of N employees, each
// with a planned day 08:00-17:00 and 4 to 12 door events on every day of March 2024, on
// scratch databases of one engine, with a timekeeper's session over them; and the
// baseline the reports are compared with, the daily calculation of the same employee-days.

#include "base/clock.h"
#include "base/inifile.h"
#include "core/session.h"
#include "scratchdb.h"

#include <QTemporaryDir>

#include <vector>

namespace tabu::bench {

inline const Moment kMonth = Moment::date(2024, 3, 1);
inline constexpr int kDays = 31;
inline constexpr int kDep = 1;

// Keeps results alive so that the optimiser cannot drop the work measured.
extern volatile long long gSink;

class MonthWorld {
public:
    // Creates and fills the databases, printing how long the filling took.
    MonthWorld(db::Engine e, int employees);

    core::Session session;

    QString filePath(const QString &name) const { return dir_.filePath(name); }
    // The daily calculation of the month: for every day the bulk loading of the department
    // day and calculateEmployeeDay for each employee, in memory (nothing stored); ms.
    double baselineMs();

private:
    test::ScratchDatabase vorta_, tab_;
    FixedClock clock_;
    QTemporaryDir dir_;
    IniFile ini_;
};

double median(std::vector<double> v);

// --employees N, --runs R and --out FOLDER of the command line, with the given defaults.
// --out FOLDER keeps a copy of each engine's last workbook there (to compare builds).
struct BenchOptions {
    int employees = 1000;
    int runs = 3;
    QString out;
};
BenchOptions benchOptions(const QStringList &args, BenchOptions defaults);

} // namespace tabu::bench
