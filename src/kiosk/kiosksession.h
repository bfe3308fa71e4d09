#pragma once

#include "base/clock.h"
#include "base/inifile.h"
#include "base/moment.h"
#include "core/protocol.h"
#include "db/database.h"
#include "kiosk/kioskconfig.h"

#include <QString>
#include <QList>

#include <memory>

namespace tabu::kiosk {

// The kiosk's row of TABU_TERMINAL.
struct Terminal {
    int code = 0;          // 0 until the terminal is identified
    QString name;
    int door = 0;          // SNS_N: the reader number under which the kiosk registers
    int contour = 0;       // CodKont, 0 when none
    int level = 0;         // LEVEL_KD: the access level a registration grants, 0 when none
};

// The doors of the access-control system as the access check needs them.
struct DoorInfo {
    QList<int> doors;            // every N of DOORSTAB, ascending
    int firstDoor = 0;           // the smallest N minus 1
    int terminalDoorNumber = 0;  // N of the door whose SNSN is the terminal's door, 0 when none
    int levelCount = 32;         // 256 when the system runs with 256 access levels
    QString levelMask;           // one "0"/"1" per level for the terminal's door; empty when no door matches
};

// The logged-in kiosk operator.
struct OperatorState {
    int code = 0;
    int userId = 0;
    QString nick;
    QString fullName;      // at most 180 characters
    int card = 0;          // CLI_N of his valid card, 0 when none
    QString cardCode;      // NUM_KD of that card: what the reader returns for it
    bool loggedIn() const { return code != 0; }
};

// Everything the kiosk holds for the life of the process.
struct KioskSession {
    IniFile ini;
    std::unique_ptr<db::Database> vorta;      // access-control database
    std::unique_ptr<db::Database> timesheet;  // timesheet database
    const Clock *clock = nullptr;

    QString programFolder;   // ends with "/"
    QString hostName;
    QString serverName;      // the computer of the access-control server
    int versionMajor = 0, versionMinor = 0, versionRelease = 0, versionBuild = 0;
    Terminal terminal;
    DoorInfo doors;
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
