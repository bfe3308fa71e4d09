/*
 * Finds department tree nodes by their first-column text. The Ctrl+F and F3 actions are installed
 * on the tree and call find() or findNextOrAsk(); both end in findFirst() or findNext(), which
 * walk a freshly built depth-first list of all nodes and select the first match through
 * selectTreeItem. The search text is kept upper-cased in text_ and shared by every later search,
 * so matching compares upper-cased node text against it.
 */
#include "core/ui/treesearch.h"

#include "core/ui/deptree.h"

#include <QAction>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace tabu::ui {

namespace {

// QTreeWidgetItemIterator with no flags visits every item in display order, including those under
// collapsed parents. The list is rebuilt on each search, so added or removed nodes are seen.
QList<QTreeWidgetItem *> nodesOf(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out.append(*it);
    return out;
}

} // namespace

TreeSearch::TreeSearch(QTreeWidget *tree, Interaction &ui)
    : QObject(tree), tree_(tree), asker_(&TFFind::ask), ui_(ui)
{
    findAction_ = new QAction(QStringLiteral("Найти"), this);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findNextAction_ = new QAction(QStringLiteral("Найти далее"), this);
    findNextAction_->setShortcut(QKeySequence(Qt::Key_F3));
    for (QAction *a : {findAction_, findNextAction_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // Keys work in the tree's window even when the window puts the commands in no menu.
        tree->addAction(a);
    }
    connect(findAction_, &QAction::triggered, this, &TreeSearch::find);
    connect(findNextAction_, &QAction::triggered, this, &TreeSearch::findNextOrAsk);
}

void TreeSearch::find()
{
    const TFFind::Answer answer = asker_(tree_->window(), text_);
    switch (answer.outcome) {
    case TFFind::Outcome::Find:
        findFirst(answer.text);
        break;
    case TFFind::Outcome::FindNext:
        // The search continues from the current selection rather than from node 0. The text is
        // upper-cased here, as findFirst does for its own.
        text_ = answer.text.toUpper();
        findNext();
        break;
    case TFFind::Outcome::Cancel:
        break;
    }
}

bool TreeSearch::findFirst(const QString &text)
{
    text_ = text.toUpper();
    const QList<QTreeWidgetItem *> nodes = nodesOf(tree_);
    for (QTreeWidgetItem *n : nodes)
        if (matches(n)) {
            selectTreeItem(tree_, n);
            return true;
        }
    return false;
}

bool TreeSearch::findNext()
{
    if (text_.isEmpty())
        return false;
    const QList<QTreeWidgetItem *> nodes = nodesOf(tree_);
    const QList<QTreeWidgetItem *> selected = tree_->selectedItems();
    // A selection that is not in the list gives indexOf -1, so the search starts at 0. With node 5
    // selected it starts at 6, and it never wraps around.
    const qsizetype from = selected.isEmpty() ? 0 : nodes.indexOf(selected.first()) + 1;
    for (qsizetype i = from; i < nodes.size(); ++i)
        if (matches(nodes[i])) {
            selectTreeItem(tree_, nodes[i]);
            return true;
        }
    ui_.inform(QStringLiteral("Поиск закончен!"));
    return false;
}

bool TreeSearch::matches(const QTreeWidgetItem *node) const
{
    const QString name = node->text(0).toUpper();
    // An empty text matches every node.
    return match_ == Match::Prefix ? name.startsWith(text_) : name.contains(text_);
}

void TreeSearch::findNextOrAsk()
{
    if (text_.isEmpty())
        find();
    else
        findNext();
}

} // namespace tabu::ui
