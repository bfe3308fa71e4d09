#pragma once

#include "access/procedures.h"
#include "db/database.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tabu::access {

// The department hierarchy of STRUCTURE, read once. A parent of 0 or null is the root.
// Cycles in the stored data are survived: every walk keeps a visited set.
class StructureTree {
public:
    // onlyDepartments: keep only children that have a DEPARTMENT row.
    static StructureTree load(db::Database &vorta, bool onlyDepartments);

    // dep followed by all its descendants, depth first, siblings in POS order.
    QList<int> descendants(int dep) const;
    // Ancestors of dep, nearest first, ending with the root's stored parent (0).
    QList<int> ancestors(int dep) const;
    QList<int> children(int dep) const { return children_.value(dep); }

private:
    QHash<int, QList<int>> children_;
    QHash<int, int> parent_;   // child -> parent (0 for the root)
};

// "CDep,child,grandchild,..." for the department and all its descendants that are
// departments, depth first in POS order.
QString FindDepChild(db::Database &vorta, int cdep);
// The ancestors of CDep, nearest first, as a comma list ending with the root's stored
// parent; empty when CDep is not positive.
QString FindDepParents(db::Database &vorta, int cdep);
// Input contour of a staff position: the position's own contour, else depKont.
int FindKontur(Procedures &procs, int cdep, int cjob, int depKont);

QString joinInts(const QList<int> &list);

} // namespace tabu::access
