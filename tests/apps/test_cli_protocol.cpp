// tabulon-cli protocol export | clean, as administrators' scripts run them: the same
// rules, texts and records as the protocol windows, on every database engine.
#include "../core/corefixture.h"
#include "clirun.h"

#include "base/moment.h"
#include "base/settings.h"
#include "db/database.h"
#include "xlsx/reader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tabu;
using tabu::test::CliRun;
using tabu::test::CoreProgram;

namespace {

// Fixture for protocol export and clean. Each test gets a fresh CoreProgram for the engine
// parameter, with both connections written to its INI file. add() inserts protocol records, and
// count() queries them back.
class CliProtocol : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        // A new program per test, so records, files and the INI file never carry over between
        // tests.
        p_ = std::make_unique<CoreProgram>(GetParam());
        // The command line finds both databases only through these INI entries; without them every
        // command would fail to connect.
        writeConnection(p_->ini, ini::kLoginK, p_->vorta.params());
        writeConnection(p_->ini, ini::kLoginU, p_->tab.params());
        // A timekeeper with every right but administration, and an administrator by right "1".
        p_->addKeeper(5, "boss", "Петров", "ALL", "ALL", "Пароль-1");
        // The nick and names contain apostrophes, so quoting is checked in SQL, in the selection
        // text and in the --nick lookup.
        p_->addKeeper(6, "Мар'яна", "О'Коннор", "1P", "ALL", "Пароль-1");
    }

    // Runs the command with this test's INI file and temporary directory.
    CliRun run(const QStringList &args) const { return tabu::test::runCli(iniPath(), dir(), args); }

    // Inserts one protocol record with a fixed EVENT_ text and COMP 'pc', so records written by
    // the command line (COMP 'tabulon-cli') can be told apart.
    void add(Moment when, int code, const QString &obj, const QString &oper, const QString &nick)
    {
        db::Query(db(), "insert into TABU_TKEEPING (DT, COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP) "
                        "values (:pdt, :pc, 'Событие', :po, :pop, :pn, '', 'pc')")
            .bind(":pdt", when).bind(":pc", code).bind(":po", obj).bind(":pop", oper).bind(":pn", nick).exec();
    }

    // where is pasted into the SQL text; callers pass only literal conditions.
    int count(const QString &where = "1 = 1")
    {
        return db::Query(db(), "select count(*) from TABU_TKEEPING where " + where).scalar().toInt();
    }

    // The tab_ database, where TABU_TKEEPING is read and written.
    db::Database &db() { return p_->tab.db(); }
    const QTemporaryDir &dir() const { return p_->dir; }
    const QString &iniPath() const { return p_->ini.path(); }

    // Created anew in each SetUp.
    std::unique_ptr<CoreProgram> p_;
};

// The current date, used as the base from which the clean test counts its days; the result is
// dereferenced without a check.
Moment today()
{
    return *Moment::fromQDate(QDate::currentDate());
}

} // namespace

