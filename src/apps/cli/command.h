#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>

namespace tabu::cli {

// What every sub-command receives: its own arguments (after the command name) and the
// options common to all commands.
struct CommandContext {
    QStringList args;
    QString iniPath;   // --ini, empty when not given
    bool assumeYes = false; // --yes
    QTextStream &out;
    QTextStream &err;
};

// Exit codes shared by the commands.
enum ExitCode { kOk = 0, kFailure = 1, kUsage = 2 };

using CommandFn = std::function<int(CommandContext &)>;

struct CommandInfo {
    QString usage;   // one line, shown by --help
    CommandFn run;
};

std::map<QString, CommandInfo> &commandRegistry();

// Each cmd_*.cpp registers its command with a static Registrar.
struct Registrar {
    Registrar(const QString &name, const QString &usage, CommandFn fn)
    {
        commandRegistry()[name] = CommandInfo{usage, std::move(fn)};
    }
};

} // namespace tabu::cli
