/*
 * Builds the department tree of the main window from the DEPARTMENT and STRUCTURE tables, and
 * flattens and searches it. buildDepartmentTree loads every name and every parent-child link into
 * a Loader with two queries, then expands nodes recursively from the roots or from the listed
 * codes. flatten produces the depth-first order that findNode scans, so an index returned by
 * findNode points into flatten's result.
 */
#include "core/departmenttree.h"

#include <QHash>
#include <QSet>

namespace tabu::core {

namespace {

struct Names {
    QString name, full;
};

// Holds both query results, so build can recurse without going back to the database.
struct Loader {
    QHash<int, QList<int>> children;   // parent -> children in POS order
    QHash<int, Names> names;           // departments
    bool fullNames = false;

    QString text(int code) const
    {
        const auto it = names.constFind(code);
        if (it == names.constEnd())
            return {};
        // Falls back to the short name when full names are off or the full name is blank. An
        // unknown code gives an empty text.
        return fullNames && !it->full.trimmed().isEmpty() ? it->full : it->name;
    }

    // path holds only the codes on the current branch. A child already on it would close a cycle
    // and is skipped, and children missing from DEPARTMENT are dropped. Because each code is
    // removed on the way back, a department listed under two parents appears under both.
    DepartmentNode build(int code, QSet<int> &path) const
    {
        DepartmentNode n{code, text(code), {}};
        path.insert(code);
        for (int child : children.value(code)) {
            if (path.contains(child) || !names.contains(child))
                continue;
            n.children.push_back(build(child, path));
        }
        path.remove(code);
        return n;
    }
};

} // namespace

std::vector<DepartmentNode> buildDepartmentTree(db::Database &vorta, bool all, const QList<int> &listed, bool fullNames)
{
    Loader l;
    l.fullNames = fullNames;
    {
        db::Query q(vorta, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT order by CODE"));
        q.exec();
        while (q.next())
            l.names.insert(int(q.integer(0)), Names{q.text(1), q.text(2)});
    }
    QList<int> roots;
    {
        db::Query q(vorta, QStringLiteral("select CHILD_ID, PARENT_ID from STRUCTURE order by POS, CHILD_ID"));
        q.exec();
        while (q.next()) {
            const int child = int(q.integer(0));
            // A null or zero parent marks a root. Roots keep the query's POS, CHILD_ID order.
            if (q.isNull(1) || q.integer(1) == 0)
                roots.append(child);
            else
                l.children[int(q.integer(1))].append(child);
        }
    }
    std::vector<DepartmentNode> out;
    QSet<int> path;
    if (all) {
        if (roots.isEmpty()) {
            // QHash keys come in no fixed order, hence the sort. Each department is given as a
            // leaf without children.
            QList<int> codes = l.names.keys();
            std::sort(codes.begin(), codes.end());
            for (int c : codes)
                out.push_back({c, l.text(c), {}});
            return out;
        }
        for (int r : roots) {
            if (r == 0)
                continue;
            out.push_back(l.build(r, path));
        }
        return out;
    }
    // Listed codes keep the caller's order. A code that is also reachable inside another listed
    // sub-tree appears twice.
    for (int code : listed)
        if (l.names.contains(code))
            out.push_back(l.build(code, path));
    return out;
}

std::vector<const DepartmentNode *> flatten(const std::vector<DepartmentNode> &roots)
{
    std::vector<const DepartmentNode *> out;
    // Iterative preorder walk, so deep trees do not recurse. Each stack entry is a child list and
    // the index of its next node. The returned pointers refer into roots and are valid only while
    // that vector is unchanged.
    std::vector<std::pair<const std::vector<DepartmentNode> *, size_t>> stack{{&roots, 0}};
    while (!stack.empty()) {
        // list and i refer into the stack's last entry. They are used before the push_back below,
        // which may reallocate the stack.
        auto &[list, i] = stack.back();
        if (i >= list->size()) {
            stack.pop_back();
            continue;
        }
        const DepartmentNode &n = (*list)[i++];
        out.push_back(&n);
        if (!n.children.empty())
            stack.push_back({&n.children, 0});
    }
    return out;
}

int findNode(const std::vector<const DepartmentNode *> &nodes, const QString &text, int from)
{
    // QString::toUpper covers Cyrillic letters. A negative from starts at 0, and a from past the
    // end gives -1. An empty text matches the first node at or after from.
    const QString needle = text.toUpper();
    for (int i = std::max(0, from); i < int(nodes.size()); ++i)
        if (nodes[size_t(i)]->text.toUpper().contains(needle))
            return i;
    return -1;
}

} // namespace tabu::core
