/*
 * Reads and writes the staff schedule rows (STATE) of the access-control database. Door sets are
 * kept as sets of door numbers and stored as a byte mask counted from the smallest door number in
 * DOORSTAB, so both reading and writing call smallestDoor. Each changing method first checks the
 * right through requireEdit, asks its question where it has one, and writes inside one
 * access-control transaction. savePosition, applyDepartment and applyAllDepartments add a protocol
 * record in the timesheet database before committing.
 */
#include "personnel/staffdefaults.h"

#include "access/doormask.h"
#include "base/errors.h"
#include "core/protocol.h"
#include "db/database.h"
#include "personnel/structure.h"

namespace tabu::personnel {

namespace {

// A null column becomes nullopt; any other value is narrowed to int.
std::optional<int> optionalInt(const db::Query &q, int i)
{
    return q.isNull(i) ? std::nullopt : std::optional<int>(int(q.integer(i)));
}

// Pre-order: each node's code comes before its children's, depth first.
void walk(const std::vector<core::DepartmentNode> &nodes, QList<int> &out)
{
    for (const auto &n : nodes) {
        out << n.code;
        walk(n.children, out);
    }
}

} // namespace

void StaffDefaultsService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения штатного расписания!"));
}

// The base that every door mask is counted from, re-read from DOORSTAB on each call.
int StaffDefaultsService::smallestDoor()
{
    return db::Query(*s_.vorta, QStringLiteral("select min(N) from DOORSTAB")).scalar().toInt();
}

QString StaffDefaultsService::departmentName(int dep)
{
    db::Query q(*s_.vorta, QStringLiteral("select NAME, FULL_NAME from DEPARTMENT\nwhere CODE=:pdep"));
    q.bind(QStringLiteral(":pdep"), dep).exec();
    if (!q.next())
        return {};
    // FULL_NAME is used only when the program shows full names and it is not blank after trimming.
    // An unknown code gives an empty string.
    return s_.fullDepartmentNames && !q.text(1).trimmed().isEmpty() ? q.text(1) : q.text(0);
}

QString StaffDefaultsService::professionName(int job)
{
    return db::Query(*s_.vorta, QStringLiteral("select NAME from PROFESSION where PROFESSION_ID=:pJob"))
        .bind(QStringLiteral(":pJob"), job)
        .scalar()
        .toString();
}

std::vector<std::pair<int, QString>> StaffDefaultsService::professions()
{
    std::vector<std::pair<int, QString>> out;
    db::Query q(*s_.vorta, QStringLiteral("select PROFESSION_ID, FULL_NAME, NAME\nfrom PROFESSION\norder by FULL_NAME"));
    q.exec();
    while (q.next())
        out.emplace_back(int(q.integer(0)), q.text(1).trimmed().isEmpty() ? q.text(2) : q.text(1));
    return out;
}

std::optional<QSet<int>> StaffDefaultsService::scope()
{
    const QString deps = s_.keeper.departments.trimmed();
    // "ALL" in any letter case means no restriction. Otherwise each comma-separated code is
    // expanded to its sub-tree and non-numeric pieces are skipped, so "12, x,15" gives the
    // sub-trees of 12 and 15. An empty list gives an empty set, which allows nothing.
    if (deps.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QSet<int> out;
    for (const QString &piece : deps.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = piece.trimmed().toInt(&ok);
        if (ok)
            for (int d : departmentSubtree(*s_.vorta, code))
                out.insert(d);
    }
    return out;
}

std::vector<StaffPosition> StaffDefaultsService::positions(int dep)
{
    std::vector<StaffPosition> out;
    // The base and the door list are read once per call, before the rows.
    const int n0 = smallestDoor();
    const auto all = doors();
    db::Query q(*s_.vorta, QStringLiteral("select CODE, PROFESSION_ID, LEVEL_KD, DOORS,\n  R_IN, P_IN, R_OUT, P_OUT, MAX_AB, "
                                          "COD_KONT\nfrom STATE\nwhere COD_DEP=:pdep\norder by PROFESSION_ID"));
    q.bind(QStringLiteral(":pdep"), dep).exec();
    while (q.next()) {
        StaffPosition p;
        p.code = int(q.integer(0));
        p.profession = int(q.integer(1));
        p.level = int(q.integer(2));
        // Only doors present in the directory are tested, so mask bits of other door numbers do
        // not reach the set.
        const QByteArray mask = q.value(3).toByteArray();
        for (const Door &d : all)
            if (access::doorInMask(mask, n0, d.n))
                p.doors.insert(d.n);
        p.lateArrival = int(q.integer(5));
        p.earlyDeparture = int(q.integer(6));
        p.maxAbsence = int(q.integer(8));
        p.contour = optionalInt(q, 9);
        out.push_back(p);
    }
    return out;
}

void StaffDefaultsService::savePosition(int dep, const StaffPosition &p, bool checkContour)
{
    requireEdit();
    // Refused before any database work when a contour is required but missing.
    if (checkContour && !p.contour)
        throw UserError(kChooseContour);
    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    db::Query q(v, QStringLiteral("update STATE set LEVEL_KD=:pL, DOORS=:pD, P_IN=:pPin, R_OUT=:pRout, MAX_AB=:pMax, "
                                  "COD_KONT=:pKont\nwhere CODE=:pC"));
    q.bind(QStringLiteral(":pL"), p.level)
        .bind(QStringLiteral(":pD"), access::encodeDoorMask(p.doors.values(), smallestDoor(), access::kStoredDoorMaskLength))
        .bind(QStringLiteral(":pPin"), p.lateArrival)
        .bind(QStringLiteral(":pRout"), p.earlyDeparture)
        .bind(QStringLiteral(":pMax"), p.maxAbsence)
        .bind(QStringLiteral(":pC"), p.code);
    // Without a contour, COD_KONT is stored as null.
    if (p.contour)
        q.bind(QStringLiteral(":pKont"), *p.contour);
    else
        q.bindNull(QStringLiteral(":pKont"), QMetaType::Int);
    q.exec();
    // The protocol write and the name lookups run while the STATE update is still uncommitted, and
    // commit comes only after them. If any of them throws, the update is not committed.
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kStaffDefaults, QStringLiteral("Изменение настроек штатного расписания"),
               QStringLiteral("Подразделение: ") + departmentName(dep) + QStringLiteral("   Должность: ") +
                   professionName(p.profession),
               s_.actor());
    t.commit();
}

