// The main program's start: arguments read without a display, one copy per user with
// its lock in the user's own folder, and a second start bringing the first forward.
#include "base/inifile.h"
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tabu;

namespace {

// The environment of a machine without any display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(v);
    return env;
}

// Waits (bounded) until `done` holds, reading the process's error stream meanwhile.
bool waitFor(QProcess &p, QByteArray &err, const std::function<bool()> &done)
{
    for (int i = 0; i < 600 && !done(); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
        if (p.state() == QProcess::NotRunning)
            return done();
    }
    return done();
}

} // namespace

TEST(TabulonArguments, VersionAndHelpWorkWithoutADisplay)
{
    const struct { const char *arg; const char *says; } cases[] = {
        {"--version", "tabulon "},
        {"--help", "Использование: tabulon"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        QProcess p;
        p.setProcessEnvironment(withoutDisplay());
        p.start(QStringLiteral(TABULON_PATH), {QString::fromLatin1(c.arg)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QString::fromUtf8(c.says)));
    }
}

TEST(TabulonInstance, TheLockIsInTheUsersOwnFolderAndASecondStartBringsTheFirstForward)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString runtime = dir.filePath("run");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    // Databases that cannot be reached: the first copy stays in its connection dialog.
    const QString iniPath = dir.filePath("Tabulon.INI");
    {
        IniFile ini(iniPath);
        ConnectionParams p;
        p.driver = DbDriver::PostgreSQL;
        p.hostName = "127.0.0.1:1";
        p.database = "nothing";
        ASSERT_TRUE(writeConnection(ini, ini::kLoginK, p));
        ASSERT_TRUE(writeConnection(ini, ini::kLoginU, p));
    }

    // XDG_RUNTIME_DIR when it is the user's own; /tmp, where anybody may create files,
    // never: then the user's cache folder.
    const struct { QString runtimeDir, lockFolder; } cases[] = {
        {runtime, runtime},
        {"/tmp", home + "/.cache/tabulon"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.runtimeDir.toStdString());
        QProcessEnvironment env = withoutDisplay();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home);
        env.remove("XDG_CACHE_HOME");
        env.insert("XDG_RUNTIME_DIR", c.runtimeDir);
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        const QString lock = c.lockFolder + "/tabulon.lock";
        const QString socket = c.lockFolder + "/tabulon.socket";

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(TABULON_PATH), {"--ini", iniPath, "--timing"});
        QByteArray firstErr;
        ASSERT_TRUE(waitFor(first, firstErr, [&] { return QFileInfo::exists(socket); }))
            << firstErr.toStdString();
        EXPECT_TRUE(QFileInfo::exists(lock));
        EXPECT_FALSE(QFileInfo::exists("/tmp/tabulon.lock"));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TABULON_PATH), {"--ini", iniPath});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()),
                  "Табулон уже запущен: его окно выведено на передний план.\n");

        EXPECT_TRUE(waitFor(first, firstErr, [&] {
            return QString::fromUtf8(firstErr).contains("запрос второй копии: окно выведено на передний план");
        })) << firstErr.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running) << "the first copy goes on";
        first.kill();
        first.waitForFinished(60000);
    }
}
