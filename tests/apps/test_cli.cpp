// The command-line program as administrators and scripts use it: exit codes, messages,
// and what it leaves in the databases.
#include "base/scramble.h"
#include "base/settings.h"
#include "base/version.h"
#include "clirun.h"
#include "core/passwords.h"
#include "db/database.h"
#include "db/migrations.h"
#include "scratchdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tabu;

namespace {

using tabu::test::CliRun;

// Each test gets its own temporary folder with a Tabulon.INI that points the LoginK and LoginU
// connections at SQLite files in that folder, so runs never share databases. Tests that need other
// settings overwrite the file with writeIni or append to it.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp writes only the INI. The database files it names are not created here, so later
        // tests can check whether the program itself created them.
        ini_ = dir_.filePath("Tabulon.INI");
        QFile f(ini_);
        f.open(QIODevice::WriteOnly);
        // Both Database values use %1, so the one arg() fills both with the folder path. For
        // example, a folder /tmp/x gives /tmp/x/vorta.sqlite and /tmp/x/tab.sqlite.
        f.write(QStringLiteral("[LoginK]\nDriver=SQLITE\nDatabase=%1/vorta.sqlite\n[LoginU]\nDriver=SQLITE\nDatabase=%1/tab.sqlite\n")
                    .arg(dir_.path())
                    .toUtf8());
    }

    // Runs the program with the test's INI file; `input` goes to its standard input,
    // and its standard output goes to `outFile` when one is given.
    CliRun run(QStringList args, const QByteArray &input = {}, const QString &outFile = {})
    {
        // The arguments go after --ini, so every command reads the test's INI. The empty map
        // leaves the environment as startWith sets it.
        return runWith(QStringList{"--ini", ini_} + args, {}, QStringLiteral(TABULON_CLI_PATH), input, outFile);
    }

    // Runs the program with environment changes, its address space limited to 1 GB so
    // that a program reading without bounds fails instead of eating the machine's memory.
    CliRun runWith(const QStringList &args, const std::map<QString, QString> &envChanges = {},
                   const QString &program = QStringLiteral(TABULON_CLI_PATH), const QByteArray &input = {},
                   const QString &outFile = {})
    {
        QProcess p;
        startWith(p, args, envChanges, program, outFile);
        const CliRun r = tabu::test::finishCli(p, input);
        // A run that does not finish is killed and waited for, so no child outlives the test. It
        // is reported as code -1 with the text "did not finish", which no expected exit code in
        // these tests matches.
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
            return {-1, {}, QStringLiteral("did not finish")};
        }
        return r;
    }

    // Without TABULON_INI from the test's own environment, in the working directory the
    // test itself runs in.
    void startWith(QProcess &p, const QStringList &args, const std::map<QString, QString> &envChanges = {},
                   const QString &program = QStringLiteral(TABULON_CLI_PATH), const QString &outFile = {})
    {
        tabu::test::CliStart how;
        how.program = program;
        // TABULON_INI goes into the map first with an empty value. insert_or_assign then lets a
        // test's own envChanges replace it, as the INI tests do with TABULON_INI=/dev/zero.
        how.env = {{"TABULON_INI", {}}};
        for (const auto &[k, v] : envChanges)
            how.env.insert_or_assign(k, v);
        how.inTestFolder = false;
        how.limitMemory = true;
        how.outFile = outFile;
        tabu::test::startProgram(p, dir_, args, how);
    }

    // The ASSERT inside this void helper returns only from the helper on a failed open; the
    // calling test goes on, but is marked failed.
    void writeIni(const QByteArray &text)
    {
        QFile f(ini_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Files and folders the program left in the test folder, besides the INI file.
    QStringList leftBehind() const
    {
        // The INI is removed by name, so an empty list means the run created nothing at all, not
        // even a database file.
        QStringList out = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        out.removeAll("Tabulon.INI");
        return out;
    }

    // writeFile returns the full path so it can be passed straight as an argument. Inside case
    // tables, the file is written while the table is built, before any run.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }

    // timesheet opens tab.sqlite, the LoginU file from SetUp's INI, through the library, so a test
    // can check what the program stored.
    std::unique_ptr<db::Database> timesheet()
    {
        ConnectionParams p;
        p.database = dir_.filePath("tab.sqlite");
        return db::Database::open(p);
    }

    static QString adminHash(db::Database &db)
    {
        // Timekeeper code 1 is the one init creates. Tests check its value with verifyPassword
        // rather than comparing text.
        return db::Query(db, "select PASSW from TABU_TKEEPERS where CODE = 1").scalar().toString();
    }

    QTemporaryDir dir_;
    QString ini_;
};

// osUser finds the name of the user the test runs as through getpwuid; it is empty if the uid has
// no passwd entry. It is compared with what the program records for a password reset.
QString osUser()
{
    const passwd *user = getpwuid(getuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

} // namespace

TEST_F(Cli, BadArgumentsAreRefusedWithAMessageAndWriteNothing)
{
    // Each case holds a command line, the exit code expected (2 for usage errors, 1 for a password
    // file that cannot be opened), and a piece of the error text.
    struct Case { QStringList args; int code; const char *says; };
    const Case cases[] = {
        {{}, 2, "Использование"},
        {{"frobnicate"}, 2, "Неизвестная команда: frobnicate"},
        {{"--bogus", "init"}, 2, "Неизвестный ключ: --bogus"},
        {{"init", "--admin-password", "Secret99"}, 2, "не принимается в командной строке"},
        {{"init", "--admin-password=Secret99"}, 2, "не принимается в командной строке"},
        {{"init", "--admin-password-file"}, 2, "требует значение"},
        {{"init", "--admin-password-file", writeFile("short", "abc\n")}, 2, "от 4 до 20"},
        {{"init", "--admin-password-file", dir_.filePath("missing")}, 1, "Не удалось открыть файл пароля"},
        {{"init", "extra"}, 2, "Лишние аргументы: extra"},
        {{"demo", "--employees", "0"}, 2, "--employees"},
        {{"demo", "--today", "2024-13-01"}, 2, "--today"},
        {{"unscramble", "abc"}, 2, "шестнадцатеричных"},
        {{"scramble", "日本"}, 2, "Windows-1251"},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Secret99")); // a refused password is not repeated
    }
    // After every case, including the refused init commands, neither database file exists.
    EXPECT_FALSE(QFile::exists(dir_.filePath("vorta.sqlite")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("tab.sqlite")));
}

TEST_F(Cli, InitCreatesTheSeniorTimekeeperOnceAndIsIdempotent)
{
    const CliRun first = run({"init"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    // Without a password file, init generates a password and prints it after "Пароль: ".
    const qsizetype at = first.out.indexOf("Пароль: ");
    ASSERT_GE(at, 0) << first.out.toStdString();
    // at + 8 skips the eight characters of "Пароль: " (six letters, colon, space). The next 12
    // characters are taken as the password, so this relies on generated passwords being 12
    // characters long.
    const QString password = first.out.mid(at + 8, 12);
    // The second init gets a password file that must go unused because the senior timekeeper
    // already exists; it prints no password.
    const CliRun second = run({"init", "--admin-password-file", writeFile("pw", "ignored1\n")});
    ASSERT_EQ(second.code, 0);
    EXPECT_TRUE(second.out.contains("Старший табельщик уже есть"));
    EXPECT_FALSE(second.out.contains("Пароль"));

    ConnectionParams p;
    p.database = dir_.filePath("tab.sqlite");
    auto db = db::Database::open(p);
    db::Query q(*db, "select NickName, PASSW, PRIV, DEP from TABU_TKEEPERS where CODE = 1");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "admin");
    EXPECT_TRUE(core::isPasswordHash(q.text(1)));
    EXPECT_TRUE(core::verifyPassword(q.text(1), password).ok);
    // The stored value does not contain the password's plain text.
    EXPECT_FALSE(q.text(1).contains(password));
    // PRIV and DEP are stored scrambled, and both decode to "ALL".
    EXPECT_EQ(XorDecode(q.text(2)), "ALL");
    EXPECT_EQ(XorDecode(q.text(3)), "ALL");
    q.finish();
    // The timekeeper generator never hands out code 1 again.
    EXPECT_EQ(db::Query(*db, "select VGEN from TABU_GEN where NGEN = 'TABU_GEN_TKEEPERS'").scalar().toInt(), 1);
}

TEST_F(Cli, ScrambleMatchesTheInternalFormAndDemoRefusesASecondRun)
{
    const CliRun s = run({"scramble", "Пароль"});
    ASSERT_EQ(s.code, 0);
    // The program's scramble output must equal the library's XorEncode, and unscramble must give
    // the text back.
    EXPECT_EQ(s.out.trimmed(), XorEncode("Пароль"));
    EXPECT_EQ(run({"unscramble", s.out.trimmed()}).out.trimmed(), "Пароль");
    // "-" makes init read the password from standard input. demo runs only after the databases
    // exist.
    ASSERT_EQ(run({"init", "--admin-password-file", "-"}, "secret12\n").code, 0);
    const CliRun d = run({"demo", "--employees", "25", "--seed", "5", "--today", "2024-03-14"});
    ASSERT_EQ(d.code, 0) << d.err.toStdString();
    EXPECT_TRUE(d.out.contains("PERSONNEL        25"));
    // A second demo without --replace is refused with exit code 1, and its message points to that
    // option.
    const CliRun again = run({"demo", "--employees", "25"});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("--replace"));
}

TEST_F(Cli, ThePasswordComesFromAFileOrStandardInput)
{
    // The file has a CRLF line end and a second line. Only "Файл-пароль1", without the \r, becomes
    // the password, as the verify below shows.
    const CliRun made = run({"init", "--admin-password-file", writeFile("pw", "Файл-пароль1\r\nnext line\n")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_FALSE(made.out.contains("Пароль:"));
    auto db = timesheet();
    EXPECT_TRUE(core::verifyPassword(adminHash(*db), "Файл-пароль1").ok);
    const CliRun reset = run({"init", "--reset-admin-password", "--admin-password-file", "-"}, "from-stdin\n");
    ASSERT_EQ(reset.code, 0) << reset.err.toStdString();
    EXPECT_TRUE(reset.out.contains("Пароль старшего табельщика заменён"));
    // The password read from standard input is not echoed in the output.
    EXPECT_FALSE(reset.out.contains("from-stdin"));
    EXPECT_TRUE(core::verifyPassword(adminHash(*db), "from-stdin").ok);
}

// A generated password nobody could see would lock the administrator out: when it
// cannot be written, the command fails and the change is not committed. A reset that
// goes through is recorded under the operating-system user.
TEST_F(Cli, AGeneratedPasswordThatCannotBeShownChangesNothing)
{
    ASSERT_TRUE(QFile::exists("/dev/full"));
    // Every write to /dev/full fails, so the generated password cannot reach standard output.
    const CliRun created = run({"init"}, {}, "/dev/full");
    EXPECT_EQ(created.code, 1);
    EXPECT_TRUE(created.err.contains("Не удалось вывести сгенерированный пароль")) << created.err.toStdString();
    auto db = timesheet();
    // No timekeeper row shows the creation was not committed.
    EXPECT_EQ(db::Query(*db, "select count(*) from TABU_TKEEPERS").scalar().toInt(), 0);

    ASSERT_EQ(run({"init", "--admin-password-file", "-"}, "secret12\n").code, 0);
    const CliRun reset = run({"init", "--reset-admin-password"}, {}, "/dev/full");
    EXPECT_EQ(reset.code, 1);
    EXPECT_TRUE(reset.err.contains("Не удалось вывести сгенерированный пароль")) << reset.err.toStdString();
    // The failed reset keeps the old password and writes no protocol row.
    EXPECT_TRUE(core::verifyPassword(adminHash(*db), "secret12").ok);
    EXPECT_EQ(db::Query(*db, "select count(*) from TABU_TKEEPING").scalar().toInt(), 0);

    const CliRun shown = run({"init", "--reset-admin-password"});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const qsizetype at = shown.out.indexOf("Пароль: ");
    ASSERT_GE(at, 0) << shown.out.toStdString();
    // The same 8-character offset and 12-character length as in the init test read the new
    // password.
    EXPECT_TRUE(core::verifyPassword(adminHash(*db), shown.out.mid(at + 8, 12)).ok);
    db::Query q(*db, "select COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP from TABU_TKEEPING");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 5);
    EXPECT_EQ(q.text(1), "Изменение настроек для табельщика");
    EXPECT_EQ(q.text(2), "Старший табельщик (admin)");
    EXPECT_EQ(q.text(3), osUser());
    // NickName holds the user name cut to its first 25 characters, while OPERATOR holds it whole.
    EXPECT_EQ(q.text(4), osUser().left(25));
    EXPECT_EQ(q.text(5), "Пароль заменён");
    EXPECT_EQ(q.text(6), "tabulon-cli");
    // The reset leaves exactly one protocol row.
    EXPECT_FALSE(q.next());
}

// The scrambling key is built in: an INI file cannot choose another one.
TEST_F(Cli, ScramblingIgnoresAKeyInTheIniFile)
{
    QFile f(ini_);
    f.open(QIODevice::Append);
    // The appended [Security] key must change nothing in the results below.
    f.write("[Security]\nScrambleKey=ZyXwVuTsRqPoN\n");
    f.close();
    const CliRun s = run({"scramble", "ALL"});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    // "152d0e" is the output scramble gives for "ALL", whatever key the INI names.
    EXPECT_EQ(s.out.trimmed(), "152d0e");
    EXPECT_EQ(run({"unscramble", "152d0e"}).out.trimmed(), "ALL");
    // With no argument, scramble reads the text from standard input.
    EXPECT_EQ(run({"scramble"}, "ALL\n").out.trimmed(), "152d0e"); // kept off the command line
    const CliRun help = run({"--help"});
    EXPECT_TRUE(help.out.contains("не шифрование")) << help.out.toStdString();
}

TEST_F(Cli, UnreachableServerEndsWithTheSystemMessage)
{
    QFile f(ini_);
    f.open(QIODevice::WriteOnly);
    // Port 1 on the loopback address is the unreachable server here. LoginK is the connection the
    // message calls "Ворта".
    f.write("[LoginK]\nDriver=PSQL\nHostName=127.0.0.1:1\nDatabase=x\n");
    f.close();
    const CliRun r = run({"init"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Нет соединения с БД \"Ворта\"!")) << r.err.toStdString();
}

TEST_F(Cli, AnIniThatIsMissingNotAFileOrDamagedIsAnErrorNotDefaults)
{
    // A folder whose name looks like an INI file.
    QDir(dir_.path()).mkdir("folder.ini");
    QFile nul(dir_.filePath("nul.ini"));
    ASSERT_TRUE(nul.open(QIODevice::WriteOnly));
    // A NUL byte in the middle of the Database value. The expected message names the character,
    // the key and the section.
    nul.write(QByteArray("[LoginU]\nDatabase=tab") + '\0' + ".sqlite\n");
    nul.close();
    struct Case { QStringList args; std::map<QString, QString> env; QStringList says; };
    const Case cases[] = {
        {{"--ini", "/dev/zero", "init"}, {}, {"/dev/zero", "не обычный файл"}},
        {{"init"}, {{"TABULON_INI", "/dev/zero"}}, {"/dev/zero", "не обычный файл"}},
        {{"--ini", dir_.filePath("missing.ini"), "init"}, {}, {dir_.filePath("missing.ini"), "не найден"}},
        {{"init"}, {{"TABULON_INI", dir_.filePath("missing.ini")}}, {dir_.filePath("missing.ini"), "не найден"}},
        {{"--ini", dir_.filePath("folder.ini"), "demo"}, {}, {dir_.filePath("folder.ini"), "не обычный файл"}},
        {{"--ini", dir_.filePath("nul.ini"), "init"}, {}, {dir_.filePath("nul.ini"), "U+0000", "\"Database\"", "[LoginU]"}},
    };
    for (const Case &c : cases) {
        // runWith is used so that a case can set TABULON_INI instead of passing --ini.
        const CliRun r = runWith(c.args, c.env);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        for (const QString &w : c.says)
            EXPECT_TRUE(r.err.contains(w)) << r.err.toStdString() << " lacks " << w.toStdString();
    }
    // Nothing was created anywhere: no defaults were used.
    EXPECT_EQ(leftBehind(), (QStringList{"folder.ini", "nul.ini"}));
    // The analyse input has its limit too.
    const CliRun a = run({"analyse", "/dev/zero"});
    // /dev/zero never ends, so analyse must stop at its 16 MB limit with exit code 1. The memory
    // limit from startWith keeps a failing run from growing without end.
    EXPECT_EQ(a.code, 1);
    EXPECT_TRUE(a.err.contains("больше 16 МБ")) << a.err.toStdString();
}

TEST_F(Cli, ArgumentsThatAreNotUtf8AreRefused)
{
    // A file name in Latin-1: read as UTF-8 it would become another name. The raw bytes
    // go through a shell, since a test cannot otherwise hand them over.
    const CliRun r = runWith({"-c", "cd \"$1\" && exec \"$0\" --ini \"$(printf 'caf\\351.ini')\" init", TABULON_CLI_PATH,
                              dir_.path()},
                             {}, "/bin/sh");
    // Inside the shell, $0 is the program and $1 the test folder, so the INI name is a relative
    // path of raw bytes.
    EXPECT_EQ(r.code, 2) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("UTF-8")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // Nothing is created, not even a file under the mis-decoded name.
    EXPECT_EQ(leftBehind(), QStringList{});
}

TEST_F(Cli, OnlyInitCreatesDatabaseFilesAndAFailedCommandLeavesNothing)
{
    struct Case { QStringList args; };
    // Commands other than init, run before any init, find no vorta.sqlite and fail with exit code
    // 1, naming the missing file.
    const Case cases[] = {{{"demo", "--employees", "5"}}, {{"protocol", "clean", "--before", "2024-01-01"}}};
    for (const Case &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(dir_.filePath("vorta.sqlite")) && r.err.contains("не найден")) << r.err.toStdString();
    }
    EXPECT_EQ(leftBehind(), QStringList{});

    // init whose second database cannot be reached removes the file it made for the first.
    writeIni(QStringLiteral("[LoginK]\nDriver=SQLITE\nDatabase=%1/vorta.sqlite\n[LoginU]\nDriver=PSQL\nHostName=127.0.0.1:1\n"
                            "Database=tab\n").arg(dir_.path()).toUtf8());
    // This init can create the SQLite file for LoginK, but then fails to reach the PostgreSQL
    // server for LoginU.
    const CliRun i = run({"init"});
    EXPECT_EQ(i.code, 1);
    EXPECT_TRUE(i.err.contains("Нет соединения с БД \"Табулон\"!")) << i.err.toStdString();
    EXPECT_TRUE(i.err.contains("127.0.0.1:1")) << i.err.toStdString();
    // The vorta.sqlite file from the first step is gone again.
    EXPECT_EQ(leftBehind(), QStringList{});
}

TEST_F(Cli, AnIniWithoutKeysGivesTwoOwnerOnlyFilesThatWorkTogether)
{
    // An INI with no keys: the files land in data/tabulon next to the INI, even though the program
    // runs in another working folder.
    writeIni("");
    const CliRun i = run({"init", "--admin-password-file", "-"}, "secret12\n");
    ASSERT_EQ(i.code, 0) << i.err.toStdString();
    const QString data = dir_.filePath("data/tabulon");
    EXPECT_TRUE(QFile::exists(data + "/vorta_ms.sqlite"));
    EXPECT_TRUE(QFile::exists(data + "/tabulon.sqlite"));
    for (const char *f : {"vorta_ms.sqlite", "tabulon.sqlite"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(data + '/' + f).constData(), &st), 0) << f;
        // Mode 0600 means only the owner may read and write each file.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    // demo succeeds on these defaults, so the two files work as a pair.
    const CliRun d = run({"demo", "--employees", "5", "--seed", "2", "--today", "2024-03-14"});
    EXPECT_EQ(d.code, 0) << d.err.toStdString();
}

TEST_F(Cli, ADatabaseOfANewerProgramIsNotWritten)
{
    ASSERT_EQ(run({"init", "--admin-password-file", "-"}, "secret12\n").code, 0);
    ConnectionParams p;
    p.database = dir_.filePath("tab.sqlite");
    // MissingFile::Refuse keeps this open from creating a file if init did not make one.
    auto tab = db::Database::open(p, db::MissingFile::Refuse);
    // Marking the database as written by a newer release must stop demo from writing to it.
    tab->exec(QStringLiteral("update TABU_PARAMS set LastRelease = %1, LastBuild = 0").arg(version::kRelease + 1));
    const CliRun d = run({"demo", "--employees", "5"});
    EXPECT_EQ(d.code, 1);
    EXPECT_TRUE(d.err.contains(QStringLiteral("выпуск %1, сборка 0").arg(version::kRelease + 1))) << d.err.toStdString();
    EXPECT_TRUE(d.err.contains(QStringLiteral("выпуск %1, сборка %2").arg(version::kRelease).arg(version::kBuild)))
        << d.err.toStdString();

    // The release is set back, so only the timesheet schema version of 500 causes init's refusal
    // below.
    tab->exec(QStringLiteral("update TABU_PARAMS set LastRelease = %1").arg(version::kRelease));
    tab->exec("insert into TABULON_SCHEMA (SCOPE, VERSION) values ('timesheet', 500)");
    const CliRun i = run({"init"});
    EXPECT_EQ(i.code, 1);
    EXPECT_TRUE(i.err.contains("500")) << i.err.toStdString();
    // The refused init adds no second TABU_PARAMS row.
    EXPECT_EQ(db::Query(*tab, "select count(*) from TABU_PARAMS").scalar().toInt(), 1);
}

TEST_F(Cli, ConcurrentInitsAndDemoReplacementsOnAServerTakeTurns)
{
    if (tabu::test::pgServerParams().hostName.isEmpty())
        GTEST_SKIP() << "no PostgreSQL cluster";
    test::ScratchDatabase vorta(db::Engine::PostgreSQL), tab(db::Engine::PostgreSQL);
    {
        // The block ends the IniFile's life before any process reads the file.
        IniFile ini(ini_);
        writeConnection(ini, ini::kLoginK, vorta.params());
        writeConnection(ini, ini::kLoginU, tab.params());
    }
    // together starts every command before waiting for any, so the runs overlap.
    auto together = [&](const std::vector<QStringList> &commands) {
        std::vector<std::unique_ptr<QProcess>> ps;
        for (const QStringList &c : commands) {
            ps.push_back(std::make_unique<QProcess>());
            startWith(*ps.back(), QStringList{"--ini", ini_} + c);
        }
        std::vector<CliRun> out;
        for (auto &p : ps) {
            // A process still running after 180 s is killed, then waited for, so its exit code and
            // output can be read.
            if (!p->waitForFinished(180000))
                p->kill();
            p->waitForFinished();
            out.push_back({p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()),
                           QString::fromUtf8(p->readAllStandardError())});
        }
        return out;
    };
    int created = 0;
    for (const CliRun &r : together({{"init"}, {"init"}, {"init"}})) {
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The bool from contains adds 0 or 1, so created counts the runs that say they created the
        // timekeeper.
        created += r.out.contains("Создан старший табельщик");
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(db::Query(tab.db(), "select count(*) from TABU_PARAMS").scalar().toInt(), 1);
    EXPECT_EQ(db::Query(tab.db(), "select count(*) from TABU_TKEEPERS").scalar().toInt(), 1);

    for (const CliRun &r : together({{"demo", "--replace", "--employees", "30", "--seed", "1", "--today", "2024-03-14"},
                                     {"demo", "--replace", "--employees", "30", "--seed", "2", "--today", "2024-03-14"}}))
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The two replacing demos both succeed and leave 30 PERSONNEL rows, not 60: one set replaced
    // the other.
    EXPECT_EQ(db::Query(vorta.db(), "select count(*) from PERSONNEL").scalar().toInt(), 30);
}
