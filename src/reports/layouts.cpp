/*
 * Reads and edits report layouts and their summary columns in the timesheet database through the
 * session's timesheet connection. Every change first passes requireEdit, so a user who is not an
 * administrator gets a UserError before any prompt or write. Layout rows are read from TAB_REP and
 * column rows from TAB_REP_COL, the latter always through readColumn. Column numbers stay unique
 * per layout: saveColumn refuses duplicates and moveColumn swaps numbers through a spare one. A
 * layout's COL_TABS is checked against the mapping columns that mappingColumns reads from the
 * shape of TABU_TIPE_ABS.
 */
#include "reports/layouts.h"

#include "base/collator.h"
#include "base/errors.h"
#include "db/database.h"

#include <algorithm>

namespace tabu::reports {

namespace {

// The columns of TABU_TIPE_ABS that describe a type rather than map it. The list must stay equal
// to the one in monthsheet.cpp, or a layout saved here could be refused when a month sheet is
// loaded.
const QStringList kTypeColumns = {QStringLiteral("CODE"),  QStringLiteral("NAIM_K"), QStringLiteral("NAIM_D"),
                                  QStringLiteral("WTIME"), QStringLiteral("WDAY"),   QStringLiteral("PDAY"),
                                  QStringLiteral("INREP")};

// Expects the column order of the selects in columnByCode and columns: CODE, COD_TR, NUMCOL,
// TTL_COL, KOD_COL, NN.
LayoutColumn readColumn(db::Query &q)
{
    LayoutColumn c;
    c.code = int(q.integer(0));
    c.layout = int(q.integer(1));
    c.number = int(q.integer(2));
    c.title = q.text(3);
    c.subtitle = q.text(4);
    const int nn = int(q.integer(5));
    // Any NN outside 1..3 reads as None, so a stored 0, a null read as 0, or a 7 all give
    // ColumnRole::None.
    c.role = nn >= 1 && nn <= 3 ? ColumnRole(nn) : ColumnRole::None;
    return c;
}

// Empty when no row has that CODE, which moveColumn takes as "nothing to move".
std::optional<LayoutColumn> columnByCode(db::Database &db, int code)
{
    db::Query q(db, QStringLiteral("select CODE, COD_TR, NUMCOL, TTL_COL, KOD_COL, NN from TAB_REP_COL where CODE=:pCD"));
    q.bind(QStringLiteral(":pCD"), code).exec();
    if (!q.next())
        return std::nullopt;
    return readColumn(q);
}

} // namespace

QStringList columnRoleTexts()
{
    // Index 0 is empty to match ColumnRole::None, so an NN value indexes this list directly.
    return {QString(), QStringLiteral("неявки по невыясненным причинам"), QStringLiteral("неоплачиваемые увольнительные"),
            QStringLiteral("потери рабочего времени из-за опозданий, уходов раньше, выходов в течение рабочего дня")};
}

void ReportLayoutService::requireEdit() const
{
    // Each changing method calls this first, before any confirmation is asked.
    if (!canEdit())
        throw UserError(QStringLiteral("Настройка итоговой части табелей доступна только администраторам!"));
}

QStringList ReportLayoutService::mappingColumns()
{
    // The condition matches no rows, so the query yields only the table's column names, in the
    // database's own spelling.
    db::Query q(*s_.timesheet, QStringLiteral("select * from TABU_TIPE_ABS where 1 = 0"));
    q.exec();
    QStringList out;
    for (int i = 0; i < q.columnCount(); ++i)
        if (!kTypeColumns.contains(q.columnName(i).toUpper()))
            out << q.columnName(i);
    return out;
}

std::vector<ReportLayout> ReportLayoutService::layouts()
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_K, COL_TABS from TAB_REP"));
    q.exec();
    std::vector<ReportLayout> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), q.text(2)});
    const QCollator c = russianCollator();
    // The sort is stable, so layouts whose names the collator finds equal keep the order the query
    // returned.
    std::stable_sort(out.begin(), out.end(),
                     [&](const ReportLayout &a, const ReportLayout &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

std::optional<ReportLayout> ReportLayoutService::findByName(const QString &name)
{
    // Both sides are trimmed and upper-cased, so " abc" finds a stored "ABC ". The first match in
    // collated order wins.
    const QString key = name.trimmed().toUpper();
    for (const ReportLayout &l : layouts())
        if (l.name.trimmed().toUpper() == key)
            return l;
    return std::nullopt;
}

ReportLayout ReportLayoutService::saveLayout(const ReportLayout &layout)
{
    requireEdit();
    ReportLayout l = layout;
    l.name = l.name.trimmed();
    if (l.name.isEmpty())
        throw UserError(QStringLiteral("Введите наименование отчета!"));
    // A blank COL_TABS is cleared to an empty string. Any other value must equal, ignoring case,
    // one of mappingColumns. For example, " x1 " with a table column "X1" stores "X1".
    if (!l.colTabs.trimmed().isEmpty()) {
        QString found;
        for (const QString &c : mappingColumns())
            if (c.compare(l.colTabs.trimmed(), Qt::CaseInsensitive) == 0)
                found = c;
        if (found.isEmpty())
            throw UserError(QStringLiteral("В таблице TABU_TIPE_ABS нет колонки \"") + l.colTabs.trimmed()
                            + QStringLiteral("\"!"));
        l.colTabs = found;
    } else {
        l.colTabs.clear();
    }
    db::Database &db = *s_.timesheet;
    // Code 0 means a new layout. The insert returns the generated CODE, which the returned copy
    // then carries.
    if (l.code == 0) {
        db::Query q(db, QStringLiteral("insert into TAB_REP (NAIM_K, COL_TABS) values (:pN, :pC) returning CODE"));
        q.bindText(QStringLiteral(":pN"), l.name, 50).bindText(QStringLiteral(":pC"), l.colTabs, 20).exec();
        q.next();
        l.code = int(q.integer(0));
    } else {
        db::Query q(db, QStringLiteral("update TAB_REP set NAIM_K=:pN, COL_TABS=:pC where CODE=:pCD"));
        q.bindText(QStringLiteral(":pN"), l.name, 50).bindText(QStringLiteral(":pC"), l.colTabs, 20);
        q.bind(QStringLiteral(":pCD"), l.code).exec();
    }
    return l;
}

bool ReportLayoutService::removeLayout(int code, Interaction &ui)
{
    requireEdit();
    // Declining returns false without touching the database.
    if (!ui.confirm(kDeleteRecord))
        return false;
    db::Transaction tx(*s_.timesheet);
    // Columns are deleted before their layout, and the commit comes only after both deletes.
    db::Query(*s_.timesheet, QStringLiteral("delete from TAB_REP_COL where COD_TR=:pCT"))
        .bind(QStringLiteral(":pCT"), code)
        .exec();
    db::Query(*s_.timesheet, QStringLiteral("delete from TAB_REP where CODE=:pCT")).bind(QStringLiteral(":pCT"), code).exec();
    tx.commit();
    return true;
}

std::vector<LayoutColumn> ReportLayoutService::columns(int layout)
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, COD_TR, NUMCOL, TTL_COL, KOD_COL, NN from TAB_REP_COL "
                                              "where COD_TR=:pCD order by NUMCOL, CODE"));
    q.bind(QStringLiteral(":pCD"), layout).exec();
    std::vector<LayoutColumn> out;
    while (q.next())
        out.push_back(readColumn(q));
    return out;
}

