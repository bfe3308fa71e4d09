// The command-line program as administrators and scripts use it: exit codes, messages,
// and what it leaves in the databases.
#include "base/scramble.h"
#include "core/passwords.h"
#include "db/database.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabu;

namespace {

struct CliRun {
    int code;
    QString out;
    QString err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini_ = dir_.filePath("Tabulon.INI");
        QFile f(ini_);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[LoginK]\nDriver=SQLITE\nDatabase=%1/vorta.sqlite\n[LoginU]\nDriver=SQLITE\nDatabase=%1/tab.sqlite\n")
                    .arg(dir_.path())
                    .toUtf8());
    }

    CliRun run(QStringList args, bool withIni = true)
    {
        if (withIni)
            args = QStringList{"--ini", ini_} + args;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir_.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TABULON_CLI_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir_;
    QString ini_;
};

} // namespace

TEST_F(Cli, BadArgumentsAreRefusedWithAMessageAndWriteNothing)
{
    struct Case { QStringList args; int code; const char *says; };
    const Case cases[] = {
        {{}, 2, "Использование"},
        {{"frobnicate"}, 2, "Неизвестная команда: frobnicate"},
        {{"--bogus", "init"}, 2, "Неизвестный ключ: --bogus"},
        {{"init", "--admin-password"}, 2, "требует значение"},
        {{"init", "--admin-password", "abc"}, 2, "от 4 до 20"},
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
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("vorta.sqlite")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("tab.sqlite")));
}

TEST_F(Cli, InitCreatesTheSeniorTimekeeperOnceAndIsIdempotent)
{
    const CliRun first = run({"init"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const qsizetype at = first.out.indexOf("Пароль: ");
    ASSERT_GE(at, 0) << first.out.toStdString();
    const QString password = first.out.mid(at + 8, 12);
    const CliRun second = run({"init", "--admin-password", "ignored1"});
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
    EXPECT_FALSE(q.text(1).contains(password));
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
    EXPECT_EQ(s.out.trimmed(), XorEncode("Пароль"));
    EXPECT_EQ(run({"unscramble", s.out.trimmed()}).out.trimmed(), "Пароль");
    ASSERT_EQ(run({"init", "--admin-password", "secret12"}).code, 0);
    const CliRun d = run({"demo", "--employees", "25", "--seed", "5", "--today", "2024-03-14"});
    ASSERT_EQ(d.code, 0) << d.err.toStdString();
    EXPECT_TRUE(d.out.contains("PERSONNEL        25"));
    const CliRun again = run({"demo", "--employees", "25"});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("--replace"));
}

TEST_F(Cli, UnreachableServerEndsWithTheSystemMessage)
{
    QFile f(ini_);
    f.open(QIODevice::WriteOnly);
    f.write("[LoginK]\nDriver=PSQL\nHostName=127.0.0.1:1\nDatabase=x\n");
    f.close();
    const CliRun r = run({"init"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Нет соединения с БД \"Ворта\"!")) << r.err.toStdString();
}
