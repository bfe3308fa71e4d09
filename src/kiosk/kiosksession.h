#pragma once

#include "base/clock.h"
#include "base/inifile.h"
#include "base/moment.h"
#include "core/protocol.h"
#include "db/database.h"
#include "kiosk/kioskconfig.h"
#include "kiosk/registration.h"

#include <QList>
#include <QString>

#include <memory>

namespace tabu::kiosk {

// The doors of the access-control system: the list, and the rules of the terminal's door.
struct DoorInfo {
    QList<int> doors;              // every N of DOORSTAB, ascending
    access::TerminalAccess access; // first door, the terminal's door number, level count and mask
};

// The logged-in kiosk operator.
struct OperatorState {
    int code = 0;
    int userId = 0;
    QString nick;
    QString fullName; // at most 180 characters
    int card = 0;     // CLI_N of his valid card, 0 when none
    QString cardCode; // NUM_KD of that card: what the reader returns for it
    bool loggedIn() const { return code != 0; }
};

// Everything the kiosk holds for the life of the process.
struct KioskSession {
    IniFile ini;
    std::unique_ptr<db::Database> vorta;     // access-control database
    std::unique_ptr<db::Database> timesheet; // timesheet database
    const Clock *clock = nullptr;

    QString programFolder; // ends with "/"
    QString hostName;
    QString serverName; // the computer of the access-control server
    int versionMajor = 0, versionMinor = 0, versionRelease = 0, versionBuild = 0;
    Terminal terminal;       // terminal.access is filled from the door list at start-up
    QList<int> doorList;     // every N of DOORSTAB, ascending
    QList<int> contourDoors; // SNS_N of the doors of the terminal's contour
    OperatorState op;
    LocalSettings local;

    QString messagingTarget() const { return serverName + QStringLiteral("/vorta_srv"); }
    QString versionText() const
    {
        return QStringLiteral("%1.%2.%3.%4").arg(versionMajor).arg(versionMinor).arg(versionRelease).arg(versionBuild);
    }
    core::Actor actor() const { return core::Actor{op.fullName, op.nick, hostName}; }

    // The kiosk's text log: "log.txt" beside the settings file (the program's folder in
    // a portable installation).
    QString logPath() const;
    // Appends one line; a log that cannot be written is skipped.
    void appendLog(const QString &line) const;
    // Creates the log when it is missing.
    void touchLog() const;
};

// "dd.mm.yyyy hh:nn" as the log lines write the time.
QString logTime(Moment m);

} // namespace tabu::kiosk
