// tabulon-cli recalc and timesheet on a small department: an employee's day recalculated
// over a range, closing, reopening and deleting timesheets, questions answered only by
// --yes, and the exit codes of refusals (2 input, 3 locked, 4 closed).
#include "../timesheet/dayworld.h"
#include "base/settings.h"
#include "clirun.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::DayWorld;

namespace {

// Each test runs once for every engine from testEngines() and gets a fresh DayWorld from SetUp, so
// no state carries over between tests.
class CliRecalc : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        // The INI lives in the world's own directory, and every run() passes that same directory,
        // so the child process finds this file.
        ini_ = w->dir.filePath("cli.INI");
        IniFile ini(ini_);
        // The CLI gets two connections from the INI: kLoginK points at the vorta database and
        // kLoginU at the tab database, the same ones the fixture queries directly.
        writeConnection(ini, ini::kLoginK, w->vorta.params());
        writeConnection(ini, ini::kLoginU, w->tab.params());
        w->addEmployee(31, "Андреев");
        w->addEmployee(34, "Григорьев");
        // Employees 31 and 34 each get a plan for 11, 12 and 13 March, six planned days in all.
        for (int id : {31, 34})
            for (int d = 11; d <= 13; ++d)
                w->plan(id, Moment::date(2024, 3, d));
        // The department is calculated over the planned days before any test body runs. Tests
        // start from what this leaves, such as the single "неявка" line for employee 34 on the
        // 12th. A fatal failure here skips the test body.
        const CliRun c = run({"calc-period", "--from", "2024-03-11", "--to", "2024-03-13", "--department", "30"});
        ASSERT_EQ(c.code, 0) << c.err.toStdString();
    }

    CliRun run(const QStringList &args) const
    {
        // Every call uses the fixture's INI and directory, an empty fourth argument and the long
        // timeout, since calc-period and recalc runs over a range can be slow.
        return tabu::test::runCli(ini_, w->dir, args, {}, tabu::test::kCliLongTimeoutMs);
    }

    // Returns the Comm texts of one user's error diary for one day, ordered by CODE so the
    // QStringList comparisons are stable. An empty list means no error remains. ErrDay is bound as
    // a plain day of the month, unlike fact(), which binds a full date.
    QStringList diary(int userId, int day)
    {
        db::Query q(w->tab.db(), "select Comm from TABU_ERRDIARY where USER_ID=:id and ErrDay=:d order by CODE");
        q.bind(":id", userId).bind(":d", day).exec();
        QStringList out;
        while (q.next())
            out << q.text(0);
        return out;
    }

    // Yields nullopt when there is no TABU_TSHEETDAYS row for that user and date, so a missing day
    // fails the comparison rather than matching.
    std::optional<Moment> fact(int userId, int day)
    {
        db::Query q(w->tab.db(), "select FactWorkTime from TABU_TSHEETDAYS where USER_ID=:id and DAT=:d");
        q.bind(":id", userId).bind(":d", Moment::date(2024, 3, day)).exec();
        return q.next() ? q.moment(0) : std::nullopt;
    }

    std::unique_ptr<DayWorld> w;
    QString ini_;
};

