#pragma once

#include "base/clock.h"
#include "db/database.h"

#include <QString>

namespace tabu::core {

struct SetupResult {
    int accessSteps = 0;       // schema steps applied to the access-control database
    int timesheetSteps = 0;    // schema steps applied to the timesheet database
    bool parametersCreated = false;
    bool adminCreated = false;
    QString adminNick;
    QString generatedPassword; // set when the administrator's password was generated
};

inline const QString kAdminNick = QStringLiteral("admin");

// Creates or upgrades both schemas, puts the parameter row in place when missing, and
// creates the senior timekeeper (code 1, rights and departments "ALL") when missing,
// with the given password or a generated one. Safe to run again: what exists is kept.
SetupResult setUpDatabases(db::Database &vorta, db::Database &timesheet, const QString &adminPassword,
                           const Clock &clock);

// Gives the senior timekeeper (code 1) a new password: the one given, or a generated
// one that is returned. Throws UserError when there is no senior timekeeper.
QString resetAdminPassword(db::Database &timesheet, const QString &password);

// Brings both schemas up to date (start-up of the programs); returns steps applied.
int upgradeSchemas(db::Database &vorta, db::Database &timesheet, const Clock &clock);

} // namespace tabu::core
