#pragma once

#include "core/departmenttree.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <vector>

namespace tabu::ui {

// A window's own copy of the enterprise structure: one item per department, the name as
// the item's text and the department's code in its data. Windows fill it from the main
// window's tree and never read the database for it. Optionally the selected node carries
// a marker image that moves with the selection.
class DepTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit DepTreeWidget(QWidget *parent = nullptr);

    // Replaces the content with a copy of the given tree; nothing is expanded or selected.
    void setDepartments(const std::vector<core::DepartmentNode> &roots);
    // The tree as it is now (after any edits of the items).
    std::vector<core::DepartmentNode> departments() const;

    // A new item for a department, to be placed by the caller.
    QTreeWidgetItem *makeNode(int code, const QString &text) const;
    static int codeOf(const QTreeWidgetItem *item);
    // Depth of an item: 0 for a top node.
    static int depthOf(const QTreeWidgetItem *item);

    // The selected node, or nullptr.
    QTreeWidgetItem *selectedNode() const;
    // The first node (in display order) with this code, or nullptr.
    QTreeWidgetItem *findCode(int code) const;
    // Every node, depth first as displayed, collapsed branches included.
    QList<QTreeWidgetItem *> nodesInOrder() const;

    // Makes item the selected node, opening its branch and scrolling to it.
    void selectNode(QTreeWidgetItem *item);
    // Expands the first top node (the state in which windows open the tree).
    void expandTop();
    // Collapses everything except the first top node.
    void collapseToTop();

    void setSelectionMarker(bool on);
    bool selectionMarker() const { return marker_; }
    // The item that shows the marker now, or nullptr.
    QTreeWidgetItem *markedNode() const;

private:
    void moveMarker();

    bool marker_ = false;
    QPersistentModelIndex marked_;
};

// Selects item in any tree: makes it current and selected, opens its ancestors and
// scrolls to it.
void selectTreeItem(QTreeWidget *tree, QTreeWidgetItem *item);

} // namespace tabu::ui
