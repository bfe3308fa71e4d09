/*
 * Implements the enterprise-structure editor and its department picker. TFStructure reads the
 * structure once, keeps an editable copy in personnel::StructureEditor and rebuilds the tree
 * widget from it after every change, reselecting the path the editor returns. Tool-bar actions ask
 * the user for a department through the replaceable pick function, which opens a TFNewLevel. Only
 * "Сохранить" writes to the database, after which everything is read back.
 */
#include "personnel/ui/structurewindow.h"

#include "core/ui/deptree.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace tabu::ui {

// The first combo entry is blank and carries code 0, the "nothing chosen" value that write()
// rejects; departments follow in the given order with their code as item data.
TFNewLevel::TFNewLevel(const QString &caption, const QString &group,
                       const std::vector<core::DepartmentNode> &departments, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("TFNewLevel"));
    setWindowTitle(caption);
    auto *top = new QVBoxLayout(this);
    auto *box = new QGroupBox(group, this);
    auto *bl = new QVBoxLayout(box);
    combo_ = new QComboBox(box);
    combo_->addItem(QString(), 0);
    for (const auto &d : departments)
        combo_->addItem(d.text, d.code);
    combo_->setMinimumWidth(320);
    bl->addWidget(combo_);
    top->addWidget(box);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Записать"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFNewLevel::write);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // F9 does the same as "Записать".
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, this, &TFNewLevel::write);
}

void TFNewLevel::write()
{
    // A blank entry yields 0, so it is refused; any real department needs a non-zero code.
    const int code = combo_->currentData().toInt();
    if (code == 0) {
        ui_.error(QStringLiteral("Подразделение не выбрано!"));
        return;
    }
    // choice_ is set before accept(), so choice() holds a value whenever exec() returns Accepted.
    choice_ = std::make_pair(code, combo_->currentText());
    accept();
}

