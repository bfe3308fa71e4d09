// tabulon-cli pass and overtime, as an import from another personnel system runs them:
// a file is stored whole or not at all, and the list gives back what was stored.
#include "clirun.h"
#include "base/settings.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

// Fixture for the pass and overtime registers: SetUp seeds two active employees in the vorta_
// database and one schedule day in the tab_ database, and count() reads how many rows a register
// table holds after each command.
class CliRegisters : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        // Called before any insert, because every statement below goes through the vorta_ and tab_
        // databases used after it.
        setUpWorld();
        db::Database &v = vorta_->db();
        // Two employees with tabular numbers 501 and 502. Only user 1 (501) gets a schedule below,
        // so 502 has no schedule on 11.03.2024, which the overtime refusal relies on.
        v.exec("insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN_REAL, INDICATION)"
               " values (1, 'Иванов', 'Иван', 'Иванович', '501', '1'), (2, 'Петров', 'Пётр', '', '502', '1')");
        db::Database &t = tab_->db();
        // Schedule code 1 for user 1 and the month of March 2024, with template 1; the timetable
        // row below hangs off it through COD_GRAF = 1.
        db::Query(t, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 1, :m, 1)")
            .bind(":m", Moment::date(2024, 3, 1))
            .exec();
        // The single scheduled day: 11.03.2024 from 08:00 to 17:00. Its eight-hour total is stored
        // as a moment on the zero date, which is how Moment::onZeroDate carries a duration.
        db::Query(t, "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL) values (1, :d, :s, :e, :a)")
            .bind(":d", Moment::date(2024, 3, 11))
            .bind(":s", Moment::dateTime(2024, 3, 11, 8, 0))
            .bind(":e", Moment::dateTime(2024, 3, 11, 17, 0))
            .bind(":a", Moment::onZeroDate(Duration::hours(8)))
            .exec();
    }

    // The table name is pasted into the SQL text, so only the literal names written in these tests
    // belong here.
    long long count(const char *table)
    {
        return db::Query(tab_->db(), QStringLiteral("select count(*) from ") + QString::fromLatin1(table))
            .scalar()
            .toLongLong();
    }
};

// Checks that a pass file is stored as a whole or not at all, and that the list gives back what
// was stored.
TEST_P(CliRegisters, PassesAreImportedWholeOrNotAtAll)
{
    const QByteArray good = "TABN;NDoc;TypePass;DatBeg;DatEnd;Reason\n"
                            "501;12;0;11.03.2024 10:00;11.03.2024 12:30;Поликлиника\n"
                            "502;13;1;2024-03-12 09:00;2024-03-12 18:00;\"Семейные; обстоятельства\"\n";
    // The appended row ends exactly where it starts, 09:00 to 09:00, so the file is refused.
    const CliRun bad = run({"pass", "add", file("bad.csv", good + "502;14;0;12.03.2024 09:00;12.03.2024 09:00;\n")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("Строка 4: Дата окончания должна быть больше даты начала увольнительной!")) << bad.err.toStdString();
    // Rows 2 and 3 were valid, yet none of them is stored, because the file is refused as a whole.
    EXPECT_EQ(count("TABU_LEAVEPASS"), 0);

    // "-" makes the command read the file from the standard input, which is given here as good.
    const CliRun ok = run({"pass", "add", "-"}, good);
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains("Записано увольнительных записок: 2"));
    EXPECT_EQ(count("TABU_LEAVEPASS"), 2);

    // --from is in ISO form and --to is dotted. Only the 12.03 pass falls in the period. The list
    // prints dates as dd.MM.yyyy hh:mm whatever form was imported, and it quotes the reason again
    // because of its semicolon.
    const CliRun list = run({"pass", "list", "--from", "2024-03-12", "--to", "31.03.2024"});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, "TABN;NDoc;TypePass;DatBeg;DatEnd;Reason\n"
                        "502;13;1;12.03.2024 09:00;12.03.2024 18:00;\"Семейные; обстоятельства\"\n");
    // Filtering by --tabn 501 leaves the header and one row, so there are exactly two line ends.
    const CliRun one = run({"pass", "list", "--from", "2024-03-01", "--to", "2024-03-31", "--tabn", "501"});
    EXPECT_EQ(one.out.count('\n'), 2);
    // Every record names the command line's user as the operator.
    EXPECT_EQ(db::Query(tab_->db(), "select count(*) from TABU_TKEEPING where COD_EVENT = 17 and COMP = 'tabulon-cli'")
                  .scalar()
                  .toLongLong(),
              2);
}

