// tabulon-cli report inout | violators | violsummary | entries | worked | presence | absence |
// overtime on the demo enterprise: workbooks land where --out says and read back; a listing
// that cannot be written fails the command with the reason; bad options are usage errors.
#include "clirun.h"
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
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

// Fixture for the report commands. It picks the employee with the most door events on March 11–13
// and his department on March 11, and gives every report a fresh out directory.
class CliEventReports : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp here if the demo world could not be built.
        ASSERT_NO_FATAL_FAILURE(setUpDemoWorld(30));
        // An employee with door events in the first days of March, and his department then.
        db::Query q(vorta_->db(),
                    "select c.USER_ID, h.DEPARTMENT_ID, count(*) from LOGTAB l join HIST_PCARD c on c.CLI_N=l.CLI_N "
                    "join PERS_HISTORY h on h.USER_ID=c.USER_ID and h.DATE_START<=:d and "
                    "(h.DATE_END is null or h.DATE_END>=:d) where l.DT>=:d and l.DT<:e "
                    "group by c.USER_ID, h.DEPARTMENT_ID order by 3 desc, 1 limit 1");
        // The end bound is exclusive, so events on days 11, 12 and 13 count. The history row is
        // matched against March 11 only. Ties go to the lowest user id.
        q.bind(":d", Moment::date(2024, 3, 11)).bind(":e", Moment::date(2024, 3, 14)).exec();
        ASSERT_TRUE(q.next());
        user_ = int(q.integer(0));
        dep_ = int(q.integer(1));
        // Reports are written into this subdirectory of the temporary dir, and --out points at it.
        QDir(dir_.path()).mkdir("out");
        out_ = dir_.filePath("out");
    }

    QString out_;
    int dep_ = 0, user_ = 0;
};

