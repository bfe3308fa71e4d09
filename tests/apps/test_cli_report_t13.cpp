// tabulon-cli report t13 on the demo enterprise: the form of the department with most
// stored days, its codes read back from the file, and the usage errors.
#include "clirun.h"
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"
#include "xlsx/reader.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

// SetUp builds the demo enterprise through setUpDemoWorld(40). ASSERT_NO_FATAL_FAILURE makes a
// fatal failure inside it end SetUp.
class CliReportT13 : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(setUpDemoWorld(40));
    }
};

TEST_P(CliReportT13, DemoDepartmentFormReadsBack)
{
    // Picks the March department with the most stored days; ties go to the lowest DEPARTMENT_ID.
    // This gives the form rows to read back.
    db::Query q(tab_->db(), "select t.DEPARTMENT_ID, count(*) from TABU_TSHEETDAYS d join TABU_TIMESHEET t on "
                            "t.CODE=d.COD_TS where t.MON=:m group by t.DEPARTMENT_ID order by 2 desc, 1 limit 1");
    q.bind(":m", Moment::date(2024, 3, 1)).exec();
    ASSERT_TRUE(q.next()) << "the demo calculated no day";
    const QString dep = q.text(0);

    const QString out = dir_.filePath("out");
    QDir().mkpath(out);
    // Here --out names a directory, and the CLI chooses the file name; only its suffix is checked
    // below.
    const CliRun r = run({"report", "t13", "--department", dep, "--month", "2024-03", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList files = QDir(out).entryList({"*.xlsx"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(u" Табель Т13 за Март месяц 2024 года.xlsx")) << files[0].toStdString();
    const xlsx::Workbook book = xlsx::readWorkbook(QDir(out).filePath(files[0]));
    const xlsx::Sheet &tab = *book.findSheet(u"Tab");
    // Believable data: somebody was present on a weekday of the calculated days, and
    // days after the 13th are not calculated yet.
    int present = 0;
    // Employee blocks are read as starting at row 16 and spaced 4 rows apart, for up to 100
    // employees. Day d of the first line is in column d + 2, so day 1 is in column 3.
    for (int row = 16; row < 16 + 4 * 100; row += 4)
        for (int d = 1; d <= 13; ++d)
            present += tab.value(row, d + 2).toString() == u"Я";
    EXPECT_GT(present, 0);
    // Day 19 of the first employee is checked two rows below his first line, in column 19 - 12 - 1
    // = 6. A day after the 13th is expected to show "-".
    EXPECT_EQ(tab.value(18, 19 - 12 - 1).toString(), "-");   // day 19 of the first employee

    // The same file again needs --force.
    const CliRun again = run({"report", "t13", "--department", dep, "--month", "2024-03", "--out", out});
    // Writing over the existing file is refused with a message naming --force, and the same run
    // with --force succeeds.
    EXPECT_NE(again.code, 0);
    EXPECT_TRUE(again.err.contains(u"--force")) << again.err.toStdString();
    EXPECT_EQ(run({"report", "t13", "--department", dep, "--month", "2024-03", "--out", out, "--force"}).code, 0);
}

TEST_P(CliReportT13, OwnFormInOneRow)
{
    // Takes the lowest department that has a March timesheet.
    db::Query q(tab_->db(), "select DEPARTMENT_ID from TABU_TIMESHEET where MON=:m order by DEPARTMENT_ID limit 1");
    q.bind(":m", Moment::date(2024, 3, 1)).exec();
    ASSERT_TRUE(q.next());
    const QString file = dir_.filePath("own.xlsx");
    // Here --out is a file path, not a directory.
    const CliRun r = run({"report", "own", "--department", q.text(0), "--month", "2024-03", "--one-row", "--out", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const xlsx::Workbook book = xlsx::readWorkbook(file);
    EXPECT_EQ(book.sheet(0).value(1, 2).toString(), "за Март месяц 2024 года");
    // In the one-row layout, cell (5, 0) holds the first employee's ordinal "1".
    EXPECT_EQ(book.sheet(0).value(5, 0).toString(), "1");   // the first employee's row in a one-row layout
}

TEST_P(CliReportT13, UsageErrors)
{
    // Each case exits 2: a missing department, month 13, and a non-numeric department.
    for (const QStringList &args : {QStringList{"report", "t13", "--month", "2024-03"},
                                    QStringList{"report", "t13", "--department", "12", "--month", "2024-13"},
                                    QStringList{"report", "t13", "--department", "x", "--month", "2024-03"}})
        EXPECT_EQ(run(args).code, 2) << args.join(u' ').toStdString();
}

// The demo has the layout "ТАБЕЛЬ П5"; without it the form is refused.
TEST_P(CliReportT13, P5WithAndWithoutItsLayout)
{
    db::Query q(tab_->db(), "select DEPARTMENT_ID from TABU_TIMESHEET where MON=:m order by DEPARTMENT_ID limit 1");
    q.bind(":m", Moment::date(2024, 3, 1)).exec();
    ASSERT_TRUE(q.next());
    const QString dep = q.text(0);
    const QString file = dir_.filePath("p5.xlsx");
    const CliRun ok = run({"report", "p5", "--department", dep, "--month", "2024-03", "--out", file});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    const xlsx::Workbook book = xlsx::readWorkbook(file);
    // The P5 form is read from the sheet "L2"; the test stops if that sheet is absent.
    ASSERT_NE(book.findSheet(u"L2"), nullptr);
    EXPECT_TRUE(book.findSheet(u"L2")->value(0, 0).toString().contains(u"ТАБЕЛЬ УЧЕТА РАБОЧЕГО ВРЕМЕНИ за Март месяц 2024 г."));

    // The TAB_REP_COL rows are deleted before their TAB_REP rows, which removes the layout. The
    // rerun passes --force because p5.xlsx already exists, so its exit 1 can only come from the
    // missing layout.
    tab_->db().exec("delete from TAB_REP_COL");
    tab_->db().exec("delete from TAB_REP");
    const CliRun r = run({"report", "p5", "--department", dep, "--month", "2024-03", "--out", file, "--force"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(u"Настройки для табеля П5 не выполнены в вашей БД!")) << r.err.toStdString();
}

// No name generator is given, so the engines get gtest's default numeric suffixes.
INSTANTIATE_TEST_SUITE_P(Engines, CliReportT13, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
