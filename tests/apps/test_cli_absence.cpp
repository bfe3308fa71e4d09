// tabulon-cli absence add | list as an administrator runs them: a file of absences goes in
// whole and comes back out in the same form, a file with a bad row is refused by its line
// number with nothing stored, a single absence goes in from options, and a timekeeper
// without the right is refused.
#include "clirun.h"
#include "base/scramble.h"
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

// The fixture relies on CliWorld's setUpWorld, run, file, vorta_ and tab_. It adds two employees,
// two absence types and a timekeeper with limited rights.
class CliAbsence : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        setUpWorld();
        // Ids 1 and 2 get tab numbers 101 and 102 (100 + id), the numbers the CSV rows and options
        // below refer to.
        for (int id : {1, 2})
            db::Query(vorta_->db(),
                      "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, INDICATION)"
                      " values (:id, :f, 'Иван', 'Петрович', :t, :t, '1')")
                .bind(":id", id)
                .bind(":f", id == 1 ? QString("Яковлев") : QString("Андреев"))
                .bind(":t", QString::number(100 + id))
                .exec();
        db::Query(tab_->db(), "insert into TABU_TIPE_ABS (NAIM_K, NAIM_D, WTime, WDay, PDay, InRep)"
                              " values ('ОТ', 'Ежегодный отпуск', '1', '0', '0', '1')")
            .exec();
        db::Query(tab_->db(), "insert into TABU_TIPE_ABS (NAIM_K, NAIM_D, WTime, WDay, PDay, InRep)"
                              " values ('К', 'Командировка', '1', '1', '1', '1')")
            .exec();
        // A timekeeper who may only look at absences.
        db::Query(tab_->db(), "insert into TABU_TKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP)"
                              " values (5, 'Смотрящий', 'И', 'О', 'viewer', '', :r, :d)")
            .bind(":r", XorEncode("A"))
            .bind(":d", XorEncode("ALL"))
            .exec();
    }

    long long stored(const char *table)
    {
        return db::Query(tab_->db(), QStringLiteral("select count(*) from ") + table).scalar().toLongLong();
    }
    // Counts protocol rows with event code 15. Two stored absences give two rows, so each absence
    // gets one.
    long long protocolRows()
    {
        return db::Query(tab_->db(), "select count(*) from TABU_TKEEPING where COD_EVENT = 15").scalar().toLongLong();
    }
};

TEST_P(CliAbsence, AFileGoesInWholeAndComesBackInTheSameForm)
{
    const QByteArray csv = "tabn;type;start;end;comment\n"
                           "101;ОТ;01.07.2024;28.07.2024;ежегодный; основной\n";
    // The comment holds the separator unquoted: the row has one field too many.
    const CliRun bad = run({"absence", "add", "--file", file("bad.csv", csv)});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("Строка 2: ожидалось полей: 5, в строке: 6")) << bad.err.toStdString();
    EXPECT_EQ(stored("TABU_ABSENCE"), 0);

    const QByteArray good = "tabn;type;start;end;comment\n"
                            "101;ОТ;01.07.2024;28.07.2024;\"ежегодный; основной\"\n"
                            "102;к;2024-07-15;;\n";
    // This file comes from standard input. It quotes the comment, writes the type in lower case,
    // gives an ISO date and leaves the end empty.
    const CliRun in = run({"absence", "add", "--file", "-"}, good);
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    EXPECT_EQ(in.out, "Внесено отсутствий: 2\n");
    EXPECT_EQ(protocolRows(), 2);

    const CliRun out = run({"absence", "list", "--from", "01.07.2024", "--to", "2024-07-31"});
    ASSERT_EQ(out.code, 0) << out.err.toStdString();
    // The listing writes the type as stored ("К"), dates as dd.MM.yyyy, quotes a comment that
    // holds the separator, and leaves the empty end empty.
    EXPECT_EQ(out.out, "tabn;type;start;end;comment\n"
                       "101;ОТ;01.07.2024;28.07.2024;\"ежегодный; основной\"\n"
                       "102;К;15.07.2024;;\n");
    const CliRun one = run({"absence", "list", "--from", "01.06.2024", "--to", "30.06.2024", "--tabn", "101"});
    // A period without absences, or a tab number with none in it, gives only the header.
    EXPECT_EQ(one.out, "tabn;type;start;end;comment\n");
}

TEST_P(CliAbsence, ABadRowStopsTheWholeFile)
{
    const QByteArray csv = "tabn,type,start,end\n"
                           "101,ОТ,01.07.2024,28.07.2024\n"
                           "102,ОТ,01.07.2024,28.07.2024\n"
                           "103,ОТ,01.07.2024,28.07.2024\n";
    const CliRun r = run({"absence", "add", "--file", file("three.csv", csv)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Строка 4: сотрудник с таб.№ 103 не найден")) << r.err.toStdString();
    EXPECT_EQ(stored("TABU_ABSENCE"), 0);
    // Even the two valid rows before it are not stored or logged.
    EXPECT_EQ(protocolRows(), 0);
}

TEST_P(CliAbsence, OneAbsenceFromOptionsAndTheRight)
{
    // --to is earlier than --from, and the listing shows 03.03.2024 as both start and end.
    const CliRun ok = run({"absence", "add", "--tabn", "102", "--type", "К", "--from", "03.03.2024", "--to",
                           "01.03.2024", "--comment", "Москва"});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    const CliRun list = run({"absence", "list", "--from", "01.03.2024", "--to", "31.03.2024"});
    EXPECT_EQ(list.out, "tabn;type;start;end;comment\n102;К;03.03.2024;03.03.2024;Москва\n");

    const CliRun type = run({"absence", "add", "--tabn", "102", "--type", "Прогул", "--from", "04.03.2024"});
    EXPECT_EQ(type.code, 1);
    EXPECT_EQ(type.err, "неизвестный тип исключения \"Прогул\"\n");

    const CliRun refused = run(
        {"absence", "add", "--nick", "viewer", "--tabn", "101", "--type", "ОТ", "--from", "04.03.2024"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "Недостаточно прав для изменения отсутствий!\n");
    // Looking is allowed to him.
    EXPECT_EQ(run({"absence", "list", "--nick", "viewer", "--from", "01.03.2024", "--to", "31.03.2024"}).code, 0);
    EXPECT_EQ(stored("TABU_ABSENCE"), 1);

    // --file together with --tabn is a usage error (2), as is list without --to.
    EXPECT_EQ(run({"absence", "add", "--file", "x.csv", "--tabn", "101"}).code, 2);
    EXPECT_EQ(run({"absence", "list", "--from", "01.03.2024"}).code, 2);
}

// Every test runs once for each engine that testEngines returns.
INSTANTIATE_TEST_SUITE_P(Engines, CliAbsence, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
