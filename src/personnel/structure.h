#pragma once

// The enterprise structure: the department tree as the windows show it, the sub-tree
// expansion into the per-session department lists, and the structure editor's model
// (edits in memory, one all-or-nothing save of STRUCTURE).

#include "access/departments.h"
#include "base/errors.h"
#include "core/departmenttree.h"
#include "core/session.h"

#include <QList>
#include <QString>

#include <vector>

namespace tabu::personnel {

// Levels of a displayed tree that are complete: below a root of the whole structure
// down to level 9, below a listed department down to level 8. A node on the last
// complete level shows only its first child, and that child none.
inline constexpr int kFullTreeDepth = 9;
inline constexpr int kListTreeDepth = 8;

// One row of STRUCTURE (a parent of null reads as 0).
struct StructureRow {
    int child = 0;
    int parent = 0;
    int pos = 0;
    bool operator==(const StructureRow &) const = default;
};

// The structure as a window shows it, with the rows the display left out.
struct StructureView {
    std::vector<core::DepartmentNode> roots;
    std::vector<StructureRow> hidden; // rows of STRUCTURE no node shows, in POS order
    std::vector<StructureRow> rows;   // every row as read, in POS order
    bool flat = false;                // no root in STRUCTURE: every department, by code
    long long version = 0;            // TABU_STRUCT_VER when read
};

// Builds the department tree: all (every root in POS order, or a flat list of all
// departments by code when STRUCTURE has no root) or the sub-trees of the departments
// listed in listDep ("12,14"; pieces that are not numbers are skipped, codes that are
// not departments get no node and neither do their children). Texts are full names when
// fullNames is set and the full name is not empty. The tree is cut at the depth above.
StructureView buildStructureView(db::Database &vorta, bool all, const QString &listDep, bool fullNames);
std::vector<core::DepartmentNode> BuildTree(db::Database &vorta, bool all, const QString &listDep, bool fullNames);

// The rows a tree is saved as: every node in display order numbered from 0, with its
// parent's department (0 for a top node).
std::vector<StructureRow> structureRows(const std::vector<core::DepartmentNode> &roots);

// CDep and every department below it in STRUCTURE (children without a DEPARTMENT row
// included), depth first in POS order, each once, without any depth cut.
QList<int> departmentSubtree(db::Database &vorta, int cdep);
QString FindDepChild(db::Database &vorta, int cdep);
// Writes CDep and its sub-tree under the session number into DepCh (vorta) or TABU_DEPCH
// (the timesheet database); with clear the session's rows of that list go first.
void FindDepChildAll(core::Session &s, int cdep, bool clear, bool vorta);

// A refusal of an edit that is shown as a warning rather than an error: the edit is
// possible in another way.
class StructureWarning : public UserError {
public:
    using UserError::UserError;
};

// A node of an edited tree: indices from the top list down.
using NodePath = std::vector<int>;

// The structure window's tree, edited in memory. Each edit refuses with the system's
// message (UserError) or returns the path of the node to select afterwards.
class StructureEditor {
public:
    StructureEditor() = default;
    explicit StructureEditor(std::vector<core::DepartmentNode> roots) : roots_(std::move(roots)) {}

    const std::vector<core::DepartmentNode> &roots() const { return roots_; }
    const core::DepartmentNode *node(const NodePath &path) const;
    // Path of the first node (display order) showing the department, empty when none.
    NodePath find(int code) const;

    // "Добавить уровень": a node for dep as the last sibling of the reference node (the top
    // node when none); a node that already shows dep goes first, with its sub-tree.
    NodePath addLevel(const NodePath &reference, int dep, const QString &text);
    // "Добавить подуровень": dep as the last child of parent.
    NodePath addSublevel(const NodePath &parent, int dep, const QString &text);
    // "Удалить уровень".
    void remove(const NodePath &path);
    // "Переподчинить ...": the node with its sub-tree becomes the last child of the first
    // node of newParent. Nothing changes (returns the old path) when newParent has no
    // node or its node lies in the moved sub-tree.
    NodePath reparent(const NodePath &path, int newParent);
    // Swaps the node with its previous (-1) or next (+1) sibling; at the end nothing moves.
    NodePath move(const NodePath &path, int step);

private:
    std::vector<core::DepartmentNode> *siblingsOf(const NodePath &path);
    core::DepartmentNode *mutableNode(const NodePath &path);
    core::DepartmentNode take(const NodePath &path);

    std::vector<core::DepartmentNode> roots_;
};

// Opening and saving the structure. Anyone may read it; saving needs right "O".
class StructureService {
public:
    explicit StructureService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'O'); }

    // The whole structure as the structure window opens it.
    StructureView open();

    // Every department, in code order, named as the program shows names (the picker of
    // the structure window lists them all, not only those in the tree).
    std::vector<core::DepartmentNode> allDepartments();

    // Replaces STRUCTURE with the edited tree in display order (POS from 0), followed by
    // the rows the window did not show whose parent is still in the structure. Refuses
    // when the structure changed since `opened` was read. All or nothing.
    void save(const StructureView &opened, const std::vector<core::DepartmentNode> &edited);

private:
    core::Session &s_;
};

inline const QString kStructureSaved = QStringLiteral("Сохранение выполнено.");
inline const QString kStructureChanged = QStringLiteral(
    "Структура предприятия изменена другим пользователем после открытия окна. Изменения не сохранены: "
    "откройте окно заново.");

} // namespace tabu::personnel
