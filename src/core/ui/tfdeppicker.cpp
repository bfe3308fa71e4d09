/*
 * Builds a modal dialog that shows a department tree, lets the user pick one node and hands back
 * that node's code and name. The constructor fills a DepTreeWidget from the given roots and
 * attaches a TreeSearch whose find actions are reused in the menu bar. The view menu's actions are
 * wired straight to the tree's expand and collapse slots. The "Выбрать" button and a double click
 * both end in choose(), which is the only place that sets choice_ and accepts. pick() wraps
 * construction, exec() and choice(), so callers get nullopt whenever the dialog was not accepted.
 */
#include "core/ui/tfdeppicker.h"

#include "core/ui/deptree.h"
#include "core/ui/placement.h"
#include "core/ui/treesearch.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFDepPicker::TFDepPicker(const std::vector<core::DepartmentNode> &roots, Interaction &ui, QWidget *parent,
                         IniFile *ini)
    : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("TFDepPicker"));
    setWindowTitle(QStringLiteral("Поиск подразделения в структуре предприятия"));

    tree_ = new DepTreeWidget(this);
    tree_->setSelectionMarker(true);
    // A double click chooses the node instead of opening or closing its branch.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setDepartments(roots);
    tree_->expandTop();
    // The search works on tree_, so the tree is built and filled first; its find and find-next
    // actions are added to the "Поиск " menu below.
    search_ = new TreeSearch(tree_, ui_);

    auto *menuBar = new QMenuBar(this);
    QMenu *view = menuBar->addMenu(QStringLiteral("Вид "));
    expandAction_ = view->addAction(QStringLiteral("Развернуть иерархический список подразделений"));
    collapseAction_ = view->addAction(QStringLiteral("Свернуть иерархический список подразделений"));
    QMenu *find = menuBar->addMenu(QStringLiteral("Поиск "));
    find->addAction(search_->findAction());
    find->addAction(search_->findNextAction());
    connect(expandAction_, &QAction::triggered, tree_, &QTreeView::expandAll);
    connect(collapseAction_, &QAction::triggered, tree_, &DepTreeWidget::collapseToTop);

    chooseButton_ = new QPushButton(QStringLiteral("Выбрать"), this);
    chooseButton_->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    // Only "Выбрать" is the default button, so Enter in the dialog chooses instead of cancelling.
    cancelButton->setAutoDefault(false);
    for (QPushButton *b : {chooseButton_, cancelButton})
        b->setMinimumWidth(96);
    connect(chooseButton_, &QPushButton::clicked, this, &TFDepPicker::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The double click goes through choose(), which reads the tree's selected node rather than the
    // clicked item, so the same empty-selection check applies; a null item is ignored.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            choose();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(chooseButton_);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);

    // This is the starting size; with an INI file, rememberPlacement is applied after it.
    resize(480, 560);
    if (ini)
        rememberPlacement(this, *ini);
}

void TFDepPicker::choose()
{
    QTreeWidgetItem *node = tree_->selectedNode();
    // With no selected node, the error is shown, choice_ keeps its old value and the dialog stays
    // open.
    if (!node) {
        ui_.error(QStringLiteral("Подразделение не выбрано!"));
        return;
    }
    // choice_ is set before accept() so that pick() can read it after exec() returns.
    choice_ = Choice{DepTreeWidget::codeOf(node), node->text(0)};
    accept();
}

std::optional<TFDepPicker::Choice> TFDepPicker::pick(const std::vector<core::DepartmentNode> &roots,
                                                      Interaction &ui, QWidget *parent, IniFile *ini)
{
    // The picker lives on the stack and is destroyed when pick() returns, so the choice is
    // returned by value.
    TFDepPicker picker(roots, ui, parent, ini);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    // The only accept() in this file is in choose(), which sets choice_ first.
    return picker.choice();
}

} // namespace tabu::ui
