/*
 * Builds and drives a dialog for named employee groups: the group list with a name editor on the
 * left, and a member table for the current group on the right. Every read and write goes through
 * svc_, wrapped in guarded, whose boolean result callers use to decide whether to refresh the
 * widgets. Selecting a group, reloading or re-sorting all end in showMembers, which refills rows_
 * and the table from the service. rows_ then backs member removal, the picker dialog and the
 * search commands. A typed group name is written back when the user moves to another group or
 * focus leaves the groups pane.
 */
#include "personnel/ui/groupwindow.h"

#include "core/ui/placement.h"
#include "core/ui/widgetinteraction.h"
#include "personnel/ui/employeesearchdialog.h"
#include "personnel/ui/pickerdialog.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

TFGroups::TFGroups(core::Session &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), find_(new TFFindEmployee(ui, this))
{
    setObjectName(QStringLiteral("TFGroups"));
    setWindowTitle(QStringLiteral("Группы сотрудников с одинаковыми графиками"));
    setProperty("helpContext", 112);
    resize(820, 520);
    // Read once. It decides which buttons, actions and the name field are usable for the whole
    // life of the dialog. Slots that change data and can be reached in other ways, such as through
    // the name field or the picker, check svc_.canEdit() again themselves.
    const bool edit = svc_.canEdit();
    auto *outer = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    outer->setMenuBar(menu);
    auto *actions = menu->addMenu(QStringLiteral("Действия "));
    // The menu actions and the two buttons under the member table call the same slots. Both sets
    // are disabled without the edit right.
    addMembers_ = actions->addAction(QStringLiteral("Добавить сотрудников в группу"), this, &TFGroups::addMembers);
    removeMember_ = actions->addAction(QStringLiteral("Удалить сотрудника из группы"), this, &TFGroups::removeMember);
    addMembers_->setEnabled(edit);
    removeMember_->setEnabled(edit);
    auto *searchMenu = menu->addMenu(QStringLiteral("Поиск "));
    auto *findAction = searchMenu->addAction(QStringLiteral("Найти сотрудника"), this, &TFGroups::findMember);
    // Ctrl+S starts a new member search here rather than saving, and F3 repeats the last search
    // from the current row.
    findAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    auto *againAction = searchMenu->addAction(QStringLiteral("Найти сотрудника далее"), this,
                                              &TFGroups::findMemberAgain);
    againAction->setShortcut(QKeySequence(Qt::Key_F3));
    // Exit closes the dialog through accept. It does not call saveGroup itself.
    menu->addAction(QStringLiteral(" Выход "), this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    outer->addLayout(top, 1);
    auto *groupBox = new QGroupBox(QStringLiteral("  Группы"), this);
    auto *left = new QVBoxLayout(groupBox);
    groups_ = new QListWidget(groupBox);
    left->addWidget(groups_, 1);
    name_ = new QLineEdit(groupBox);
    name_->setMaxLength(120);
    name_->setReadOnly(!edit);
    name_->setPlaceholderText(QStringLiteral("Наименование"));
    left->addWidget(name_);
    auto *nav = new QHBoxLayout;
    // Each push button is named after its own text so it can be found by objectName. Auto-default
    // is off, so pressing Enter in the name field does not press a dialog button.
    auto button = [&](QBoxLayout *l, const QString &text, auto slot, bool enabled) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(text);
        b->setAutoDefault(false);
        b->setEnabled(enabled);
        l->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    // The tooltip doubles as the objectName, because the button itself shows only a glyph.
    auto navButton = [&](const QString &glyph, const QString &tip, auto slot, bool enabled) {
        auto *b = new QToolButton(groupBox);
        b->setText(glyph);
        b->setToolTip(tip);
        b->setObjectName(tip);
        b->setEnabled(enabled);
        nav->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
    };
    navButton(
        QStringLiteral("|◀"), QStringLiteral("Первая запись"), [this] { moveGroup(0); }, true);
    // count() - 1 is -1 on an empty list, and moveGroup does nothing in that case.
    navButton(
        QStringLiteral("▶|"), QStringLiteral("Последняя запись"), [this] { moveGroup(groups_->count() - 1); }, true);
    button(nav, QStringLiteral("Добавить группу"), &TFGroups::addGroup, edit);
    button(nav, QStringLiteral("Удалить группу"), &TFGroups::deleteGroup, edit);
    navButton(QStringLiteral("▲"), QStringLiteral("Изменить запись"), &TFGroups::editGroup, edit);
    button(nav, QStringLiteral("Сохранить"), &TFGroups::saveGroup, edit);
    navButton(QStringLiteral("✗"), QStringLiteral("Отменить изменения"), &TFGroups::cancelGroup, edit);
    left->addLayout(nav);
    top->addWidget(groupBox, 1);

    auto *right = new QVBoxLayout;
    header_ = new QLabel(this);
    right->addWidget(header_);
    memberBox_ = new QGroupBox(this);
    auto *ml = new QVBoxLayout(memberBox_);
    members_ = new QTableWidget(0, 2, memberBox_);
    members_->setHorizontalHeaderLabels({QStringLiteral("Таб.№"), QStringLiteral("ФИО")});
    members_->horizontalHeader()->setStretchLastSection(true);
    members_->setSelectionBehavior(QAbstractItemView::SelectRows);
    members_->setSelectionMode(QAbstractItemView::SingleSelection);
    members_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ml->addWidget(members_, 1);
    auto *mb = new QHBoxLayout;
    button(mb, QStringLiteral("Добавить сотрудников в группу"), &TFGroups::addMembers, edit);
    button(mb, QStringLiteral("Удалить сотрудника из группы"), &TFGroups::removeMember, edit);
    ml->addLayout(mb);
    right->addWidget(memberBox_, 1);
    top->addLayout(right, 2);

    // Header column 0 sorts by tab number and every other column sorts by full name. The order is
    // passed to the service and the rows are read again, rather than the table being sorted in
    // place.
    connect(members_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        order_ = c == 0 ? personnel::PickOrder::TabNumber : personnel::PickOrder::FullName;
        showMembers();
    });
    // The previous item still carries its code in UserRole, and name_ still holds the text typed
    // for it, so the rename targets the group being left. The list text changes only if the rename
    // succeeds. Either way, the editor is then refilled with the new group's name.
    connect(groups_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *, QListWidgetItem *before) {
        // Leaving a group keeps its edited name.
        if (before && name_->isModified() && svc_.canEdit()) {
            const int code = before->data(Qt::UserRole).toInt();
            const QString name = name_->text();
            if (guarded(ui_, QStringLiteral("сохранении группы"), [&] { svc_.renameGroup(code, name); }))
                before->setText(name);
        }
        name_->setModified(false);
        name_->setText(groups_->currentItem() ? groups_->currentItem()->text() : QString());
        showMembers();
    });
    // Leaving the groups pane keeps a pending edit of the name.
    connect(qApp, &QApplication::focusChanged, this, [this, groupBox](QWidget *old, QWidget *now) {
        if (old && now && groupBox->isAncestorOf(old) && !groupBox->isAncestorOf(now))
            saveGroup();
    });
    // No group code is requested, so the first group becomes current unless one of the groups has
    // code 0.
    guarded(ui_, QStringLiteral("чтении групп"), [&] { reload(0); });
    // Window placement is remembered only when the session has settings.
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
}

