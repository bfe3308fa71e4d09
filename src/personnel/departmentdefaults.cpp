/*
 * Loads and stores a department's defaults in its DEPARTMENT row of the access-control database,
 * turning the stored DOORS mask into a set of door numbers N and back. Both directions place bits
 * relative to the smallest N in DOORSTAB, so load and write must agree on that base. save and
 * applyToChildren check right "N" and a chosen contour before opening a transaction, and write
 * performs the two updates and the protocol record for one department.
 */
#include "personnel/departmentdefaults.h"

#include "base/errors.h"
#include "core/protocol.h"
#include "db/database.h"
#include "access/doormask.h"
#include "personnel/structure.h"

namespace tabu::personnel {

namespace {

void requireEdit(const core::Session &s)
{
    if (!s.keeper.hasRight(u'N'))
        throw UserError(QStringLiteral("Недостаточно прав для изменения настроек подразделений!"));
}

// The base the mask's bits count from, passed as n0 to doorInMask and encodeDoorMask.
int smallestDoor(db::Database &vorta)
{
    return db::Query(vorta, QStringLiteral("select min(N) from DOORSTAB")).scalar().toInt();
}

} // namespace

DepartmentDefaults DepartmentDefaultsService::load(int dep)
{
    DepartmentDefaults d;
    db::Query q(*s_.vorta, QStringLiteral("select DOORS, R_IN, P_IN, R_OUT, P_OUT, MAX_AB, COD_KONT, NAME, FULL_NAME\n"
                                          "from DEPARTMENT\nwhere CODE=:pcod"));
    q.bind(QStringLiteral(":pcod"), dep).exec();
    // When no row matches, the struct's defaults are returned: no doors, no contour, 5, 5 and 20.
    if (!q.next())
        return d;
    const QByteArray mask = q.value(0).toByteArray();
    const std::optional<int> contour = q.isNull(6) ? std::nullopt : std::optional<int>(int(q.integer(6)));
    // Tolerances left empty keep the defaults.
    if (!q.isNull(2))
        d.lateArrival = int(q.integer(2));
    if (!q.isNull(3))
        d.earlyDeparture = int(q.integer(3));
    if (!q.isNull(5))
        d.maxAbsence = int(q.integer(5));
    // Every column is read before the query is finished and the door queries below run.
    q.finish();
    const int n0 = smallestDoor(*s_.vorta);
    // Only doors in the directory are tested, so mask bits that match no listed door are not
    // loaded.
    for (const Door &door : doorDirectory(*s_.vorta))
        if (access::doorInMask(mask, n0, door.n))
            d.doors.insert(door.n);
    d.contour = contour;
    return d;
}

void DepartmentDefaultsService::write(int dep, const DepartmentDefaults &d, int n0)
{
    db::Database &v = *s_.vorta;
    db::Query(v, QStringLiteral("update DEPARTMENT set DOORS=:pDoors where CODE=:pcod"))
        .bind(QStringLiteral(":pDoors"), access::encodeDoorMask(d.doors.values(), n0, access::kStoredDoorMaskLength))
        .bind(QStringLiteral(":pcod"), dep)
        .exec();
    db::Query(v, QStringLiteral("update DEPARTMENT set\n  COD_KONT=:pKont,\n  P_IN=:pPin,\n  R_OUT=:pRout,\n  "
                                "MAX_AB=:pMax\nwhere CODE=:pcod"))
        .bind(QStringLiteral(":pKont"), *d.contour)
        .bind(QStringLiteral(":pPin"), d.lateArrival)
        .bind(QStringLiteral(":pRout"), d.earlyDeparture)
        .bind(QStringLiteral(":pMax"), d.maxAbsence)
        .bind(QStringLiteral(":pcod"), dep)
        .exec();
    db::Query names(v, QStringLiteral("select NAME, FULL_NAME from DEPARTMENT\nwhere CODE=:pdep"));
    names.bind(QStringLiteral(":pdep"), dep).exec();
    QString text;
    if (names.next())
        text = s_.fullDepartmentNames && !names.text(1).trimmed().isEmpty() ? names.text(1) : names.text(0);
    names.finish();
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kDepartmentDefaults, QStringLiteral("Изменение настроек для подразделения по умолчанию"),
               QStringLiteral("Подразделение: ") + text, s_.actor());
}

void DepartmentDefaultsService::save(int dep, const DepartmentDefaults &d)
{
    requireEdit(s_);
    if (!d.contour)
        throw UserError(kNoContour);
    db::Transaction t(*s_.vorta);
    write(dep, d, smallestDoor(*s_.vorta));
    t.commit();
}

int DepartmentDefaultsService::applyToChildren(int dep, const DepartmentDefaults &d)
{
    requireEdit(s_);
    if (!d.contour)
        throw UserError(kNoContour);
    QList<int> deps = departmentSubtree(*s_.vorta, dep);
    // Drops the list's first element so dep itself is not written. The returned count is what
    // remains, e.g. three departments below dep give 3.
    deps.removeFirst();
    // Read once, before the transaction, and reused for every child, so all masks share one base.
    const int n0 = smallestDoor(*s_.vorta);
    db::Transaction t(*s_.vorta);
    for (int child : deps)
        write(child, d, n0);
    t.commit();
    return int(deps.size());
}

} // namespace tabu::personnel
