// tabulon-cli calc-period with several workers: runs sharing a period through the
// calculation lock calculate every department day once, a stale lock is taken over, a
// fresh one skips its day, a failing day is reported while the others are stored, and
// more workers than the server has connections for are refused.
#include "clirun.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

const Moment kDay = Moment::date(2024, 3, 12);

class CliCalcJobs : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(setUpDemoWorld(40));
        // Without the days the demo calculated.
        for (const char *sql : {"delete from TABU_TSHEETDAYS", "delete from TABU_ERRDIARY",
                                "delete from TABU_TIMESHEET", "delete from TABU_TKEEPING where COD_EVENT=14"})
            db::Query(tab_->db(), sql).exec();
        // The departments with employees on the day, most employees first.
        db::Query q(vorta_->db(),
                    "select DEPARTMENT_ID, count(*) from PERS_HISTORY where DATE_START<=:d and "
                    "(DATE_END is null or DATE_END>=:d) group by DEPARTMENT_ID order by 2 desc, 1");
        q.bind(":d", kDay).exec();
        while (q.next())
            staffed_.push_back(int(q.integer(0)));
        ASSERT_GE(staffed_.size(), 3u);
        departments_ =
            db::Query(vorta_->db(), "select count(*) from DEPARTMENT where DATE_END is null or DATE_END>=:d")
                .bind(":d", kDay)
                .scalar()
                .toInt();
    }

    // Started and collected apart, so that two programs can run at once.
    void start(QProcess &p, const QStringList &args) const
    {
        tabu::test::startCli(p, ini_, dir_, args);
        p.closeWriteChannel();
    }
    static CliRun finished(QProcess &p) { return tabu::test::finishCli(p); }

    // Protocol records of period calculations, by object (day and department name) and
    // comment (department code).
    std::map<QString, int> periodRecords()
    {
        std::map<QString, int> out;
        db::Query q(tab_->db(), "select OBJ, COMM, count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM like :c "
                                "group by OBJ, COMM");
        q.bind(":c", QStringLiteral("расчет за период%")).exec();
        while (q.next())
            out[q.text(0) + u'|' + q.text(1)] = int(q.integer(2));
        return out;
    }

    // Days each worker calculated, summed from the summary lines of a run.
    static int calculatedIn(const QString &out)
    {
        static const QRegularExpression re(QStringLiteral("исполнитель \\d+: рассчитано дней (\\d+)"));
        int n = 0;
        for (auto it = re.globalMatch(out); it.hasNext();)
            n += it.next().captured(1).toInt();
        return n;
    }

    void plantLock(int dep, Moment day, Duration age, int code)
    {
        db::Query(tab_->db(), "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) "
                              "values (:c, :p, :d, :s, 'ivanova')")
            .bind(":c", code)
            .bind(":p", dep)
            .bind(":d", day)
            .bind(":s", Moment::fromQDateTime(QDateTime::currentDateTime()).value() - age)
            .exec();
    }

    int storedRows(int dep, Moment day)
    {
        return db::Query(tab_->db(), "select count(*) from TABU_TSHEETDAYS d join TABU_TIMESHEET t on t.CODE=d.COD_TS "
                                     "where t.DEPARTMENT_ID=:p and d.DAT=:d")
            .bind(":p", dep)
            .bind(":d", day)
            .scalar()
            .toInt();
    }

    std::vector<int> staffed_;
    int departments_ = 0;
};

TEST_P(CliCalcJobs, TwoRunsOfTwoWorkersCalculateEveryDepartmentDayOnce)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "several writers need the server";
    const QString since = QDateTime::currentDateTime().addSecs(-1).toString("yyyy-MM-dd HH:mm:ss");
    const QStringList args{"calc-period", "--from", "2024-03-11", "--to", "2024-03-13", "--jobs", "2", "--since", since};
    QProcess a, b;
    start(a, args);
    start(b, args);
    ASSERT_TRUE(a.waitForFinished(300000));
    ASSERT_TRUE(b.waitForFinished(300000));
    const CliRun ra = finished(a), rb = finished(b);
    // A day the other run held is reported as locked (exit code 3); nothing failed.
    for (const CliRun *r : {&ra, &rb}) {
        EXPECT_TRUE(r->code == 0 || r->code == 3) << r->err.toStdString();
        EXPECT_FALSE(r->out.contains("с ошибкой 1")) << r->out.toStdString();
        EXPECT_EQ(r->out.count(QRegularExpression("исполнитель \\d+: рассчитано")), 2) << r->out.toStdString();
    }
    const int expected = departments_ * 3;
    EXPECT_EQ(calculatedIn(ra.out) + calculatedIn(rb.out), expected) << ra.out.toStdString() << rb.out.toStdString();
    const std::map<QString, int> records = periodRecords();
    EXPECT_EQ(int(records.size()), expected);
    for (const auto &[object, n] : records)
        EXPECT_EQ(n, 1) << object.toStdString();
    // Every staffed department has its rows on every day.
    for (Moment d = kDay.addDays(-1); d <= kDay.addDays(1); d = d.addDays(1))
        EXPECT_GT(storedRows(staffed_[0], d), 0) << d.toShortDate().toStdString();

    // A third run with the same start finds everything done and calculates nothing.
    const CliRun again = run(args);
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(calculatedIn(again.out), 0) << again.out.toStdString();
    EXPECT_EQ(periodRecords(), records);
}

