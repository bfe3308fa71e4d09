#pragma once

#include "apps/cli/command.h"
#include "base/inifile.h"
#include "core/protocol.h"
#include "core/session.h"
#include "db/database.h"

#include <memory>
#include <optional>
#include <vector>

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

// The session a command works in: both databases of d (which must outlive it), the
// system clock, the current folder as the program folder and the command line as the
// computer. No timekeeper yet: see actAsTimekeeper.
core::Session commandSession(Databases &d);

// The command acts with the rights of the timekeeper with this nick, or of the senior
// timekeeper (code 1) without one; its records name the operating-system user who ran
// it. Prints why and returns false when there is no such timekeeper.
bool actAsTimekeeper(core::Session &s, const std::optional<QString> &nick, QTextStream &err);

// The timekeeper with this nick, or the senior timekeeper (code 1) without one; prints why
// and gives nothing when there is no such timekeeper. actAsTimekeeper without the acting.
std::optional<core::Timekeeper> findActingTimekeeper(core::Session &s, const std::optional<QString> &nick,
                                                     QTextStream &err);

// A command made of sub-commands ("absence add|list"): runs the one named by the first
// argument with the arguments after it. "--help" prints usage to the output and ends
// well; a missing or unknown name prints it to the error stream (kUsage).
struct Subcommand {
    const char *name;
    int (*run)(CommandContext &, QStringList);
};
int runSubcommand(CommandContext &ctx, const std::vector<Subcommand> &subcommands, const QString &usage);

// Takes "--name VALUE" or "--name=VALUE" out of args; nullopt when absent. Sets
// *missing when the option is present without a value.
std::optional<QString> takeOption(QStringList &args, const QString &name, bool *missing);
bool takeFlag(QStringList &args, const QString &name);
// Complains about anything left over; true when args is empty.
bool noExtraArgs(CommandContext &ctx, const QStringList &args);

} // namespace tabu::cli
