// Building and saving a year of schedules for a large department, against a bare bulk
// insert of the same headers and days in the same run.
//
//   bench_schedules [EMPLOYEES] [ROUNDS]
//
// Runs on SQLite files of a temporary folder, and on the PostgreSQL cluster named by
// TABULON_TEST_PG when it is set. One department of EMPLOYEES people (1,000 by default)
// gets a two-shift rotation from January to December: the construction service fills
// the work area and saves it (first into empty tables, then over the stored year); the
// baseline writes the very same rows with plain multi-row inserts. Medians and ratios.
#include "base/clock.h"
#include "base/interaction.h"
#include "core/setup.h"
#include "demo/demo_shifts.h"
#include "schedules/construction.h"
#include "scratchdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace tabu;

namespace {

// Sorts a copy and takes the upper middle element for even counts, for example 3 of {1,2,3,4}. It
// returns 0 for an empty list.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Empties both schedule tables so each timed variant starts from the same state.
void clearSchedules(db::Database &tab)
{
    tab.exec(QStringLiteral("delete from TABU_TIMETABLE"));
    tab.exec(QStringLiteral("delete from TABU_GRAPHS"));
}

void runOn(db::Engine engine, int employees, int rounds)
{
    // Two separate scratch databases on the same engine, one for each of the two setups.
    test::ScratchDatabase vortaDb(engine), tabDb(engine);
    db::Database &vorta = vortaDb.db(), &tab = tabDb.db();
    // A fixed clock keeps the setup and the service's notion of "now" the same on every run.
    const FixedClock clock(Moment::dateTime(2024, 3, 14, 9, 0));
    core::setUpDatabases(vorta, tab, QStringLiteral("secret12"), clock);
    demo::writeShiftTemplates(tab, true);

    // One department and its people, some of whom leave during the year.
    db::Query(vorta, QStringLiteral("insert into DEPARTMENT (CODE, NAME, FULL_NAME) values (500, 'Цех', 'Цех')"))
        .exec();
    db::Query(vorta, QStringLiteral("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (500, 0, 1)")).exec();
    {
        db::Transaction t(vorta);
        db::BulkInsert h(vorta, QStringLiteral("PERS_HISTORY"),
                         {QStringLiteral("CODE"), QStringLiteral("USER_ID"), QStringLiteral("DEPARTMENT_ID"),
                          QStringLiteral("DATE_START"), QStringLiteral("DATE_END")});
        // Each user's code equals its id. Every tenth employee (10, 20, …) gets an end date of 15
        // June 2024, while the others have a null end.
        for (int u = 1; u <= employees; ++u) {
            h.add(u).add(u).add(500).add(Moment::date(2020, 1, 1));
            if (u % 10 == 0)
                h.add(Moment::date(2024, 6, 15));
            else
                h.add(QVariant());
            h.endRow();
        }
        // Flushes before commit so the buffered rows are written inside the transaction.
        h.flush();
        t.commit();
    }

    core::Session s;
    s.vorta = &vorta;
    s.timesheet = &tab;
    s.clock = &clock;
    s.sessionId = 1;
    s.hostName = QStringLiteral("bench");
    s.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};

    schedules::ConstructionSetup setup;
    setup.yearMode = true;
    setup.year = 2024;
    setup.month = 1;
    setup.target = {schedules::ConstructionTarget::Kind::Department, 500};
    setup.caption = QStringLiteral("Построение рабочего графика на 2024г. Подразделение: Цех");

    schedules::ConstructionService svc(s, setup);
    int templateCode = 0;
    // Picks the template by name; if none matches, templateCode stays 0.
    for (const auto &t : svc.templates())
        if (t.name == u"Двухсменный")
            templateCode = t.code;
    schedules::FillRequest r;
    r.templateCode = templateCode;
    r.rotation = true;
    r.shifts = svc.shifts(templateCode);
    r.startShift = 0;
    r.firstRotation = Moment::date(2024, 1, 8);

    // The rows the baseline writes: what the service stores.
    ScriptedInteraction ui;
    // This untimed fill yields the day rows and the employee list that the baseline copies.
    svc.fill(r, ui);
    const schedules::DaySequence seq = svc.rows();
    const std::vector<int> people = svc.targetEmployees();

