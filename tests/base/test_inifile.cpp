#include "base/cp1251.h"
#include "base/inifile.h"
#include "base/scramble.h"
#include "base/settings.h"
#include "scopedenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tabu;

namespace {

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
    EXPECT_EQ(IniFile(utf8).readString("отчеты", "ПУТЬ К ОТЧЕТАМ"), "/srv/отчеты");

    const QString ansi = writeRaw(dir, toCp1251(QStringLiteral("[Табель]\nПоследний отдел=Цех\n")));
    IniFile f(ansi);
    EXPECT_EQ(f.readString("ТАБЕЛЬ", "последний ОТДЕЛ"), "Цех");
}

TEST(IniFile, WritingKeepsCommentsOrderAndUnknownLines)
{
    QTemporaryDir dir;
    const QString path = writeRaw(dir, "; top comment\n[LoginK]\nHostName=srv\n# note\nDatabase=vorta\n\n[Other]\nX=1\n");
    IniFile f(path);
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
    EXPECT_EQ(f.readInteger("S", "missing", 7), 7);
    ASSERT_TRUE(f.writeString("S", "n", "12"));
    ASSERT_TRUE(f.writeString("S", "bad", "12x"));
    ASSERT_TRUE(f.writeBool("S", "b", true));
    ASSERT_TRUE(f.writeString("S", "hex", "$1F"));
    EXPECT_EQ(f.readInteger("S", "n", 0), 12);
    EXPECT_EQ(f.readInteger("S", "bad", -1), -1);
    EXPECT_EQ(f.readInteger("S", "hex", 0), 31);
    EXPECT_TRUE(f.readBool("S", "b", false));
    EXPECT_TRUE(f.readBool("S", "missing", true));
    // An empty value reads as the default, as a missing key does.
    ASSERT_TRUE(f.writeString("S", "empty", ""));
    EXPECT_EQ(f.readString("S", "empty", "Vorta"), "Vorta");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(f.deleteKey("S", "bad"));
    EXPECT_FALSE(IniFile(path).valueExists("S", "bad"));
}

TEST(IniSettings, CatalogueDefaultsAndReportFolder)
{
    QTemporaryDir dir;
    IniFile f(dir.filePath("t.ini"));
    EXPECT_EQ(ini::readText(f, "Отчеты", "Отображать разряд"), "Да");
    EXPECT_EQ(ini::readInt(f, "Табель", "Месяц"), -1);
    EXPECT_TRUE(ini::readFlag(f, "Табель", "Не обновлять обработанный"));
    EXPECT_EQ(ini::readText(f, "Фильтр протокола работы", "Время начала"), "00:00");
    EXPECT_EQ(ini::readInt(f, "Интервал просмотра", "от"), 1);
    EXPECT_EQ(ini::reportFolder(f), "");
    f.writeString(ini::kReports, ini::kReportPath, "/srv/reports");
    EXPECT_EQ(ini::reportFolder(f), "/srv/reports/");
    f.writeString(ini::kReports, ini::kReportPath, "C:\\Reports\\");
    EXPECT_EQ(ini::reportFolder(f), "C:/Reports/");
}

TEST(IniSettings, ConnectionSectionsWithDefaultsAndScrambledPassword)
{
    QTemporaryDir dir;
    IniFile f(dir.filePath("t.ini"));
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
    EXPECT_FALSE(raw.contains("Секрет1"));
    EXPECT_TRUE(raw.contains("Password=" + XorEncode("Секрет1")));
    const ConnectionParams back = readConnection(IniFile(f.path()), ini::kLoginU, {});
    EXPECT_EQ(back.driver, DbDriver::PostgreSQL);
    EXPECT_EQ(back.mssql, 2005);
    EXPECT_EQ(back.hostName, "db:5433");
    EXPECT_EQ(back.password, "Секрет1");

    f.writeString(ini::kLoginU, "Driver", "ORACLE");
    QString bad;
    readConnection(f, ini::kLoginU, {}, &bad);
    EXPECT_EQ(bad, "ORACLE");
}

TEST(IniSettings, LocationRulesAndSqlitePaths)
{
    QTemporaryDir dir;
    const test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8().constData());
    const test::ScopedEnv data("XDG_DATA_HOME", (dir.path() + "/data").toUtf8().constData());
    test::ScopedEnv ini("TABULON_INI", nullptr);
    EXPECT_EQ(locateIniFile({}, "TABULON_INI", "Tabulon.INI"), dir.path() + "/tabulon/Tabulon.INI");
    ini.set("/etc/tab.ini");
    EXPECT_EQ(locateIniFile({}, "TABULON_INI", "Tabulon.INI"), "/etc/tab.ini");
    EXPECT_EQ(locateIniFile("/x/y.ini", "TABULON_INI", "Tabulon.INI"), "/x/y.ini");
    ini.set(nullptr);
    EXPECT_EQ(sqliteFilePath("vorta_ms"), dir.path() + "/data/tabulon/vorta_ms.sqlite");
    EXPECT_EQ(sqliteFilePath("/var/db/t.db"), "/var/db/t.db");
}