LayoutColumn ReportLayoutService::newColumn(int layout)
{
    db::Query q(*s_.timesheet, QStringLiteral("select max(NUMCOL) M from TAB_REP_COL where COD_TR=:pCT"));
    q.bind(QStringLiteral(":pCT"), layout).exec();
    LayoutColumn c;
    c.layout = layout;
    // max is null when the layout has no columns, giving 1. With a highest number of 4 the new
    // column gets 5, whatever gaps lie below.
    c.number = q.next() && !q.isNull(0) ? int(q.integer(0)) + 1 : 1;
    return c;
}

LayoutColumn ReportLayoutService::saveColumn(const LayoutColumn &column)
{
    requireEdit();
    db::Database &db = *s_.timesheet;
    db::Transaction tx(db);
    // The CODE <> check leaves the column's own row out, so saving an existing column under its
    // current number passes. The check and the write run in one transaction.
    db::Query dup(db, QStringLiteral("select CODE from TAB_REP_COL where COD_TR=:pCT and NUMCOL=:pNum and CODE <> :pCD"));
    dup.bind(QStringLiteral(":pCT"), column.layout).bind(QStringLiteral(":pNum"), column.number);
    dup.bind(QStringLiteral(":pCD"), column.code).exec();
    if (dup.next())
        throw UserError(kDuplicateColumnNumber);
    LayoutColumn c = column;
    if (c.code == 0) {
        db::Query q(db, QStringLiteral("insert into TAB_REP_COL (COD_TR, NUMCOL, TTL_COL, KOD_COL, NN) "
                                       "values (:pCT, :pNum, :pT, :pK, :pNN) returning CODE"));
        q.bind(QStringLiteral(":pCT"), c.layout).bind(QStringLiteral(":pNum"), c.number);
        q.bindText(QStringLiteral(":pT"), c.title, 255).bindText(QStringLiteral(":pK"), c.subtitle, 50);
        q.bind(QStringLiteral(":pNN"), int(c.role)).exec();
        q.next();
        c.code = int(q.integer(0));
    } else {
        // COD_TR is not updated, so a stored column stays in the layout it was created in.
        db::Query q(db, QStringLiteral("update TAB_REP_COL set NUMCOL=:pNum, TTL_COL=:pT, KOD_COL=:pK, NN=:pNN "
                                       "where CODE=:pCD"));
        q.bind(QStringLiteral(":pNum"), c.number).bindText(QStringLiteral(":pT"), c.title, 255);
        q.bindText(QStringLiteral(":pK"), c.subtitle, 50).bind(QStringLiteral(":pNN"), int(c.role));
        q.bind(QStringLiteral(":pCD"), c.code).exec();
    }
    tx.commit();
    return c;
}