int TFGroups::currentGroup() const
{
    // The group code is stored in UserRole. A result of 0 means there is no current item, and
    // every caller treats 0 as "no group".
    return groups_->currentItem() ? groups_->currentItem()->data(Qt::UserRole).toInt() : 0;
}

void TFGroups::reload(int select)
{
    // Blocking the list's signals keeps clear and setCurrentRow from reaching the
    // currentItemChanged handler. That handler would otherwise try to save the name under an item
    // being rebuilt. The name and members are refreshed explicitly at the end instead.
    const QSignalBlocker block(groups_);
    groups_->clear();
    int row = 0;
    for (const auto &g : svc_.groups()) {
        auto *it = new QListWidgetItem(g.name, groups_);
        it->setData(Qt::UserRole, g.code);
        // For example, with codes 5, 7 and 9 and select = 7, row becomes 1. When no code matches,
        // such as after a deletion, row stays 0 and the first group is selected.
        if (g.code == select)
            row = groups_->count() - 1;
    }
    // An empty list gets row -1, so there is no current item and the editor and table are emptied.
    groups_->setCurrentRow(groups_->count() ? row : -1);
    name_->setModified(false);
    name_->setText(groups_->currentItem() ? groups_->currentItem()->text() : QString());
    showMembers();
}

void TFGroups::showMembers()
{
    // rows_ is emptied first, so that having no group or a failed read leaves an empty table.
    // Removal and search then see no rows.
    rows_.clear();
    if (const int g = currentGroup())
        guarded(ui_, QStringLiteral("чтении состава группы"), [&] { rows_ = svc_.members(g, order_); });
    members_->clearContents();
    members_->setRowCount(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        members_->setItem(int(i), 0, new QTableWidgetItem(rows_[i].tabnReal));
        members_->setItem(int(i), 1, new QTableWidgetItem(rows_[i].fullName()));
    }
    // The name column becomes current, matching the column the search commands move to.
    if (!rows_.empty())
        members_->setCurrentCell(0, 1);
    // For example, 3 members give the title "  Сотрудники (3 чел)". An empty group shows the bare
    // title.
    memberBox_->setTitle(rows_.empty() ? QStringLiteral("  Сотрудники")
                                       : QStringLiteral("  Сотрудники (") + QString::number(rows_.size())
                                             + QStringLiteral(" чел)"));
    header_->setText(QStringLiteral("  Группа: ")
                     + (groups_->currentItem() ? groups_->currentItem()->text() : QString()));
}

