/*
 * Shows a department hierarchy as a single-column tree whose items carry their department codes,
 * and converts between it and DepartmentNode trees in both directions. setDepartments rebuilds the
 * items recursively through makeNode, and departments reads them back in the same shape. When the
 * selection marker is on, every item carries an icon: a blank one, so texts stay aligned, or an
 * arrow on the selected item. marked_ remembers which item has the arrow, and moveMarker runs on
 * each selection change to move it.
 */
#include "core/ui/deptree.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidgetItemIterator>

namespace tabu::ui {

namespace {

// Item data role that holds the department code in column 0.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kIconSize = 16;

// A transparent icon the size of the marker, so marked and unmarked texts start at the same
// offset.
QIcon blankIcon()
{
    // Built once on the first call and shared afterwards.
    static const QIcon icon = [] {
        QPixmap pm(kIconSize, kIconSize);
        pm.fill(Qt::transparent);
        return QIcon(pm);
    }();
    return icon;
}

// A small filled arrow pointing at the node's text.
QIcon markerIcon()
{
    static const QIcon icon = [] {
        QPixmap pm(kIconSize, kIconSize);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath arrow;
        arrow.moveTo(3, 2.5);
        arrow.lineTo(13.5, 8);
        arrow.lineTo(3, 13.5);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(0x1d, 0x5f, 0x1d), 1));
        p.setBrush(QColor(0x2e, 0xa0, 0x3a));
        p.drawPath(arrow);
        return QIcon(pm);
    }();
    return icon;
}

// Children are created through the tree's makeNode so they get the blank icon when the marker is
// on, and they are added in one call.
void copyInto(QTreeWidgetItem *item, const core::DepartmentNode &node, const DepTreeWidget &tree)
{
    QList<QTreeWidgetItem *> kids;
    kids.reserve(qsizetype(node.children.size()));
    for (const core::DepartmentNode &child : node.children) {
        QTreeWidgetItem *c = tree.makeNode(child.code, child.text);
        copyInto(c, child, tree);
        kids.append(c);
    }
    item->addChildren(kids);
}

core::DepartmentNode copyOut(const QTreeWidgetItem *item)
{
    // An item without a stored code reads back as code 0.
    core::DepartmentNode n{DepTreeWidget::codeOf(item), item->text(0), {}};
    n.children.reserve(size_t(item->childCount()));
    for (int i = 0; i < item->childCount(); ++i)
        n.children.push_back(copyOut(item->child(i)));
    return n;
}

} // namespace

DepTreeWidget::DepTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIconSize(QSize(kIconSize, kIconSize));
    // Keep the selection visible when the focus goes to a button of the window.
    QPalette pal = palette();
    // Inactive highlight colours are copied from the active ones, so the selection looks the same
    // when the tree loses focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &DepTreeWidget::moveMarker);
}

void DepTreeWidget::setDepartments(const std::vector<core::DepartmentNode> &roots)
{
    clear();
    // clear deletes every item, so the remembered marker is reset along with them.
    marked_ = QPersistentModelIndex();
    QList<QTreeWidgetItem *> tops;
    tops.reserve(qsizetype(roots.size()));
    for (const core::DepartmentNode &root : roots) {
        QTreeWidgetItem *item = makeNode(root.code, root.text);
        copyInto(item, root, *this);
        tops.append(item);
    }
    addTopLevelItems(tops);
}

std::vector<core::DepartmentNode> DepTreeWidget::departments() const
{
    std::vector<core::DepartmentNode> out;
    out.reserve(size_t(topLevelItemCount()));
    for (int i = 0; i < topLevelItemCount(); ++i)
        out.push_back(copyOut(topLevelItem(i)));
    return out;
}

QTreeWidgetItem *DepTreeWidget::makeNode(int code, const QString &text) const
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kCodeRole, code);
    item->setToolTip(0, text);
    // With the marker on, each new item starts with the blank icon so it aligns with the marked
    // one.
    if (marker_)
        item->setIcon(0, blankIcon());
    return item;
}

int DepTreeWidget::codeOf(const QTreeWidgetItem *item)
{
    // A null item gives 0.
    return item ? item->data(0, kCodeRole).toInt() : 0;
}

int DepTreeWidget::depthOf(const QTreeWidgetItem *item)
{
    // A top-level item has depth 0, its children 1.
    int depth = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

QTreeWidgetItem *DepTreeWidget::selectedNode() const
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    // With single selection there is at most one selected item.
    return sel.isEmpty() ? nullptr : sel.first();
}

QTreeWidgetItem *DepTreeWidget::findCode(int code) const
{
    // The search is pre-order and the first item with the code wins; the iterator needs a
    // non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<DepTreeWidget *>(this)); *it; ++it)
        if (codeOf(*it) == code)
            return *it;
    return nullptr;
}

QList<QTreeWidgetItem *> DepTreeWidget::nodesInOrder() const
{
    QList<QTreeWidgetItem *> out;
    for (QTreeWidgetItemIterator it(const_cast<DepTreeWidget *>(this)); *it; ++it)
        out.append(*it);
    return out;
}

void DepTreeWidget::selectNode(QTreeWidgetItem *item)
{
    selectTreeItem(this, item);
}

void DepTreeWidget::expandTop()
{
    if (QTreeWidgetItem *top = topLevelItem(0))
        top->setExpanded(true);
}

void DepTreeWidget::collapseToTop()
{
    collapseAll();
    expandTop();
}

void DepTreeWidget::setSelectionMarker(bool on)
{
    // Nothing is redrawn when the state does not change.
    if (marker_ == on)
        return;
    marker_ = on;
    // Turning the marker off removes every icon; turning it on gives every item the blank one.
    const QIcon icon = on ? blankIcon() : QIcon();
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        (*it)->setIcon(0, icon);
    // The reset makes moveMarker treat the current selection as new and draw the arrow on it.
    marked_ = QPersistentModelIndex();
    moveMarker();
}

QTreeWidgetItem *DepTreeWidget::markedNode() const
{
    // The persistent index becomes invalid when its item is deleted, and a null item is returned
    // then.
    return marked_.isValid() ? itemFromIndex(marked_) : nullptr;
}

void DepTreeWidget::moveMarker()
{
    if (!marker_)
        return;
    QTreeWidgetItem *now = selectedNode();
    QTreeWidgetItem *before = markedNode();
    // When the selection has not changed, icons are left alone.
    if (now == before)
        return;
    if (before)
        before->setIcon(0, blankIcon());
    if (now)
        now->setIcon(0, markerIcon());
    // An empty selection leaves no item marked.
    marked_ = now ? QPersistentModelIndex(indexFromItem(now)) : QPersistentModelIndex();
}

void selectTreeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // A null item changes nothing.
    if (!item)
        return;
    // Ancestors are expanded first so the item is visible when it is scrolled to.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->setCurrentItem(item);
    item->setSelected(true);
    tree->scrollToItem(item);
}

} // namespace tabu::ui
