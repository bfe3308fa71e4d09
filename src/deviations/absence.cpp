/*
 * Keeps absence types, their links to report columns and employees' absences in the timesheet
 * database, and answers which absence applies to an employee on a given day. AbsenceTypeService
 * and AbsenceService share the state s_: the timesheet and access databases, the clock and the
 * actor, while canEdit and canView gate their methods. Changes run in one timesheet transaction,
 * and absence changes also write a protocol entry inside it; store does that work for both save
 * and saveAll. FindAbs and absencesOnDay serve the calculation and read only absences whose type
 * row exists.
 */
#include "deviations/absence.h"

#include "base/errors.h"
#include "core/protocol.h"
#include "db/database.h"

#include <QSet>

namespace tabu::deviations {

namespace {

// Protocol event texts for a new, a changed and a removed absence.
const QString kEventNew = QStringLiteral("Ввод отсутствия по ув.причине");
const QString kEventChange = QStringLiteral("Изменение отсутствия по ув.причине");
const QString kEventDelete = QStringLiteral("Удаление отсутствия по ув.причине");

// The type's own columns; every other column of TABU_TIPE_ABS maps types to reports.
const QSet<QString> kTypeColumns = {QStringLiteral("CODE"),  QStringLiteral("NAIM_K"), QStringLiteral("NAIM_D"),
                                    QStringLiteral("WTIME"), QStringLiteral("WDAY"),   QStringLiteral("PDAY"),
                                    QStringLiteral("INREP")};

// Flags are stored as the text "1" or "0"; readers treat any other value as false.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// An identifier in double quotes; only names read from the database itself get here.
QString quoted(const QString &name)
{
    // Embedded quotes are doubled, so a"b becomes "a""b".
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

QString protocolObject(const QString &name, Moment start, const std::optional<Moment> &end)
{
    // An open-ended absence leaves the text after "по" empty.
    return name + QStringLiteral(": с ") + start.toShortDate() + QStringLiteral(" по ")
           + (end ? end->toShortDate() : QString());
}

// The column order matches absenceFrom. The left join keeps an absence whose type row is gone,
// giving it an empty typeName.
const QString kAbsenceColumns = QStringLiteral(
    "select a.CODE, a.USER_ID, a.COD_ABS, a.DAT_N, a.DAT_K, a.COMMEN, t.NAIM_D\n"
    "from TABU_ABSENCE a left join TABU_TIPE_ABS t on a.COD_ABS = t.CODE\n");

Absence absenceFrom(db::Query &q)
{
    Absence a;
    a.code = int(q.integer(0));
    a.userId = int(q.integer(1));
    a.type = int(q.integer(2));
    // A null DAT_N gives a default Moment; a null DAT_K leaves end empty, which means open-ended.
    a.start = q.moment(3).value_or(Moment()).startOfDay();
    if (const auto e = q.moment(4))
        a.end = e->startOfDay();
    a.comment = q.text(5);
    a.typeName = q.text(6);
    return a;
}

// Expects the columns CODE, NAIM_K, NAIM_D, WTime, WDay, PDay, InRep in that order.
AbsenceType typeFrom(db::Query &q)
{
    AbsenceType t;
    t.code = int(q.integer(0));
    t.naimK = q.text(1);
    t.naimD = q.text(2);
    t.wTime = q.text(3) == u"1";
    t.wDay = q.text(4) == u"1";
    t.pDay = q.text(5) == u"1";
    t.inRep = q.text(6) == u"1";
    return t;
}

} // namespace

// ---- types

void AbsenceTypeService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения типов исключений!"));
}

// Every type in code order; neither lookup checks rights.
std::vector<AbsenceType> AbsenceTypeService::types()
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_K, NAIM_D, WTime, WDay, PDay, InRep\n"
                                              "from TABU_TIPE_ABS order by CODE"));
    q.exec();
    std::vector<AbsenceType> out;
    while (q.next())
        out.push_back(typeFrom(q));
    return out;
}

std::optional<AbsenceType> AbsenceTypeService::type(int code)
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_K, NAIM_D, WTime, WDay, PDay, InRep\n"
                                              "from TABU_TIPE_ABS where CODE = :pCD"));
    q.bind(QStringLiteral(":pCD"), code).exec();
    if (!q.next())
        return std::nullopt;
    return typeFrom(q);
}

