/*
 * Tests IniFile and the settings and start-up helpers built on it. Each IniFile test writes raw
 * bytes into a temporary folder, opens them, and checks both what is read and, after writes, the
 * exact bytes left on disk. IniFile decides the encoding line by line, finds sections and keys
 * regardless of case, and refuses control characters, files that are not regular and oversized
 * files. The later tests cover the catalogue defaults, the report folder, connection sections with
 * a scrambled password, where the INI and SQLite files are looked for, and guardedMain's handling
 * of arguments and exceptions.
 */
#include "base/cp1251.h"
#include "base/entry.h"
#include "base/inifile.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "scopedenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <sys/stat.h>

using namespace tabu;

namespace {

// Always writes Tabulon.INI in dir, replacing earlier content, so a loop of cases reuses one path.
// Errors from open and write are not checked.
QString writeRaw(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath("Tabulon.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readRaw(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(IniFile, ReadsUtf8AndFallsBackToWindows1251)
{
    QTemporaryDir dir;
    const QString utf8 = writeRaw(dir, QStringLiteral("[Отчеты]\r\nПуть к отчетам = /srv/отчеты \r\n").toUtf8());
    // Lookup ignores case in section and key. The space before the end of the line is trimmed, and
    // CRLF endings are read like LF.
    EXPECT_EQ(IniFile(utf8).readString("отчеты", "ПУТЬ К ОТЧЕТАМ"), "/srv/отчеты");

    // The same text encoded as Windows-1251 reads back the same.
    const QString ansi = writeRaw(dir, toCp1251(QStringLiteral("[Табель]\nПоследний отдел=Цех\n")));
    IniFile f(ansi);
    EXPECT_EQ(f.readString("ТАБЕЛЬ", "последний ОТДЕЛ"), "Цех");
}

TEST(IniFile, AStrayByteChangesOnlyItsOwnLine)
{
    QTemporaryDir dir;
    QByteArray bytes = QStringLiteral("[Отчеты]\nПуть к отчетам=/srv/отчеты\n[Табель]\nПоследний отдел=Цех").toUtf8();
    // Only the "Последний отдел=Цех" line holds the 0xFF byte. The lines before and after are
    // plain UTF-8 and are read that way.
    bytes += "\xFF\n";   // one byte that is not UTF-8
    bytes += QStringLiteral("[Графики]\nНулевой в праздник=Да\n").toUtf8();
    IniFile f(writeRaw(dir, bytes));
    EXPECT_FALSE(f.hasError());
    EXPECT_EQ(f.readString("Отчеты", "Путь к отчетам"), "/srv/отчеты");
    EXPECT_EQ(f.readString("Графики", "Нулевой в праздник"), "Да");
    EXPECT_EQ(f.sections(), (QStringList{"Отчеты", "Табель", "Графики"}));
    // The damaged line itself is read as the old platform's code page.
    EXPECT_EQ(f.keys("Табель"), QStringList{fromCp1251(QStringLiteral("Последний отдел").toUtf8())});
}

TEST(IniFile, ControlCharactersAreRefusedNamingTheLineSectionAndKey)
{
    QTemporaryDir dir;
    struct Case { QByteArray text; QStringList says; };
    // Each case lists what the error must mention: the line, the code point as U+XXXX, and the key
    // and section where there are any. In the fourth case the control character sits in the
    // section name, so only the line and the code are checked.
    const Case cases[] = {
        {QByteArray("[LoginU]\nDriver=SQLITE\nDatabase=a") + '\0' + "b\n", {"строка 3", "U+0000", "\"Database\"", "[LoginU]"}},
        {"[LoginK]\nHost\x01Name=x\n", {"строка 2", "U+0001", "[LoginK]"}},
        {"[LoginK]\nPassword=ab\x1b[2Jcd\n", {"U+001B", "\"Password\"", "[LoginK]"}},
        {"[Login\x7f]\nTimeKeeper=x\n", {"строка 1", "U+007F"}},
        {"[A]\nX=a\rb\n", {"U+000D", "\"X\"", "[A]"}},
    };
    for (const Case &c : cases) {
        const QString path = writeRaw(dir, c.text);
        IniFile f(path);
        ASSERT_TRUE(f.hasError()) << c.text.toStdString();
        for (const QString &w : c.says)
            EXPECT_TRUE(f.errorText().contains(w)) << f.errorText().toStdString() << " lacks " << w.toStdString();
        // A file that could not be read is never written over with what little was read.
        EXPECT_FALSE(f.writeString("S", "K", "v"));
        // A refused write leaves the file byte for byte as it was.
        EXPECT_EQ(readRaw(path), c.text);
    }
    // A tab is whitespace, not a control character.
    IniFile tab(writeRaw(dir, "[A]\nX=\ta\tb\n"));
    EXPECT_FALSE(tab.hasError());
    // Tabs around the value are trimmed, and the tab inside it is kept.
    EXPECT_EQ(tab.readString("A", "X"), "a\tb");
    // Nor can a control character be written.
    EXPECT_FALSE(tab.writeString("A", "Y", QString("a") + QChar(0) + "b"));
    EXPECT_TRUE(tab.errorText().contains("\"Y\"")) << tab.errorText().toStdString();
    EXPECT_FALSE(IniFile(tab.path()).valueExists("A", "Y"));
}

TEST(IniFile, OnlyARegularFileOfSaneSizeIsReadAndANamedOneMustExist)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // kMaxSize bytes of value plus the header lines put the file over the limit.
    const QString big = writeRaw(dir, "[A]\nX=" + QByteArray(IniFile::kMaxSize, 'x') + "\n");
    struct Case { QString path; bool mustExist; const char *says; };
    const Case cases[] = {
        {"/dev/zero", false, "не обычный файл"},
        {dir.path(), false, "не обычный файл"},
        {fifo, false, "не обычный файл"},
        {big, false, "больше"},
        {dir.filePath("missing.ini"), true, "не найден"},
    };
    for (const Case &c : cases) {
        // mustExist is true only in the missing-file case. The other files exist but are refused
        // for their type or size.
        IniFile f(c.path, c.mustExist);
        EXPECT_TRUE(f.hasError()) << c.path.toStdString();
        EXPECT_TRUE(f.errorText().contains(QString::fromUtf8(c.says))) << f.errorText().toStdString();
    }
    // A missing file that must exist is reported, not created.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.ini")));
    // Not named: a missing file is an empty INI, created on the first write.
    IniFile fresh(dir.filePath("missing.ini"));
    EXPECT_FALSE(fresh.hasError());

    // The locations: --ini and the environment variable name a file; the others do not.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    qunsetenv("TABULON_INI");
    // With no path and no variable, a missing default file is fine. A named path or TABULON_INI
    // that is missing or not a regular file is an error.
    EXPECT_FALSE(openIniFile({}, "TABULON_INI", "Tabulon.INI").hasError());
    EXPECT_TRUE(openIniFile(dir.filePath("nope.ini"), "TABULON_INI", "Tabulon.INI").hasError());
    qputenv("TABULON_INI", dir.filePath("nope.ini").toUtf8());
    EXPECT_TRUE(openIniFile({}, "TABULON_INI", "Tabulon.INI").hasError());
    qputenv("TABULON_INI", "/dev/zero");
    EXPECT_TRUE(openIniFile({}, "TABULON_INI", "Tabulon.INI").hasError());
    qunsetenv("TABULON_INI");
}

TEST(IniFile, WritingKeepsCommentsOrderAndUnknownLines)
{
    QTemporaryDir dir;
    const QString path = writeRaw(dir, "; top comment\n[LoginK]\nHostName=srv\n# note\nDatabase=vorta\n\n[Other]\nX=1\n");
    IniFile f(path);
    // Lookup ignores case, so "loginK"/"hostname" updates HostName and keeps its spelling. A new
    // key goes after the section's last key, before the blank line, and a new section is appended
    // after a blank line. Comments stay as they were.
    ASSERT_TRUE(f.writeString("loginK", "hostname", "srv2"));
    ASSERT_TRUE(f.writeString("LoginK", "UserName", "sa"));
    ASSERT_TRUE(f.writeString("Новая", "Ключ", "значение"));
    EXPECT_EQ(QString::fromUtf8(readRaw(path)),
              "; top comment\n[LoginK]\nHostName=srv2\n# note\nDatabase=vorta\nUserName=sa\n\n[Other]\nX=1\n\n[Новая]\nКлюч=значение\n");
    // A value cannot smuggle a new line (and with it a key) into the file.
    ASSERT_TRUE(f.writeString("Other", "X", "1\n[LoginK]\nPassword=00"));
    IniFile again(path);
    EXPECT_EQ(again.keys("LoginK"), (QStringList{"HostName", "Database", "UserName"}));
    EXPECT_EQ(again.readString("Other", "X"), "1 [LoginK] Password=00");
}

TEST(IniFile, TypedReadsAndOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/new.ini");
    IniFile f(path);
    // A missing key gives the default passed in.
    EXPECT_EQ(f.readInteger("S", "missing", 7), 7);
    ASSERT_TRUE(f.writeString("S", "n", "12"));
    ASSERT_TRUE(f.writeString("S", "bad", "12x"));
    ASSERT_TRUE(f.writeBool("S", "b", true));
    ASSERT_TRUE(f.writeString("S", "hex", "$1F"));
    EXPECT_EQ(f.readInteger("S", "n", 0), 12);
    // "12x" is not a whole number, so the default -1 comes back. "$1F" is read as hexadecimal, 31.
    EXPECT_EQ(f.readInteger("S", "bad", -1), -1);
    EXPECT_EQ(f.readInteger("S", "hex", 0), 31);
    EXPECT_TRUE(f.readBool("S", "b", false));
    EXPECT_TRUE(f.readBool("S", "missing", true));
    // An empty value reads as the default, as a missing key does.
    ASSERT_TRUE(f.writeString("S", "empty", ""));
    // An empty value reads as the default, just as a missing key does.
    EXPECT_EQ(f.readString("S", "empty", "Vorta"), "Vorta");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The first write created the missing sub folder and a file readable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(f.deleteKey("S", "bad"));
    // deleteKey reports success, and the key is gone from the file on disk.
    EXPECT_FALSE(IniFile(path).valueExists("S", "bad"));
}

TEST(IniSettings, CatalogueDefaultsAndReportFolder)
{
    QTemporaryDir dir;
    IniFile f(dir.filePath("t.ini"));
    // On an empty file the catalogue supplies each key's default.
    EXPECT_EQ(ini::readText(f, "Отчеты", "Отображать разряд"), "Да");
    EXPECT_EQ(ini::readInt(f, "Табель", "Месяц"), -1);
    EXPECT_TRUE(ini::readFlag(f, "Табель", "Не обновлять обработанный"));
    EXPECT_EQ(ini::readText(f, "Фильтр протокола работы", "Время начала"), "00:00");
    EXPECT_EQ(ini::readInt(f, "Интервал просмотра", "от"), 1);
    EXPECT_EQ(ini::reportFolder(f), "");
    f.writeString(ini::kReports, ini::kReportPath, "/srv/reports");
    // A trailing slash is added, and backslashes become slashes. Without a setting the folder
    // stays empty.
    EXPECT_EQ(ini::reportFolder(f), "/srv/reports/");
    f.writeString(ini::kReports, ini::kReportPath, "C:\\Reports\\");
    EXPECT_EQ(ini::reportFolder(f), "C:/Reports/");
}

TEST(IniSettings, ConnectionSectionsWithDefaultsAndScrambledPassword)
{
    QTemporaryDir dir;
    IniFile f(dir.filePath("t.ini"));
    // Without a section in the file, readConnection returns these defaults.
    const ConnectionParams d = readConnection(f, ini::kLoginK, {});
    EXPECT_EQ(d.driver, DbDriver::SQLite);
    EXPECT_EQ(d.mssql, 2000);
    EXPECT_EQ(d.hostName, "(local)");
    EXPECT_EQ(d.database, "vorta_ms");
    EXPECT_EQ(d.userName, "");
    EXPECT_EQ(d.password, "");

    ConnectionParams p;
    p.driver = DbDriver::PostgreSQL;
    p.mssql = 2005;
    p.hostName = "db:5433";
    p.database = "tabulon";
    p.userName = "tab";
    p.password = "Секрет1";
    ASSERT_TRUE(writeConnection(f, ini::kLoginU, p));
    const QString raw = QString::fromUtf8(readRaw(f.path()));
    // The password is stored only as its XorEncode form and is decoded again on reading.
    EXPECT_FALSE(raw.contains("Секрет1"));
    EXPECT_TRUE(raw.contains("Password=" + XorEncode("Секрет1")));
    const ConnectionParams back = readConnection(IniFile(f.path()), ini::kLoginU, {});
    EXPECT_EQ(back.driver, DbDriver::PostgreSQL);
    EXPECT_EQ(back.mssql, 2005);
    EXPECT_EQ(back.hostName, "db:5433");
    EXPECT_EQ(back.password, "Секрет1");

    // An unknown driver name is handed back as it stands through the last parameter.
    f.writeString(ini::kLoginU, "Driver", "ORACLE");
    QString bad;
    readConnection(f, ini::kLoginU, {}, &bad);
    EXPECT_EQ(bad, "ORACLE");
}

TEST(IniSettings, TheTwoSectionsWithoutKeysNameDifferentSqliteFiles)
{
    QTemporaryDir dir;
    IniFile f(dir.filePath("t.ini"));
    // Each section gets its own defaults, so the two SQLite databases do not share one file.
    auto read = [&](const QString &section) { return readConnection(f, section, ini::connectionDefaults(section)); };
    EXPECT_EQ(read(ini::kLoginK).database, "vorta_ms");
    EXPECT_EQ(read(ini::kLoginU).database, "tabulon");
    EXPECT_NE(sqliteFilePath(read(ini::kLoginK).database), sqliteFilePath(read(ini::kLoginU).database));
    // On a server both keep the documented default name.
    f.writeString(ini::kLoginU, "Driver", "PSQL");
    // Once the section names PSQL, the LoginU default database is vorta_ms again.
    EXPECT_EQ(read(ini::kLoginU).database, "vorta_ms");
}

TEST(ProgramEntry, ArgumentsMustBeUtf8AndEscapingErrorsEndWithAMessage)
{
    struct Case { const char *text; bool valid; };
    const Case cases[] = {
        {"", true}, {"plain", true}, {"Табель", true}, {"\xF0\x9F\x98\x80", true},
        {"\xFF", false}, {"caf\xE9", false},          // Latin-1 / stray bytes
        {"\xC0\xAF", false},                          // overlong "/"
        {"\xED\xA0\x80", false},                      // a surrogate
        {"\xD0", false},                               // cut in the middle of a letter
        {"\xF4\x90\x80\x80", false},                  // above U+10FFFF
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;

    // Static, so the captureless lambda can set it. It is reset before use, so its value comes
    // only from this test.
    static bool ran;
    ran = false;
    char prog[] = "prog", good[] = "ok", bad[] = "\xFF.ini";
    char *withBad[] = {prog, good, bad, nullptr};
    // One invalid UTF-8 argument makes guardedMain return 2 without calling the body.
    EXPECT_EQ(guardedMain(3, withBad, [](int, char **) { ran = true; return 0; }), 2);
    EXPECT_FALSE(ran);
    char *fine[] = {prog, good, nullptr};
    // The body's return value is passed through. Any exception, whether from the standard library
    // or not, gives 1.
    EXPECT_EQ(guardedMain(2, fine, [](int, char **) { return 7; }), 7);
    EXPECT_EQ(guardedMain(2, fine, [](int, char **) -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(guardedMain(2, fine, [](int, char **) -> int { throw std::runtime_error("boom"); }), 1);
    EXPECT_EQ(guardedMain(2, fine, [](int, char **) -> int { throw 42; }), 1);
}

TEST(IniSettings, LocationRulesAndSqlitePaths)
{
    QTemporaryDir dir;
    // ScopedEnv restores the variables when the test ends. TABULON_INI starts out unset.
    const test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8().constData());
    const test::ScopedEnv data("XDG_DATA_HOME", (dir.path() + "/data").toUtf8().constData());
    test::ScopedEnv ini("TABULON_INI", nullptr);
    // By default the INI is XDG_CONFIG_HOME/tabulon/Tabulon.INI. TABULON_INI overrides the
    // default, and an explicit path overrides both.
    EXPECT_EQ(locateIniFile({}, "TABULON_INI", "Tabulon.INI"), dir.path() + "/tabulon/Tabulon.INI");
    ini.set("/etc/tab.ini");
    EXPECT_EQ(locateIniFile({}, "TABULON_INI", "Tabulon.INI"), "/etc/tab.ini");
    EXPECT_EQ(locateIniFile("/x/y.ini", "TABULON_INI", "Tabulon.INI"), "/x/y.ini");
    ini.set(nullptr);
    // A bare name becomes a .sqlite file in XDG_DATA_HOME/tabulon. An absolute path is kept as
    // given.
    EXPECT_EQ(sqliteFilePath("vorta_ms"), dir.path() + "/data/tabulon/vorta_ms.sqlite");
    EXPECT_EQ(sqliteFilePath("/var/db/t.db"), "/var/db/t.db");
}
