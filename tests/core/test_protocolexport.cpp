// The protocol workbook: the named cells and the table read back from the written file.
#include "base/errors.h"
#include "core/protocolexport.h"
#include "db/database.h"
#include "xlsx/reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace tabu;
using namespace tabu::core;

namespace {

// The text of the UserError an action throws; empty when it throws none.
QString refusal(const std::function<void()> &action)
{
    // Only UserError is caught, so any other exception still reaches the test and fails it instead
    // of reading as "no refusal".
    try {
        action();
    } catch (const UserError &e) {
        return e.text();
    }
    return {};
}

// Fills every field the export reads. nick gets a fixed "n", which none of the six columns checked
// below (A to F) shows.
ProtocolRow row(qint64 code, Moment when, const QString &event, const QString &obj, const QString &comment,
                const QString &oper, const QString &comp)
{
    ProtocolRow r;
    r.code = code;
    r.when = when;
    r.eventText = event;
    r.object = obj;
    r.comment = comment;
    r.operatorName = oper;
    r.computer = comp;
    r.nick = "n";
    return r;
}

// Each test gets its own temporary directory for the ini file and the reports and program folders.
// The clock is fixed at 20.05.2024 10:07:42. The file name "20-05-2024 10_07" and the Created text
// "20.05.2024 10:07" both come from that moment, with the seconds dropped.
struct Env {
    QTemporaryDir dir;
    // dir is declared first, so it is built before ini, whose path it supplies. Reordering these
    // members would hand ini a path from an unbuilt directory.
    IniFile ini{dir.filePath("Tabulon.INI")};
    FixedClock clock{Moment::dateTime(2024, 5, 20, 10, 7, 42)};
    Session s;
    ScriptedInteraction ui;
    Env()
    {
        s.ini = &ini;
        s.clock = &clock;
        // Code 1 with ALL rights includes the protocol viewing right that the export needs. The
        // second test narrows this to "TC" to get the refusal.
        s.keeper = Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
        QDir(dir.path()).mkpath("reports");
        QDir(dir.path()).mkpath("program");
        // Both folders are created above because the export writes into them. They are stored with
        // a trailing slash.
        s.reportFolder = dir.filePath("reports") + '/';
        s.programFolder = dir.filePath("program") + '/';
    }
};

} // namespace