// Names are trimmed and cut to 25 and 120 characters before the emptiness check, so a name of only
// spaces is refused. Code 0 inserts and takes the new code from the database; any other code
// updates and fails when no row has it.
AbsenceType AbsenceTypeService::save(const AbsenceType &t)
{
    requireEdit();
    AbsenceType out = t;
    out.naimK = t.naimK.trimmed().left(25);
    out.naimD = t.naimD.trimmed().left(120);
    if (out.naimK.isEmpty())
        throw UserError(QStringLiteral("Укажите краткое наименование!"));
    if (out.naimD.isEmpty())
        throw UserError(QStringLiteral("Укажите полное наименование!"));
    db::Database &tab = *s_.timesheet;
    db::Transaction tr(tab);
    if (out.code == 0) {
        db::Query q(tab, QStringLiteral("insert into TABU_TIPE_ABS (NAIM_K, NAIM_D, WTime, WDay, PDay, InRep)\n"
                                        "values (:pK, :pD, :pW, :pWD, :pPD, :pIR) returning CODE"));
        q.bind(QStringLiteral(":pK"), out.naimK)
            .bind(QStringLiteral(":pD"), out.naimD)
            .bind(QStringLiteral(":pW"), flag(out.wTime))
            .bind(QStringLiteral(":pWD"), flag(out.wDay))
            .bind(QStringLiteral(":pPD"), flag(out.pDay))
            .bind(QStringLiteral(":pIR"), flag(out.inRep));
        out.code = int(q.scalar().toLongLong());
    } else {
        db::Query q(tab, QStringLiteral("update TABU_TIPE_ABS set NAIM_K = :pK, NAIM_D = :pD, WTime = :pW,\n"
                                        "  WDay = :pWD, PDay = :pPD, InRep = :pIR\nwhere CODE = :pCD"));
        q.bind(QStringLiteral(":pK"), out.naimK)
            .bind(QStringLiteral(":pD"), out.naimD)
            .bind(QStringLiteral(":pW"), flag(out.wTime))
            .bind(QStringLiteral(":pWD"), flag(out.wDay))
            .bind(QStringLiteral(":pPD"), flag(out.pDay))
            .bind(QStringLiteral(":pIR"), flag(out.inRep))
            .bind(QStringLiteral(":pCD"), out.code)
            .exec();
        if (q.rowsAffected() == 0)
            throw UserError(QStringLiteral("Тип исключения не найден!"));
    }
    tr.commit();
    return out;
}

// Returns false without touching the database when the user declines; the usage check and the
// delete share one transaction.
bool AbsenceTypeService::remove(int code, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Удалить запись?")))
        return false;
    db::Database &tab = *s_.timesheet;
    db::Transaction tr(tab);
    // Absences of a removed type would lose their kind: the calculation could no longer
    // excuse those days and the registers would show them without a type.
    const QVariant used = db::Query(tab, QStringLiteral("select count(*) from TABU_ABSENCE where COD_ABS = :pCD"))
                              .bind(QStringLiteral(":pCD"), code)
                              .scalar();
    if (used.toLongLong() > 0)
        throw UserError(
            QStringLiteral("Тип исключения используется в отсутствиях сотрудников и не может быть удален!"));
    db::Query(tab, QStringLiteral("delete from TABU_TIPE_ABS where CODE = :pCD"))
        .bind(QStringLiteral(":pCD"), code)
        .exec();
    tr.commit();
    return true;
}

QStringList AbsenceTypeService::mappingColumns()
{
    // The names as the database reports them for a real statement on the table, so that
    // quoting them later keeps the engine's own spelling.
    db::Query q(*s_.timesheet, QStringLiteral("select * from TABU_TIPE_ABS where 1 = 0"));
    q.exec();
    QStringList out;
    for (int i = 0; i < q.columnCount(); ++i) {
        const QString name = q.columnName(i);
        // The comparison is in upper case, so the type's own columns are excluded whatever case
        // the engine reports.
        if (!kTypeColumns.contains(name.toUpper()))
            out << name;
    }
    return out;
}

