#pragma once

#include "base/interaction.h"
#include "core/session.h"
#include "db/connect.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tabu::core {

// ---- The steps of the start-up, each on its own ----

struct VersionCheck {
    enum Kind { Continue, Updater } kind = Continue;
    bool stored = false;        // the database now records this program's release and build
    int databaseRelease = 0;    // as found (0 when empty)
    int databaseBuild = 0;
};

// Compares the program's release and build with LASTRELEASE and LASTBUILD of
// TABU_PARAMS: an older database records this program's numbers (a missing row is
// inserted holding only them); a newer one hands over to the updater.
// Programs that start at the same moment insert the missing row once between them.
VersionCheck checkVersion(db::Database &timesheet, int release, int build);

// LASTRELEASE and LASTBUILD of TABU_PARAMS (0 when empty); nullopt when the database
// has no parameter row (or no such table) yet.
std::optional<std::pair<int, int>> storedVersion(db::Database &timesheet);
// Refuses (UserError naming both versions) a timesheet database last opened by a newer
// program, and either database when its schema is newer than this program's: such a
// database is not written by this program.
void checkNotNewer(db::Database &vorta, db::Database &timesheet, int release, int build);

// Draws this run's session number from "TABU_GEN_UID"; above 10000000 the generator is
// set back to 1 for the next run while this run keeps its number.
int drawSessionNumber(db::Database &timesheet);

// Adds the column ErrState to TABU_PARAMS when it is missing (value "0"). When that
// fails, tells the user that the structure is out of date; start-up goes on.
void upgradeStructure(db::Database &timesheet, Interaction &ui);

// The computer's name for protocol records; empty (after the message) when unknown.
QString findHostName(Interaction &ui);

// The program-wide state read at start-up: full department names, the plants flag,
// the report folder and the calculation parameters.
void readFullDepartmentNames(Session &s);
void probePlants(Session &s);
void readReportFolderAndParameters(Session &s);

// The updater program named in the INI file (section "Обновление", key "Программа
// обновления"): an absolute path, started directly without a shell and without
// arguments. False when there is none or it cannot be started.
bool startUpdater(const IniFile &ini, QString *error = nullptr);

// Shut-down: the protocol record of the end of work, then this run's rows of the work
// tables. Any error ends it silently (the program exits anyway).
void shutDown(Session &s);

// ---- The whole sequence ----

struct StartupHooks {
    // The connection-parameters window (may be empty: no window, the connection fails).
    db::AskConnectionParams askConnection;
    // The login window; true when a timekeeper logged in.
    std::function<bool(Session &)> login;
    // Optional: called after each step with its name (the --timing output).
    std::function<void(const QString &)> stepDone;
};

struct StartupResult {
    enum Kind { Ready, BadIni, NoAccessDb, NoTimesheetDb, UpdaterStarted, UpdaterMissing, LoginCancelled } kind = Ready;
};

// Owns what the session points at: the two connections, the INI file and the clock.
struct Program {
    IniFile ini;
    std::unique_ptr<db::Database> vorta;
    std::unique_ptr<db::Database> timesheet;
    Session session;
};

// Runs the start-up from the connections to the loaded parameters; on Ready the program
// is logged in and the main window may show. Every failure has shown its message and
// closed what was open.
StartupResult runStartup(Program &p, Interaction &ui, const StartupHooks &hooks);

} // namespace tabu::core