// Checks the export's period and nick selection, the generated file name, and the named cells of
// the workbook.
TEST_P(CliProtocol, ExportWritesTheSelectedRecordsWithTheNamedCells)
{
    const QString maryana = "Мар'яна О'Коннор";
    // One minute before the period, the period's first minute, another operator's record, the
    // period's last minute, and the next day. Only the two in-period records by mar'yana are
    // selected.
    add(Moment::dateTime(2024, 2, 29, 23, 59), 7, "до периода", maryana, "mar'yana");
    add(Moment::dateTime(2024, 3, 1, 0, 0), 7, "первая", maryana, "mar'yana");
    add(Moment::dateTime(2024, 3, 15, 12, 0), 14, "чужая", "Иванов И. И.", "ivanov");
    add(Moment::dateTime(2024, 3, 31, 23, 59), 10, "последняя", maryana, "mar'yana");
    add(Moment::dateTime(2024, 4, 1, 0, 0), 10, "после периода", maryana, "mar'yana");
    // --out names an existing directory, so the command chooses the file name inside it.
    QDir(dir().path()).mkpath("out");

    const CliRun r = run({"protocol", "export", "--out", dir().filePath("out"), "--from", "2024-03-01", "--to",
                          "31.03.2024", "--nick", "mar'yana"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The first and last in-period records, and no others.
    EXPECT_TRUE(r.out.contains("Записей: 2")) << r.out.toStdString();
    // Hidden files are listed too, so any stray file, hidden or not, fails the size check.
    const QStringList files = QDir(dir().filePath("out")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("Фрагмент протокола программы ") && files[0].endsWith(".xlsx"))
        << files[0].toStdString();
    const xlsx::Workbook book = xlsx::readWorkbook(dir().filePath("out/" + files[0]));
    // The Selection cell describes the filter: the period from 0:00 to 23:59 and the operator's
    // nick with the full name.
    EXPECT_EQ(book.namedValue(u"Selection").text(),
              "Выборка за период с 01.03.24 0:00 по 31.03.24 23:59. Оператор: mar'yana (" + maryana + ") .");
    // Two rows from row 6 give the range A6:F7.
    EXPECT_EQ(book.findName(u"ProtocolRows")->range, xlsx::Range("A6:F7"));
    const xlsx::Sheet &s = book.sheet(0);
    EXPECT_EQ(s.value("C6").text(), "первая");
    EXPECT_EQ(s.value("C7").text(), "последняя");
    // A7 holds a date-time value, not text.
    EXPECT_EQ(s.value("A7").moment(), Moment::dateTime(2024, 3, 31, 23, 59));

    // Without a filter: every record, and A2 stays empty.
    const CliRun all = run({"protocol", "export", "--out", "all.xlsx"});
    // A relative --out path is resolved against the run's directory, as the read below shows.
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    const xlsx::Workbook whole = xlsx::readWorkbook(dir().filePath("all.xlsx"));
    // With no filter, the Selection cell is empty.
    EXPECT_TRUE(whole.namedValue(u"Selection").isEmpty());
    // All five records from row 6 end at row 10.
    EXPECT_EQ(whole.findName(u"ProtocolRows")->range, xlsx::Range("A6:F10"));
}

// Checks that clean refuses the last 60 days, refuses a nick without the right or an unknown nick,
// deletes older records, and records who cleaned.
TEST_P(CliProtocol, CleanKeepsTheLastSixtyDaysAndRecordsWhoCleaned)
{
    // Day offsets below are counted from today's moment.
    const Moment t = today();
    // Worked ages: 100 days, one millisecond more than 61 days, exactly 61 days, and 1 day. A cut
    // at today minus 61 days deletes only the first two.
    add(t.addDays(-100), 7, "a", "", "x");
    add(t.addDays(-61) - Duration::ms(1), 8, "b", "", "x");
    add(t.addDays(-61), 10, "c", "", "x");
    add(t.addDays(-1), 10, "d", "", "x");
    // day60 is in the short date form and day61 in ISO form, so both accepted forms are exercised.
    const QString day60 = t.addDays(-60).toShortDate(), day61 = t.addDays(-61).toString(u"yyyy-MM-dd");

    // Refusals, each from "clean --before <today - 61 days>" run by the system's user: nothing is deleted.
    const struct { QStringList args; const char *says; } refusals[] = {
        {{"--before", day60}, "Невозможно очистить протокол за последние 60 дней!"},
        {{"--before", day61, "--nick", "boss"}, "Недостаточно прав для очистки протокола!"},
        {{"--before", day61, "--nick", "nobody"}, "Табельщик \"nobody\" не найден"},
    };
    // Each refusal exits with 1 and leaves all four records.
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run(QStringList{"protocol", "clean"} + c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(count(), 4);
    }

    // "--before" is exclusive: the record exactly 61 days old stays, and the one a millisecond
    // older goes, so two are removed.
    const CliRun done = run({"protocol", "clean", "--before", day61});
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    EXPECT_TRUE(done.out.contains("Очистка выполнена. Удалено записей: 2")) << done.out.toStdString();
    // The two kept records, apart from the new cleaning record (event 29).
    EXPECT_EQ(count("COD_EVENT <> 29"), 2);
    // The one cleaning record written by the run above.
    db::Query q(db(), "select EVENT_, OBJ, OPERATOR, NickName, COMP from TABU_TKEEPING where COD_EVENT = 29");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "Очистка протокола");
    // The object names the cut date in the short date form.
    EXPECT_EQ(q.text(1), "Записи до " + t.addDays(-61).toShortDate());
    // The command line is named by the operating-system user who ran it.
    const passwd *user = getpwuid(getuid());
    ASSERT_TRUE(user);
    EXPECT_EQ(q.text(2), QString::fromLocal8Bit(user->pw_name));
    EXPECT_EQ(q.text(3), QString::fromLocal8Bit(user->pw_name));
    EXPECT_EQ(q.text(4), "tabulon-cli");
    // Releases the open result before the command line touches the same database again.
    q.finish();

    // An administrator by right may clean too; the record still names who ran it.
    const CliRun byRight = run({"protocol", "clean", "--before", day61, "--nick", "Мар'яна"});
    // The keeper with right "1P" may clean.
    ASSERT_EQ(byRight.code, 0) << byRight.err.toStdString();
    // A second cleaning record; both were written by the command line.
    EXPECT_EQ(count("COD_EVENT = 29 and COMP = 'tabulon-cli'"), 2);
}

// Checks that export refuses special files and the program's own files even with --force, and
// replaces an ordinary file only with --force.
TEST_P(CliProtocol, ExportWritesOnlyRegularFilesAndReplacesOnlyWithForce)
{
    add(Moment::dateTime(2024, 3, 1, 8, 0), 7, "запись", "Иванов И. И.", "ivanov");
    // lstat reports a symbolic link itself, not its target. A missing path yields 0.
    auto typeOf = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    const QString fifo = dir().filePath("fifo.xlsx");
    // A named pipe at a .xlsx path, which the command must refuse to write into.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link to a character device.
    ASSERT_TRUE(QFile::link("/dev/null", dir().filePath("null.xlsx")));
    // The INI file may never be overwritten.
    QStringList protectedNames{iniPath()};
    // Only SQLite keeps the database in a file, so only there are the file and a link to it added
    // as protected targets.
    if (GetParam() == db::Engine::SQLite) {
        const QString dbFile = db().filePath();
        ASSERT_TRUE(QFile::link(dbFile, dir().filePath("db.xlsx")));
        protectedNames << dir().filePath("db.xlsx") << dbFile;
    }
    // The INI bytes before the runs, compared afterwards to prove they were not touched.
    const QByteArray iniBefore = [&] { QFile f(iniPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    struct Case { QString out; const char *says; };
    // Each target pairs with the phrase its refusal must contain.
    std::vector<Case> cases = {{fifo, "именованный канал"}, {dir().filePath("null.xlsx"), "устройство"}};
    for (const QString &p : protectedNames)
        cases.push_back({p, "открытой базы данных или файл настроек"});
    // Every target is refused with exit 1 despite --force.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const CliRun r = run({"protocol", "export", "--force", "--out", c.out});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // The pipe and the device are still what they were.
    EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(typeOf("/dev/null"), mode_t(S_IFCHR));
    EXPECT_EQ([&] { QFile f(iniPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }(), iniBefore);
    // The database still answers after the refused writes.
    EXPECT_EQ(count(), 1) << "the database still answers";

    // An existing file: kept without --force, replaced with it, keeping its mode.
    const QString old = dir().filePath("old.xlsx");
    { QFile f(old); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("old report"); }
    // A non-default mode, to prove that the replacement keeps it.
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0640), 0);
    // The file exists and --force is missing: exit 1, and the old content stays.
    const CliRun kept = run({"protocol", "export", "--out", old});
    EXPECT_EQ(kept.code, 1);
    EXPECT_TRUE(kept.err.contains("уже существует") && kept.err.contains("--force")) << kept.err.toStdString();
    { QFile f(old); f.open(QIODevice::ReadOnly); EXPECT_EQ(f.readAll(), "old report"); }
    const CliRun forced = run({"protocol", "export", "--out", old, "--force"});
    ASSERT_EQ(forced.code, 0) << forced.err.toStdString();
    // The replaced file is a real workbook holding the record.
    EXPECT_EQ(xlsx::readWorkbook(old).sheet(0).value("C6").text(), "запись");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &st), 0);
    // The replaced file keeps the 0640 mode set above.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // "-": the workbook on the standard output, the count on the error stream.
    const CliRun streamedRun = run({"protocol", "export", "--out", "-"});
    // With "-", the workbook goes to standard output, so the record count moves to the error
    // stream.
    ASSERT_EQ(streamedRun.code, 0) << streamedRun.err.toStdString();
    // The count message arrives on the error stream.
    EXPECT_TRUE(streamedRun.err.contains("Записей: 1")) << streamedRun.err.toStdString();
    // The raw output bytes are saved to a file and read back as a workbook.
    const QString streamed = dir().filePath("streamed.xlsx");
    { QFile f(streamed); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(streamedRun.rawOut); }
    EXPECT_EQ(xlsx::readWorkbook(streamed).sheet(0).value("C6").text(), "запись");
    // "-" is never taken as a file name.
    EXPECT_FALSE(QFileInfo::exists(dir().filePath("-")));
}

