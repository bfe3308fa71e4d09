#pragma once

#include "base/clock.h"
#include "core/protocol.h"
#include "db/database.h"

#include <QString>

#include <functional>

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

// Receives the senior timekeeper's new password just before it is committed (generated
// tells whether nobody has seen it yet). An exception from it rolls the change back: a
// password that could not be handed to anybody must not lock the administrator out.
using PasswordHandover = std::function<void(const QString &password, bool generated)>;

// Creates or upgrades both schemas, puts the parameter row in place when missing, and
// creates the senior timekeeper (code 1, rights and departments "ALL") when missing,
// with the given password or a generated one. Safe to run again: what exists is kept.
SetupResult setUpDatabases(db::Database &vorta, db::Database &timesheet, const QString &adminPassword,
                           const Clock &clock, const PasswordHandover &handover = {});

// Whether the timesheet database already holds the senior timekeeper (false before
// its schema exists).
bool hasSeniorTimekeeper(db::Database &timesheet);

// Gives the senior timekeeper (code 1) a new password, the one given or a generated
// one, and records the change in the work protocol as `who`. Returns the generated
// password (empty when one was given). Throws UserError when there is no senior
// timekeeper.
QString resetAdminPassword(db::Database &timesheet, const QString &password, const Actor &who, const Clock &clock,
                           const PasswordHandover &handover = {});

// Brings both schemas up to date (start-up of the programs); returns steps applied.
int upgradeSchemas(db::Database &vorta, db::Database &timesheet, const Clock &clock);

} // namespace tabu::core
