/*
 * Builds the department tree from the STRUCTURE and DEPARTMENT tables, expands a department into
 * its sub-tree for the per-session lists, and edits and saves the tree. buildStructureView reads
 * both tables once into a Builder, groups the rows by parent and walks them depth first, marking
 * each row used so it serves one node; rows never used become the view's hidden list.
 * StructureEditor changes an in-memory copy of the roots, addressing nodes by index paths.
 * StructureService::save turns the edited tree back into rows, adds the hidden rows still hanging
 * below it, and replaces STRUCTURE in one transaction guarded by TABU_STRUCT_VER. The view given
 * to save must come from open(): list mode fills no hidden rows, and only open() sets the version.
 */
#include "personnel/structure.h"

#include "base/errors.h"
#include "db/database.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace tabu::personnel {

namespace {

struct Names {
    QString name, full;
};

// STRUCTURE and DEPARTMENT read once; the tree is built in memory.
struct Builder {
    // Every DEPARTMENT row by code; below the first level a child missing here gets no node.
    QHash<int, Names> deps;
    // STRUCTURE rows in readRows order, POS first; an index into this vector is the row's identity
    // in childRows and used.
    std::vector<StructureRow> rows;
    QHash<int, QList<int>> childRows; // parent -> indices into rows, POS order
    // One flag per row, set when a node is made from it; rows still unset end up in
    // StructureView::hidden.
    std::vector<bool> used;
    bool fullNames = false;

    QString text(int code) const
    {
        // A code with no DEPARTMENT row gives empty text; the full name is used only when asked
        // for and not blank, otherwise the short name.
        const auto it = deps.constFind(code);
        if (it == deps.constEnd())
            return {};
        return fullNames && !it->full.trimmed().isEmpty() ? it->full : it->name;
    }

