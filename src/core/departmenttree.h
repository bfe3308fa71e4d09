#pragma once

#include "db/database.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace tabu::core {

// One node of the enterprise structure as the windows show it: the department's code
// and its short or full name.
struct DepartmentNode {
    int code = 0;
    QString text;
    std::vector<DepartmentNode> children;
};

// The department tree of the main window, read from STRUCTURE and DEPARTMENT.
// - all: every root (parent 0 or null) in POS order with its whole sub-tree; when the
//   structure has no root at all, every department as a flat list in code order;
// - otherwise the sub-trees of the listed departments (codes that are not departments
//   are skipped).
// Texts are full names when fullNames is set (and a full name exists). Cycles in the
// stored structure are cut at the first repeat.
std::vector<DepartmentNode> buildDepartmentTree(db::Database &vorta, bool all, const QList<int> &listed, bool fullNames);

// Depth-first order of the nodes, as the tree search numbers them.
std::vector<const DepartmentNode *> flatten(const std::vector<DepartmentNode> &roots);

// Tree search: the index (in flatten order) of the first node at or after `from` whose
// text contains `text`, case-insensitively (Cyrillic included); -1 when there is none.
int findNode(const std::vector<const DepartmentNode *> &nodes, const QString &text, int from);

} // namespace tabu::core