bool ReportLayoutService::removeColumn(int code, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(kDeleteRecord))
        return false;
    // Runs without a transaction, as a single delete.
    db::Query(*s_.timesheet, QStringLiteral("delete from TAB_REP_COL where CODE=:pCD")).bind(QStringLiteral(":pCD"), code).exec();
    return true;
}

bool ReportLayoutService::moveColumn(int code, bool up)
{
    requireEdit();
    db::Database &db = *s_.timesheet;
    db::Transaction tx(db);
    const auto cur = columnByCode(db, code);
    if (!cur)
        return false;
    const std::vector<LayoutColumn> all = columns(cur->layout);
    const auto it = std::find_if(all.begin(), all.end(), [&](const LayoutColumn &c) { return c.code == code; });
    // False when the column is gone, is already first and asked to go up, or is last and asked to
    // go down.
    if (it == all.end() || (up && it == all.begin()) || (!up && it + 1 == all.end()))
        return false;
    const LayoutColumn &other = up ? *(it - 1) : *(it + 1);
    // free is one above the layout's highest number, so no column holds it during the swap.
    int free = 0;
    for (const LayoutColumn &c : all)
        free = std::max(free, c.number);
    ++free;
    auto setNumber = [&](int colCode, int number) {
        db::Query(db, QStringLiteral("update TAB_REP_COL set NUMCOL=:pNum where CODE=:pCD"))
            .bind(QStringLiteral(":pNum"), number)
            .bind(QStringLiteral(":pCD"), colCode)
            .exec();
    };
    // Example: the column has 2, its lower neighbour 3, and the highest is 5. The column goes to
    // 6, the neighbour to 2, then the column to 3.
    setNumber(cur->code, free);
    setNumber(other.code, cur->number);
    setNumber(cur->code, other.number);
    tx.commit();
    return true;
}

} // namespace tabu::reports