    // A node at `depth` with its children; a node on the last complete level gets its
    // first child only. Children deeper than the first level must be departments; a row
    // serves one node only, which also ends any cycle in the stored data.
    core::DepartmentNode build(int code, int depth, int limit, bool anyFirstLevel)
    {
        core::DepartmentNode n{code, text(code), {}};
        // Rows are tried in POS order, so the child kept at the depth limit is the eligible one
        // with the lowest POS.
        for (int idx : childRows.value(code)) {
            if (used[size_t(idx)])
                continue;
            const int child = rows[size_t(idx)].child;
            if (child == 0)
                continue;
            // With anyFirstLevel at depth 0 a child missing from DEPARTMENT still gets a node,
            // with empty text; its own children are checked as usual.
            if (!deps.contains(child) && !(anyFirstLevel && depth == 0))
                continue;
            // Marked before recursing, so a row reached again through a cycle is skipped and the
            // walk ends.
            used[size_t(idx)] = true;
            // With limit 9, a node at depth 9 keeps its first eligible child as a leaf and stops;
            // the rest of its rows stay unused and so go to hidden.
            if (depth >= limit) {
                n.children.push_back({child, text(child), {}});
                break;
            }
            n.children.push_back(build(child, depth + 1, limit, anyFirstLevel));
        }
        return n;
    }
};

// The ordering down to PARENT_ID makes two reads of an unchanged table equal row by row, which
// save relies on.
const QString kRowsSql = QStringLiteral("select CHILD_ID, coalesce(PARENT_ID, 0), coalesce(POS, 0) from STRUCTURE\n"
                                        "order by coalesce(POS, 0), CHILD_ID, coalesce(PARENT_ID, 0)");

// Reads STRUCTURE in kRowsSql order, with a null parent or POS read as 0.
std::vector<StructureRow> readRows(db::Database &vorta)
{
    std::vector<StructureRow> rows;
    db::Query q(vorta, kRowsSql);
    q.exec();
    while (q.next())
        rows.push_back({int(q.integer(0)), int(q.integer(1)), int(q.integer(2))});
    return rows;
}

void requireEdit(const core::Session &s)
{
    if (!s.keeper.hasRight(u'O'))
        throw UserError(QStringLiteral("Недостаточно прав для изменения структуры предприятия!"));
}

void collectRows(const std::vector<core::DepartmentNode> &list, int parent, std::vector<StructureRow> &out)
{
    for (const core::DepartmentNode &n : list) {
        // POS is the number of rows already written, so rows are numbered in preorder: roots A
        // (child B) and C give (A,0,0), (B,A,1), (C,0,2).
        out.push_back({n.code, parent, int(out.size())});
        collectRows(n.children, n.code, out);
    }
}

bool isPrefix(const NodePath &prefix, const NodePath &path)
{
    // Equal paths count, and the empty path is a prefix of every path.
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// Where `path` lies once the node at `removed` (not an ancestor of it) is taken out.
NodePath afterRemoval(NodePath path, const NodePath &removed)
{
    // k is the level of the removed node, so removed must not be empty. Example: removing {1,2}
    // turns {1,4,0} into {1,3,0}; {1,1} and {2,4} stay as they are.
    const size_t k = removed.size() - 1;
    if (path.size() > k && std::equal(removed.begin(), removed.begin() + long(k), path.begin()) && path[k] > removed[k])
        --path[k];
    return path;
}

} // namespace

StructureView buildStructureView(db::Database &vorta, bool all, const QString &listDep, bool fullNames)
{
    Builder b;
    b.fullNames = fullNames;
    {
        db::Query q(vorta, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT order by CODE"));
        q.exec();
        while (q.next())
            b.deps.insert(int(q.integer(0)), Names{q.text(1), q.text(2)});
    }
    b.rows = readRows(vorta);
    // Rows with parent 0 are roots; all others are listed under their parent in POS order.
    QList<int> roots;
    for (size_t i = 0; i < b.rows.size(); ++i) {
        if (b.rows[i].parent == 0)
            roots.append(int(i));
        else
            b.childRows[b.rows[i].parent].append(int(i));
    }
    b.used.assign(b.rows.size(), false);

    StructureView v;
    v.rows = b.rows;
    if (all) {
        // With no root row every department is listed flat by code; no row is used, so every row
        // goes to hidden.
        if (roots.isEmpty()) {
            v.flat = true;
            QList<int> codes = b.deps.keys();
            std::sort(codes.begin(), codes.end());
            for (int c : codes)
                v.roots.push_back({c, b.text(c), {}});
        } else {
            for (int idx : roots) {
                const int code = b.rows[size_t(idx)].child;
                // Root rows are not checked against DEPARTMENT, and anyFirstLevel lets their
                // direct children skip the check too.
                if (code == 0 || b.used[size_t(idx)])
                    continue;
                b.used[size_t(idx)] = true;
                v.roots.push_back(b.build(code, 0, kFullTreeDepth, true));
            }
        }
        for (size_t i = 0; i < b.rows.size(); ++i)
            if (!b.used[i])
                v.hidden.push_back(b.rows[i]);
        return v;
    }
    // List mode fills roots only (rows as read); hidden, flat and version stay empty.
    for (const QString &piece : listDep.split(u',')) {
        bool ok = false;
        const int code = piece.trimmed().toInt(&ok);
        if (!ok || !b.deps.contains(code))
            continue;
        // Reset for each listed code, so a row shared by two listed sub-trees shows in both, and a
        // code listed twice gives two roots.
        b.used.assign(b.rows.size(), false);
        v.roots.push_back(b.build(code, 0, kListTreeDepth, false));
    }
    return v;
}

std::vector<core::DepartmentNode> BuildTree(db::Database &vorta, bool all, const QString &listDep, bool fullNames)
{
    return buildStructureView(vorta, all, listDep, fullNames).roots;
}

std::vector<StructureRow> structureRows(const std::vector<core::DepartmentNode> &roots)
{
    std::vector<StructureRow> out;
    collectRows(roots, 0, out);
    return out;
}

QList<int> departmentSubtree(db::Database &vorta, int cdep)
{
    // The tree is loaded again on every call, with no depth cut.
    return access::StructureTree::load(vorta, false).descendants(cdep);
}

QString FindDepChild(db::Database &vorta, int cdep)
{
    return access::joinInts(departmentSubtree(vorta, cdep));
}

void FindDepChildAll(core::Session &s, int cdep, bool clear, bool vorta)
{
    // The sub-tree always comes from vorta; the flag chooses only the database and table written.
    db::Database &target = vorta ? *s.vorta : *s.timesheet;
    const QString table = vorta ? QStringLiteral("DepCh") : QStringLiteral("TABU_DEPCH");
    const QList<int> deps = departmentSubtree(*s.vorta, cdep);
    // The delete and the inserts share one transaction, so the session's list changes only at
    // commit.
    db::Transaction t(target);
    if (clear)
        db::Query(target, QStringLiteral("delete from ") + table + QStringLiteral(" where U_ID=:pUID"))
            .bind(QStringLiteral(":pUID"), s.sessionId)
            .exec();
    db::BulkInsert ins(target, table, {QStringLiteral("U_ID"), QStringLiteral("DEPARTMENT_ID")});
    for (int d : deps)
        ins.add(s.sessionId).add(d).endRow();
    // Written out before commit, so the last rows are inside the transaction.
    ins.flush();
    t.commit();
}

// ---- editor

const core::DepartmentNode *StructureEditor::node(const NodePath &path) const
{
    // Reuses mutableNode, which only walks and changes nothing.
    return const_cast<StructureEditor *>(this)->mutableNode(path);
}

core::DepartmentNode *StructureEditor::mutableNode(const NodePath &path)
{
    std::vector<core::DepartmentNode> *list = &roots_;
    // An empty path leaves n null, and an index out of range at any level gives null.
    core::DepartmentNode *n = nullptr;
    for (int i : path) {
        if (i < 0 || size_t(i) >= list->size())
            return nullptr;
        n = &(*list)[size_t(i)];
        list = &n->children;
    }
    return n;
}

std::vector<core::DepartmentNode> *StructureEditor::siblingsOf(const NodePath &path)
{
    // Paths of length 0 or 1 have the top list as their siblings.
    if (path.size() <= 1)
        return &roots_;
    core::DepartmentNode *parent = mutableNode(NodePath(path.begin(), path.end() - 1));
    return parent ? &parent->children : nullptr;
}

NodePath StructureEditor::find(int code) const
{
    NodePath path;
    // Depth first in display order.
    std::function<bool(const std::vector<core::DepartmentNode> &)> walk = [&](const auto &list) {
        for (size_t i = 0; i < list.size(); ++i) {
            path.push_back(int(i));
            if (list[i].code == code || walk(list[i].children))
                return true;
            path.pop_back();
        }
        return false;
    };
    walk(roots_);
    return path;
}

core::DepartmentNode StructureEditor::take(const NodePath &path)
{
    std::vector<core::DepartmentNode> *list = siblingsOf(path);
    // Callers check the path first; later siblings move up by one, which afterRemoval applies to
    // any other path kept across the call.
    core::DepartmentNode n = std::move((*list)[size_t(path.back())]);
    list->erase(list->begin() + path.back());
    return n;
}

NodePath StructureEditor::addLevel(const NodePath &reference, int dep, const QString &text)
{
    NodePath ref = reference;
    // An empty or stale reference falls back to the first top node, or makes dep the first top
    // node when the tree is empty.
    if (ref.empty() || !node(ref)) {
        if (roots_.empty()) {
            roots_.push_back({dep, text, {}});
            return {0};
        }
        ref = {0};
    }
    if (node(ref)->code == dep)
        throw UserError(QStringLiteral("Подразделение уже есть в дереве!"));
    const NodePath existing = find(dep);
    if (!existing.empty()) {
        // existing is never ref itself here, since ref's code differs, so this refuses only when
        // dep's node is an ancestor of the reference.
        if (isPrefix(existing, ref))
            throw UserError(QStringLiteral("Подразделение \"") + text
                            + QStringLiteral("\" является родителем подразделения \"") + node(ref)->text
                            + QStringLiteral("\". Невозможно добавить его как уровень!"));
        // Only the first node showing dep goes, its children with it; the node added below starts
        // with no children.
        take(existing);
        ref = afterRemoval(ref, existing);
    }
    std::vector<core::DepartmentNode> *list = siblingsOf(ref);
    list->push_back({dep, text, {}});
    // Example: ref {0,2} with dep found at {0,1} becomes {0,1}, and the new node's path is {0,
    // last index of node 0's children}.
    ref.back() = int(list->size()) - 1;
    return ref;
}

NodePath StructureEditor::addSublevel(const NodePath &parent, int dep, const QString &text)
{
    if (parent.empty() || !node(parent))
        throw UserError(QStringLiteral("Родительское подразделение не выбрано!"));
    NodePath p = parent;
    // Read before any removal, while p still points at the parent.
    const QString pName = node(p)->text;
    const NodePath existing = find(dep);
    if (!existing.empty()) {
        // Equal paths are prefixes, so adding a node as its own child is refused here too.
        if (isPrefix(existing, p))
            throw UserError(QStringLiteral("Подразделение \"") + text
                            + QStringLiteral("\" является родителем подразделения \"") + pName
                            + QStringLiteral("\". Невозможно добавить его как подуровень!"));
        if (existing.size() == p.size() + 1 && isPrefix(p, existing))
            throw UserError(QStringLiteral("Подразделение \"") + pName
                            + QStringLiteral("\" уже является родителем подразделения \"") + text
                            + QStringLiteral("\"!"));
        // Refused rather than let take drop the children, since the new node starts empty.
        if (!node(existing)->children.empty())
            throw StructureWarning(
                QStringLiteral("Подразделение \"") + text
                + QStringLiteral("\" имеет дочерние подразделения. При добавлении его подуровнем в \"") + pName
                + QStringLiteral("\" эти связи пропадут. Установите на него курсор и")
                + QStringLiteral(" воспользуйтесь опцией \"Переподчинить подразделение со всеми вложенными\"."));
        take(existing);
        p = afterRemoval(p, existing);
    }
    core::DepartmentNode *n = mutableNode(p);
    n->children.push_back({dep, text, {}});
    // The new child is last, so its index is the new size minus one.
    p.push_back(int(n->children.size()) - 1);
    return p;
}

void StructureEditor::remove(const NodePath &path)
{
    if (path.empty() || !node(path))
        throw UserError(QStringLiteral("Подразделение не выбрано!"));
    // The node leaves with its whole sub-tree.
    take(path);
}

NodePath StructureEditor::reparent(const NodePath &path, int newParent)
{
    if (path.empty() || !node(path))
        throw UserError(QStringLiteral("Подразделение не выбрано!"));
    NodePath target = find(newParent);
    // isPrefix also catches newParent being the moved node itself.
    if (target.empty() || isPrefix(path, target))
        return path;
    core::DepartmentNode moved = take(path);
    // Example: moving {0,1} under the node at {0,3,0} shifts it to {0,2,0}, and the moved node
    // becomes its last child.
    target = afterRemoval(target, path);
    core::DepartmentNode *t = mutableNode(target);
    t->children.push_back(std::move(moved));
    target.push_back(int(t->children.size()) - 1);
    return target;
}

NodePath StructureEditor::move(const NodePath &path, int step)
{
    if (path.empty() || !node(path))
        throw UserError(QStringLiteral("Подразделение не выбрано!"));
    std::vector<core::DepartmentNode> *list = siblingsOf(path);
    // Any step is accepted; a step past either end returns the path unchanged.
    const int j = path.back() + step;
    if (j < 0 || j >= int(list->size()))
        return path;
    std::swap((*list)[size_t(path.back())], (*list)[size_t(j)]);
    NodePath out = path;
    out.back() = j;
    return out;
}

// ---- service

StructureView StructureService::open()
{
    db::Database &v = *s_.vorta;
    // Null when TABU_STRUCT_VER has no row; a row with 0 is made so save's conditional update has
    // a row to match.
    const QVariant ver = db::Query(v, QStringLiteral("select max(VER) from TABU_STRUCT_VER")).scalar();
    if (ver.isNull())
        db::Query(v, QStringLiteral("insert into TABU_STRUCT_VER (VER) values (0)")).exec();
    StructureView view = buildStructureView(v, true, {}, s_.fullDepartmentNames);
    view.version = ver.isNull() ? 0 : ver.toLongLong();
    return view;
}

void StructureService::save(const StructureView &opened, const std::vector<core::DepartmentNode> &edited)
{
    // Rights are checked before anything is read or written.
    requireEdit(s_);
    std::vector<StructureRow> rows = structureRows(edited);
    // Rows the window never showed stay, as long as their parent is still in the
    // structure (a deleted node takes its hidden descendants along).
    QSet<int> present{0};
    for (const StructureRow &r : rows)
        present.insert(r.child);
    std::vector<bool> kept(opened.hidden.size(), false);
    // Repeated until a pass keeps nothing, so chains of hidden rows survive whatever their order:
    // (7,5) listed before (5,3) is kept on the next pass, once 5 is present.
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < opened.hidden.size(); ++i) {
            // Hidden top rows (parent 0) are dropped, although 0 is in present.
            if (kept[i] || !present.contains(opened.hidden[i].parent) || opened.hidden[i].parent == 0)
                continue;
            kept[i] = more = true;
            present.insert(opened.hidden[i].child);
        }
    }
    for (size_t i = 0; i < opened.hidden.size(); ++i)
        if (kept[i])
            rows.push_back({opened.hidden[i].child, opened.hidden[i].parent, int(rows.size())});

