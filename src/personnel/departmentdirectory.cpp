/*
 * Reads and writes the department and position directories through one service: `sqlOf` picks the
 * table, key column, key generator, messages and card-transfer statement for the service's
 * `DirectoryKind`, and every method builds its SQL from that choice. `list` reads freely, while
 * `save`, `remove` and `transferToCards` check right 'O' first and write inside one `vorta`
 * transaction each. `findDirectoryRow` then searches the rows that `list` returned.
 */
#include "personnel/departmentdirectory.h"

#include "access/procedures.h"
#include "base/collator.h"
#include "base/errors.h"
#include "db/database.h"

#include <QCollator>

#include <algorithm>

namespace tabu::personnel {

namespace {

// The SQL pieces and message texts that differ between the two directories, so each method is
// written once for both.
struct Sql {
    QString table, key, generator, emptyName, historyColumn, transfer, transferQuestion;
    // Length passed to `bindText` for FULL_NAME in `save`: 255 for departments, 100 for positions.
    int fullLength;
};

// Any kind other than `Departments` gets the position set. The two sets are function-local
// statics, built once on first call, so the returned reference stays valid.
const Sql &sqlOf(DirectoryKind kind)
{
    static const Sql deps{
        QStringLiteral("DEPARTMENT"),
        QStringLiteral("CODE"),
        QStringLiteral("GEN_DEP"),
        QStringLiteral("Краткое наименование подразделения не может быть пустым!"),
        QStringLiteral("DEPARTMENT_ID"),
        QStringLiteral("update CLITAB set DEPAR=:pN\nwhere N in (select CLI_N from PERSONNEL where "
                       "(DEPARTMENT_ID=:pDep)\nand (CLI_N is not null))"),
        QStringLiteral("Произвести изменение наименования подразделения в выданных карточках его сотрудников?"),
        255};
    static const Sql jobs{
        QStringLiteral("PROFESSION"),
        QStringLiteral("PROFESSION_ID"),
        QStringLiteral("GEN_JOB"),
        QStringLiteral("Краткое наименование должности не может быть пустым!"),
        QStringLiteral("PROFESSION_ID"),
        QStringLiteral("update CLITAB set JOB=:pN\nwhere N in (select CLI_N from PERSONNEL where "
                       "(PROFESSION_ID=:pDep)\nand (CLI_N is not null))"),
        QStringLiteral("Произвести изменение наименования должности в выданных карточках сотрудников?"),
        100};
    // Only two kinds exist, so a plain comparison picks the set.
    return kind == DirectoryKind::Departments ? deps : jobs;
}

// Every change to either directory goes through this check before any question is asked or
// anything is written.
void requireEdit(const core::Session &s)
{
    if (!s.keeper.hasRight(u'O'))
        throw UserError(QStringLiteral("Недостаточно прав для изменения справочника!"));
}

} // namespace

// Reads the whole table with no filter and does the ordering in C++, because the database ordering
// would not follow Russian collation.
std::vector<DirectoryRow> DirectoryService::list()
{
    const Sql &q0 = sqlOf(kind_);
    db::Query q(*s_.vorta, QStringLiteral("select ") + q0.key
                               + QStringLiteral(", NAME, FULL_NAME, CYPHER, DATE_START, DATE_END from ") + q0.table);
    q.exec();
    std::vector<DirectoryRow> rows;
    while (q.next())
        rows.push_back({int(q.integer(0)), q.text(1), q.text(2), q.text(3), q.moment(4), q.moment(5)});
    // Rows whose short names collate equal fall back to ascending code. For example, two rows
    // named "Цех" with codes 7 and 3 come out as 3 then 7, so the order does not depend on the
    // order the database returned.
    const QCollator coll = russianCollator();
    std::stable_sort(rows.begin(), rows.end(), [&](const DirectoryRow &a, const DirectoryRow &b) {
        const int c = coll.compare(a.name, b.name);
        return c != 0 ? c < 0 : a.code < b.code;
    });
    return rows;
}

// Takes the row by value so it can fill in the full name and the new key before binding, then
// return that key.
int DirectoryService::save(DirectoryRow row)
{
    requireEdit(s_);
    const Sql &q0 = sqlOf(kind_);
    if (row.name.trimmed().isEmpty())
        throw UserError(q0.emptyName);
    // A blank full name is replaced by the short name as typed, untrimmed, before it is written.
    if (row.fullName.trimmed().isEmpty())
        row.fullName = row.name;
    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    // Code 0 is the only marker of a row that has not been saved yet, so a caller must leave it at
    // 0 to insert and must pass the stored key to update.
    const bool isNew = row.code == 0;
    if (isNew)
        row.code = access::SqlProcedures(v).GetIdObject(q0.generator);
    const QString sql =
        isNew
            ? QStringLiteral("insert into ") + q0.table + QStringLiteral(" (") + q0.key
                  + QStringLiteral(", NAME, FULL_NAME, CYPHER, DATE_START, DATE_END) values (:pKey, :pName, :pFull, "
                                   ":pCypher, :pStart, :pEnd)")
            : QStringLiteral("update ") + q0.table
                  + QStringLiteral(
                      " set NAME=:pName, FULL_NAME=:pFull, CYPHER=:pCypher, DATE_START=:pStart, DATE_END=:pEnd where ")
                  + q0.key + QStringLiteral("=:pKey");
    // Short name and cypher are bound with lengths 64 and 10. The full name uses the kind's own
    // length.
    db::Query q(v, sql);
    q.bind(QStringLiteral(":pKey"), row.code)
        .bindText(QStringLiteral(":pName"), row.name, 64)
        .bindText(QStringLiteral(":pFull"), row.fullName, q0.fullLength)
        .bindText(QStringLiteral(":pCypher"), row.cypher, 10)
        .bind(QStringLiteral(":pStart"), row.dateStart)
        .bind(QStringLiteral(":pEnd"), row.dateEnd)
        .exec();
    // The key is returned only after a successful commit. For an update it equals the code passed
    // in.
    t.commit();
    return row.code;
}

// The rights check comes before the question, so a user without right 'O' is never asked.
bool DirectoryService::remove(int code, Interaction &ui)
{
    requireEdit(s_);
    // The user is asked before the history check runs. A row that is still referenced therefore
    // gets the refusal only after the user has said Yes.
    if (!ui.confirm(QStringLiteral("Удалить запись?")))
        return false;
    const Sql &q0 = sqlOf(kind_);
    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    // Every PERS_HISTORY row counts, closed or open. Only the kind's own column (DEPARTMENT_ID or
    // PROFESSION_ID) is tested.
    const QVariant used = db::Query(v, QStringLiteral("select count(*) from PERS_HISTORY where ") + q0.historyColumn
                                           + QStringLiteral("=:pDep"))
                              .bind(QStringLiteral(":pDep"), code)
                              .scalar();
    // Throwing here leaves the transaction uncommitted, so the delete below is never reached.
    if (used.toLongLong() > 0)
        throw UserError(kDeleteWithHistory);
    db::Query(v,
              QStringLiteral("delete from ") + q0.table + QStringLiteral(" where ") + q0.key + QStringLiteral("=:pKey"))
        .bind(QStringLiteral(":pKey"), code)
        .exec();
    t.commit();
    return true;
}

// The statement updates only cards of PERSONNEL rows that have a card number (CLI_N is not null).
// Employees without a card are skipped.
std::optional<long long> DirectoryService::transferToCards(const DirectoryRow &row, Interaction &ui)
{
    requireEdit(s_);
    // An unsaved row (code 0) or a blank name returns nullopt before the user is asked, the same
    // result as a No.
    if (row.name.trimmed().isEmpty() || row.code == 0)
        return std::nullopt;
    const Sql &q0 = sqlOf(kind_);
    if (!ui.confirm(q0.transferQuestion))
        return std::nullopt;
    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    db::Query q(v, q0.transfer);
    q.bindText(QStringLiteral(":pN"), row.name, kind_ == DirectoryKind::Departments ? 255 : 100)
        .bind(QStringLiteral(":pDep"), row.code)
        .exec();
    // The count is read before the commit. For example, a department whose 12 employees hold 9
    // cards yields 9.
    const long long n = q.rowsAffected();
    t.commit();
    return n;
}

// Both the needle and each field prefix are upper-cased, so "цех" finds "Цех 3". Searching from
// the row after the current hit gives "find next".
int findDirectoryRow(const std::vector<DirectoryRow> &rows, const QString &text, bool byCode, int from)
{
    const QString needle = text.toUpper();
    if (needle.isEmpty())
        return -1;
    // A negative `from` is clamped to 0. A `from` at or past the end finds nothing.
    for (int i = std::max(0, from); i < int(rows.size()); ++i) {
        const QString &field = byCode ? rows[size_t(i)].cypher : rows[size_t(i)].name;
        // Compares only the first needle.size() characters. A field shorter than the needle yields
        // a shorter prefix, which can never equal it.
        if (field.left(needle.size()).toUpper() == needle)
            return i;
    }
    return -1;
}

} // namespace tabu::personnel