// Checks how --to is read: a bare date covers the whole day; an end with a time includes that
// moment.
TEST_P(CliProtocol, AnEndWithATimeStopsThereAndWithoutOneTakesTheWholeDay)
{
    add(Moment::dateTime(2024, 3, 31, 12, 0), 7, "полдень", "", "x");
    add(Moment::dateTime(2024, 3, 31, 23, 59, 59), 7, "конец дня", "", "x");
    add(Moment::dateTime(2024, 4, 1, 0, 0), 7, "следующий день", "", "x");
    // Worked cases. 31.03.2024 takes noon and 23:59:59, so 2 rows. An explicit 00:00 also gives 2.
    // 12:00 keeps only the noon record, so 1.
    const struct { QString to; int rows; } cases[] = {{"31.03.2024", 2}, {"2024-03-31 00:00", 2}, {"2024-03-31 12:00", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        // --force lets every case overwrite the same p.xlsx.
        const CliRun r = run({"protocol", "export", "--force", "--out", "p.xlsx", "--from", "01.03.2024", "--to", c.to});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Записей: %1").arg(c.rows))) << r.out.toStdString();
    }
}

// The name generator labels each instance with its engine's name.
INSTANTIATE_TEST_SUITE_P(Engines, CliProtocol, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

// Arguments are refused before any database or file is opened, so no fixture databases are needed.
TEST(CliProtocolArgs, BadArgumentsAreRefusedBeforeAnythingIsOpened)
{
    QTemporaryDir dir;
    // The INI file is never created; a refusal must come before it is needed.
    const QString ini = dir.filePath("Tabulon.INI");
    struct Case { QStringList args; const char *says; };
    // Each case must end with exit code 2 and name its problem.
    const Case cases[] = {
        {{"protocol"}, "tabulon-cli protocol export"},
        {{"protocol", "export"}, "--out"},
        {{"protocol", "export", "--out", "x.xlsx", "--to", "2024-03-01"}, "--from"},
        {{"protocol", "export", "--out", "x.xlsx", "--from", "2024-03-02", "--to", "2024-03-01"}, "Задан некорректный период!"},
        {{"protocol", "export", "--out", "x.xlsx", "--from", "32.01.2024"}, "Некорректно указана дата 32.01.2024!"},
        {{"protocol", "export", "--out"}, "требуют значение"},
        {{"protocol", "clean"}, "--before"},
        {{"protocol", "clean", "--before", "2024-01-01 10:00"}, "Некорректно указана дата"},
        {{"protocol", "clean", "--before", "2024-01-01", "extra"}, "Лишние аргументы: extra"},
    };
    for (const Case &c : cases) {
        // Runs with the absent INI file and the temporary directory as the working place.
        const CliRun r = tabu::test::runCli(ini, dir, c.args, {}, 60000);
        const QString &err = r.err;
        // Every case is a usage error.
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << c.args.join(' ').toStdString() << ": " << err.toStdString();
    }
    // Nothing was created: no database, no workbook.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data")));
    // No workbook appeared at the --out path used by the export cases.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.xlsx")));
}
