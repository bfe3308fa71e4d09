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
// nullopt when the file cannot be read (a file named by --ini or TABULON_INI must exist).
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

enum class OpenFor {
    Reading,   // nothing is written
    Writing,   // refused when a newer program has upgraded or opened the databases
    SetUp,     // as Writing, and missing SQLite files are created (init only)
};

// Opens both databases from the INI without asking; prints the system's message and
// the reason (naming the file, or the server and database) on failure. Only SetUp
// creates SQLite files, and removes a file it created when the other database cannot
// be opened: a failed command leaves nothing behind.
std::optional<Databases> openDatabases(CommandContext &ctx, OpenFor purpose = OpenFor::Writing);

// Takes "--name VALUE" or "--name=VALUE" out of args; nullopt when absent. Sets
// *missing when the option is present without a value.
std::optional<QString> takeOption(QStringList &args, const QString &name, bool *missing);
bool takeFlag(QStringList &args, const QString &name);
// Complains about anything left over; true when args is empty.
bool noExtraArgs(CommandContext &ctx, const QStringList &args);

} // namespace tabu::cli
