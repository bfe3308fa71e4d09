// Several programs calculating the same department day at once, and a program killed in
// the middle of a calculation: one holder of the lock at a time, never a duplicate row,
// and a killed calculation leaves the day as it was stored before.
#include "dayworld.h"
#include "timesheet/departmentday.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

// Each test gets a DayWorld for the engine with 60 employees, ids 100 to 159, each planned on day
// and visiting it.
class DayProcesses : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        // Enough employees for a calculation to take a moment.
        for (int id = 100; id < 160; ++id) {
            w->addEmployee(id, QStringLiteral("Работник%1").arg(id));
            w->plan(id, w->day);
            // Entry between 07:50 and 07:58 and exit between 17:00 and 17:10, varying by id: id
            // 100 enters at 07:51 and leaves at 17:01.
            w->visit(id, 7, 50 + id % 9, 17, id % 11);
        }
    }

    // Starts the worker with both databases' connection data, the department, day, number of
    // rounds, the lock log file and a mode; the caller waits on the returned process.
    std::unique_ptr<QProcess> start(int rounds, const QString &log, const char *mode)
    {
        const ConnectionParams &pv = w->vorta.params();
        const ConnectionParams &pt = w->tab.params();
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(DAYCALC_WORKER_PATH),
                 {driverName(pv.driver), pv.hostName, pv.database, pt.database, pv.userName,
                  QString::number(DayWorld::kDep), w->day.toString(u"yyyy-MM-dd"), QString::number(rounds), log,
                  QString::fromLatin1(mode)});
        return p;
    }

    int count(const char *sql) { return w->count(QString::fromUtf8(sql)); }

    std::unique_ptr<DayWorld> w;
};

TEST_P(DayProcesses, OneHolderAtATimeAndNoDuplicateRows)
{
    const QString log = w->dir.filePath("holders.log");
    const int kRounds = 12;
    auto a = start(kRounds, log, "race");
    auto b = start(kRounds, log, "race");
    // Each worker prints one line per round: "ok", or a "locked:" message naming the holder.
    int ok = 0, locked = 0;
    for (auto *p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->waitForFinished(240000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            if (line == "ok") {
                ++ok;
            } else {
                ++locked;
                EXPECT_TRUE(line.startsWith("locked: В данный момент табель для подразделения \"Цех сборки\" "
                                            "загружается или рассчитывается табельщиком w"))
                    << line.toStdString();
                EXPECT_TRUE(line.endsWith(" Подождите окончания расчета.")) << line.toStdString();
            }
        }
    }
    // Every round of both workers ends either calculated or refused, 24 in all.
    EXPECT_EQ(ok + locked, 2 * kRounds);
    RecordProperty("calculated", ok);
    RecordProperty("refused_as_locked", locked);
    // At least one round must win the lock. The split depends on timing, so the counts are only
    // recorded.
    EXPECT_GE(ok, 1);
    // Who held the lock, in order: every entry is followed by the same holder's leaving.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Walking the log: an entry while someone holds the day means two holders overlapped, and each
    // leaving must come from the current holder.
    QByteArray holder;
    int entries = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        ASSERT_EQ(parts.size(), 2);
        if (parts[0] == "enter") {
            EXPECT_TRUE(holder.isEmpty()) << "two calculations held the day at once";
            holder = parts[1];
            ++entries;
        } else {
            EXPECT_EQ(parts[1], holder);
            holder.clear();
        }
    }
    // Each successful calculation logged exactly one entry.
    EXPECT_EQ(entries, ok);
    // Repeated calculations leave one row per employee, one timesheet, no lock and no errors,
    // since every employee came in.
    EXPECT_EQ(count("select count(*) from TABU_TSHEETDAYS"), 60);
    EXPECT_EQ(count("select count(*) from (select USER_ID from TABU_TSHEETDAYS group by COD_TS, DAT, USER_ID having "
                    "count(*) > 1) x"),
              0);
    EXPECT_EQ(count("select count(*) from TABU_TIMESHEET"), 1);
    EXPECT_EQ(count("select count(*) from TABU_TSHEETINWORK"), 0);
    EXPECT_EQ(count("select count(*) from TABU_ERRDIARY"), 0);
}

TEST_P(DayProcesses, AKilledCalculationLeavesTheStoredDay)
{
    DepartmentDayService svc(w->session);
    // A first full calculation stores the day that the snapshots compare against.
    const int cod = svc.recalculateDay(DayWorld::kDep, w->day, false).codTab;
    auto snapshot = [&] {
        std::map<int, DisplayValues> m;
        for (const EmployeeRows &r : readStoredDay(w->tab.db(), cod, w->day))
            m[r.userId] = r.fact;
        return m;
    };
    const auto before = snapshot();
    ASSERT_EQ(before.size(), 60u);
    // The events change, and a program starts the calculation and dies half-way.
    db::Query(w->vorta.db(), "delete from LOGTAB where CLI_N < 1130").exec();
    // Mode "kill" makes the worker die during the calculation, which shows as a CrashExit.
    auto p = start(1, w->dir.filePath("kill.log"), "kill");
    ASSERT_TRUE(p->waitForFinished(240000));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("select count(*) from TABU_ERRDIARY"), 0);

    // Its lock stays until it ages out.
    ASSERT_EQ(count("select count(*) from TABU_TSHEETINWORK"), 1);
    try {
        svc.recalculateDay(DayWorld::kDep, w->day, false);
        ADD_FAILURE() << "the dead program's lock was ignored";
    } catch (const DayRefusal &e) {
        EXPECT_EQ(e.kind(), DayRefusal::Locked);
    }
    // Moving DATE_START 25 hours before the server's time lets the next calculation go past the
    // stale lock.
    db::Query(w->tab.db(), "update TABU_TSHEETINWORK set DATE_START=:s")
        .bind(":s", serverNow(w->tab.db()) - Duration::hours(25))
        .exec();
    svc.recalculateDay(DayWorld::kDep, w->day, false);
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(count("select count(*) from TABU_ERRDIARY"), 30); // no-shows of the cards without events
}

INSTANTIATE_TEST_SUITE_P(Engines, DayProcesses, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
