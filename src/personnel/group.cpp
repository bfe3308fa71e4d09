/*
 * Keeps employee groups and their memberships in the timesheet database. An employee is in one
 * group at most: TABU_CLIINGR links USER_ID to COD_GR, and `currentGroup` reads that link to
 * decide between inserting, skipping and moving. Reads are open, and every change checks right 'Z'
 * through `requireEdit` before it asks or writes. `setMembers` asks all its questions first, then
 * replaces the membership in one transaction and turns any failure into a `UserError` for the
 * dialog.
 */
#include "personnel/group.h"

#include "base/collator.h"
#include "base/errors.h"
#include "db/generator.h"

#include <QSet>

#include <algorithm>

#include <optional>
#include <utility>

namespace tabu::personnel {

namespace {

// The one right that `canEdit` and `requireEdit` test for every group change.
constexpr QChar kEditRight = u'Z';

// Joins the membership to its group for the name. `currentGroup` reads only the first row
// returned.
const QString kFindGroup = QStringLiteral("select i.COD_GR, g.NAIM\n"
                                          "from TABU_CLIINGR i inner join TABU_CLIGROUP g  on i.COD_GR=g.CODE\n"
                                          "where USER_ID=:pID");

// The employee's current group with its name, if any.
std::optional<std::pair<int, QString>> currentGroup(db::Database &db, int userId)
{
    // Runs on whatever connection is passed, so inside `setMembers` it sees the writes made
    // earlier in that method's open transaction.
    db::Query q(db, kFindGroup);
    q.bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        return std::nullopt;
    return std::make_pair(int(q.integer(0)), q.text(1));
}

} // namespace

GroupService::GroupService(core::Session &s) : s_(s) {}

bool GroupService::canEdit() const
{
    return s_.keeper.hasRight(kEditRight);
}

void GroupService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения групп сотрудников!"));
}

// The query returns groups by code. Because `stable_sort` keeps that order for names that collate
// equal, duplicate names stay in code order.
std::vector<EmployeeGroup> GroupService::groups()
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM from TABU_CLIGROUP order by CODE"));
    q.exec();
    std::vector<EmployeeGroup> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1)});
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&](const EmployeeGroup &a, const EmployeeGroup &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

// The new code comes from the TABU_GEN_CLIGROUP generator inside the transaction and is returned
// only after the commit.
int GroupService::addGroup(const QString &name)
{
    requireEdit();
    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    const int code = db::GetGenValue(db, QStringLiteral("TABU_GEN_CLIGROUP"));
    db::Query(db, QStringLiteral("insert into TABU_CLIGROUP (CODE, NAIM) values (:c, :n)"))
        .bind(QStringLiteral(":c"), code)
        .bindText(QStringLiteral(":n"), name, 120)
        .exec();
    t.commit();
    return code;
}

// A single update with no transaction of its own. An unknown code changes no row and raises
// nothing here.
void GroupService::renameGroup(int code, const QString &name)
{
    requireEdit();
    db::Query(*s_.timesheet, QStringLiteral("update TABU_CLIGROUP set NAIM=:n where CODE=:c"))
        .bind(QStringLiteral(":c"), code)
        .bindText(QStringLiteral(":n"), name, 120)
        .exec();
}

// Asks before writing. No returns false with nothing changed.
bool GroupService::removeGroup(int code, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Удалить группу?")))
        return false;
    // Memberships of a group that is gone would keep their employees out of every other
    // group while no window shows them, so they go with it.
    db::Database &db = *s_.timesheet;
    // Memberships are deleted before the group, in one transaction, so a failure between the two
    // statements leaves both in place.
    db::Transaction t(db);
    db::Query(db, QStringLiteral("delete from TABU_CLIINGR\nwhere COD_GR=:pGr"))
        .bind(QStringLiteral(":pGr"), code)
        .exec();
    db::Query(db, QStringLiteral("delete from TABU_CLIGROUP where CODE=:c")).bind(QStringLiteral(":c"), code).exec();
    t.commit();
    return true;
}

// Reads the employees through TABU_PERSONNEL, so a membership whose USER_ID has no row there is
// not returned.
std::vector<PickedEmployee> GroupService::members(int group, PickOrder order)
{
    db::Query q(*s_.timesheet, QStringLiteral("select c.USER_ID, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME\n"
                                              "from  TABU_CLIINGR c, TABU_PERSONNEL p\n"
                                              "where c.USER_ID=p.USER_ID\n"
                                              "  and c.COD_GR=:pGr"));
    q.bind(QStringLiteral(":pGr"), group).exec();
    std::vector<PickedEmployee> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), q.text(2), q.text(3), q.text(4)});
    // The order comes from `sortPicked` with the caller's `PickOrder`, not from the query.
    sortPicked(out, order);
    return out;
}

