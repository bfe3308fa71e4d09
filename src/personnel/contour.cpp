/*
 * Reads and edits input contours and their door lists in the access-control database reached
 * through s_.vorta, and provides free helpers for door lookups that other code reuses. Each
 * editing method first checks right "N" through the file-local requireEdit and then runs its
 * statements; create and remove wrap theirs in a transaction, while the others run single
 * statements. Protocol records go to the timesheet database through core::Protocol and name the
 * contour by its current name, which is why remove reads the name before deleting. remove asks the
 * user before it checks whether departments and staff positions still refer to the contour.
 */
#include "personnel/contour.h"

#include "access/departments.h"
#include "base/collator.h"
#include "base/errors.h"
#include "core/protocol.h"
#include "db/database.h"

#include <QCollator>

#include <algorithm>

namespace tabu::personnel {

namespace {

// Throws UserError, so an editing method stops before it touches the database when the keeper
// lacks right "N".
void requireEdit(const core::Session &s)
{
    if (!s.keeper.hasRight(u'N'))
        throw UserError(QStringLiteral("Недостаточно прав для изменения входных контуров!"));
}

} // namespace

std::vector<Door> doorDirectory(db::Database &vorta)
{
    db::Query q(vorta, QStringLiteral("select N, SNSN, OPIS from DOORSTAB order by N"));
    q.exec();
    std::vector<Door> out;
    while (q.next())
        out.push_back({int(q.integer(0)), int(q.integer(1)), q.text(2)});
    return out;
}

QList<int> contourDoors(db::Database &vorta, int contour)
{
    // Uses the same subselect text that event-log statements embed, so this list and that filter
    // read the same rows.
    db::Query q(vorta, kContourDoorsSubselect);
    q.bind(QStringLiteral(":pKont"), contour).exec();
    QList<int> out;
    while (q.next())
        out.append(int(q.integer(0)));
    return out;
}

int employeeContour(db::Database &vorta, int dep, int job, int depContour)
{
    access::SqlProcedures procs(vorta);
    return access::FindKontur(procs, dep, job, depContour);
}

std::vector<Contour> ContourService::list()
{
    db::Query q(*s_.vorta, QStringLiteral("select CODE, NAIM from TABU_KONTUR"));
    q.exec();
    std::vector<Contour> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1)});
    const QCollator coll = russianCollator();
    // Sorts in C++ rather than in SQL so that names compare by the Russian collator. Equal names
    // fall back to code: two contours named "Склад" with codes 7 and 3 come out as 3, then 7.
    std::stable_sort(out.begin(), out.end(), [&](const Contour &a, const Contour &b) {
        const int c = coll.compare(a.name, b.name);
        return c != 0 ? c < 0 : a.code < b.code;
    });
    return out;
}

QString ContourService::nameOf(int code)
{
    return db::Query(*s_.vorta, QStringLiteral("select NAIM from TABU_KONTUR where CODE=:pKont"))
        .bind(QStringLiteral(":pKont"), code)
        .scalar()
        .toString();
}

void ContourService::protocol(const QString &event, int code)
{
    // Looks the name up when the record is written, so the record shows the contour's current
    // name.
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kContour, event, QStringLiteral("Вх.контур: ") + nameOf(code), s_.actor());
}

int ContourService::create(const QString &name)
{
    requireEdit(s_);
    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    // The key is taken from the generator inside the same transaction, before the insert that uses
    // it.
    const int code = access::SqlProcedures(v).GetIdObject(QStringLiteral("TABU_GEN_KONT"));
    db::Query(v, QStringLiteral("insert into TABU_KONTUR (CODE, NAIM) values (:pKont, :pName)"))
        .bind(QStringLiteral(":pKont"), code)
        .bindText(QStringLiteral(":pName"), name, 50)
        .exec();
    t.commit();
    return code;
}

void ContourService::rename(int code, const QString &name)
{
    requireEdit(s_);
    db::Query(*s_.vorta, QStringLiteral("update TABU_KONTUR set NAIM=:pName where CODE=:pKont"))
        .bind(QStringLiteral(":pKont"), code)
        .bindText(QStringLiteral(":pName"), name, 50)
        .exec();
}