// One entry per report layout whose COL_TABS (trimmed, any case) names an existing mapping column,
// carrying the database's spelling of that column. Layouts that name no such column are left out,
// and several layouts may name the same column.
std::vector<ReportMapping> AbsenceTypeService::mappings()
{
    const QStringList columns = mappingColumns();
    db::Database &tab = *s_.timesheet;
    db::Query q(tab, QStringLiteral("select CODE, NAIM_K, COL_TABS from TAB_REP order by CODE"));
    q.exec();
    std::vector<ReportMapping> out;
    while (q.next()) {
        const QString wanted = q.text(2).trimmed();
        for (const QString &c : columns) {
            if (c.compare(wanted, Qt::CaseInsensitive) == 0) {
                out.push_back(ReportMapping{int(q.integer(0)), q.text(1), c, {}});
                break;
            }
        }
    }
    // Choices are the layout's report columns as code and title, ordered by NUMCOL and then CODE.
    for (ReportMapping &m : out) {
        db::Query cq(tab,
                     QStringLiteral("select CODE, TTL_COL from TAB_REP_COL where COD_TR = :pTR order by NUMCOL, CODE"));
        cq.bind(QStringLiteral(":pTR"), m.report).exec();
        while (cq.next())
            m.choices.emplace_back(int(cq.integer(0)), cq.text(1));
    }
    return out;
}

// Names are checked against the live columns before the statement runs, since they are pasted into
// its text. The check is case-sensitive, so names must come spelled as mappings() gives them.
std::vector<TypeMapping> AbsenceTypeService::mappingRows(const std::vector<ReportMapping> &mappings)
{
    QString sql = QStringLiteral("select CODE, NAIM_D");
    for (const ReportMapping &m : mappings)
        sql += QStringLiteral(", ") + quoted(m.column);
    sql += QStringLiteral("\nfrom TABU_TIPE_ABS order by CODE");
    const QStringList allowed = mappingColumns();
    for (const ReportMapping &m : mappings)
        if (!allowed.contains(m.column))
            throw UserError(QStringLiteral("Колонка ") + m.column
                            + QStringLiteral(" отсутствует в таблице TABU_TIPE_ABS!"));
    db::Query q(*s_.timesheet, sql);
    q.exec();
    std::vector<TypeMapping> out;
    while (q.next()) {
        TypeMapping r{int(q.integer(0)), q.text(1), {}};
        for (size_t i = 0; i < mappings.size(); ++i) {
            // Values start at index 2, after CODE and NAIM_D; a null cell means the type has no
            // link for that column.
            const int col = int(i) + 2;
            r.values.push_back(q.isNull(col) ? std::nullopt : std::optional<int>(int(q.integer(col))));
        }
        out.push_back(std::move(r));
    }
    return out;
}

void AbsenceTypeService::setMapping(int typeCode, const QString &column, std::optional<int> reportColumn)
{
    requireEdit();
    const std::vector<ReportMapping> all = mappings();
    const ReportMapping *m = nullptr;
    // With no break, the last matching layout wins; m points into all, which lives until the
    // method returns.
    for (const ReportMapping &x : all)
        if (x.column.compare(column, Qt::CaseInsensitive) == 0)
            m = &x;
    if (!m)
        throw UserError(QStringLiteral("Колонка ") + column + QStringLiteral(" отсутствует в таблице TABU_TIPE_ABS!"));
    if (reportColumn) {
        // Any layout that names the column may offer the value.
        bool known = false;
        // The value must be a report column of some layout on the same column: two layouts on one
        // column offering 5 and 7 together accept both 5 and 7.
        for (const ReportMapping &x : all)
            if (x.column == m->column)
                for (const auto &c : x.choices)
                    known = known || c.first == *reportColumn;
        if (!known)
            throw UserError(QStringLiteral("Итоговая колонка не найдена в настройках отчета!"));
    }
    db::Database &tab = *s_.timesheet;
    db::Transaction tr(tab);
    // The column name is the database spelling taken from mappings(), not the caller's text.
    db::Query q(tab, QStringLiteral("update TABU_TIPE_ABS set ") + quoted(m->column)
                         + QStringLiteral(" = :pV where CODE = :pCD"));
    // An empty reportColumn writes null and so clears the link.
    if (reportColumn)
        q.bind(QStringLiteral(":pV"), *reportColumn);
    else
        q.bindNull(QStringLiteral(":pV"), QMetaType::Int);
    q.bind(QStringLiteral(":pCD"), typeCode).exec();
    if (q.rowsAffected() == 0)
        throw UserError(QStringLiteral("Тип исключения не найден!"));
    tr.commit();
}

// ---- absences

bool Absence::inForceOn(Moment day) const
{
    // Both ends count, and an empty end never closes.
    const Moment d = day.startOfDay();
    return start <= d && (!end || *end >= d);
}

