// The personnel directory on the demo enterprise: the service's load and the window's
// opening against a bare query of the same rows, and the first searches.
//
//   bench_personnel [EMPLOYEES] [ROUNDS]
//
// Builds the demo enterprise (10,000 employees by default) in SQLite files of a
// temporary folder, then measures each step ROUNDS times and prints medians and ratios.
#include "base/clock.h"
#include "base/interaction.h"
#include "core/setup.h"
#include "demo/demo.h"
#include "demo/demo_personnel.h"
#include "personnel/personnel.h"
#include "personnel/ui/personnelwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace tabu;

namespace {

// For an even count it takes the upper middle value, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is already chosen, so the window can be built without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Positional arguments. A non-numeric value reads as 0 and is raised to 1.
    const int employees = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    QTemporaryDir dir;
    auto vorta = db::Database::openSqlite(dir.filePath("vorta.sqlite"));
    auto tab = db::Database::openSqlite(dir.filePath("tab.sqlite"));
    const FixedClock clock(Moment::dateTime(2024, 3, 14, 9, 0));
    core::setUpDatabases(*vorta, *tab, QStringLiteral("secret12"), clock);
    demo::Options o;
    o.employees = employees;
    o.today = clock.today();
    o.replace = true;
    demo::generate(*vorta, o);
    // The mirrored count reserves the bare query's value buffer and is printed at the end.
    const long long mirrored = demo::mirrorPersonnel(*vorta, *tab, o.seed);

    core::Session s;
    s.vorta = vorta.get();
    s.timesheet = tab.get();
    s.clock = &clock;
    s.sessionId = 1;
    s.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
    // The parameters are read after the schema is set up and before any window is created.
    s.params = core::readParameters(*tab);
    ScriptedInteraction answers;

    std::map<QString, std::vector<double>> t;
    size_t rows = 0;
    // Each round runs the six steps in the same order. The window created in the third step is
    // also used by the next three and is destroyed at the end of the round. The timer restarts
    // before every step, so ms() is the time of that step alone.
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        auto ms = [&] { return double(timer.nsecsElapsed()) / 1e6; };

        // Bare: the same rows and columns, every value read.
        timer.start();
        {
            // The baseline reads the same 14 columns of every row with CLI_KIND > 0 into a vector
            // reserved for mirrored × 14 values, so the time spent growing the vector is not
            // counted.
            db::Query q(*tab,
                        QStringLiteral(
                            "select p.USER_ID, p.CLI_N, p.CLI_KIND, p.TABN, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME,"
                            " p.DEPARTMENT_ID, p.PROFESSION_ID, p.POL, p.ITR, p.VIP, p.OUT_PERIM\n"
                            "from TABU_PERSONNEL p\nwhere p.CLI_KIND > 0"));
            q.exec();
            std::vector<QVariant> values;
            values.reserve(size_t(mirrored) * 14);
            while (q.next())
                for (int c = 0; c < 14; ++c)
                    values.push_back(q.value(c));
        }
        t["bare query"].push_back(ms());

        timer.start();
        {
            personnel::PersonnelDirectory d(s);
            rows = d.load({}).size();
        }
        t["directory load"].push_back(ms());

        timer.start();
        // The time includes building the window and cancelFilter, which brings up the full list.
        ui::TFState w(s, answers);
        w.cancelFilter();
        t["window opens with the list"].push_back(ms());

        timer.start();
        // The time covers whatever the window does when the text changes.
        w.quickField()->setText(QStringLiteral("Смир"));
        t["quick search"].push_back(ms());

        timer.start();
        const auto &list = w.model()->rows();
        // The last row's real number is looked up, the target farthest along the list order.
        const int hit = personnel::findFirst(list, personnel::SearchMode::TabNumber, list.back().tabnReal);
        w.selectRow(hit);
        t["search by number (last row)"].push_back(ms());

        timer.start();
        w.applyFilter(
            personnel::Filter{personnel::Filter::Mode::Department, 1, true, 0, personnel::Selection::Working});
        t["filter: department subtree, working"].push_back(ms());
    }

    // Every ratio is taken against the bare query's median, so its own row shows 1.00.
    const double bare = median(t["bare query"]);
    std::printf("employees: %lld mirrored, %zu listed; %d rounds, medians\n", mirrored, rows, rounds);
    // std::map prints the steps in alphabetical order, not in the order they were measured.
    for (const auto &[step, v] : t)
        std::printf("  %-40s %8.1f ms   %5.2f x bare\n", step.toUtf8().constData(), median(v), median(v) / bare);
    return 0;
}
