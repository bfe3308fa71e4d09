/*
 * Brings one scope's schema up to date from an ordered list of steps. migrate first refuses a
 * database whose recorded version is above every step. It then creates the TABULON_SCHEMA table if
 * needed and runs each unrecorded step in its own transaction, recording the step there. Several
 * scopes share that table, each with its own versions.
 */
#include "db/migrations.h"

#include <algorithm>

namespace tabu::db {

namespace {

void ensureVersionTable(Database &db)
{
    if (db.tableExists(QStringLiteral("TABULON_SCHEMA")))
        return;
    // Two programs may race to create it; the loser finds it there.
    try {
        db.exec(db.dialect().expandDdl(QStringLiteral(
            "create table if not exists TABULON_SCHEMA (SCOPE {varchar:20} not null, VERSION integer not null, "
            "DESCRIPTION {varchar:200}, APPLIED {datetime}, primary key (SCOPE, VERSION))")));
    } catch (const DbError &) {
        if (!db.tableExists(QStringLiteral("TABULON_SCHEMA")))
            throw;
    }
}

} // namespace

int schemaVersion(Database &db, const QString &scope)
{
    // With no version table no step has run yet, and the select below would fail on the missing
    // table.
    if (!db.tableExists(QStringLiteral("TABULON_SCHEMA")))
        return 0;
    Query q(db, QStringLiteral("select coalesce(max(VERSION), 0) from TABULON_SCHEMA where SCOPE = :pScope"));
    q.bind(QStringLiteral(":pScope"), scope);
    return q.scalar().toInt();
}

void checkSchemaNotNewer(Database &db, const QString &scope, const std::vector<Migration> &steps)
{
    int known = 0;
    // The highest version counts, not the number of steps: versions 1, 2, 4 … 21 give 21, so a
    // database at 22 is refused.
    for (const Migration &m : steps)
        known = std::max(known, m.version);
    const int found = schemaVersion(db, scope);
    if (found <= known)
        return;
    const QString name = scope == kAccessScope ? QStringLiteral("\"Ворта\"") : QStringLiteral("\"Табулон\"");
    throw UserError(QStringLiteral("Структура БД %1 (%2) новее этой программы: версия схемы в БД %3, программа знает "
                                   "версии до %4. Изменения в этой БД запрещены; обновите программу.")
                        .arg(name, db.description())
                        .arg(found)
                        .arg(known));
}

int migrate(Database &db, const QString &scope, const std::vector<Migration> &steps, const Clock &clock)
{
    // Runs before ensureVersionTable, so a refused database is left untouched.
    checkSchemaNotNewer(db, scope, steps);
    ensureVersionTable(db);
    int applied = 0;
    for (const Migration &m : steps) {
        Transaction t(db);
        // With a dialect lock, a second program waits here until the first commits, then finds the
        // step recorded and skips it.
        const QString lock = db.dialect().migrationLock();
        if (!lock.isEmpty())
            db.exec(lock);
        Query seen(db, QStringLiteral("select count(*) from TABULON_SCHEMA where SCOPE = :pScope and VERSION = :pV"));
        seen.bind(QStringLiteral(":pScope"), scope).bind(QStringLiteral(":pV"), m.version);
        if (seen.scalar().toInt() > 0) {
            t.commit();
            continue;
        }
        for (const QString &s : m.statements)
            db.exec(db.dialect().expandDdl(s));
        Query rec(db, QStringLiteral("insert into TABULON_SCHEMA (SCOPE, VERSION, DESCRIPTION, APPLIED) "
                                     "values (:pScope, :pV, :pD, :pA)"));
        rec.bind(QStringLiteral(":pScope"), scope)
            .bind(QStringLiteral(":pV"), m.version)
            .bindText(QStringLiteral(":pD"), m.description, 200)
            .bind(QStringLiteral(":pA"), clock.now())
            .exec();
        // The step's statements and its record commit together in this transaction.
        t.commit();
        ++applied;
    }
    return applied;
}

} // namespace tabu::db