void TFGroups::addGroup()
{
    int code = 0;
    // The service creates the group with an empty name and returns its code. reload makes it
    // current, and focus goes to the name field so the user can type the name, which is stored on
    // the next save or focus change.
    if (guarded(ui_, QStringLiteral("добавлении группы"), [&] { code = svc_.addGroup(QString()); })) {
        reload(code);
        name_->setFocus();
    }
}

void TFGroups::saveGroup()
{
    const int code = currentGroup();
    // isModified is set only by user typing, and it is cleared by setText and by reload. A name
    // that was not typed since the group was shown is therefore never written.
    if (!code || !name_->isModified())
        return;
    // Reloading with the same code keeps the group current while taking the list order and names
    // from the service again.
    if (guarded(ui_, QStringLiteral("сохранении группы"), [&] { svc_.renameGroup(code, name_->text()); }))
        reload(code);
}

void TFGroups::moveGroup(int row)
{
    // For example, with 3 groups, row 5 becomes 2 and row -1 becomes 0.
    if (groups_->count())
        groups_->setCurrentRow(std::clamp(row, 0, groups_->count() - 1));
}

void TFGroups::editGroup()
{
    if (!currentGroup() || !svc_.canEdit())
        return;
    // Editing writes nothing by itself. The name is stored by saveGroup, either from the button or
    // when focus leaves the pane.
    name_->setFocus();
    name_->selectAll();
}

void TFGroups::cancelGroup()
{
    // Restores the stored name and clears the modified flag, so the next focus change or saveGroup
    // call writes nothing.
    name_->setText(groups_->currentItem() ? groups_->currentItem()->text() : QString());
    name_->setModified(false);
}

void TFGroups::deleteGroup()
{
    const int code = currentGroup();
    // ui_ is passed to the service as well. The list is rebuilt, with the first group current,
    // only when the call completes.
    if (code && guarded(ui_, QStringLiteral("удалении группы"), [&] { svc_.removeGroup(code, ui_); }))
        reload(0);
}

void TFGroups::addMembers()
{
    // Any typed name is stored first, so the picker receives the current list text as the group
    // name. saveGroup's reload keeps the same group current.
    saveGroup();
    const int code = currentGroup();
    if (!code || !svc_.canEdit())
        return;
    // The picker receives the members already shown and the group's code and name. The table is
    // read again only when the picker is accepted.
    TFPickEmployees w(s_, ui_, rows_, personnel::EmployeeGroup{code, groups_->currentItem()->text()}, this);
    if (w.exec() == QDialog::Accepted)
        showMembers();
}

void TFGroups::removeMember()
{
    const int row = members_->currentRow();
    // Table rows and rows_ are filled together in showMembers, so the table row indexes rows_
    // directly. The bound check covers a missing current row.
    if (row < 0 || size_t(row) >= rows_.size() || !groups_->currentItem())
        return;
    const QString group = groups_->currentItem()->text();
    bool removed = false;
    // The table is refreshed only when the call completes and the service reports that the member
    // was removed. A false result leaves the table as it is.
    if (guarded(ui_, QStringLiteral("удалении сотрудника из группы"),
                [&] { removed = svc_.removeMember(rows_[size_t(row)], group, ui_); })
        && removed)
        showMembers();
}

personnel::EmployeeRows TFGroups::memberRows() const
{
    // The accessors read rows_ through this when called, not at construction. The search therefore
    // matches the current fName and tabnReal values, by row index.
    return {int(rows_.size()), [this](int i) { return rows_[size_t(i)].fName; },
            [this](int i) { return rows_[size_t(i)].tabnReal; }};
}

void TFGroups::findMember()
{
    // An empty group has nothing to search, so the search dialog is not even shown.
    if (rows_.empty())
        return;
    // The request is empty when the search dialog is dismissed. The search starts from the current
    // row, and its result row is made current in the name column.
    if (const auto request = find_->ask())
        members_->setCurrentCell(search_.apply(memberRows(), *request, members_->currentRow(), ui_), 1);
}

void TFGroups::findMemberAgain()
{
    // F3 does nothing until a search has been made.
    if (!rows_.empty() && search_.searched())
        members_->setCurrentCell(search_.again(memberRows(), members_->currentRow(), ui_), 1);
}

} // namespace tabu::ui
