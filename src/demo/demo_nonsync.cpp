/*
 * Builds two demo non-synchronised groups in the timesheet database from the vorta door list and
 * the mirrored personnel. Doors and candidates are read first, and one seeded chooser then picks
 * members for each group in turn. Only after that are the old members and groups deleted and the
 * new ones inserted, in one transaction.
 */
#include "demo/demo_nonsync.h"

#include "access/doormask.h"
#include "db/generator.h"
#include "demo/demo.h"

#include <QSet>

#include <utility>
#include <vector>

namespace tabu::demo {

namespace {

// A mirrored employee with a card, as the profession and department filters see him.
struct Person {
    int userId, department, profession;
};

// Codes of the rows of a directory whose NAME is the text.
QSet<int> codesNamed(db::Database &vorta, const QString &sql, const QString &name)
{
    // A set, since several directory rows may share the name; no match gives an empty set, and the
    // filter then likes nobody.
    QSet<int> out;
    db::Query q(vorta, sql);
    q.bind(QStringLiteral(":pName"), name).exec();
    while (q.next())
        out.insert(int(q.integer(0)));
    return out;
}

} // namespace

long long writeNonSyncGroups(db::Database &vorta, db::Database &timesheet, quint64 seed, bool replace)
{
    if (!timesheet.tableExists(QStringLiteral("TABU_NSGROUP")) || !timesheet.tableExists(QStringLiteral("TABU_NSCLI")))
        return 0;
    // Groups already present are left alone unless replace is set.
    if (db::Query(timesheet, QStringLiteral("select count(*) from TABU_NSGROUP")).scalar().toLongLong() > 0 && !replace)
        return 0;

    QList<int> allDoors, checkpoints;
    {
        db::Query q(vorta, QStringLiteral("select N, OPIS from DOORSTAB order by N"));
        q.exec();
        while (q.next()) {
            const int n = int(q.integer(0));
            allDoors << n;
            // Doors whose description starts with the administrative-building prefix join the
            // all-doors list but not the checkpoint list.
            if (!q.text(1).startsWith(QStringLiteral("Административный")))
                checkpoints << n;
        }
    }
    if (allDoors.isEmpty())
        return 0;
    // The lowest door number is the base of every mask, because the door query is ordered by N.
    const int n0 = allDoors.first();

    std::vector<Person> people;
    {
        // Only people with a card kind and a card number are candidates; ordering by USER_ID keeps
        // the shuffle reproducible for a seed.
        db::Query q(timesheet, QStringLiteral("select USER_ID, DEPARTMENT_ID, PROFESSION_ID from TABU_PERSONNEL\n"
                                              "where (CLI_KIND > 0) and (CLI_N > 0)\norder by USER_ID"));
        q.exec();
        while (q.next())
            people.push_back({int(q.integer(0)), int(q.integer(1)), int(q.integer(2))});
    }
    const QSet<int> guards = codesNamed(
        vorta, QStringLiteral("select PROFESSION_ID from PROFESSION where NAME = :pName"), QStringLiteral("Охранник"));
    const QSet<int> power = codesNamed(vorta, QStringLiteral("select CODE from DEPARTMENT where NAME = :pName"),
                                       QStringLiteral("Отдел главного энергетика"));

    Random rnd(seed ^ 0x4e5347ULL);
    QSet<int> taken;
    // Up to `count` people the filter likes, in a random order; others only when fewer
    // than three of them are there (a small enterprise).
    auto choose = [&](auto likes, int count) {
        // Example: 2 liked people, 50 others and count 6 give the 2 liked people, shuffled,
        // followed by 4 of the shuffled others.
        std::vector<int> first, rest;
        for (const Person &p : people)
            if (!taken.contains(p.userId))
                (likes(p) ? first : rest).push_back(p.userId);
        // A Fisher–Yates shuffle of each list, driven by the seeded generator.
        for (std::vector<int> *v : {&first, &rest})
            for (size_t i = v->size(); i > 1; --i)
                std::swap((*v)[i - 1], (*v)[size_t(rnd.below(int(i)))]);
        if (first.size() < 3)
            first.insert(first.end(), rest.begin(), rest.end());
        if (first.size() > size_t(count))
            first.resize(size_t(count));
        // Marking the chosen as taken keeps them out of the later group.
        for (int u : first)
            taken.insert(u);
        return first;
    };
    struct Group {
        QString name;
        QList<int> doors;
        std::vector<int> members;
    };
    std::vector<Group> groups;
    // The guard group is chosen first, so the power group draws only from those left over.
    groups.push_back({QStringLiteral("Служба охраны (все двери)"), allDoors,
                      choose([&](const Person &p) { return guards.contains(p.profession); }, rnd.between(5, 7))});
    groups.push_back({QStringLiteral("Дежурные энергетики (круглосуточно)"), checkpoints,
                      choose([&](const Person &p) { return power.contains(p.department); }, rnd.between(3, 5))});

    long long written = 0;
    db::Transaction t(timesheet);
    // Members are deleted before their groups, and both before the inserts, so the tables end up
    // holding just these groups.
    db::Query(timesheet, QStringLiteral("delete from TABU_NSCLI")).exec();
    db::Query(timesheet, QStringLiteral("delete from TABU_NSGROUP")).exec();
    for (const Group &g : groups) {
        const int code = db::GetGenValue(timesheet, QStringLiteral("TABU_GEN_NSGROUP"));
        // DOORS is a 16-byte mask of the group's doors, counted from the lowest door n0.
        db::Query(timesheet, QStringLiteral("insert into TABU_NSGROUP (CODE, NAME, DOORS) values (:c, :n, :d)"))
            .bind(QStringLiteral(":c"), code)
            .bind(QStringLiteral(":n"), g.name)
            .bind(QStringLiteral(":d"), access::encodeDoorMask(g.doors, n0, 16))
            .exec();
        // One prepared insert is rebound for each member.
        db::Query ins(timesheet, QStringLiteral("insert into TABU_NSCLI (COD_GR, USER_ID)\nvalues (:pGr, :pID)"));
        for (int u : g.members) {
            ins.bind(QStringLiteral(":pGr"), code).bind(QStringLiteral(":pID"), u).exec();
            ++written;
        }
    }
    t.commit();
    // Only member rows are counted, not the groups themselves.
    return written;
}

} // namespace tabu::demo