bool StaffDefaultsService::writeDepartment(int dep)
{
    db::Database &v = *s_.vorta;
    db::Query d(v, QStringLiteral("select COD_KONT, P_IN, R_OUT, MAX_AB from DEPARTMENT where CODE=:pDep"));
    d.bind(QStringLiteral(":pDep"), dep).exec();
    // No DEPARTMENT row, or a null COD_KONT, means no usable defaults, and nothing is written.
    if (!d.next() || d.isNull(0))
        return false;
    const int kont = int(d.integer(0)), pIn = int(d.integer(1)), rOut = int(d.integer(2)), maxAb = int(d.integer(3));
    // The read is finished before the updates on the same database.
    d.finish();
    // DOORS is copied by a subquery straight from DEPARTMENT, so the stored mask bytes are taken
    // as they are, without being re-encoded.
    db::Query(v, QStringLiteral("update STATE set\n DOORS=(select DOORS from DEPARTMENT where CODE=:pDep)\nwhere COD_DEP=:pDep1"))
        .bind(QStringLiteral(":pDep"), dep)
        .bind(QStringLiteral(":pDep1"), dep)
        .exec();
    // LEVEL_KD comes from the program-wide newLevel, not from the department.
    db::Query(v, QStringLiteral("update STATE set\n COD_KONT=:pKont,\n P_IN=:pPIn,\n R_OUT=:pROut,\n MAX_AB=:pMax,\n "
                                "LEVEL_KD=:pLvl\nwhere COD_DEP=:pDep"))
        .bind(QStringLiteral(":pKont"), kont)
        .bind(QStringLiteral(":pPIn"), pIn)
        .bind(QStringLiteral(":pROut"), rOut)
        .bind(QStringLiteral(":pMax"), maxAb)
        .bind(QStringLiteral(":pLvl"), s_.params.newLevel)
        .bind(QStringLiteral(":pDep"), dep)
        .exec();
    return true;
}

bool StaffDefaultsService::applyDepartment(int dep, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Присвоить всему подразделению маску проходов, уровень доступа, входной контур и "
                                   "интервалы, заданные по умолчанию?")))
        return false;
    // The name is read first so both error messages below can show it.
    const QString name = departmentName(dep);
    // Repeats writeDepartment's conditions so each case is reported as an error. Once these pass,
    // the false result of writeDepartment cannot occur and is not checked.
    db::Query d(*s_.vorta, QStringLiteral("select COD_KONT from DEPARTMENT where CODE=:pDep"));
    d.bind(QStringLiteral(":pDep"), dep).exec();
    if (!d.next())
        throw UserError(QStringLiteral("Не найдены настройки по умолчанию для подразделения ") + name + u'!');
    if (d.isNull(0))
        throw UserError(QStringLiteral("В настройках по умолчанию не указан входной контур для подразделения ") + name + u'!');
    d.finish();
    db::Transaction t(*s_.vorta);
    writeDepartment(dep);
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kStaffDefaults, QStringLiteral("Изменение настроек штатного расписания"),
               QStringLiteral("Всему подразделению ") + name, s_.actor());
    t.commit();
    return true;
}

