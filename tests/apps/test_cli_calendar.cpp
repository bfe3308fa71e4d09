// tabulon-cli calendar import | export as an administrator runs them: a year loaded from
// a file comes back out as the same file, a second load changes nothing, a bad line is
// named and changes nothing, and an existing output file is replaced only when asked.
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

const QByteArray kYear = QByteArray(
    "# Производственный календарь на 2025 год\n"
    "2025-01-01 праздник Новогодние каникулы\n"
    "2025-03-07 сокращённый\n"
    "2025-03-08 праздник Международный женский день\n"
    "2025-03-30 перевод -1\n"
    "2025-05-02 выходной из 2025-01-04\n"
    "2025-11-01 рабочий\n");

class CliCalendar : public tabu::test::CliWorld {
protected:
    void SetUp() override
    {
        setUpWorld();
    }
};

TEST_P(CliCalendar, ImportExportRoundTrip)
{
    const QString path = file("2025.txt", kYear);
    CliRun r = run({"calendar", "import", path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Загружен календарь на 2025. Изменений: 6\n");

    r = run({"calendar", "export", "--year", "2025"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.rawOut, kYear);

    // The same file again, here from the standard input: nothing changes.
    r = run({"calendar", "import", "-"}, kYear);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Загружен календарь на 2025. Изменений: 0\n");

    // Into a file: an existing one only with --force.
    const QString out = file("out.txt", "old");
    r = run({"calendar", "export", "--year", "2025", "--out", out});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("--force")) << r.err.toStdString();
    r = run({"calendar", "export", "--year", "2025", "--out", out, "--force"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kYear);
}

TEST_P(CliCalendar, ABadLineIsNamedAndNothingIsLoaded)
{
    const QString path = file("bad.txt", "2025-01-01 праздник Новый год\n2025-13-01 праздник\n");
    const CliRun r = run({"calendar", "import", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, path + ": Строка 2: некорректная дата \"2025-13-01\" (нужно ГГГГ-ММ-ДД)\n");
    EXPECT_EQ(db::Query(tab_->db(), "select count(*) from TABU_HLDTAB").scalar().toInt(), 0);
    // Usage mistakes are told apart from failures.
    EXPECT_EQ(run({"calendar", "export"}).code, 2);
    EXPECT_EQ(run({"calendar", "import"}).code, 2);
}

TEST_P(CliCalendar, TheDemoHasThePublicHolidaysOfEveryYear)
{
    CliRun r = run({"demo", "--employees", "3", "--today", "2026-12-14"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Праздники производственного календаря добавлены: 14")) << r.out.toStdString();
    const QByteArray expected = "# Производственный календарь на 2027 год\n"
                                "2027-01-01 праздник Новогодние каникулы\n"
                                "2027-01-02 праздник Новогодние каникулы\n"
                                "2027-01-03 праздник Новогодние каникулы\n"
                                "2027-01-04 праздник Новогодние каникулы\n"
                                "2027-01-05 праздник Новогодние каникулы\n"
                                "2027-01-06 праздник Новогодние каникулы\n"
                                "2027-01-07 праздник Рождество Христово\n"
                                "2027-01-08 праздник Новогодние каникулы\n"
                                "2027-02-23 праздник День защитника Отечества\n"
                                "2027-03-08 праздник Международный женский день\n"
                                "2027-05-01 праздник Праздник Весны и Труда\n"
                                "2027-05-09 праздник День Победы\n"
                                "2027-06-12 праздник День России\n"
                                "2027-11-04 праздник День народного единства\n";
    r = run({"calendar", "export", "--year", "2027"});
    EXPECT_EQ(r.rawOut, expected);
    // The same holidays in the current year; running the demo again adds none.
    r = run({"calendar", "export", "--year", "2026"});
    EXPECT_EQ(r.rawOut.count("праздник"), 14);
    r = run({"demo", "--employees", "3", "--today", "2026-12-14", "--replace"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("добавлены: 0")) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, CliCalendar, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

} // namespace
