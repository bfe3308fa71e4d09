/*
 * Provides two dialogs for groups whose name, door set and members are kept through a service.
 * TFNSGroup edits groups and their members, ticks the doors a group may pass, and applies the
 * ticked doors to the whole group as a pass mask. TFLoadTxt adds personnel numbers from a text
 * file to one group. In TFNSGroup, shown_ is the code of the group whose data the widgets show,
 * and dirty_ marks a user change to its name or doors. keepPending writes that change before
 * another group is shown. filling_ marks door ticking done by code, and editedMember_ is the user
 * id being replaced.
 */
#include "personnel/ui/nonsyncwindow.h"

#include "core/ui/tferrlist.h"
#include "core/ui/tfprogress.h"
#include "core/ui/widgetinteraction.h"

#include <QComboBox>
#include <QFileDialog>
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
#include <memory>

namespace tabu::ui {

TFNSGroup::TFNSGroup(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFNSGroup"));
    setWindowTitle(QStringLiteral("Несинхронизируемые группы"));
    setProperty("helpContext", 110);
    resize(900, 600);
    // Every push button made by button below, including the tick-all pair, is enabled only with
    // the edit right.
    const bool edit = svc_.canEdit();
    auto *outer = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    outer->setMenuBar(menu);
    auto button = [&](QLayout *l, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(text);
        b->setEnabled(edit);
        l->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // Navigator buttons: a glyph, the command as its tip; moving is open to everyone.
    auto navButton = [&](QLayout *l, const QString &prefix, const QString &glyph, const QString &tip, auto slot,
                         bool enabled) {
        auto *b = new QToolButton(this);
        b->setText(glyph);
        b->setToolTip(tip);
        // The prefix keeps the member navigator's object names apart from the group navigator's,
        // which use the same tips. For example, the member button is named "members/Первая
        // запись".
        b->setObjectName(prefix + tip);
        b->setEnabled(enabled);
        l->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
    };
    // pick maps (current row, count) to a target row, which is clamped. For example, with 3 groups
    // and row 2, Next gives 3, which becomes 2. With no current row (-1), Next gives 0.
    auto moveGroup = [this](auto pick) {
        return [this, pick] {
            if (const int n = groups_->count())
                groups_->setCurrentRow(std::clamp(pick(groups_->currentRow(), n), 0, n - 1));
        };
    };
    auto moveMember = [this](auto pick) {
        return [this, pick] {
            // The member navigator moves the current cell within column 0, the column that carries
            // the user id.
            if (const int n = members_->rowCount())
                members_->setCurrentCell(std::clamp(pick(members_->currentRow(), n), 0, n - 1), 0);
        };
    };

    auto *top = new QGroupBox(QStringLiteral("  Группы"), this);
    auto *tl = new QVBoxLayout(top);
    groups_ = new QListWidget(top);
    tl->addWidget(groups_, 1);
    name_ = new QLineEdit(top);
    name_->setMaxLength(120);
    name_->setReadOnly(!edit);
    tl->addWidget(new QLabel(QStringLiteral("Наименование"), top));
    tl->addWidget(name_);
    auto *tb = new QHBoxLayout;
    navButton(tb, {}, QStringLiteral("|◀"), QStringLiteral("Первая запись"), moveGroup([](int, int) { return 0; }),
              true);
    navButton(tb, {}, QStringLiteral("◀"), QStringLiteral("Предыдущая запись"),
              moveGroup([](int r, int) { return r - 1; }), true);
    navButton(tb, {}, QStringLiteral("▶"), QStringLiteral("Следующая запись"),
              moveGroup([](int r, int) { return r + 1; }), true);
    navButton(tb, {}, QStringLiteral("▶|"), QStringLiteral("Последняя запись"),
              moveGroup([](int, int n) { return n - 1; }), true);
    button(tb, QStringLiteral("Добавить новую группу"), &TFNSGroup::addGroup);
    button(tb, QStringLiteral("Удалить группу"), &TFNSGroup::deleteGroup);
    navButton(
        tb, {}, QStringLiteral("▲"), QStringLiteral("Изменить запись"),
        [this] {
            name_->setFocus();
            name_->selectAll();
        },
        edit);
    button(tb, QStringLiteral("Сохранить"), &TFNSGroup::saveGroup);
    navButton(tb, {}, QStringLiteral("✗"), QStringLiteral("Отменить изменения"), &TFNSGroup::cancelGroup, edit);
    button(tb, QStringLiteral("Обновить всей группе маску проходов"), &TFNSGroup::applyMask);
    tl->addLayout(tb);
    outer->addWidget(top, 1);

    auto *bottom = new QHBoxLayout;
    auto *left = new QGroupBox(QStringLiteral("  Сотрудники"), this);
    auto *ll = new QVBoxLayout(left);
    members_ = new QTableWidget(0, 2, left);
    members_->setHorizontalHeaderLabels({QStringLiteral("Таб.№"), QStringLiteral("ФИО")});
    members_->horizontalHeader()->setStretchLastSection(true);
    members_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    members_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ll->addWidget(members_, 1);
    auto *ml = new QHBoxLayout;
    memberChoice_ = new QComboBox(left);
    // The combo is editable so a tab number can be typed. addMember and postMember accept only
    // text that matches an item exactly, and each item carries its user id as data.
    memberChoice_->setEditable(true);
    memberChoice_->setEnabled(edit);
    guarded(ui_, QStringLiteral("чтении сотрудников"), [&] {
        for (const auto &[id, tabn] : svc_.personnelNumbers())
            memberChoice_->addItem(tabn, id);
    });
    const QString m = QStringLiteral("members/");
    navButton(ml, m, QStringLiteral("|◀"), QStringLiteral("Первая запись"), moveMember([](int, int) { return 0; }),
              true);
    navButton(ml, m, QStringLiteral("▶|"), QStringLiteral("Последняя запись"),
              moveMember([](int, int n) { return n - 1; }), true);
    ml->addWidget(memberChoice_, 1);
    button(ml, QStringLiteral("Добавить"), &TFNSGroup::addMember);
    button(ml, QStringLiteral("Удалить"), &TFNSGroup::deleteMember);
    navButton(ml, m, QStringLiteral("▲"), QStringLiteral("Изменить запись"), &TFNSGroup::editMember, edit);
    navButton(ml, m, QStringLiteral("✓"), QStringLiteral("Сохранить изменения"), &TFNSGroup::postMember, edit);
    navButton(ml, m, QStringLiteral("✗"), QStringLiteral("Отменить изменения"), &TFNSGroup::cancelMember, edit);
    ll->addLayout(ml);
    button(ll, QStringLiteral("Загрузить список табельных номеров из текстового файла"), &TFNSGroup::importNumbers);
    bottom->addWidget(left, 1);

    auto *right = new QGroupBox(QStringLiteral("Доступные турникеты"), this);
    auto *rl = new QVBoxLayout(right);
    doors_ = new QListWidget(right);
    // The doors flow top to bottom and wrap into columns, which are rearranged when the list is
    // resized.
    doors_->setFlow(QListView::TopToBottom);
    doors_->setWrapping(true);
    doors_->setResizeMode(QListView::Adjust);
    guarded(ui_, QStringLiteral("чтении дверей"), [&] {
        for (const auto &d : svc_.doors()) {
            auto *item = new QListWidgetItem(d.opis, doors_);
            item->setData(Qt::UserRole, d.n);
            // Without the edit right, a door shows its tick but cannot be toggled.
            item->setFlags(edit ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::ItemIsEnabled);
            // Setting a check state makes the item show a check box at all.
            item->setCheckState(Qt::Unchecked);
        }
    });
    rl->addWidget(doors_, 1);
    auto *rb = new QHBoxLayout;
    // Each changed tick emits itemChanged, so ticking all marks the shown group as changed.
    button(rb, QStringLiteral("Выделить все"), [this] { tickAll(true); });
    button(rb, QStringLiteral("Снять все"), [this] { tickAll(false); });
    rl->addLayout(rb);
    bottom->addWidget(right, 1);
    outer->addLayout(bottom, 2);

    QMenu *actions = menu->addMenu(QStringLiteral("Действия "));
    // Without the edit right, the whole Actions menu is disabled.
    actions->setEnabled(edit);
    actions->addAction(QStringLiteral("Добавить группу"), this, &TFNSGroup::addGroup);
    actions->addAction(QStringLiteral("Удалить группу"), this, &TFNSGroup::deleteGroup);
    actions->addAction(QStringLiteral("Загрузить список табельных номеров из текстового файла"), this,
                       &TFNSGroup::importNumbers);
    actions->addAction(QStringLiteral("Обновить всей группе маску проходов"), this, &TFNSGroup::applyMask);
    // Exit rejects the dialog without calling keepPending.
    menu->addAction(QStringLiteral("Выход "), this, &QDialog::reject);

    connect(groups_, &QListWidget::currentRowChanged, this, [this] {
        // The current row has already moved, but shown_ still holds the group being left, and the
        // name and ticks still show its data. The save therefore goes to the right group before
        // showGroup replaces shown_.
        keepPending(); // moving to another group stores the changes of the one left
        showGroup();
    });
    // Typing a name or ticking a door puts the group into editing.
    connect(name_, &QLineEdit::textEdited, this, [this] { dirty_ = svc_.canEdit() && shown_ > 0; });
    connect(doors_, &QListWidget::itemChanged, this, [this] {
        // showGroup ticks doors by code with filling_ set, so only the user's ticks mark the group
        // as changed.
        if (!filling_)
            dirty_ = svc_.canEdit() && shown_ > 0;
    });
    guarded(ui_, QStringLiteral("чтении групп"), [&] { reload(0); });
}

int TFNSGroup::currentGroup() const
{
    // The group code is stored in UserRole, and 0 means there is no current group.
    return groups_->currentItem() ? groups_->currentItem()->data(Qt::UserRole).toInt() : 0;
}

QSet<int> TFNSGroup::tickedDoors() const
{
    QSet<int> out;
    // Collects the door numbers stored in UserRole of the ticked items.
    for (int i = 0; i < doors_->count(); ++i)
        if (doors_->item(i)->checkState() == Qt::Checked)
            out.insert(doors_->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void TFNSGroup::tickAll(bool on)
{
    for (int i = 0; i < doors_->count(); ++i)
        doors_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool TFNSGroup::keepPending()
{
    // Returns true when there is nothing pending. It returns false when the save fails, so
    // addGroup stops and the change stays pending.
    if (!dirty_ || shown_ <= 0)
        return true;
    const int code = shown_;
    const QString name = name_->text().trimmed();
    if (!guarded(ui_, QStringLiteral("сохранении группы"), [&] { svc_.saveGroup(code, name, tickedDoors()); }))
        return false;
    dirty_ = false;
    // Only the list text of the saved group is updated, so the list and its current row stay as
    // they are.
    for (int i = 0; i < groups_->count(); ++i)
        if (groups_->item(i)->data(Qt::UserRole).toInt() == code)
            groups_->item(i)->setText(name);
    return true;
}

void TFNSGroup::cancelGroup()
{
    // Dropping dirty_ before showGroup discards the typed name and ticks. They are rebuilt from
    // the list item and the service.
    dirty_ = false;
    showGroup();
}

void TFNSGroup::reload(int select)
{
    // The blocker keeps clear and setCurrentRow from reaching the row-change handler, which would
    // save and show groups mid-rebuild. It is released before showGroup is called explicitly.
    QSignalBlocker block(groups_);
    groups_->clear();
    int row = 0;
    for (const auto &g : svc_.groups()) {
        auto *item = new QListWidgetItem(g.name, groups_);
        item->setData(Qt::UserRole, g.code);
        if (g.code == select)
            row = groups_->count() - 1;
    }
    // When no code matches select, row 0 is used. An empty list is left without a current row, so
    // showGroup sees group 0.
    if (groups_->count() > 0)
        groups_->setCurrentRow(row);
    block.unblock();
    showGroup();
}

void TFNSGroup::showGroup()
{
    const int g = currentGroup();
    // Every time a group is shown, shown_ moves to it and any group or member edit in progress is
    // dropped.
    shown_ = g;
    dirty_ = false;
    editedMember_ = 0;
    name_->setText(groups_->currentItem() ? groups_->currentItem()->text() : QString());
    filling_ = true;
    guarded(ui_, QStringLiteral("чтении группы"), [&] {
        // A group without a mask shows no doors ticked.
        const QSet<int> on = g > 0 ? svc_.groupDoors(g) : QSet<int>();
        for (int i = 0; i < doors_->count(); ++i)
            doors_->item(i)->setCheckState(on.contains(doors_->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                                                    : Qt::Unchecked);
    });
    filling_ = false;
    showMembers();
}

void TFNSGroup::showMembers()
{
    members_->setRowCount(0);
    const int g = currentGroup();
    if (g <= 0)
        return;
    guarded(ui_, QStringLiteral("чтении состава группы"), [&] {
        for (const auto &m : svc_.members(g)) {
            // The user id goes into UserRole of the tab-number cell. editMember and deleteMember
            // read it from there.
            const int row = members_->rowCount();
            members_->insertRow(row);
            auto *tabn = new QTableWidgetItem(m.tabn);
            tabn->setData(Qt::UserRole, m.userId);
            members_->setItem(row, 0, tabn);
            members_->setItem(row, 1, new QTableWidgetItem(m.fio));
        }
    });
}

void TFNSGroup::addGroup()
{
    // A pending change to the current group is stored first. If that fails, no group is added.
    if (!keepPending())
        return;
    int code = 0;
    // Code 0 asks the service for a new group, and the call returns the new code so reload can
    // select it.
    if (guarded(ui_, QStringLiteral("добавлении группы"),
                [&] { code = svc_.saveGroup(0, QStringLiteral("Новая группа"), {}); }))
        guarded(ui_, QStringLiteral("чтении групп"), [&] { reload(code); });
    // The name is focused and selected even when adding failed.
    name_->setFocus();
    name_->selectAll();
}

void TFNSGroup::saveGroup()
{
    const int g = currentGroup();
    if (g <= 0) {
        ui_.error(personnel::kChooseGroup);
        return;
    }
    // Saves the name and ticks of the current group whether or not dirty_ is set. reload then
    // clears dirty_ through showGroup.
    if (guarded(ui_, QStringLiteral("сохранении группы"), [&] { svc_.saveGroup(g, name_->text().trimmed(), tickedDoors()); }))
        guarded(ui_, QStringLiteral("чтении групп"), [&] { reload(g); });
}

void TFNSGroup::deleteGroup()
{
    const int g = currentGroup();
    if (g <= 0)
        return;
    // The busy cursor lasts until the function returns.
    BusyCursor busy;
    bool removed = false;
    // The list is rebuilt only when the service reports the group as removed.
    if (guarded(ui_, QStringLiteral("удалении группы"), [&] { removed = svc_.removeGroup(g, ui_); }) && removed)
        guarded(ui_, QStringLiteral("чтении групп"), [&] { reload(0); });
}

void TFNSGroup::applyMask()
{
    const int g = currentGroup();
    if (g <= 0) {
        ui_.error(personnel::kChooseGroup);
        return;
    }
    std::unique_ptr<TFProgress> progress;
    guarded(ui_, QStringLiteral("обновлении маски проходов"), [&] {
        // The progress dialog is made on the first callback, with its range at least 1. For
        // example, a total of 0 still gives a range of 1. If the service never calls back, no
        // dialog is shown.
        svc_.applyMask(g, tickedDoors(), ui_, [&](int done, int total) {
            if (!progress) {
                progress = std::make_unique<TFProgress>(QStringLiteral("Идет обновление маски турникетов ..."),
                                                        std::max(total, 1), this);
                progress->showNow();
            }
            progress->setValue(done);
        });
        progress.reset(); // gone before "Обновление завершено!" is shown
    });
}

void TFNSGroup::addMember()
{
    const int g = currentGroup();
    // findText matches exactly and is case sensitive, so a typed number must equal an item.
    const int idx = memberChoice_->findText(memberChoice_->currentText().trimmed());
    if (g <= 0 || idx < 0) {
        // The message names the first problem: first a missing group, then an unknown employee.
        ui_.error(g <= 0 ? personnel::kChooseGroup : QStringLiteral("Сотрудник не найден!"));
        return;
    }
    const int user = memberChoice_->itemData(idx).toInt();
    guarded(ui_, QStringLiteral("добавлении сотрудника"), [&] { svc_.addMember(g, user); });
    // The table is read again whether or not the add succeeded.
    showMembers();
}

void TFNSGroup::editMember()
{
    const int row = members_->currentRow();
    if (currentGroup() <= 0 || row < 0 || !svc_.canEdit())
        return;
    // Remembers which member is being replaced and puts that member's number in the combo for the
    // user to change.
    editedMember_ = members_->item(row, 0)->data(Qt::UserRole).toInt();
    memberChoice_->setCurrentText(members_->item(row, 0)->text());
    memberChoice_->setFocus();
}

void TFNSGroup::postMember()
{
    // When no member is being edited, posting means adding the member typed in the combo.
    if (!editedMember_) {
        addMember();
        return;
    }
    const int g = currentGroup();
    const int idx = memberChoice_->findText(memberChoice_->currentText().trimmed());
    if (idx < 0) {
        ui_.error(QStringLiteral("Сотрудник не найден!"));
        return;
    }
    const int was = editedMember_, now = memberChoice_->itemData(idx).toInt();
    // The edit state is cleared only after a successful replacement, so a failed one can be
    // retried.
    if (guarded(ui_, QStringLiteral("сохранении сотрудника"), [&] { svc_.replaceMember(g, was, now); })) {
        editedMember_ = 0;
        showMembers();
    }
}

void TFNSGroup::cancelMember()
{
    editedMember_ = 0;
    // Ends the member edit and clears the typed number.
    memberChoice_->setCurrentText(QString());
}

void TFNSGroup::deleteMember()
{
    const int g = currentGroup();
    const int row = members_->currentRow();
    if (g <= 0 || row < 0)
        return;
    // The user id comes from the tab-number cell of the current row.
    const int user = members_->item(row, 0)->data(Qt::UserRole).toInt();
    guarded(ui_, QStringLiteral("удалении сотрудника из группы"), [&] { svc_.removeMember(g, user, ui_); });
    showMembers();
}

void TFNSGroup::importNumbers()
{
    const int g = currentGroup();
    if (g <= 0) {
        ui_.error(personnel::kChooseGroup);
        return;
    }
    // The import dialog is modal, and the members are read again however it ends.
    TFLoadTxt d(s_, ui_, g, groups_->currentItem()->text(), this);
    d.exec();
    showMembers();
}

TFLoadTxt::TFLoadTxt(core::Session &s, Interaction &ui, int group, const QString &groupName, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), group_(group)
{
    setObjectName(QStringLiteral("TFLoadTxt"));
    setProperty("helpContext", 110);
    // The title ends with the group's name in quotes.
    setWindowTitle(QStringLiteral("Загрузка списка табельных номеров из текстового файла в группу") +
                   QStringLiteral(" \"") + groupName + u'"');
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Укажите путь к загружаемому файлу:"), this));
    auto *row = new QHBoxLayout;
    path_ = new QLineEdit(this);
    row->addWidget(path_, 1);
    auto *pick = new QPushButton(QStringLiteral("..."), this);
    connect(pick, &QPushButton::clicked, this, [this] {
        // The file dialog starts from the path already typed. Cancelling returns an empty string,
        // which leaves the path unchanged.
        const QString f = QFileDialog::getOpenFileName(this, QString(), path_->text(),
                                                       QStringLiteral("Текстовые файлы (*.txt)"));
        if (!f.isEmpty())
            path_->setText(f);
    });
    row->addWidget(pick);
    l->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(QStringLiteral("Выполнить"), this);
    run->setObjectName(QStringLiteral("Выполнить"));
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    connect(run, &QPushButton::clicked, this, &TFLoadTxt::run);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(exit);
    l->addLayout(buttons);
}

void TFLoadTxt::run()
{
    // Each run makes its own service for the session and imports into the group given at
    // construction. The dialog stays open afterwards, so another file can be loaded.
    personnel::NonSyncService svc(s_);
    personnel::ImportResult r;
    BusyCursor busy;
    if (!guarded(ui_, QStringLiteral("загрузке списка"), [&] { r = svc.importNumbers(group_, path_->text().trimmed(), ui_); }))
        return;
    // Lines the import could not process are shown in a separate list dialog. A clean import shows
    // nothing.
    if (!r.errors.isEmpty()) {
        TFErrList list(ui_, s_, this);
        list.setWindowTitle(QStringLiteral("Список ошибок при обработке файла"));
        list.setLines(r.errors);
        list.exec();
    }
}

} // namespace tabu::ui