int StaffDefaultsService::applyAllDepartments(Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Присвоить всем должностям во всех подразделениях маску проходов, входной контур и "
                                   "интервалы, заданные по умолчанию?")))
        return -1;
    const QString deps = s_.keeper.departments.trimmed();
    const bool all = deps.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0;
    QList<int> codes;
    // The tree follows the timekeeper's department list, or every department for "ALL", and walk
    // flattens it into codes.
    walk(BuildTree(*s_.vorta, all, all ? QString() : deps, s_.fullDepartmentNames), codes);
    int written = 0;
    db::Transaction t(*s_.vorta);
    // Departments without defaults or without a contour are passed over silently and are not
    // counted.
    for (int dep : codes)
        if (writeDepartment(dep))
            ++written;
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kStaffDefaults, QStringLiteral("Изменение настроек штатного расписания"),
               QStringLiteral("Всем должностям во всех подразделениях"), s_.actor());
    t.commit();
    return written;
}

int StaffDefaultsService::applyProfession(const ProfessionDefaults &d, Interaction &ui)
{
    requireEdit();
    if (d.profession <= 0)
        throw UserError(kChooseProfession);
    const std::optional<QSet<int>> allowed = scope();
    const QByteArray mask = access::encodeDoorMask(d.doors.values(), smallestDoor(), access::kStoredDoorMaskLength);
    db::Database &v = *s_.vorta;
    // Rows are gathered and filtered by scope first, and the read query is closed when its block
    // ends, before the transaction opens.
    QList<std::pair<int, int>> rows; // CODE, COD_DEP
    {
        db::Query q(v, QStringLiteral("select CODE, COD_DEP from STATE\nwhere PROFESSION_ID=:pJob"));
        q.bind(QStringLiteral(":pJob"), d.profession).exec();
        while (q.next())
            if (!allowed || allowed->contains(int(q.integer(1))))
                rows.append({int(q.integer(0)), int(q.integer(1))});
    }
    db::Transaction t(v);
    // Without a contour, the statement leaves out COD_KONT, so every row keeps its own.
    db::Query upd(v, d.contour ? QStringLiteral("update STATE set\n Level_KD=:pL,\n P_IN=:pPin,\n R_OUT=:pRout,\n "
                                                "MAX_AB=:pMax,\n COD_KONT=:pKont,\n DOORS=:pD\nwhere CODE=:pC")
                               : QStringLiteral("update STATE set\n Level_KD=:pL,\n P_IN=:pPin,\n R_OUT=:pRout,\n "
                                                "MAX_AB=:pMax,\n DOORS=:pD\nwhere CODE=:pC"));
    // One prepared statement is re-bound and run for each collected row.
    for (const auto &[code, dep] : rows) {
        upd.bind(QStringLiteral(":pL"), d.level)
            .bind(QStringLiteral(":pPin"), d.lateArrival)
            .bind(QStringLiteral(":pRout"), d.earlyDeparture)
            .bind(QStringLiteral(":pMax"), d.maxAbsence)
            .bind(QStringLiteral(":pD"), mask)
            .bind(QStringLiteral(":pC"), code);
        if (d.contour)
            upd.bind(QStringLiteral(":pKont"), *d.contour);
        upd.exec();
    }
    t.commit();
    // Informs only after the commit has succeeded.
    ui.inform(QStringLiteral("Обновление завершено!"));
    return int(rows.size());
}

int StaffDefaultsService::fillFromPersonnel()
{
    requireEdit();
    // wanted drops repeated pairs, and order keeps each pair's first appearance in DEPARTMENT_ID
    // order.
    QSet<std::pair<int, int>> wanted;
    QList<std::pair<int, int>> order;
    {
        db::Query q(*s_.timesheet, QStringLiteral("select DEPARTMENT_ID, PROFESSION_ID from TABU_PERSONNEL\norder by DEPARTMENT_ID"));
        q.exec();
        while (q.next()) {
            const std::pair<int, int> key{int(q.integer(0)), int(q.integer(1))};
            if (!wanted.contains(key)) {
                wanted.insert(key);
                order << key;
            }
        }
    }
    db::Database &v = *s_.vorta;
    db::Query exists(v, QStringLiteral("select CODE from STATE\nwhere (COD_DEP=:pDep) and (PROFESSION_ID=:pJob)"));
    db::Query ins(v, QStringLiteral("insert into STATE ( COD_DEP, PROFESSION_ID)\nvalues ( :pDep, :pJob)"));
    int inserted = 0;
    db::Transaction t(v);
    for (const auto &[dep, job] : order) {
        // The existence query is finished after each check so it can be re-bound for the next
        // pair.
        exists.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pJob"), job).exec();
        const bool has = exists.next();
        exists.finish();
        if (has)
            continue;
        // Only the two key columns are given values; this run writes no protocol record.
        ins.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pJob"), job).exec();
        ++inserted;
    }
    t.commit();
    return inserted;
}

} // namespace tabu::personnel