TEST_P(CliEventReports, ReportsAreWrittenWhereOutSays)
{
    const QString dep = QString::number(dep_);
    {
        // With --out set to a directory, the program chooses the file name itself and prints the
        // full path on stdout.
        const CliRun r = run({"report", "inout", "--department", dep, "--month", "2024-03", "--no-schedule",
                              "--out", out_});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString path = r.out.trimmed();
        EXPECT_TRUE(path.startsWith(out_ + '/') && path.endsWith(" Табель приход-уход за 3-2024.xlsx"))
            << path.toStdString();
        const xlsx::Workbook b = xlsx::readWorkbook(path);
        const xlsx::Sheet &sh = *b.findSheet(u"Tab");
        EXPECT_EQ(sh.value(0, 0).text(), "Отчет \"табель приход-уход\" (без учета рабочих графиков)");
        // Somebody came on one of the days 11-13.
        bool marked = false;
        // Employee rows start at row 5 and run until column 0 is empty. Day d is in column 3+d, so
        // day 11 is column 14.
        for (int row = 5; !sh.value(row, 0).isEmpty(); ++row)
            for (int day = 11; day <= 13; ++day)
                marked = marked || sh.value(row, 3 + day).text().startsWith(" вх ");
        EXPECT_TRUE(marked);
        // The same name again needs --force.
        const CliRun again = run({"report", "inout", "--department", dep, "--month", "2024-03", "--no-schedule",
                                  "--out", out_});
        // A second run produces the same file name, and an existing file fails with exit code 1
        // unless --force is given.
        EXPECT_EQ(again.code, 1);
        EXPECT_EQ(run({"report", "inout", "--department", dep, "--month", "2024-03", "--no-schedule", "--out", out_,
                       "--force"})
                      .code,
                  0);
    }
    {
        const QString file = out_ + "/lists.xlsx";
        // With --out set to a file, that exact path is used and echoed. The Late sheet states 10
        // minutes for --late -10.
        const CliRun r = run({"report", "violators", "--department", dep, "--date", "2024-03-12", "--late", "-10",
                              "--out", file});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), file);
        const xlsx::Workbook b = xlsx::readWorkbook(file);
        for (const char *name : {"Late", "GoHome", "Absent", "Shedul"})
            EXPECT_NE(b.findSheet(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_EQ(b.findSheet(u"Late")->value(2, 0).text(), "время до раздевалки = 10 мин.");
    }
    {
        const CliRun r = run({"report", "violsummary", "--department", dep, "--from", "2024-03-11", "--to",
                              "2024-03-13", "--out", out_});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const xlsx::Workbook b = xlsx::readWorkbook(r.out.trimmed());
        EXPECT_TRUE(b.findSheet(u"Rep")->value(0, 0).text().endsWith(" с 11.03.2024 по 13.03.2024"));
    }
    {
        const QString user = QString::number(user_);
        const CliRun r = run({"report", "entries", "--employee", user, "--from", "2024-03-11", "--to", "2024-03-13",
                              "--text", "--out", out_ + "/list.txt"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QFile f(out_ + "/list.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        ASSERT_GT(lines.size(), 8);
        EXPECT_TRUE(lines[1] == "за период с 11.03.2024 по 13.03.2024");
        EXPECT_TRUE(lines[6].contains("     вход ") || lines[6].contains("     выход")) << lines[6].toStdString();
        // A listing that cannot be written is a failure with its reason.
        const CliRun bad = run({"report", "entries", "--employee", user, "--from", "2024-03-11", "--to",
                                "2024-03-13", "--text", "--out", dir_.filePath("нет/list.txt")});
        EXPECT_EQ(bad.code, 1);
        EXPECT_FALSE(bad.err.trimmed().isEmpty());
    }
    // Usage errors: inout without --month, a --late value of 500, and a date given as DD.MM.YYYY.
    EXPECT_EQ(run({"report", "inout", "--department", dep}).code, 2);
    EXPECT_EQ(run({"report", "violators", "--department", dep, "--date", "2024-03-12", "--late", "500"}).code, 2);
    EXPECT_EQ(run({"report", "entries", "--employee", "1", "--from", "12.03.2024", "--to", "2024-03-13"}).code, 2);
}

TEST_P(CliEventReports, WorkedTime)
{
    const QString dep = QString::number(dep_);
    const CliRun r = run({"report", "worked", "--department", dep, "--from", "2024-03-11", "--to", "2024-03-13",
                          "--out", out_});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString path = r.out.trimmed();
    EXPECT_TRUE(path.startsWith(out_ + "/Отчет об отработанном времени 11.03.2024-13.03.2024 ")) << path.toStdString();
    const xlsx::Workbook b = xlsx::readWorkbook(path);
    const xlsx::Sheet &rep = *b.findSheet(u"Rep");
    // Somebody of the department worked some hours; the last row is the department's total.
    int last = 5;
    while (!rep.value(last + 1, 0).isEmpty())
        ++last;
    EXPECT_TRUE(rep.value(last, 0).text().endsWith(":  ИТОГО"));
    EXPECT_GT(rep.value(last, 4).number(), 0.0);
    EXPECT_EQ(run({"report", "worked", "--department", dep}).code, 2);
    // A reversed period is exit code 1 here, not a usage error.
    EXPECT_EQ(run({"report", "worked", "--department", dep, "--from", "2024-03-13", "--to", "2024-03-11"}).code, 1);
}

TEST_P(CliEventReports, PresenceAndDailyAbsence)
{
    const QString dep = QString::number(dep_);
    const CliRun p = run({"report", "presence", "--department", dep, "--date", "2024-03-12", "--time", "10:00",
                          "--out", out_});
    ASSERT_EQ(p.code, 0) << p.err.toStdString();
    // The colon of --time becomes an underscore in the file name, while the sheet title keeps
    // "10:00".
    EXPECT_TRUE(p.out.trimmed().contains("/Наличие сотрудников 12.03.2024 10_00 ")) << p.out.toStdString();
    const xlsx::Workbook b = xlsx::readWorkbook(p.out.trimmed());
    const xlsx::Sheet &rep = *b.findSheet(u"Rep");
    EXPECT_EQ(rep.value(0, 0).text(), "Наличие сотрудников на рабочих местах 12.03.2024 10:00");
    // Row 5, column 1 holds a positive number for the department.
    EXPECT_GT(rep.value(5, 1).number(), 0.0) << "the department has employees";

    const CliRun a = run({"report", "absence", "--department", dep, "--date", "2024-03-12", "--out", out_});
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    const xlsx::Workbook d = xlsx::readWorkbook(a.out.trimmed());
    EXPECT_GT(d.sheet(0).value(4, 1).number(), 0.0);
    // 25:00 is not a valid time, and absence without --date lacks a required option; both are
    // usage errors.
    EXPECT_EQ(run({"report", "presence", "--department", dep, "--date", "2024-03-12", "--time", "25:00"}).code, 2);
    EXPECT_EQ(run({"report", "absence", "--department", dep}).code, 2);
}

// Overtime needs a typical schedule for the year. For 2031 the demo has none, so the run fails
// with 1 and that message.
TEST_P(CliEventReports, OvertimeNeedsATypicalSchedule)
{
    const QString dep = QString::number(dep_);
    const CliRun none = run({"report", "overtime", "--year", "2031", "--department", dep, "--out", out_});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("Типовой график для расчета переработок на 2031 год не составлен!"))
        << none.err.toStdString();
    // Year 1999 is refused as a usage error before any schedule is looked up.
    EXPECT_EQ(run({"report", "overtime", "--year", "1999", "--department", dep}).code, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, CliEventReports, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
