// tabulon-cli blanks as an administrator runs it: a department's blank written into a
// folder, kept unless replacing is allowed, filled and loaded back; a timekeeper without
// the editing right refused, and wrong options refused as usage.
#include "clirun.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "core/passwords.h"
#include "core/setup.h"
#include "db/database.h"
#include "scratchdb.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::ScratchDatabase;

namespace {

// setUpWorld supplies the databases. This fixture adds department 12 with two employees in it, a
// five-day template with one shift, and a timekeeper with limited rights.
class CliBlanks : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        setUpWorld();

        db::Database &v = vorta_->db();
        db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (12, 'Цех')").exec();
        db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (12, 0, 1)").exec();
        for (int id : {1, 2}) {
            // Both employees belong to department 12 from 2020-01-01, so both are on the March
            // 2024 blank.
            db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, INDICATION) values (:id, 'Иванов', :s, '', '1')")
                .bind(":id", id).bind(":s", id == 1 ? QStringLiteral("Иван") : QStringLiteral("Пётр")).exec();
            db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START) values (:id, :id, 12, :s)")
                .bind(":id", id).bind(":s", Moment::date(2020, 1, 1)).exec();
        }
        db::Database &t = tab_->db();
        db::Query(t, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 1, 1, 1)").exec();
        // A timekeeper who may use the blanks but not change schedules.
        db::Query(t, "insert into TABU_TKEEPERS (CODE, F_NAME, S_NAME, M_NAME, NickName, PASSW, PRIV, DEP)"
                     " values (7, 'Смотров', 'С', 'С', 'viewer', :p, :r, :d)")
            .bind(":p", core::hashPassword("secret12")).bind(":r", XorEncode("G3")).bind(":d", XorEncode("ALL")).exec();
        // "out" as given to --out and --dir names this folder, as the path checked in the first
        // test shows.
        QDir(dir_.path()).mkpath("out");
    }

    int count(const char *sql) { return db::Query(tab_->db(), QString::fromUtf8(sql)).scalar().toInt(); }
};

TEST_P(CliBlanks, WritesFillsAndLoadsADepartmentsBlank)
{
    const QStringList write{"blanks", "write", "--month", "2024-03", "--department", "12", "--out", "out"};
    const CliRun written = run(write);
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    // The file name is made from the department name, "график на", the month's name and the year.
    const QString path = dir_.filePath("out/Цех график на Март 2024.xlsx");
    EXPECT_TRUE(written.out.contains(path)) << written.out.toStdString();
    ASSERT_TRUE(QFileInfo::exists(path));

    // A second write is refused while the file exists, and --force allows it.
    const CliRun again = run(write);
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("уже существует")) << again.err.toStdString();
    EXPECT_EQ(run(write + QStringList{"--force"}).code, 0);

    // Иван works 08:00 for eight hours on the 1st; Пётр's blank stays empty.
    xlsx::Workbook book = xlsx::readWorkbook(path);
    xlsx::Sheet &s = book.sheet(1);
    // Row 7 holds Иван, and cells E7 and F7 get his times for the 1st.
    ASSERT_EQ(s.value("C7").text(), "Иванов Иван");
    s.set("E7", "8:00");
    s.set("F7", "8:00");
    OutputFileOptions overwrite;
    overwrite.replace = true;
    // replace lets the changed workbook overwrite the blank in place.
    xlsx::writeWorkbook(book, path, overwrite);

    const CliRun refused = run({"blanks", "load", "--dir", "out", "--nick", "viewer"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("Недостаточно прав для изменения рабочих графиков!")) << refused.err.toStdString();
    // The refused load stores no schedule.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);

    const CliRun loaded = run({"blanks", "load", "--dir", "out"});
    ASSERT_EQ(loaded.code, 0) << loaded.err.toStdString() << loaded.out.toStdString();
    EXPECT_TRUE(loaded.out.contains("Обработка файла Цех график на Март 2024.xlsx\n Обработан.")) << loaded.out.toStdString();
    EXPECT_TRUE(loaded.out.contains("Загружено графиков: 2, не загружено: 0"));
    // One schedule per employee gives 2. 62 timetable rows are 2 employees × 31 days of March.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 2);
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 62);
    // Only Иван's 1st has differing in and out times; every other day stays empty.
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE where TIME_I <> TIME_OUT"), 1);
}

TEST_P(CliBlanks, WrongOptionsAreUsageErrors)
{
    // Each of these command lines must end with exit code 2.
    for (const QStringList &bad : {QStringList{"blanks"},
                                   QStringList{"blanks", "print", "--dir", "out"},
                                   QStringList{"blanks", "write", "--month", "март", "--out", "out"},
                                   QStringList{"blanks", "write", "--month", "2024-03"},
                                   QStringList{"blanks", "write", "--month", "2024-03", "--out", "out", "--subtree"},
                                   QStringList{"blanks", "load"},
                                   QStringList{"blanks", "load", "--dir", "out", "--template", "x"}})
        EXPECT_EQ(run(bad).code, 2) << bad.join(' ').toStdString();
    // No usage error stored a schedule.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);
}

// Every test runs once for each engine that testEngines returns.
INSTANTIATE_TEST_SUITE_P(Engines, CliBlanks, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
