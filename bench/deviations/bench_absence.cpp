// Absences on the demo enterprise: what the daily calculation reads for a department day,
// the register's list of one employee, and the CSV import, each against a bare baseline
// of plain SQL doing the same reads or writes in the same run.
//
//   bench_absence [EMPLOYEES] [ROUNDS]
//
// Builds the demo enterprise (5,000 employees by default) with its absences in SQLite
// files of a temporary folder, then measures each step ROUNDS times and prints medians and
// ratios.
#include "base/clock.h"
#include "core/setup.h"
#include "demo/demo.h"
#include "demo/demo_absences.h"
#include "demo/demo_personnel.h"
#include "deviations/absence.h"
#include "deviations/absenceimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tabu;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double measure(int rounds, const std::function<void()> &step)
{
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(t);
}

void report(const char *what, double ours, double bare)
{
    std::printf("%-58s %9.2f ms  bare %9.2f ms  ratio %6.2f\n", what, ours, bare, bare > 0 ? ours / bare : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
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
    const demo::Result r = demo::generate(*vorta, o);
    demo::mirrorPersonnel(*vorta, *tab, o.seed);
    const long long absences = demo::writeAbsences(*vorta, *tab, r.away, o.seed, o.today, true);

    core::Session s;
    s.vorta = vorta.get();
    s.timesheet = tab.get();
    s.clock = &clock;
    s.hostName = QStringLiteral("bench");
    s.keeper = core::Timekeeper{1,
                                QStringLiteral("admin"),
                                QStringLiteral("Старший табельщик"),
                                QStringLiteral("ALL"),
                                QStringLiteral("ALL"),
                                QStringLiteral("ALL")};
    std::printf("employees %d, absences %lld, rounds %d (medians)\n", employees, absences, rounds);

    // Every employee of the enterprise on one day: the bulk read against a bare select of
    // the same rows, and against one FindAbs per employee.
    std::vector<int> ids;
    {
        db::Query q(*tab, QStringLiteral("select USER_ID from TABU_PERSONNEL order by USER_ID"));
        q.exec();
        while (q.next())
            ids.push_back(int(q.integer(0)));
    }
    const Moment day = Moment::date(2024, 3, 12);
    size_t found = 0;
    const double bulk = measure(rounds, [&] { found = deviations::absencesOnDay(*tab, day).size(); });
    const double bareDay = measure(rounds, [&] {
        db::Query q(*tab, QStringLiteral("select a.USER_ID, a.COD_ABS, t.NAIM_K, t.WTime, t.WDay, t.PDay\n"
                                         "from TABU_ABSENCE a inner join TABU_TIPE_ABS t on a.COD_ABS = t.CODE\n"
                                         "where (a.DAT_N <= :pD) and ((a.DAT_K >= :pD) or (a.DAT_K is null))"));
        q.bind(QStringLiteral(":pD"), day).exec();
        size_t n = 0;
        while (q.next())
            ++n;
        found = std::max(found, n);
    });
    report("absences of one day, all employees (bulk)", bulk, bareDay);
    const double perEmployee = measure(std::max(1, rounds / 3), [&] {
        for (int id : ids)
            deviations::FindAbs(*tab, id, day);
    });
    report("the same by one FindAbs per employee", perEmployee, bareDay);

    // The register's list of one employee for a three-month interval.
    deviations::AbsenceService service(s);
    const double list = measure(rounds, [&] {
        for (size_t i = 0; i < ids.size(); i += 50)
            service.ofEmployee(ids[i], Moment::date(2024, 2, 1), Moment::date(2024, 4, 30));
    });
    const double bareList = measure(rounds, [&] {
        db::Query q(*tab,
                    QStringLiteral("select CODE, COD_ABS, DAT_N, DAT_K, COMMEN from TABU_ABSENCE\n"
                                   "where USER_ID = :pID and DAT_N <= :pD2 and (DAT_K >= :pD1 or DAT_K is null)"));
        for (size_t i = 0; i < ids.size(); i += 50) {
            q.bind(QStringLiteral(":pID"), ids[i])
                .bind(QStringLiteral(":pD1"), Moment::date(2024, 2, 1))
                .bind(QStringLiteral(":pD2"), Moment::date(2024, 4, 30))
                .exec();
            while (q.next()) {
            }
        }
    });
    report("register lists of every 50th employee", list, bareList);

    // The import of one absence per employee (checks, protocol records, one transaction)
    // against a bare insert of the same rows; both rolled back by deleting them again.
    QByteArray csv = "tabn;type;start;end;comment\n";
    {
        db::Query q(*vorta,
                    QStringLiteral("select TABN_REAL from PERSONNEL where TABN_REAL is not null order by USER_ID"));
        q.exec();
        QSet<QString> seen;
        while (q.next())
            if (!q.text(0).isEmpty() && !seen.contains(q.text(0))) {
                seen.insert(q.text(0));
                csv += q.text(0).toUtf8() + ";ОТ;01.06.2024;14.06.2024;импорт\n";
            }
    }
    auto cleanUp = [&] {
        db::Query(*tab, QStringLiteral("delete from TABU_ABSENCE where COMMEN = 'импорт'")).exec();
        db::Query(*tab, QStringLiteral("delete from TABU_TKEEPING where COD_EVENT = 15")).exec();
    };
    int imported = 0;
    const int importRounds = std::max(1, rounds / 3);
    std::vector<double> importTimes, bareTimes;
    for (int i = 0; i < importRounds; ++i) {
        importTimes.push_back(measure(1, [&] { imported = deviations::importAbsences(s, csv); }));
        cleanUp();
        const auto rows = deviations::parseAbsenceCsv(csv);
        bareTimes.push_back(measure(1, [&] {
            db::Transaction t(*tab);
            db::Query who(*vorta, QStringLiteral("select USER_ID from PERSONNEL where TABN_REAL = :pTab"));
            db::Query ins(*tab, QStringLiteral("insert into TABU_ABSENCE (USER_ID, COD_ABS, DAT_N, DAT_K, COMMEN)\n"
                                               "values (:pID, 1, :pDN, :pDK, :pC)"));
            for (const auto &row : rows) {
                who.bind(QStringLiteral(":pTab"), row.tabn).exec();
                const int id = who.next() ? int(who.integer(0)) : 0;
                who.finish();
                ins.bind(QStringLiteral(":pID"), id)
                    .bind(QStringLiteral(":pDN"), row.start)
                    .bind(QStringLiteral(":pDK"), row.end)
                    .bind(QStringLiteral(":pC"), row.comment)
                    .exec();
            }
            t.commit();
        }));
        cleanUp();
    }
    char label[80];
    std::snprintf(label, sizeof label, "CSV import of %d absences", imported);
    report(label, median(importTimes), median(bareTimes));
    return 0;
}
