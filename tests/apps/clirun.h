// Running tabulon-cli from a test: the program is started with the test's INI file, its
// data and configuration folders inside the test's temporary folder and that folder as
// the working directory, fed the given standard input, and waited for.
#pragma once

#include "db/database.h"
#include "scratchdb.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tabu::test {

struct CliRun {
    int code;
    QString out;
    QString err;
    QByteArray rawOut; // standard output as written, for binary output
    bool finished = true; // false when the program was still running at the timeout
};

// Default wait for one run; commands that calculate a whole department wait longer.
inline constexpr int kCliTimeoutMs = 120000;
inline constexpr int kCliLongTimeoutMs = 300000;

// How a program is started, where a test needs more than the usual run.
struct CliStart {
    QString program = QStringLiteral(TABULON_CLI_PATH);
    std::map<QString, QString> env; // set, or removed when the value is empty
    bool inTestFolder = true;       // the test folder as the working directory
    bool limitMemory = false;       // address space limited to 1 GB
    QString outFile;                // standard output goes to this file when given
};

// Starts `how.program` with `args` as it is, its data and configuration folders inside `dir`.
void startProgram(QProcess &p, const QTemporaryDir &dir, const QStringList &args, const CliStart &how);

// Prepares `p` to run tabulon-cli inside `dir` (environment, working directory) and
// starts it with "--ini ini" before `args` (no "--ini" when ini is empty); envChanges set
// (or, when the value is empty, remove) further environment variables.
void startCli(QProcess &p, const QString &ini, const QTemporaryDir &dir, const QStringList &args,
              const std::map<QString, QString> &envChanges = {});

// Writes stdinData, closes the input and collects the result once the program ends.
CliRun finishCli(QProcess &p, const QByteArray &stdinData = {}, int timeoutMs = kCliTimeoutMs);

CliRun runCli(const QString &ini, const QTemporaryDir &dir, const QStringList &args,
              const QByteArray &stdinData = {}, int timeoutMs = kCliTimeoutMs,
              const std::map<QString, QString> &envChanges = {});

// A test on two scratch databases (personnel and timesheet) of the parameter's engine,
// set up with the administrator password "secret12" and an INI file connecting to both.
class CliWorld : public ::testing::TestWithParam<db::Engine> {
protected:
    void setUpWorld();
    // The world filled by the demo command (seed 5, today 14.03.2024) with `employees`
    // employees; commands on it wait longer. Call it under ASSERT_NO_FATAL_FAILURE.
    void setUpDemoWorld(int employees);

    // Writes `data` into the file `name` of the test folder and gives its path.
    QString file(const QString &name, const QByteArray &data) const;

    CliRun run(const QStringList &args, const QByteArray &stdinData = {}) const
    {
        return runCli(ini_, dir_, args, stdinData, timeoutMs_);
    }

    QTemporaryDir dir_;
    QString ini_;
    std::unique_ptr<ScratchDatabase> vorta_, tab_;
    int timeoutMs_ = kCliTimeoutMs;
};

} // namespace tabu::test