void AbsenceService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения отсутствий!"));
}

void AbsenceService::requireView() const
{
    if (!canView())
        throw UserError(QStringLiteral("Недостаточно прав для просмотра отсутствий!"));
}

QString AbsenceService::employeeName(int userId)
{
    db::Query q(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID = :pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        throw UserError(QStringLiteral("Сотрудник не найден!"));
    // Only trailing spaces are removed, so a missing middle name gives "F S" rather than "F S ".
    QString s = q.text(0) + u' ' + q.text(1) + u' ' + q.text(2);
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

std::vector<Absence> AbsenceService::ofEmployee(int userId, Moment d1, Moment d2)
{
    requireView();
    // Selects absences that overlap the range: started by d2 and not ended before d1, with both
    // bounds cut to days first.
    db::Query q(*s_.timesheet, kAbsenceColumns
                                   + QStringLiteral("where (a.USER_ID = :pID) and (a.DAT_N <= :pD2)\n"
                                                    "  and ((a.DAT_K >= :pD1) or (a.DAT_K is null))\n"
                                                    "order by a.DAT_N, a.CODE"));
    q.bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pD1"), d1.startOfDay())
        .bind(QStringLiteral(":pD2"), d2.startOfDay())
        .exec();
    std::vector<Absence> out;
    while (q.next())
        out.push_back(absenceFrom(q));
    return out;
}

std::vector<Absence> AbsenceService::all(Moment d1, Moment d2)
{
    requireView();
    db::Query q(*s_.timesheet,
                kAbsenceColumns
                    + QStringLiteral("where (a.DAT_N <= :pD2) and ((a.DAT_K >= :pD1) or (a.DAT_K is null))\n"
                                     "order by a.USER_ID, a.DAT_N, a.CODE"));
    q.bind(QStringLiteral(":pD1"), d1.startOfDay()).bind(QStringLiteral(":pD2"), d2.startOfDay()).exec();
    std::vector<Absence> out;
    while (q.next())
        out.push_back(absenceFrom(q));
    return out;
}

std::optional<Absence> AbsenceService::absence(int code)
{
    requireView();
    db::Query q(*s_.timesheet, kAbsenceColumns + QStringLiteral("where a.CODE = :pCD"));
    q.bind(QStringLiteral(":pCD"), code).exec();
    if (!q.next())
        return std::nullopt;
    return absenceFrom(q);
}

// Validates and writes without a rights check or a transaction of its own; save and saveAll supply
// both.
Absence AbsenceService::store(const Absence &in)
{
    Absence a = in;
    // A start at or before the default Moment counts as unset.
    if (a.start <= Moment())
        throw UserError(QStringLiteral("Укажите дату начала!"));
    a.start = a.start.startOfDay();
    if (a.end) {
        a.end = a.end->startOfDay();
        // An end before the start is moved up to the start, giving a one-day absence.
        if (*a.end < a.start)
            a.end = a.start;
    }
    a.comment = a.comment.left(255);
    const auto type = AbsenceTypeService(s_).type(a.type);
    if (!type)
        throw UserError(QStringLiteral("Укажите тип исключения!"));
    // The type name comes from the stored type, not from the input.
    a.typeName = type->naimD;
    db::Database &tab = *s_.timesheet;
    bool isNew = a.code == 0;
    if (!isNew) {
        // The employee of a stored absence never changes.
        const auto old = absence(a.code);
        if (!old)
            throw UserError(QStringLiteral("Запись об отсутствии не найдена!"));
        a.userId = old->userId;
    }
    // Looked up before any write, so an unknown employee stops the save with nothing written.
    const QString name = employeeName(a.userId);
    if (isNew) {
        db::Query q(tab, QStringLiteral("insert into TABU_ABSENCE (USER_ID, COD_ABS, DAT_N, DAT_K, COMMEN)\n"
                                        "values (:pID, :pT, :pDN, :pDK, :pC) returning CODE"));
        q.bind(QStringLiteral(":pID"), a.userId)
            .bind(QStringLiteral(":pT"), a.type)
            .bind(QStringLiteral(":pDN"), a.start)
            .bind(QStringLiteral(":pDK"), a.end)
            .bind(QStringLiteral(":pC"), a.comment);
        a.code = int(q.scalar().toLongLong());
    } else {
        db::Query(tab,
                  QStringLiteral("update TABU_ABSENCE set COD_ABS = :pT, DAT_N = :pDN, DAT_K = :pDK, COMMEN = :pC\n"
                                 "where CODE = :pCD"))
            .bind(QStringLiteral(":pT"), a.type)
            .bind(QStringLiteral(":pDN"), a.start)
            .bind(QStringLiteral(":pDK"), a.end)
            .bind(QStringLiteral(":pC"), a.comment)
            .bind(QStringLiteral(":pCD"), a.code)
            .exec();
    }
    // The protocol entry goes to the timesheet database inside the caller's transaction.
    core::Protocol(tab, *s_.clock)
        .write(core::event::kAbsenceEdit, isNew ? kEventNew : kEventChange, protocolObject(name, a.start, a.end),
               s_.actor(), a.typeName);
    return a;
}

Absence AbsenceService::save(const Absence &a)
{
    requireEdit();
    db::Transaction tr(*s_.timesheet);
    Absence out = store(a);
    tr.commit();
    return out;
}

// One transaction covers the whole list: the first failing row throws before the commit, so
// nothing from the list is committed. The error names the row from rowNumbers, or its 1-based
// index when rowNumbers is shorter.
void AbsenceService::saveAll(const std::vector<Absence> &list, const std::vector<int> &rowNumbers)
{
    requireEdit();
    db::Transaction tr(*s_.timesheet);
    for (size_t i = 0; i < list.size(); ++i) {
        const int row = i < rowNumbers.size() ? rowNumbers[i] : int(i) + 1;
        try {
            store(list[i]);
        } catch (const std::exception &e) {
            throw UserError(QStringLiteral("Строка ") + QString::number(row) + QStringLiteral(": ")
                            + failureText(e, QStringLiteral("записи отсутствия")));
        }
    }
    tr.commit();
}

bool AbsenceService::remove(int code, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Удалить запись?")))
        return false;
    db::Database &tab = *s_.timesheet;
    db::Transaction tr(tab);
    // Read before the delete, to build the protocol text.
    const auto old = absence(code);
    if (!old)
        throw UserError(QStringLiteral("Запись об отсутствии не найдена!"));
    const QString name = employeeName(old->userId);
    db::Query(tab, QStringLiteral("delete from TABU_ABSENCE where CODE = :pCD"))
        .bind(QStringLiteral(":pCD"), code)
        .exec();
    core::Protocol(tab, *s_.clock)
        .write(core::event::kAbsenceDelete, kEventDelete, protocolObject(name, old->start, old->end), s_.actor(),
               QString());
    tr.commit();
    return true;
}

// ---- what the calculation reads

namespace {

// The inner join skips absences whose type row is gone. Callers append their own user filter and
// order.
const QString kOnDay = QStringLiteral("select a.USER_ID, a.COD_ABS, t.NAIM_K, t.WTime, t.WDay, t.PDay\n"
                                      "from TABU_ABSENCE a inner join TABU_TIPE_ABS t on a.COD_ABS = t.CODE\n"
                                      "where (a.DAT_N <= :pD) and ((a.DAT_K >= :pD) or (a.DAT_K is null))");

AbsenceOnDay onDayFrom(db::Query &q)
{
    // Column 0, the user, is read by absencesOnDay, not here.
    return AbsenceOnDay{int(q.integer(1)), q.text(2), q.text(3) == u"1", q.text(4) == u"1", q.text(5) == u"1"};
}

} // namespace

std::optional<AbsenceOnDay> FindAbs(db::Database &timesheet, int userId, Moment day)
{
    // When several absences cover the day, the one with the latest start wins, and on a tie the
    // one with the highest code.
    db::Query q(timesheet, kOnDay + QStringLiteral(" and (a.USER_ID = :pID)\norder by a.DAT_N desc, a.CODE desc"));
    q.bind(QStringLiteral(":pD"), day.startOfDay()).bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        return std::nullopt;
    return onDayFrom(q);
}

std::map<int, AbsenceOnDay> absencesOnDay(db::Database &timesheet, Moment day)
{
    // Ascending order: the row that FindAbs would choose comes last and stays.
    db::Query q(timesheet, kOnDay + QStringLiteral("\norder by a.USER_ID, a.DAT_N, a.CODE"));
    q.bind(QStringLiteral(":pD"), day.startOfDay()).exec();
    std::map<int, AbsenceOnDay> out;
    while (q.next())
        out[int(q.integer(0))] = onDayFrom(q);
    return out;
}

} // namespace tabu::deviations
