// tabulon-cli report worked | presence | absence | overtime on the demo enterprise: workbooks land
// where --out says and read back; bad options are usage errors.
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"
#include "xlsx/reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::ScratchDatabase;

namespace {

// Exit code, decoded standard output and decoded standard error of one CLI run.
struct CliRun {
    int code;
    QString out;
    QString err;
};

// Per-engine fixture: two scratch databases, an INI in a temporary folder naming them, and demo
// data loaded through the CLI itself.
class CliWorkTimeReports : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        vorta_ = std::make_unique<ScratchDatabase>(GetParam());
        tab_ = std::make_unique<ScratchDatabase>(GetParam());
        // Both databases are set up together before the INI names them.
        core::setUpDatabases(vorta_->db(), tab_->db(), "secret12", SystemClock::instance());
        ini_ = dir_.filePath("Tabulon.INI");
        IniFile ini(ini_);
        // The LoginK section points at vorta_ and the LoginU section at tab_, so every CLI run in
        // this fixture works on these scratch databases.
        writeConnection(ini, ini::kLoginK, vorta_->params());
        writeConnection(ini, ini::kLoginU, tab_->params());
        // A fixed --seed and --today give the generator the same inputs on every run, with
        // 2024-03-14 as the current day.
        const CliRun demo = run({"demo", "--employees", "30", "--seed", "5", "--today", "2024-03-14"});
        ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
        // An employee with door events in the first days of March, and his department then.
        db::Query q(vorta_->db(),
                    "select c.USER_ID, h.DEPARTMENT_ID, count(*) from LOGTAB l join HIST_PCARD c on c.CLI_N=l.CLI_N "
                    "join PERS_HISTORY h on h.USER_ID=c.USER_ID and h.DATE_START<=:d and "
                    "(h.DATE_END is null or h.DATE_END>=:d) where l.DT>=:d and l.DT<:e "
                    "group by c.USER_ID, h.DEPARTMENT_ID order by 3 desc, 1 limit 1");
        // Picks the user with the most LOGTAB events from 11 March up to, but not including, 14
        // March, whose department history covers 11 March. Ties go to the lowest USER_ID. If the
        // demo produced no such events, the assert stops the fixture.
        q.bind(":d", Moment::date(2024, 3, 11)).bind(":e", Moment::date(2024, 3, 14)).exec();
        ASSERT_TRUE(q.next());
        user_ = int(q.integer(0));
        dep_ = int(q.integer(1));
        QDir(dir_.path()).mkdir("out");
        // Reports go to their own folder, so out_ holds nothing but what the tests write.
        out_ = dir_.filePath("out");
    }

    CliRun run(QStringList args)
    {
        // --ini is prepended, so every command reads the test's INI and not a located default.
        args = QStringList{"--ini", ini_} + args;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The XDG data and config folders point into the temporary folder, so a run reads and
        // writes nothing in the real user's folders.
        env.insert("XDG_DATA_HOME", dir_.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(TABULON_CLI_PATH), args);
        // Standard input is closed at once, so a command that reads it sees end of file instead of
        // waiting.
        p.closeWriteChannel();
        // Waits at most 300000 ms (5 minutes), then takes whatever exit code and output exist.
        p.waitForFinished(300000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir_;
    QString ini_, out_;
    std::unique_ptr<ScratchDatabase> vorta_, tab_;
    int dep_ = 0, user_ = 0;
};

TEST_P(CliWorkTimeReports, WorkedTime)
{
    const QString dep = QString::number(dep_);
    const CliRun r = run({"report", "worked", "--department", dep, "--from", "2024-03-11", "--to", "2024-03-13",
                          "--out", out_});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString path = r.out.trimmed();
    // The CLI prints the written path on standard output. The name is the title and the period
    // followed by a space and further text, so only the prefix is checked.
    EXPECT_TRUE(path.startsWith(out_ + "/Отчет об отработанном времени 11.03.2024-13.03.2024 ")) << path.toStdString();
    const xlsx::Workbook b = xlsx::readWorkbook(path);
    const xlsx::Sheet &rep = *b.findSheet(u"Rep");
    // Somebody of the department worked some hours; the last row is the department's total.
    int last = 5;
    // Data starts below row 5. The scan walks column 0 down until an empty cell, so last ends on
    // the final filled row, which is the department total.
    while (!rep.value(last + 1, 0).isEmpty())
        ++last;
    EXPECT_TRUE(rep.value(last, 0).text().endsWith(":  ИТОГО"));
    EXPECT_GT(rep.value(last, 4).number(), 0.0);
    // Without --from and --to the options are a usage error (exit 2). A period whose end comes
    // before its start passes parsing and fails at run time with exit 1.
    EXPECT_EQ(run({"report", "worked", "--department", dep}).code, 2);
    EXPECT_EQ(run({"report", "worked", "--department", dep, "--from", "2024-03-13", "--to", "2024-03-11"}).code, 1);
}

TEST_P(CliWorkTimeReports, PresenceAndDailyAbsence)
{
    const QString dep = QString::number(dep_);
    const CliRun p = run({"report", "presence", "--department", dep, "--date", "2024-03-12", "--time", "10:00",
                          "--out", out_});
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    EXPECT_TRUE(p.out.trimmed().contains("/Наличие сотрудников 12.03.2024 10_00 ")) << p.out.toStdString();
    const xlsx::Workbook b = xlsx::readWorkbook(p.out.trimmed());
    const xlsx::Sheet &rep = *b.findSheet(u"Rep");
    EXPECT_EQ(rep.value(0, 0).text(), "Наличие сотрудников на рабочих местах 12.03.2024 10:00");
    EXPECT_GT(rep.value(5, 1).number(), 0.0) << "the department has employees";

    const CliRun a = run({"report", "absence", "--department", dep, "--date", "2024-03-12", "--out", out_});
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    const xlsx::Workbook d = xlsx::readWorkbook(a.out.trimmed());
    // Row 4, column 1 of the first sheet must hold a positive number for the department on that
    // day.
    EXPECT_GT(d.sheet(0).value(4, 1).number(), 0.0);
    // An hour of 25 is a usage error, as is absence without --date.
    EXPECT_EQ(run({"report", "presence", "--department", dep, "--date", "2024-03-12", "--time", "25:00"}).code, 2);
    EXPECT_EQ(run({"report", "absence", "--department", dep}).code, 2);
}

TEST_P(CliWorkTimeReports, OvertimeNeedsATypicalSchedule)
{
    const QString dep = QString::number(dep_);
    // 2031 is a valid year but has no typical schedule, so the run fails with exit 1 and names the
    // year.
    const CliRun none = run({"report", "overtime", "--year", "2031", "--department", dep, "--out", out_});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("Типовой график для расчета переработок на 2031 год не составлен!"))
        << none.err.toStdString();
    // 1999 is refused already as an option value, with exit 2.
    EXPECT_EQ(run({"report", "overtime", "--year", "1999", "--department", dep}).code, 2);
}

// Test names get the engine's name as suffix, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, CliWorkTimeReports, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
