// tabulon-cli secondjob and report secondjobs: registrations checked like in the window,
// and the month's timesheet written into a folder under a name made safe from data.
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

// Fixture adding, on top of CliWorld, one employee with tabn 501 in department 12, his card 701,
// two LOGTAB events on 11.03.2024 at 17:50 and 21:40, and a timetable of 08:00 to 17:00 for that
// day. Each test runs once per engine.
class CliSecondJobs : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        setUpWorld();
        db::Database &v = vorta_->db();
        v.exec("insert into DEPARTMENT (CODE, NAME) values (12, 'Цех/№1')");
        v.exec("insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, INDICATION)"
               " values (1, 'Иванов', 'Иван', 'Иванович', '501', '501', '1')");
        // The history starts in 2020 and has no DATE_END, so the employee belongs to department 12
        // throughout March 2024.
        db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START) values (1, 1, 12, :s)")
            .bind(":s", Moment::date(2020, 1, 1))
            .exec();
        // Ties contour code 3, the value later passed as --contour, to SNS_N 1.
        v.exec("insert into TABU_D_IN_KONT (COD_KONT, SNS_N) values (3, 1)");
        // With CARD_STS 1 from 2020, the LOGTAB rows carrying CLI_N 701 belong to USER_ID 1.
        db::Query(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (1, 701, :s, 1)")
            .bind(":s", Moment::date(2020, 1, 1))
            .exec();
        // One prepared statement is reused: binding new :d and :e values and executing again
        // inserts a second row.
        db::Query ev(v, "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N) values (:d, :e, 1, 701)");
        ev.bind(":d", Moment::dateTime(2024, 3, 11, 17, 50)).bind(":e", 7).exec();
        ev.bind(":d", Moment::dateTime(2024, 3, 11, 21, 40)).bind(":e", 8).exec();
        db::Database &t = tab_->db();
        // The month's graph lives in the tab_ database. Its single timetable row gives the 08:00
        // to 17:00 shift, with TIME_ALL stored as 9 hours on the zero date.
        db::Query(t, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 1, :m, 1)")
            .bind(":m", Moment::date(2024, 3, 1))
            .exec();
        db::Query(t,
                  "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL) values (1, :d, :s, :e, :a)")
            .bind(":d", Moment::date(2024, 3, 11))
            .bind(":s", Moment::dateTime(2024, 3, 11, 8, 0))
            .bind(":e", Moment::dateTime(2024, 3, 11, 17, 0))
            .bind(":a", Moment::onZeroDate(Duration::hours(9)))
            .exec();
    }
};

TEST_P(CliSecondJobs, RegistrationsAndTheMonthsTimesheet)
{
    // 16:00 to 20:00 overlaps the shift that ends at 17:00, so add exits with 1. The message
    // quotes the schedule's own times, even though the dates were given as dd.MM.yyyy.
    const CliRun overlap = run({"secondjob", "add", "--tabn", "501", "--date", "11.03.2024", "--from",
                                "11.03.2024 16:00", "--to", "11.03.2024 20:00"});
    EXPECT_EQ(overlap.code, 1);
    EXPECT_TRUE(overlap.err.contains(
        "Не корректно указано время совместительства! У сотрудника на этот день введен график с 08:00 по 17:00"))
        << overlap.err.toStdString();

    // 18:00 to 21:30 starts after the shift ends. ISO dates are accepted here as well.
    const CliRun ok = run({"secondjob", "add", "--tabn", "501", "--date", "2024-03-11", "--from", "2024-03-11 18:00",
                           "--to", "2024-03-11 21:30", "--evening", "--comment", "Охрана"});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    const CliRun list = run({"secondjob", "list", "--tabn", "501", "--from", "01.03.2024", "--to", "31.03.2024"});
    // One semicolon-separated line per registration. Dates come back as dd.MM.yyyy whatever form
    // was given, the fourth field is 1 here because --evening was passed, and the comment comes
    // last.
    EXPECT_EQ(list.out, "11.03.2024;11.03.2024 18:00;11.03.2024 21:30;1;0;Охрана\n");

    const QString reports = dir_.filePath("reports");
    ASSERT_TRUE(QDir().mkpath(reports));
    // Without --contour the report stops with exit code 1 and asks for a contour.
    const CliRun noContour = run(
        {"report", "secondjobs", "--month", "2024-03", "--department", "12", "--out", reports});
    EXPECT_EQ(noContour.code, 1);
    EXPECT_TRUE(noContour.err.contains("Укажите входной контур!")) << noContour.err.toStdString();

    const CliRun made = run(
        {"report", "secondjobs", "--month", "2024-03", "--department", "12", "--contour", "3", "--out", reports});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The department's name loses its slash and stays inside the folder.
    const QStringList files = QDir(reports).entryList(QDir::Files);
    // Exactly one file is written: the title with the month in words and the year, then the
    // department name with its slash removed.
    ASSERT_EQ(files, QStringList{"Табель на совместительство за март 2024 Цех№1.xlsx"});
    const xlsx::Workbook book = xlsx::readWorkbook(QDir(reports).filePath(files.front()));
    const xlsx::Sheet *s = book.findSheet(u"Rep");
    ASSERT_NE(s, nullptr);
    // Row 4 holds the employee: the full name in column 2, and day 11 in column 4+10, so day 1
    // sits in column 4. 18:00 to 21:30 gives 3:30.
    EXPECT_EQ(s->value(4, 2).text(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(s->value(4, 4 + 10).text(), QStringLiteral("3:30"));
    // Column 36 lies past the day columns and shows the same 3 h 30 min as decimal hours with a
    // comma.
    EXPECT_EQ(s->value(4, 36).text(), QStringLiteral("3,50"));

    // Written once; a second run replaces it only with --force.
    const CliRun again = run(
        {"report", "secondjobs", "--month", "2024-03", "--department", "12", "--contour", "3", "--out", reports});
    // The file already exists, so a second run without --force exits with 1. With --force the same
    // run exits with 0.
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(run({"report", "secondjobs", "--month", "2024-03", "--department", "12", "--contour", "3", "--out",
                   reports, "--force"})
                  .code,
              0);
}

// The fixture runs once for each engine listed by testEngines.
INSTANTIATE_TEST_SUITE_P(Engines, CliSecondJobs, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
