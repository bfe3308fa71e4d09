#include "db/generator.h"

namespace tabu::db {

int GetGenValue(Database &db, const QString &key)
{
    // One statement: the row lock (PostgreSQL) or the database write lock (SQLite)
    // makes the increment and the read indivisible.
    Query q(db, QStringLiteral("insert into TABU_GEN (NGEN, VGEN) values (:pKey, 1) "
                               "on conflict (NGEN) do update set VGEN = TABU_GEN.VGEN + 1 "
                               "returning VGEN"));
    q.bindText(QStringLiteral(":pKey"), key.trimmed().toUpper(), 30);
    const QVariant v = q.scalar();
    if (!v.isValid())
        throw DbError(QStringLiteral("Генератор ") + key + QStringLiteral(" не выдал значение"));
    return v.toInt();
}

void SetGenValue(Database &db, const QString &key, int value)
{
    Query q(db, QStringLiteral("update TABU_GEN set VGEN = :pV where NGEN = :pKey"));
    q.bind(QStringLiteral(":pV"), value).bindText(QStringLiteral(":pKey"), key.trimmed().toUpper(), 30).exec();
}

} // namespace tabu::db