TEST_P(CliCalcJobs, LocksAndFailuresAreReportedWhileTheOtherDaysAreStored)
{
    const int stale = staffed_[0], fresh = staffed_[1], broken = staffed_[2];
    plantLock(stale, kDay, Duration::hours(25), 99001); // abandoned: taken over
    plantLock(fresh, kDay, Duration::minutes(90), 99002); // a timekeeper at work: skipped
    // A planted fault: storing the rows of one department fails.
    if (GetParam() == db::Engine::SQLite) {
        tab_->db().exec(QStringLiteral("create trigger calc_fault before insert on TABU_TSHEETDAYS when new.SUBDIV_ID=%1 "
                                       "begin select raise(abort, 'planted fault'); end")
                            .arg(broken));
    } else {
        tab_->db().exec(QStringLiteral("create function calc_fault() returns trigger language plpgsql as $$ begin "
                                       "if new.SUBDIV_ID = %1 then raise exception 'planted fault'; end if; "
                                       "return new; end $$")
                            .arg(broken));
        tab_->db().exec(QStringLiteral("create trigger calc_fault before insert on TABU_TSHEETDAYS for each row "
                                       "execute function calc_fault()"));
    }
    const CliRun r = run({"calc-period", "--from", "2024-03-12", "--to", "2024-03-12", "--jobs", "2"});
    EXPECT_EQ(r.code, 1) << r.err.toStdString(); // a failure outranks a locked day
    if (GetParam() == db::Engine::SQLite)
        EXPECT_TRUE(r.err.contains("SQLite пишет один исполнитель")) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QRegularExpression("исполнитель \\d+: рассчитано")),
              GetParam() == db::Engine::SQLite ? 1 : 2)
        << r.out.toStdString();

    EXPECT_GT(storedRows(stale, kDay), 0);
    EXPECT_EQ(storedRows(fresh, kDay), 0);
    EXPECT_EQ(storedRows(broken, kDay), 0);
    for (size_t i = 3; i < staffed_.size(); ++i)
        EXPECT_GT(storedRows(staffed_[i], kDay), 0) << staffed_[i];
    EXPECT_EQ(calculatedIn(r.out), departments_ - 2) << r.out.toStdString();
    const QString head = kDay.toShortDate() + QStringLiteral(" подразделение %1: ");
    EXPECT_TRUE(r.out.contains(QStringLiteral("пропущен (занят): ") + head.arg(fresh)
                               + QStringLiteral("В данный момент табель для подразделения")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("табельщиком ivanova. Подождите окончания расчета.")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("не рассчитан (ошибка): ") + head.arg(broken).chopped(2)))
        << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(head.arg(broken) + QStringLiteral("Ошибка при формировании табеля")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("planted fault")) << r.err.toStdString();
    // The taken-over lock is gone with the run; the fresh one stays its holder's.
    EXPECT_EQ(db::Query(tab_->db(), "select count(*) from TABU_TSHEETINWORK").scalar().toInt(), 1);
    EXPECT_EQ(db::Query(tab_->db(), "select DEPARTMENT_ID from TABU_TSHEETINWORK").scalar().toInt(), fresh);
}

TEST_P(CliCalcJobs, MoreWorkersThanFreeConnectionsAreRefused)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no connection limit";
    const int maxConnections = db::Query(tab_->db(), "select cast(current_setting('max_connections') as integer)")
                                   .scalar()
                                   .toInt();
    const int jobs = std::min(256, maxConnections); // two connections each: more than the server has
    const CliRun r = run({"calc-period", "--from", "2024-03-12", "--to", "2024-03-12", "--jobs", QString::number(jobs)});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("max_connections")) << r.err.toStdString();
    EXPECT_TRUE(periodRecords().empty());
    EXPECT_EQ(db::Query(tab_->db(), "select count(*) from TABU_TSHEETINWORK").scalar().toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, CliCalcJobs, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
