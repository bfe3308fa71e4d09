#pragma once

#include "apps/cli/command.h"
#include "base/inifile.h"
#include "core/protocol.h"
#include "db/database.h"

#include <memory>
#include <optional>

namespace tabu::cli {

// The INI file of the main program as the command line finds it (--ini, TABULON_INI,
// beside the program, the user's configuration folder). Prints a message and returns
// nullopt when it cannot be read.
std::optional<IniFile> openIni(CommandContext &ctx);

// Who the command line is in the work protocol: the operating-system user who runs it
// as operator and nick, and "tabulon-cli" as the computer, whichever timekeeper's
// rights a command acts with.
core::Actor commandLineActor();

struct Databases {
    IniFile ini;
    std::unique_ptr<db::Database> vorta;      // access-control database ("LoginK")
    std::unique_ptr<db::Database> timesheet;  // timesheet database ("LoginU")
};

// Opens both databases from the INI without asking; prints the system's message and
// the driver's reason on failure.
std::optional<Databases> openDatabases(CommandContext &ctx);

// Takes "--name VALUE" or "--name=VALUE" out of args; nullopt when absent. Sets
// *missing when the option is present without a value.
std::optional<QString> takeOption(QStringList &args, const QString &name, bool *missing);
bool takeFlag(QStringList &args, const QString &name);
// Complains about anything left over; true when args is empty.
bool noExtraArgs(CommandContext &ctx, const QStringList &args);

} // namespace tabu::cli
