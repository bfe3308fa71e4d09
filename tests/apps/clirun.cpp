/*
 * Starts tabulon-cli, or another program, as a child process for tests, with XDG data and
 * configuration folders inside the test's temporary folder. startCli adds "--ini" before the
 * arguments, and finishCli feeds standard input and collects the outcome. CliWorld builds two
 * scratch databases through core::setUpDatabases and an INI file that connects to both.
 */
#include "clirun.h"

#include "base/clock.h"
#include "base/settings.h"
#include "core/setup.h"

#include <QFile>

#include <sys/resource.h>

namespace tabu::test {

void startProgram(QProcess &p, const QTemporaryDir &dir, const QStringList &args, const CliStart &how)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    // Applied after the XDG entries, so a test can override or remove them too.
    for (const auto &[name, value] : how.env) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    p.setProcessEnvironment(env);
    if (how.inTestFolder)
        p.setWorkingDirectory(dir.path());
    if (how.limitMemory) {
        // A program reading without bounds fails instead of eating the machine's memory.
        p.setChildProcessModifier([] {
            // 1 << 30 bytes is 1 GiB, used as both the soft and the hard limit.
            const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    }
    if (!how.outFile.isEmpty())
        p.setStandardOutputFile(how.outFile);
    p.start(how.program, args);
}

void startCli(QProcess &p, const QString &ini, const QTemporaryDir &dir, const QStringList &args,
              const std::map<QString, QString> &envChanges)
{
    CliStart how;
    how.env = envChanges;
    startProgram(p, dir, ini.isEmpty() ? args : QStringList{"--ini", ini} + args, how);
}

CliRun finishCli(QProcess &p, const QByteArray &stdinData, int timeoutMs)
{
    p.waitForStarted();
    if (!stdinData.isEmpty())
        p.write(stdinData);
    // Closing input lets a program that reads standard input to its end see end of file; otherwise
    // it would wait until the timeout.
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(timeoutMs);
    // Read once and kept both as UTF-8 text and as raw bytes.
    const QByteArray out = p.readAllStandardOutput();
    return {p.exitCode(), QString::fromUtf8(out), QString::fromUtf8(p.readAllStandardError()), out, finished};
}

CliRun runCli(const QString &ini, const QTemporaryDir &dir, const QStringList &args, const QByteArray &stdinData,
              int timeoutMs, const std::map<QString, QString> &envChanges)
{
    QProcess p;
    startCli(p, ini, dir, args, envChanges);
    return finishCli(p, stdinData, timeoutMs);
}

void CliWorld::setUpWorld()
{
    vorta_ = std::make_unique<ScratchDatabase>(GetParam());
    tab_ = std::make_unique<ScratchDatabase>(GetParam());
    core::setUpDatabases(vorta_->db(), tab_->db(), "secret12", SystemClock::instance());
    ini_ = dir_.filePath("Tabulon.INI");
    IniFile ini(ini_);
    writeConnection(ini, ini::kLoginK, vorta_->params());
    writeConnection(ini, ini::kLoginU, tab_->params());
}

void CliWorld::setUpDemoWorld(int employees)
{
    // Set before any run, so the demo command itself already gets the long wait.
    timeoutMs_ = kCliLongTimeoutMs;
    setUpWorld();
    const CliRun demo = run({"demo", "--employees", QString::number(employees), "--seed", "5", "--today", "2024-03-14"});
    // A failed ASSERT returns only from this function, so callers must check for fatal failures.
    ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
}

QString CliWorld::file(const QString &name, const QByteArray &data) const
{
    const QString path = dir_.filePath(name);
    QFile f(path);
    // A failed open is recorded, but the path is returned either way.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
    return path;
}

} // namespace tabu::test
