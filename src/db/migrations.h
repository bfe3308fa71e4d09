#pragma once

#include "base/clock.h"
#include "db/database.h"

#include <QStringList>

#include <vector>

namespace tabu::db {

// One step of a database's schema. Statements are DDL with the dialect's placeholders
// ({identity}, {datetime}, {varchar:N}, {flag}, {blob}, {text}).
struct Migration {
    int version;
    QString description;
    QStringList statements;
};

// The schema steps of the timesheet database, in order (those of the access-control
// database are in access/schema.h). Each subsystem appends the steps for the tables it
// adds; a step once released never changes.
const std::vector<Migration> &timesheetMigrations();

inline const QString kTimesheetScope = QStringLiteral("timesheet");
inline const QString kAccessScope = QStringLiteral("access");

// The highest step applied for the scope (0 for a new database).
int schemaVersion(Database &db, const QString &scope);
// Applies the missing steps, each in a transaction of its own, and records them in
// TABULON_SCHEMA with the clock's time. Safe to run again and from several programs at
// once. Returns the number of steps applied; throws DbError when a step fails (that step
// is rolled back), and UserError (see checkSchemaNotNewer) before touching a newer database.
int migrate(Database &db, const QString &scope, const std::vector<Migration> &steps, const Clock &clock);

// Refuses (UserError naming both versions) a database whose schema for the scope is
// newer than the last of these steps: it was upgraded by a newer program, and this one
// must not write into tables it does not know.
void checkSchemaNotNewer(Database &db, const QString &scope, const std::vector<Migration> &steps);

} // namespace tabu::db