    // std::map keeps the printed variants in name order, with "bare bulk insert" first.
    std::map<QString, std::vector<double>> t;
    long long days = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        // Milliseconds since the timer's latest start(), which each variant calls afresh.
        const auto ms = [&] { return double(timer.nsecsElapsed()) / 1e6; };

        clearSchedules(tab);
        timer.start();
        {
            db::Transaction tr(tab);
            db::BulkInsert headers(tab, QStringLiteral("TABU_GRAPHS"),
                                   {QStringLiteral("CODE"), QStringLiteral("USER_ID"), QStringLiteral("MON"),
                                    QStringLiteral("COD_SHABL")});
            db::BulkInsert rows(tab, QStringLiteral("TABU_TIMETABLE"),
                                {QStringLiteral("COD_GRAF"), QStringLiteral("DAT"), QStringLiteral("TIME_I"),
                                 QStringLiteral("TIME_ALL"), QStringLiteral("TIME_OUT"), QStringLiteral("TIME_DIN1"),
                                 QStringLiteral("TIME_DIN2"), QStringLiteral("TIME_DIN3"), QStringLiteral("TIME_DIN4"),
                                 QStringLiteral("COD_SMEN"), QStringLiteral("COD_SHABL")});
            // Header codes start at 1,000,000 + round × 100,000. Each person takes 12 consecutive
            // codes, so 1,000 people use 12,000 codes per round.
            int code = 1000000 + round * 100000;
            for (int u : people) {
                for (int m = 1; m <= 12; ++m) {
                    const Moment mon = Moment::date(2024, m, 1);
                    const int header = code++;
                    headers.add(header).add(u).add(mon).add(templateCode);
                    headers.endRow();
                    // seq is ordered by day number. lower_bound finds the month's first day, and
                    // the loop stops before the first day of the next month, so every person gets
                    // the same month of days.
                    for (auto it = seq.lower_bound(mon.dayNumber());
                         it != seq.end() && it->second.date < mon.addMonths(1); ++it) {
                        const schedules::ScheduleDay &d = it->second;
                        rows.add(header)
                            .add(d.date)
                            .add(d.start)
                            .add(d.all)
                            .add(d.end)
                            .add(d.din1)
                            .add(d.din2)
                            .add(d.din3)
                            .add(d.din4)
                            .add(d.shiftCode)
                            .add(d.templateCode);
                        rows.endRow();
                    }
                }
            }
            headers.flush();
            rows.flush();
            // Taken from the last round; every round writes the same number of rows.
            days = rows.rowsWritten();
            tr.commit();
        }
        t["bare bulk insert"].push_back(ms());

        // Cleared again so this save writes into empty tables.
        clearSchedules(tab);
        timer.start();
        svc.fill(r, ui);
        // Queues a true answer for a confirmation the save may ask through the scripted
        // interaction.
        ui.confirmAnswers = {true};
        svc.save(templateCode, ui);
        t["fill + save (empty tables)"].push_back(ms());

        // No clearing here, so this save goes over the year the previous save just stored.
        timer.start();
        svc.fill(r, ui);
        ui.confirmAnswers = {true};
        svc.save(templateCode, ui);
        t["fill + save (replacing the year)"].push_back(ms());
    }
    // Counted after the last round, so it reflects the final "replacing the year" save.
    const long long stored =
        db::Query(tab, QStringLiteral("select count(*) from TABU_TIMETABLE")).scalar().toLongLong();
    const double bare = median(t["bare bulk insert"]);
    std::printf("%s: %zu employees, %lld days per save (stored: %lld), %d rounds\n",
                engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL", people.size(), days, stored, rounds);
    // Every median is divided by the bare median, so the baseline's own line shows a ratio of
    // 1.00.
    for (const auto &[name, v] : t)
        std::printf("  %-34s %9.1f ms   ratio %.2f\n", qPrintable(name), median(v), median(v) / bare);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // std::max keeps a zero, negative or non-numeric argument from giving an empty run.
    const int employees = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    for (db::Engine e : test::testEngines())
        runOn(e, employees, rounds);
    return 0;
}
