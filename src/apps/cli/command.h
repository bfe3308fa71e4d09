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
    QString usage; // the command's usage line(s), shown by --help
    CommandFn run;
    QString help; // optional longer text, shown by `tabulon-cli COMMAND --help` and the manual page
};

std::map<QString, CommandInfo> &commandRegistry();

// Each cmd_*.cpp registers its command with a static Registrar.
struct Registrar {
    Registrar(const QString &name, const QString &usage, CommandFn fn, const QString &help = {})
    {
        commandRegistry()[name] = CommandInfo{usage, std::move(fn), help};
    }
};

// `tabulon-cli report KIND ...`: every report registers its kind in a cmd_report_<kind>.cpp
// of its own, so a report whose subsystem is left out of the build drops out with it. The
// kind's function receives the arguments after KIND.
std::map<QString, CommandInfo> &reportRegistry();

struct ReportRegistrar {
    ReportRegistrar(const QString &kind, const QString &usage, CommandFn fn)
    {
        reportRegistry()[kind] = CommandInfo{usage, std::move(fn), {}};
    }
};

} // namespace tabu::cli