    db::Database &v = *s_.vorta;
    db::Transaction t(v);
    // The version row serialises savers: a second saver waits here and then finds the
    // version moved on. The rows are compared too, for changes made by other programs.
    db::Query bump(v, QStringLiteral("update TABU_STRUCT_VER set VER = VER + 1 where VER = :pVer"));
    bump.bind(QStringLiteral(":pVer"), opened.version).exec();
    // Either check failing throws before STRUCTURE is touched; commit is reached only at the end.
    if (bump.rowsAffected() != 1 || readRows(v) != opened.rows)
        throw UserError(kStructureChanged);
    // The table is rewritten whole: every row is deleted and then inserted again with the new POS.
    db::Query(v, QStringLiteral("delete from STRUCTURE")).exec();
    db::Query ins(v, QStringLiteral("insert into STRUCTURE (CHILD_ID,  PARENT_ID,  POS)\nvalues (:pCh, :pPar, :pPos)"));
    for (const StructureRow &r : rows)
        ins.bind(QStringLiteral(":pCh"), r.child)
            .bind(QStringLiteral(":pPar"), r.parent)
            .bind(QStringLiteral(":pPos"), r.pos)
            .exec();
    t.commit();
}

std::vector<core::DepartmentNode> StructureService::allDepartments()
{
    std::vector<core::DepartmentNode> out;
    db::Query q(*s_.vorta, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT order by CODE"));
    q.exec();
    while (q.next()) {
        const QString text = s_.fullDepartmentNames && !q.text(2).trimmed().isEmpty() ? q.text(2) : q.text(1);
        out.push_back({int(q.integer(0)), text, {}});
    }
    return out;
}

} // namespace tabu::personnel