// Checks that an overtime row needs a schedule on its day for its type: type 0 for 502, who has no
// schedule, fails the file.
TEST_P(CliRegisters, OvertimeIsCheckedAgainstTheSchedule)
{
    const QByteArray header = "TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason\n";
    const CliRun bad = run({"overtime", "add", file("o.csv", header + "501;11.03.2024;1;11.03.2024 17:00;11.03.2024 19:00;1;\n"
                                                                   "502;11.03.2024;0;11.03.2024 06:00;11.03.2024 08:00;0;\n")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("Строка 3: Не корректный тип сверхурочных! У сотрудника нет графика на этот день."))
        << bad.err.toStdString();
    EXPECT_EQ(count("TABU_OVERTIME"), 0);

    // Type 0 overtime for 501 from 06:00 to 09:00 on the scheduled day.
    const CliRun ok = run({"overtime", "add", file("o2.csv", header + "501;11.03.2024;0;11.03.2024 06:00;11.03.2024 09:00;1;\n")});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    const CliRun list = run({"overtime", "list", "--from", "01.03.2024", "--to", "31.03.2024"});
    // The list ends the overtime at 08:00, where the file said 09:00. The stored end stops at the
    // 08:00 start of that day's schedule from SetUp.
    EXPECT_EQ(list.out, header + "501;11.03.2024;0;11.03.2024 06:00;11.03.2024 08:00;1;\n");
    // An unknown sub-command is a usage error, exit code 2, not a failure (1).
    EXPECT_EQ(run({"overtime", "frobnicate"}).code, 2);
}

// Seeds one pass and one overtime row for 501, then checks how each list matches a period and when
// --out may overwrite a file.
TEST_P(CliRegisters, EachListTakesItsOwnPeriodAndReplacesAFileOnlyWithForce)
{
    // One pass from 10:00 to 12:30 on 11.03.2024, used by the period cases below.
    ASSERT_EQ(run({"pass", "add",
                   file("p.csv", "TABN;NDoc;TypePass;DatBeg;DatEnd;Reason\n"
                                 "501;12;0;11.03.2024 10:00;11.03.2024 12:30;\n")})
                  .code,
              0);
    // One overtime row with accounting date 11.03.2024, from 06:00 to 08:00.
    ASSERT_EQ(run({"overtime", "add",
                   file("o.csv", "TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason\n"
                                 "501;11.03.2024;0;11.03.2024 06:00;11.03.2024 08:00;1;\n")})
                  .code,
              0);
    // Passes overlap the period, whose end without a time covers its day; overtime counts
    // by accounting date, whatever the times given.
    const struct {
        // Command name and the raw --from and --to values, passed unchanged to the command line.
        const char *command, *from, *to;
        // Whether 501's row must appear in that listing.
        bool listed;
    } cases[] = {
        {"pass", "2024-03-11 12:00", "2024-03-11", true},
        {"pass", "2024-03-11 12:31", "2024-03-11", false},
        {"overtime", "2024-03-11 12:00", "2024-03-11 12:00", true},
        {"overtime", "2024-03-12", "2024-03-12 23:00", false},
    };
    // Worked cases. A pass list from 12:00 to 11.03 (a bare date, so the whole day) overlaps
    // 10:00–12:30. A pass list from 12:31 starts after the pass ends. An overtime list from 12:00
    // to 12:00 on the 11th still holds DAT 11.03. An overtime list on the 12th does not.
    for (const auto &c : cases) {
        const CliRun list = run({c.command, "list", "--from", c.from, "--to", c.to});
        ASSERT_EQ(list.code, 0) << c.command << ' ' << c.from << ' ' << list.err.toStdString();
        // Counting "\n501;" counts data rows only, since the header is the first line and has no
        // newline before it.
        EXPECT_EQ(list.out.count(QStringLiteral("\n501;")), c.listed ? 1 : 0) << c.command << ' ' << c.from;
    }

    const QString out = dir_.filePath("list.csv");
    // With --out, the list is written to the file and the output names the path.
    const CliRun first = run({"pass", "list", "--from", "2024-03-01", "--to", "2024-03-31", "--out", out});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("Файл: " + out)) << first.out.toStdString();
    // The file now exists, so writing it again, even from a different command, is refused with
    // exit code 1 and a hint to use --force.
    const CliRun again = run({"overtime", "list", "--from", "2024-03-01", "--to", "2024-03-31", "--out", out});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("Чтобы заменить его, добавьте ключ --force.")) << again.err.toStdString();
    // With --force the same path is replaced; the content check below proves that the overtime
    // list overwrote the pass list.
    ASSERT_EQ(run({"overtime", "list", "--from", "2024-03-01", "--to", "2024-03-31", "--out", out, "--force"}).code, 0);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("TABN;DAT;TypeOver;"));
    // 31.02.2024 is not a date, so it is a usage error (2).
    EXPECT_EQ(run({"pass", "list", "--from", "31.02.2024"}).code, 2);
}

} // namespace

// Runs every CliRegisters test once for each engine that testEngines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, CliRegisters, ::testing::ValuesIn(tabu::test::testEngines()));
