#pragma once

#include "base/clock.h"
#include "base/inifile.h"
#include "base/moment.h"
#include "core/protocol.h"
#include "db/database.h"

#include <QString>
#include <QStringList>

namespace tabu::core {

// The logged-in timekeeper.
struct Timekeeper {
    int code = 0;
    QString nick;
    QString fullName;        // surname, name and patronymic, at most 180 characters
    QString rights;          // "ALL" or one character per right
    QString departments;     // "ALL", or department codes joined by ","
    QString workDepartments; // "ALL", or the departments with all their descendants

    bool loggedIn() const { return !nick.isEmpty(); }
    bool allRights() const { return rights == u"ALL"; }
    // The senior timekeeper (code 1) and holders of right "1" administer the system.
    bool isAdministrator() const { return code == 1 || rights.contains(u'1'); }
    // A right is held when the rights are "ALL" or contain its character.
    bool hasRight(QChar right) const { return allRights() || rights.contains(right); }
};

// The calculation parameters copied from TABU_PARAMS at start-up and whenever the
// parameters window saves.
struct Parameters {
    QString weekendCode;         // NmWEnd
    int newLevel = 0;            // NewLevel
    int dismissedUserType = 4;   // TFire, 4 when empty
    bool nightOn = false;
    Duration nightBegin, nightLength;   // zero when off
    bool eveningOn = false;
    Duration eveningBegin, eveningLength; // zero when off
    QString eveningName;         // empty when off
};

// Reads the parameter row; an absent row gives the defaults above.
Parameters readParameters(db::Database &timesheet);

// What every part of the main program reads: who works, where, with which databases.
struct Session {
    db::Database *vorta = nullptr;      // access-control database
    db::Database *timesheet = nullptr;  // timesheet database
    IniFile *ini = nullptr;
    const Clock *clock = nullptr;

    QString programFolder;
    int versionMajor = 0, versionMinor = 0, versionRelease = 0, versionBuild = 0;
    QString hostName;
    int sessionId = 0;                  // U_ID of this run's rows in the work tables
    Timekeeper keeper;
    QString reportFolder;               // ends with "/" when not empty
    Parameters params;
    bool fullDepartmentNames = false;   // FULLDEP of OPERFACTORS is "1"
    bool plantsKnown = false;           // the access-control database has PLANTS

    Actor actor() const { return Actor{keeper.fullName, keeper.nick, hostName}; }
    // The files a written report must never replace: the open SQLite databases with
    // their journal files, and the INI file.
    QStringList protectedFiles() const;
    // Where reports and other files for the user go: the report folder, or the program
    // folder when none is set.
    QString outputFolder() const { return reportFolder.isEmpty() ? programFolder : reportFolder; }
    QString versionText() const
    {
        return QStringLiteral("%1.%2.%3.%4").arg(versionMajor).arg(versionMinor).arg(versionRelease).arg(versionBuild);
    }
};

} // namespace tabu::core