// Three rows give a table of rows 6 to 8. Row 2 holds the selection text and row 3 the creation
// time.
TEST(ProtocolExport, NamedCellsAndTheTableReadBackFromTheFile)
{
    Env env;
    const std::vector<ProtocolRow> rows = {
        row(11, Moment::dateTime(2024, 3, 1, 8, 0), "Изменение рабочего графика", "Мар'яна О'Коннор: с 01.03.2024",
            "", "Мар'яна О'Коннор", "ws-01"),
        row(12, Moment::dateTime(2024, 3, 2, 9, 30), "Расчет табеля", "Цех №1", "проверено", "Иванов И. И.", "ws-02"),
        row(15, Moment::dateTime(2024, 3, 31, 18, 30), "Расчет табеля", "Цех №2", "", "Мар'яна О'Коннор", "ws-01"),
    };
    ProtocolFilterInput in;
    in.startDate = "01.03.2024";
    in.startTime = "08:00";
    in.endDate = "31.03.2024";
    in.endTime = "18:30";
    in.op = ProtocolOperator{"mar'yana", "Мар'яна О'Коннор"};
    // The dialog texts become a selection. Its text shows two-digit years and hours without a
    // leading zero ("8:00"), and the operator as nick (name) followed by a blank.
    const ProtocolSelection sel = resolveFilter(in, env.clock);

    const QString path = exportProtocol(env.s, env.ui, rows, sel);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(env.dir.filePath("reports")).absolutePath());
    EXPECT_EQ(QFileInfo(path).fileName(), "Фрагмент протокола программы 20-05-2024 10_07.xlsx");
    // Nothing else is left in the folder (the temporary file was renamed).
    EXPECT_EQ(QDir(env.dir.filePath("reports")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const xlsx::Workbook book = xlsx::readWorkbook(path);
    EXPECT_EQ(book.namedValue(u"Selection").text(),
              "Выборка за период с 01.03.24 8:00 по 31.03.24 18:30. Оператор: mar'yana (Мар'яна О'Коннор) .");
    EXPECT_EQ(book.namedValue(u"Created").text(), "20.05.2024 10:07");
    const xlsx::Sheet &s = book.sheet(0);
    EXPECT_EQ(s.value("A2").text(), book.namedValue(u"Selection").text());
    EXPECT_EQ(s.value("A3").text(), "20.05.2024 10:07");
    const xlsx::DefinedName *table = book.findName(u"ProtocolRows");
    ASSERT_NE(table, nullptr);
    // The defined name follows the list length: three rows span A6:F8.
    EXPECT_EQ(table->range, xlsx::Range("A6:F8"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ProtocolRow &r = rows[size_t(i)];
        // Rows and columns are zero-based here: i = 0 reads row index 5, which is sheet row 6, and
        // column 0 is A.
        EXPECT_EQ(s.value(5 + i, 0).moment(), r.when);
        EXPECT_EQ(s.value(5 + i, 1).text(), r.eventText);
        EXPECT_EQ(s.value(5 + i, 2).text(), r.object);
        EXPECT_EQ(s.value(5 + i, 3).text(), r.comment);
        EXPECT_EQ(s.value(5 + i, 4).text(), r.operatorName);
        EXPECT_EQ(s.value(5 + i, 5).text(), r.computer);
        // Every row has the formats of row 6.
        EXPECT_EQ(s.style(xlsx::CellRef(5 + i, 0)).numberFormat, "dd.mm.yy hh:mm");
    }
    // Nothing is written below the last data row.
    EXPECT_TRUE(s.value("A9").isEmpty());
}

TEST(ProtocolExport, AnEmptyListKeepsRowSixAndTheProgramFolderServesWhenNoReportFolderIsSet)
{
    Env env;
    // With the report folder cleared, the program folder takes its place.
    env.s.reportFolder.clear();
    const QString path = exportProtocol(env.s, env.ui, {}, ProtocolSelection::everything(env.clock));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(env.dir.filePath("program")).absolutePath());
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    const xlsx::Sheet &s = book.sheet(0);
    EXPECT_TRUE(s.value("A2").isEmpty()); // the list is not filtered
    EXPECT_EQ(s.value("A3").text(), "20.05.2024 10:07");
    // An empty list still gives the name one row, A6:F6. A6 stays empty but keeps the date format.
    EXPECT_EQ(book.findName(u"ProtocolRows")->range, xlsx::Range("A6:F6"));
    EXPECT_TRUE(s.value("A6").isEmpty());
    EXPECT_EQ(s.style(xlsx::CellRef("A6")).numberFormat, "dd.mm.yy hh:mm");

    // Without the viewing right nothing is written.
    env.s.keeper.rights = "TC";
    EXPECT_EQ(refusal([&] { exportProtocol(env.s, env.ui, {}, ProtocolSelection::everything(env.clock)); }),
              "Недостаточно прав для просмотра протокола!");
}

// An operator alone gives a text with a leading blank and " ." at the end. Event codes alone give
// no text, and neither does an unfiltered selection. A period without a start time starts at
// "0:00".
TEST(ProtocolExport, SelectionText)
{
    const FixedClock clock(Moment::dateTime(2024, 5, 20, 10, 7));
    ProtocolFilterInput onlyOperator;
    onlyOperator.op = ProtocolOperator{"ivanov", "Иванов И. И."};
    EXPECT_EQ(protocolSelectionText(resolveFilter(onlyOperator, clock)), " Оператор: ivanov (Иванов И. И.) .");
    ProtocolFilterInput onlyEvents;
    onlyEvents.events = {7};
    EXPECT_EQ(protocolSelectionText(resolveFilter(onlyEvents, clock)), "");
    ProtocolFilterInput period;
    period.startDate = "05.01.2024";
    period.endDate = "06.01.2024";
    period.endTime = "23:59";
    EXPECT_EQ(protocolSelectionText(resolveFilter(period, clock)), "Выборка за период с 05.01.24 0:00 по 06.01.24 23:59.");
    EXPECT_EQ(protocolSelectionText(ProtocolSelection::everything(clock)), "");
}

// The fixed clock makes both exports produce the same file name, so the second one meets the
// existing file.
TEST(ProtocolExport, ASecondExportOfTheSameMinuteReplacesTheFirstOnlyWhenConfirmed)
{
    Env env;
    const ProtocolSelection all = ProtocolSelection::everything(env.clock);
    const std::vector<ProtocolRow> first = {row(1, Moment::dateTime(2024, 3, 1, 8, 0), "Первый", "", "", "", "")};
    const QString path = exportProtocol(env.s, env.ui, first, all);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(env.ui.questions.isEmpty());
    // Permissions are set to 0600 here so the replaced file can be checked for keeping them.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);

    // No: nothing is written and the first file stays.
    env.ui.confirmAnswers = {false};
    // A declined replacement writes nothing and returns an empty path.
    EXPECT_TRUE(exportProtocol(env.s, env.ui, {}, all).isEmpty());
    EXPECT_EQ(env.ui.questions, QStringList{"Файл \"" + path + "\" уже существует. Заменить его?"});
    // B6 is the event column of the first data row, still "Первый" from the first export.
    EXPECT_EQ(xlsx::readWorkbook(path).sheet(0).value("B6").text(), "Первый");

    // Yes: replaced, with the permissions the file had.
    env.ui.confirmAnswers = {true};
    // The replacement goes to the same path. It has an empty list, so B6 is now empty.
    EXPECT_EQ(exportProtocol(env.s, env.ui, {}, all), path);
    EXPECT_TRUE(xlsx::readWorkbook(path).sheet(0).value("B6").isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Replacing also leaves no temporary file behind.
    EXPECT_EQ(QDir(env.dir.filePath("reports")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ProtocolExport, TheSessionsDatabasesAndIniAreNeverWrittenOver)
{
    Env env;
    auto tab = db::Database::openSqlite(env.dir.filePath("data/tabulon.sqlite"));
    tab->exec("create table T (A integer)");
    tab->exec("insert into T values (7)");
    env.s.timesheet = tab.get();
    env.ini.writeString("Login", "TimeKeeper", "admin");
    env.ini.save();
    // The list holds absolute paths: the database file, its -wal and -shm companions, and the ini
    // file.
    const QStringList prot = env.s.protectedFiles();
    const QString dbFile = QFileInfo(env.dir.filePath("data/tabulon.sqlite")).absoluteFilePath();
    EXPECT_TRUE(prot.contains(dbFile)) << prot.join(' ').toStdString();
    EXPECT_TRUE(prot.contains(dbFile + "-wal"));
    EXPECT_TRUE(prot.contains(dbFile + "-shm"));
    EXPECT_TRUE(prot.contains(env.ini.path()));

    // replace is true, so no question is asked and each refusal can only come from the protected
    // list.
    OutputFileOptions o;
    o.protectedFiles = prot;
    o.replace = true;
    // The link in the reports folder points at the database. It must be refused too, so the check
    // follows links rather than comparing names alone.
    QFile::link(dbFile, env.dir.filePath("reports/report.xlsx"));
    for (const QString &target : {dbFile, dbFile + "-wal", env.dir.filePath("reports/report.xlsx"), env.ini.path()}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(refusal([&] { writeProtocolWorkbook({}, ProtocolSelection::everything(env.clock), env.clock.now(), target, o); }),
                  "Не удалось записать файл \"" + target + "\": это файл открытой базы данных или файл настроек программы.");
    }
    // After all four refusals the table still holds 7 and the ini still names the admin, so
    // nothing was overwritten.
    EXPECT_EQ(db::Query(*tab, "select A from T").scalar().toInt(), 7);
    EXPECT_EQ(IniFile(env.ini.path()).readString("Login", "TimeKeeper"), "admin");
}