bool ContourService::remove(int code, Interaction &ui)
{
    requireEdit(s_);
    if (!ui.confirm(QStringLiteral("Удалить контур?")))
        return false;
    db::Database &v = *s_.vorta;
    // Read before anything is deleted, so the refusal message and the protocol record can still
    // name the contour.
    const QString name = nameOf(code);
    db::Transaction t(v);
    // Counts references from departments and from staff positions. Either count above zero aborts
    // before any delete, and the message gives both counts, e.g. "(2)" departments and "(0)"
    // positions.
    const long long deps = db::Query(v, QStringLiteral("select count(*) from DEPARTMENT where COD_KONT=:pKont"))
                               .bind(QStringLiteral(":pKont"), code)
                               .scalar()
                               .toLongLong();
    const long long states = db::Query(v, QStringLiteral("select count(*) from STATE where COD_KONT=:pKont"))
                                 .bind(QStringLiteral(":pKont"), code)
                                 .scalar()
                                 .toLongLong();
    if (deps > 0 || states > 0)
        throw UserError(QStringLiteral("Входной контур \"") + name
                        + QStringLiteral("\" указан у подразделений (%1) и должностей (%2). Удаление не возможно.")
                              .arg(deps)
                              .arg(states));
    // The contour's door rows are deleted before the contour row, so no TABU_D_IN_KONT row is left
    // pointing at a removed contour.
    db::Query(v, QStringLiteral("delete from TABU_D_IN_KONT where COD_KONT=:pKont"))
        .bind(QStringLiteral(":pKont"), code)
        .exec();
    db::Query(v, QStringLiteral("delete from TABU_KONTUR where CODE=:pKont"))
        .bind(QStringLiteral(":pKont"), code)
        .exec();
    t.commit();
    // Written after commit using the name read earlier, because nameOf would now find no row.
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kContour, QStringLiteral("Удаление входного контура"), QStringLiteral("Вх.контур: ") + name,
               s_.actor());
    return true;
}

std::vector<Door> ContourService::doors(int code)
{
    // The left join keeps every door of the contour even when DOORSTAB has no reader with that
    // SNSN; for such a door the N and OPIS columns come back null.
    db::Query q(*s_.vorta, QStringLiteral("select d.SNS_N, t.N, t.OPIS from TABU_D_IN_KONT d "
                                          "left join DOORSTAB t on t.SNSN = d.SNS_N where d.COD_KONT=:pKont"));
    q.bind(QStringLiteral(":pKont"), code).exec();
    std::vector<Door> out;
    // Column order differs from Door's field order: column 1 (N) goes to n and column 0 (SNS_N)
    // goes to snsn.
    while (q.next())
        out.push_back({int(q.integer(1)), int(q.integer(0)), q.text(2)});
    return out;
}

void ContourService::addDoor(int code, int snsn)
{
    requireEdit(s_);
    // Checks against the contour's current door list, so adding the same reader twice is refused.
    if (contourDoors(*s_.vorta, code).contains(snsn))
        throw UserError(QStringLiteral("Дверь уже есть в контуре!"));
    db::Query(*s_.vorta, QStringLiteral("insert into TABU_D_IN_KONT (COD_KONT, SNS_N) values (:pKont, :pSns)"))
        .bind(QStringLiteral(":pKont"), code)
        .bind(QStringLiteral(":pSns"), snsn)
        .exec();
    protocol(QStringLiteral("Изменение входного контура"), code);
}

void ContourService::replaceDoor(int code, int oldSnsn, int newSnsn)
{
    requireEdit(s_);
    // Replacing a door with itself writes nothing and no protocol record. This check must come
    // before the duplicate test, which would otherwise refuse it because the old number is already
    // in the contour.
    if (oldSnsn == newSnsn)
        return;
    if (contourDoors(*s_.vorta, code).contains(newSnsn))
        throw UserError(QStringLiteral("Дверь уже есть в контуре!"));
    db::Query(*s_.vorta, QStringLiteral("update TABU_D_IN_KONT set SNS_N=:pNew where COD_KONT=:pKont and SNS_N=:pOld"))
        .bind(QStringLiteral(":pKont"), code)
        .bind(QStringLiteral(":pOld"), oldSnsn)
        .bind(QStringLiteral(":pNew"), newSnsn)
        .exec();
    protocol(QStringLiteral("Изменение входного контура"), code);
}

bool ContourService::removeDoor(int code, int snsn, Interaction &ui)
{
    requireEdit(s_);
    if (!ui.confirm(QStringLiteral("Удалить дверь из контура?")))
        return false;
    db::Query(*s_.vorta, QStringLiteral("delete from TABU_D_IN_KONT where COD_KONT=:pKont and SNS_N=:pSns"))
        .bind(QStringLiteral(":pKont"), code)
        .bind(QStringLiteral(":pSns"), snsn)
        .exec();
    return true;
}

} // namespace tabu::personnel
