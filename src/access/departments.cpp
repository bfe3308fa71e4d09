/*
 * Reads the department hierarchy from STRUCTURE and answers descendant and ancestor queries over
 * it. StructureTree::load builds child lists and a child-to-parent map in one pass. descendants
 * and ancestors walk those maps with visited sets, so a cycle in the stored rows ends a walk.
 * FindDepChild loads a whole tree on each call, while FindDepParents runs one query per level.
 * FindKontur prefers a staff position's own contour to a given default.
 */
#include "access/departments.h"

#include <QSet>

namespace tabu::access {

StructureTree StructureTree::load(db::Database &vorta, bool onlyDepartments)
{
    StructureTree t;
    const QString sql = onlyDepartments
        ? QStringLiteral("select s.CHILD_ID, s.PARENT_ID from STRUCTURE s inner join DEPARTMENT d on s.CHILD_ID = d.CODE "
                         "order by s.POS, s.CHILD_ID")
        : QStringLiteral("select CHILD_ID, PARENT_ID from STRUCTURE order by POS, CHILD_ID");
    db::Query q(vorta, sql);
    q.exec();
    while (q.next()) {
        const int child = q.value(0).toInt();
        // A null parent is filed under key 0, so root departments end up in children_[0].
        const int parent = q.value(1).isNull() ? 0 : q.value(1).toInt();
        t.children_[parent].append(child);
        // A child with several parent rows is listed under each of them, but parent_ keeps only
        // the first, which is the lowest POS in query order.
        if (!t.parent_.contains(child))
            t.parent_.insert(child, parent);
    }
    return t;
}

QList<int> StructureTree::descendants(int dep) const
{
    // Example: with 1 over 2 and 3, and 2 over 4, descendants(1) gives 1,2,4,3. A dep with no
    // children gives just dep.
    QList<int> out{dep};
    QSet<int> seen{dep};
    // Explicit stack of (node, next child index) keeps the depth-first order without
    // recursion, whatever the depth.
    QList<std::pair<int, qsizetype>> stack{{dep, 0}};
    while (!stack.isEmpty()) {
        auto &[node, idx] = stack.last();
        const QList<int> &kids = children_.value(node);
        if (idx >= kids.size()) {
            stack.removeLast();
            continue;
        }
        const int child = kids[idx++];
        if (seen.contains(child))
            continue;
        seen.insert(child);
        out.append(child);
        stack.append({child, 0});
    }
    return out;
}

QList<int> StructureTree::ancestors(int dep) const
{
    QList<int> out;
    QSet<int> seen{dep};
    int cur = dep;
    // Stops once it reaches 0, after appending it: for 4 under 2 under root 1, ancestors(4) gives
    // 2,1,0.
    while (cur > 0) {
        auto it = parent_.constFind(cur);
        if (it == parent_.constEnd())
            break;
        out.append(*it);
        if (seen.contains(*it))
            break; // a cycle: the repeated code ends the chain
        seen.insert(*it);
        cur = *it;
    }
    return out;
}

QString joinInts(const QList<int> &list)
{
    QString s;
    for (int v : list) {
        if (!s.isEmpty())
            s += u',';
        s += QString::number(v);
    }
    return s;
}

QString FindDepChild(db::Database &vorta, int cdep)
{
    return joinInts(StructureTree::load(vorta, true).descendants(cdep));
}

QString FindDepParents(db::Database &vorta, int cdep)
{
    if (cdep <= 0)
        return {};
    // Walk upwards one row at a time: the chain is short and the table may be large.
    QList<int> out;
    QSet<int> seen{cdep};
    db::Query q(vorta, QStringLiteral("select PARENT_ID from STRUCTURE where CHILD_ID = :pDep order by POS"));
    int cur = cdep;
    while (cur > 0) {
        q.bind(QStringLiteral(":pDep"), cur).exec();
        if (!q.next())
            break;
        const int parent = q.value(0).isNull() ? 0 : q.value(0).toInt();
        // Releases the current result so the same prepared query can be bound again for the next
        // level up; with several parent rows only the lowest POS is followed.
        q.finish();
        out.append(parent);
        if (seen.contains(parent))
            break;
        seen.insert(parent);
        cur = parent;
    }
    return joinInts(out);
}

int FindKontur(Procedures &procs, int cdep, int cjob, int depKont)
{
    const DefState s = procs.FindDefState(cdep, cjob);
    return s.hasContour() ? *s.cdKont : depKont;
}

} // namespace tabu::access