// `groupName` is used only in the question text.
bool GroupService::removeMember(const PickedEmployee &member, const QString &groupName, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Удалить сотрудника ") + member.fullName() + QStringLiteral(" из группы \"")
                    + groupName + QStringLiteral("\"?")))
        return false;
    // Deletes by USER_ID alone, so any membership the employee has goes, whichever group the
    // window shows.
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_CLIINGR\nwhere USER_ID=:pID"))
        .bind(QStringLiteral(":pID"), member.userId)
        .exec();
    return true;
}

// Replaces the group's whole membership with `list`. Employees of this group who are not in `list`
// lose their membership.
void GroupService::setMembers(int group, const std::vector<PickedEmployee> &list, Interaction &ui,
                              const std::function<void(int, int)> &progress)
{
    requireEdit();
    db::Database &db = *s_.timesheet;
    const QString failed = QStringLiteral("Не удалось добавить сотрудников в группу. Ошибка:\n");
    // The questions come first, so that no transaction waits for an answer.
    QSet<int> moved;
    // Every failure below, from the questions or the writes, is rethrown as a `UserError` with the
    // common prefix.
    try {
        for (const PickedEmployee &e : list) {
            // Employees already in this group, or in none, get no question. Only a membership in a
            // different group is asked about.
            const auto cur = currentGroup(db, e.userId);
            if (cur && cur->first != group
                && ui.confirm(QStringLiteral("Сотрудник ") + e.fullName() + QStringLiteral(" уже принадежит группе \"")
                              + cur->second + QStringLiteral("\". Переместить его в новую группу?")))
                moved.insert(e.userId);
        }
        // The transaction opens only after every answer is known, as the comment above says.
        db::Transaction t(db);
        db::Query(db, QStringLiteral("delete from TABU_CLIINGR\nwhere COD_GR=:pGr"))
            .bind(QStringLiteral(":pGr"), group)
            .exec();
        // `total` counts listed entries, duplicates included, so progress runs over the list and
        // not over distinct employees.
        const int total = int(list.size());
        int done = 0;
        // For a list of 3 the calls are (0,3), (1,3), (2,3) before the later entries, then (3,3)
        // after the loop.
        if (progress)
            progress(0, total);
        for (const PickedEmployee &e : list) {
            if (progress && done > 0)
                progress(done, total);
            ++done;
            // Read after the group's own memberships were deleted, so an employee who was in this
            // group now has none and is inserted again.
            const auto cur = currentGroup(db, e.userId);
            // A second appearance of the same employee finds the row inserted for the first one
            // and is skipped.
            if (!cur || cur->first == group) {
                if (cur)
                    continue; // listed twice
                db::Query(db, QStringLiteral("insert into TABU_CLIINGR (COD_GR, USER_ID) values (:pgr, :pID)"))
                    .bind(QStringLiteral(":pgr"), group)
                    .bind(QStringLiteral(":pID"), e.userId)
                    .exec();
            } else if (moved.contains(e.userId)) {
                // The update moves every membership row of the employee to this group, but only
                // when the earlier answer was Yes.
                db::Query(db, QStringLiteral("update TABU_CLIINGR set COD_GR=:pgr\nwhere USER_ID=:pID"))
                    .bind(QStringLiteral(":pgr"), group)
                    .bind(QStringLiteral(":pID"), e.userId)
                    .exec();
            }
            // Otherwise he stays where he is: either the answer was No, or he joined
            // another group after the questions and nobody was asked about it.
        }
        // The final (total, total) call is made even when the last entries were skipped.
        if (progress && total > 0)
            progress(total, total);
        t.commit();
    } catch (const UserError &e) {
        // The uncommitted transaction is left behind on every path here, so the writes are not
        // committed.
        throw UserError(failed + e.text());
    } catch (const DbError &e) {
        // A database error whose text `isBusyText` recognises gets `kDatabaseBusy` in front of the
        // original text.
        throw UserError(failed + (isBusyText(e.text()) ? kDatabaseBusy + u'\n' + e.text() : e.text()));
    } catch (const std::exception &e) {
        // `what()` is decoded as local 8-bit text.
        throw UserError(failed + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace tabu::personnel