TFStructure::TFStructure(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFStructure"));
    setWindowTitle(QStringLiteral("Структура предприятия"));
    setProperty("helpContext", 121);
    resize(560, 600);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    top->addWidget(bar);
    tree_ = new DepTreeWidget(this);
    tree_->setSelectionMarker(true);
    top->addWidget(tree_, 1);

    // Actions that change the structure are enabled only with the edit right; expand, collapse and
    // exit stay enabled regardless.
    const bool edit = svc_.canEdit();
    auto add = [&](const QString &text, auto slot, bool editing) {
        QAction *a = bar->addAction(text);
        // The object name is the visible text, which is how action() finds an action again.
        a->setObjectName(text);
        a->setEnabled(!editing || edit);
        connect(a, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("Добавить уровень"), &TFStructure::addLevel, true);
    add(QStringLiteral("Добавить подуровень"), &TFStructure::addSublevel, true);
    add(QStringLiteral("Удалить уровень"), &TFStructure::removeLevel, true);
    add(QStringLiteral("Переподчинить подразделение со всеми вложенными"), &TFStructure::reparent, true);
    add(QStringLiteral("Сдвинуть подразделение вверх"), &TFStructure::moveUp, true);
    add(QStringLiteral("Сдвинуть подразделение вниз"), &TFStructure::moveDown, true);
    add(
        QStringLiteral("Развернуть"), [this] { tree_->expandAll(); }, false);
    add(
        QStringLiteral("Свернуть"), [this] { tree_->collapseToTop(); }, false);
    add(QStringLiteral("Сохранить"), &TFStructure::save, true);
    add(QStringLiteral("Выход"), &QDialog::reject, false);

    // Default picker: a modal TFNewLevel over all departments, returning nullopt on cancel.
    pick = [this](const QString &caption, const QString &group) -> std::optional<std::pair<int, QString>> {
        TFNewLevel dlg(caption, group, allDepartments_, ui_, this);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.choice();
    };

    // The editor starts from the roots just read; show({}) runs afterwards even if reading failed,
    // drawing whatever the editor holds.
    guarded(ui_, QStringLiteral("чтении структуры предприятия"), [&] {
        BusyCursor busy;
        opened_ = svc_.open();
        editor_ = personnel::StructureEditor(opened_.roots);
        allDepartments_ = svc_.allDepartments();
    });
    show({});
}

QAction *TFStructure::action(const QString &text) const
{
    return findChild<QAction *>(text);
}

// Walks from the selected item up to the root, prepending each item's index among its siblings;
// for example, the third child of the second top-level item gives {1, 2}. With no selection the
// path is empty.
personnel::NodePath TFStructure::selectedPath() const
{
    personnel::NodePath path;
    for (QTreeWidgetItem *it = tree_->selectedNode(); it; it = it->parent()) {
        QTreeWidgetItem *p = it->parent();
        path.insert(path.begin(), p ? p->indexOfChild(it) : tree_->indexOfTopLevelItem(it));
    }
    return path;
}

// Rebuilds the whole widget from the editor, then follows the path one index per level; an empty
// path leaves nothing selected.
void TFStructure::show(const personnel::NodePath &select)
{
    tree_->setDepartments(editor_.roots());
    tree_->expandTop();
    QTreeWidgetItem *item = nullptr;
    for (int i : select)
        item = item ? item->child(i) : tree_->topLevelItem(i);
    if (item)
        tree_->selectNode(item);
}

void TFStructure::addLevel()
{
    guarded(ui_, QStringLiteral("добавлении уровня"), [&] {
        const auto c = pick(QStringLiteral("Новый уровень"), QStringLiteral("Выберите подразделение"));
        // The editor returns the path of the new node, so it ends up selected.
        if (c)
            show(editor_.addLevel(selectedPath(), c->first, c->second));
    });
}

void TFStructure::addSublevel()
{
    guarded(ui_, QStringLiteral("добавлении подуровня"), [&] {
        const personnel::NodePath p = selectedPath();
        // Throwing leaves the lambda before the picker opens.
        if (p.empty())
            throw UserError(QStringLiteral("Родительское подразделение не выбрано!"));
        const auto c = pick(QStringLiteral("Новый подуровень для подразделения \"") + editor_.node(p)->text + u'"',
                            QStringLiteral("Выберите подразделение"));
        if (!c)
            return;
        try {
            show(editor_.addSublevel(p, c->first, c->second));
        } catch (const personnel::StructureWarning &w) {
            ui_.warn(w.text());
        }
    });
}

void TFStructure::removeLevel()
{
    guarded(ui_, QStringLiteral("удалении уровня"), [&] {
        const personnel::NodePath p = selectedPath();
        if (p.empty())
            throw UserError(QStringLiteral("Подразделение не выбрано!"));
        // Declining leaves the editor untouched.
        if (!ui_.confirm(QStringLiteral("Удалить подразделение из дерева со всеми подчиненными подразделениями?")))
            return;
        editor_.remove(p);
        // The old path may no longer exist after removal, so nothing is reselected.
        show({});
    });
}

void TFStructure::reparent()
{
    guarded(ui_, QStringLiteral("переподчинении подразделения"), [&] {
        const personnel::NodePath p = selectedPath();
        if (p.empty())
            throw UserError(QStringLiteral("Подразделение не выбрано!"));
        const auto c = pick(QStringLiteral("Переподчинить подразделение \"") + editor_.node(p)->text
                                + QStringLiteral("\" со всеми вложенными"),
                            QStringLiteral("Выберите родительское подразделение:"));
        if (c) {
            show(editor_.reparent(p, c->first));
            // The moved node is expanded so that its subordinates stay visible under the new
            // parent.
            if (QTreeWidgetItem *it = tree_->selectedNode())
                it->setExpanded(true);
        }
    });
}

void TFStructure::moveBy(int step)
{
    // step is -1 for moveUp and +1 for moveDown; the editor returns where the node ended up.
    guarded(ui_, QStringLiteral("перемещении подразделения"), [&] { show(editor_.move(selectedPath(), step)); });
}

void TFStructure::save()
{
    guarded(ui_, QStringLiteral("сохранении структуры предприятия"), [&] {
        BusyCursor busy;
        try {
            svc_.save(opened_, editor_.roots());
        } catch (const DbError &e) {
            // A database failure is turned into a UserError carrying the prefix and the database
            // text.
            throw UserError(QStringLiteral("Ошибка при сохранении данных! ") + e.text());
        }
        // Set only after a successful write; the structure registration checks it to refresh the
        // main window. Reopening makes opened_ and the editor match what is now stored.
        saved_ = true;
        opened_ = svc_.open();
        editor_ = personnel::StructureEditor(opened_.roots);
        show({});
        ui_.inform(personnel::kStructureSaved);
    });
}

} // namespace tabu::ui
