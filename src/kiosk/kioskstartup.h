#pragma once

#include "base/interaction.h"
#include "db/connect.h"
#include "kiosk/kiosksession.h"

#include <functional>

namespace tabu::kiosk {

// The kiosk's release and build against LastRelease and LastBuild of TABU_SMTP_PARAM.
struct KioskVersionCheck {
    enum Kind {
        Continue,     // the database records this version or an older one
        StartUpdater, // a newer version is recorded and kiosks update themselves
        Newer,        // a newer version is recorded, automatic update is off
    } kind = Continue;
    bool stored = false; // this program's numbers were recorded
    int databaseRelease = 0;
    int databaseBuild = 0;
};
// An older (or empty) record is raised to this program's numbers; a missing row is
// started holding only them. Kiosks that start at once insert the row once.
KioskVersionCheck checkKioskVersion(db::Database &timesheet, int release, int build);
// What the kiosk says before it ends on a newer version without starting the updater.
QString newerVersionText(const KioskVersionCheck &v, int release, int build);

// Opens the database of a connection section with the kiosk's defaults: the same read
// at start-up and on every reconnect, so that both reach the configured databases.
// With ask, a failed connection offers the dialog once ("Нет соединения с БД " + name + "!").
std::unique_ptr<db::Database> openKioskDatabase(IniFile &ini, const QString &section,
                                                const db::AskConnectionParams &ask, Interaction &ui);
// The same without any message: throws DbError when the database cannot be opened.
std::unique_ptr<db::Database> reopenKioskDatabase(const IniFile &ini, const QString &section);

struct KioskStartupHooks {
    // The connection dialog; not offered when "NoDBParam" is set.
    db::AskConnectionParams askConnection;
    // The operator's login window; true when an operator logged in.
    std::function<bool(KioskSession &)> login;
    // Points the messaging client at the access-control server; its result (below 1:
    // no link).
    std::function<int(KioskSession &)> connectMessaging;
    // Starts the updater; the default starts it detached without a shell.
    std::function<bool(const ProgramCommand &)> startUpdater;
    // The computer's name; the default asks the system.
    std::function<QString()> hostName;
};

struct KioskStartupResult {
    enum Kind {
        Ready,
        BadIni,
        NoAccessDb,
        NoTimesheetDb,
        DatabaseFailure, // a statement of the start-up failed (message shown)
        UpdaterStarted,
        UpdaterMissing,
        NewerVersion,
        TerminalNotFound,
        LoginCancelled,
    } kind = Ready;
    QString operatorCardWarning; // shown after the login; empty when the card is usable
};

// The start-up from the connections to the door list. On Ready the operator is logged
// in and the main window may show; every other result has shown its message (through
// ui) and the program ends.
KioskStartupResult runKioskStartup(KioskSession &s, Interaction &ui, const KioskStartupHooks &hooks);

} // namespace tabu::kiosk