TEST_P(CliRecalc, AnEmployeeIsRecalculatedOverARange)
{
    // The absence entry left by the calculation in SetUp.
    ASSERT_EQ(diary(34, 12), QStringList{"12.03.2024  неявка"});
    w->visit(34, 8, 0, 17, 0); // his events of the 12th arrive late
    // Events with codes 7 and 8 on the 13th lie outside the one-day recalc below, so the 13th
    // keeps its diary line until the full-range run at the end.
    w->event(34, Moment::dateTime(2024, 3, 13, 8, 0), 7);
    w->event(34, Moment::dateTime(2024, 3, 13, 17, 0), 8);

    CliRun r = run({"recalc", "--employee", "34", "--from", "2024-03-12", "--to", "2024-03-12"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The summary line is compared exactly: one day recalculated, one saved, no errors.
    EXPECT_EQ(r.out, "Пересчитано дней: 1, сохранено: 1, ошибок: 0\n");
    EXPECT_EQ(diary(34, 12), QStringList());
    // The fact is stored as a moment: the date plus a duration, here 8 hours for the 8:00 to 17:00
    // visit.
    EXPECT_EQ(fact(34, 12), Moment::date(2024, 3, 12) + Duration::hours(8));
    EXPECT_EQ(diary(34, 13), QStringList{"13.03.2024  неявка"}); // outside the range

    // Each row runs "recalc" with its arguments and expects the exit code plus a substring of
    // stderr. In order, the rows cover: a missing --to, a date not in yyyy-MM-dd form, an end past
    // the last calculated day (the 13th), a reversed range, and a range that crosses into April.
    const struct {
        QStringList args;
        int code;
        const char *message;
    } refusals[] = {
        {{"--employee", "34", "--from", "2024-03-12"}, 2, "Укажите --employee, --from и --to"},
        {{"--employee", "34", "--from", "2024-03-12", "--to", "12.03.2024"}, 2, "ожидается дата"},
        {{"--employee", "34", "--from", "2024-03-12", "--to", "2024-03-20"}, 2,
         "Последняя рассчитанная дата табеля 13.03.2024!"},
        {{"--employee", "34", "--from", "2024-03-13", "--to", "2024-03-12"}, 2, "Некорректный период!"},
        {{"--employee", "34", "--from", "2024-03-12", "--to", "2024-04-02"}, 2, "Дата выходит за границы месяца!"},
    };
    // SCOPED_TRACE tags any failure with the row's message.
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.message);
        r = run(QStringList{"recalc"} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }

    // The 13th is being calculated by someone else: nothing of the range changes.
    db::Database &t = w->tab.db();
    // A TABU_TSHEETINWORK row for department 30 and the 13th marks that day as in work. Its start
    // is taken from the database server's clock, so the row is current by the same clock the CLI
    // checks against. Any range touching the 13th then exits 3.
    db::Query(t, "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) values (9000, 30, "
                 ":d, :s, 'ivanova')")
        .bind(":d", Moment::date(2024, 3, 13))
        .bind(":s", timesheet::serverNow(t))
        .exec();
    r = run({"recalc", "--employee", "34", "--from", "2024-03-11", "--to", "2024-03-13"});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    EXPECT_EQ(diary(34, 13), QStringList{"13.03.2024  неявка"});
    // Once the row is removed, the same command succeeds and clears the 13th's absence, because
    // the 13th now has events 7 and 8.
    db::Query(t, "delete from TABU_TSHEETINWORK").exec();
    r = run({"recalc", "--employee", "34", "--from", "2024-03-11", "--to", "2024-03-13"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(diary(34, 13), QStringList());
}

TEST_P(CliRecalc, ClosingReopeningAndDeleting)
{
    db::Database &t = w->tab.db();
    const QStringList month{"--department", "30", "--month", "2024-03"};
    // Unprocessed errors keep the month open.
    CliRun r = run(QStringList{"--yes", "timesheet", "close"} + month);
    EXPECT_EQ(r.code, 1);
    db::Query(t, "update TABU_ERRDIARY set Correct='1'").exec();
    // Without --yes the question is answered No.
    r = run(QStringList{"timesheet", "close"} + month);
    EXPECT_EQ(r.code, 1);
    // STATUS_ID 0 is the open timesheet; the successful close below sets it to 1.
    EXPECT_EQ(db::Query(t, "select STATUS_ID from TABU_TIMESHEET").scalar().toInt(), 0);
    r = run(QStringList{"--yes", "timesheet", "close"} + month);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(db::Query(t, "select STATUS_ID from TABU_TIMESHEET").scalar().toInt(), 1);

    // A closed month: recalculation and a second closing say so.
    EXPECT_EQ(run({"recalc", "--employee", "34", "--from", "2024-03-12", "--to", "2024-03-12"}).code, 4);
    EXPECT_EQ(run(QStringList{"--yes", "timesheet", "close"} + month).code, 4);

    r = run(QStringList{"--yes", "timesheet", "reopen"} + month);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(db::Query(t, "select STATUS_ID from TABU_TIMESHEET").scalar().toInt(), 0);
    EXPECT_EQ(run(QStringList{"--yes", "timesheet", "reopen"} + month).code, 1); // "Табель не закрыт."
    // A month written without the leading zero is a usage error.
    EXPECT_EQ(run({"timesheet", "reopen", "--department", "30", "--month", "2024-3"}).code, 2);
    // An unknown timesheet subcommand is also a usage error.
    EXPECT_EQ(run({"timesheet", "purge"}).code, 2);

    // Deleting the months before April: asked, refused without --yes, then done.
    r = run({"timesheet", "delete", "--before", "2024-04", "--department", "30"});
    // Without --yes the question is printed to stderr and answered No, so the single March
    // timesheet remains.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Удалить табель подразделения \"Цех сборки\" за период с марта 2024г. по март "
                               "2024г. ?"))
        << r.err.toStdString();
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TIMESHEET").scalar().toInt(), 1);
    // "--before 2024-03" removes nothing, because only March exists and the bound month itself is
    // kept.
    r = run({"--yes", "timesheet", "delete", "--before", "2024-03", "--department", "30"});
    EXPECT_EQ(r.code, 0); // nothing before March
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TIMESHEET").scalar().toInt(), 1);
    // With no --department, every department's months before April go. The counts below show that
    // their days and diary rows are removed too.
    r = run({"--yes", "timesheet", "delete", "--before", "2024-04"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TIMESHEET").scalar().toInt(), 0);
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_TSHEETDAYS").scalar().toInt(), 0);
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_ERRDIARY").scalar().toInt(), 0);
}

// Each engine's name becomes the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, CliRecalc, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
