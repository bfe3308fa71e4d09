/*
 * Two modal dialogs for brigades. TFBrig shows the department tree, the brigades of the selected
 * department in an editable grid, and their members over a month interval. TFBrigEdit, opened from
 * it, adds a department's employees to a brigade and edits the dates of each membership. Both work
 * only through svc_, wrapping each call in guarded with a phrase that names the operation. In
 * TFBrig an edited brigade cell carries a pending mark in Qt::UserRole + 1 and is saved when its
 * row, the pane or the dialog is left; in TFBrigEdit pending_ holds the membership whose dates
 * changed, saved after the cursor leaves its row.
 */
#include "personnel/ui/brigadewindow.h"

#include "core/ui/deptree.h"
#include "core/ui/placement.h"
#include "core/ui/tfwait.h"
#include "core/ui/treesearch.h"
#include "core/ui/widgetinteraction.h"
#include "personnel/picker.h"
#include "personnel/ui/employeesearchdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

namespace {

// Set as the helpContext property of both dialogs.
constexpr int kHelpContext = 113;

// Genitive month names for the start combo, which follows "с"; the index is the month minus one.
const char16_t *const kGenitive[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                     u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
// Nominative month names for the end combo, which follows "по".
const char16_t *const kNominative[] = {u"январь", u"февраль", u"март",     u"апрель",  u"май",    u"июнь",
                                       u"июль",   u"август",  u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};

QTableWidget *grid(QWidget *parent, const QStringList &titles)
{
    // A grid with no row header, its last column stretched and whole rows selected.
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    return t;
}

QTableWidgetItem *cell(const QString &text, bool editable, const QVariant &data = {})
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    // data, when given, goes to Qt::UserRole, where the dialogs keep each record's key.
    if (data.isValid())
        it->setData(Qt::UserRole, data);
    return it;
}

QPushButton *button(QWidget *parent, QLayout *l, const QString &text, bool enabled)
{
    auto *b = new QPushButton(text, parent);
    // The object name is the caption, so a button can be found by its text.
    b->setObjectName(text);
    b->setEnabled(enabled);
    l->addWidget(b);
    return b;
}

// A navigator button: a glyph with the command's name as its tip and object name.
QToolButton *navButton(QWidget *parent, QLayout *l, const QString &glyph, const QString &tip, bool enabled)
{
    auto *b = new QToolButton(parent);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setObjectName(tip);
    b->setEnabled(enabled);
    l->addWidget(b);
    return b;
}

// Hands the text of an open cell editor over to its cell and closes the editor.
void commitEditor(QTableWidget *grid)
{
    const QModelIndex at = grid->currentIndex();
    if (QWidget *editor = at.isValid() ? grid->indexWidget(at) : nullptr) {
        QAbstractItemDelegate *d = grid->itemDelegateForIndex(at);
        // commitData writes the text into the item, raising itemChanged when it differs, before
        // closeEditor closes the editor; saving without this reads the old text.
        emit d->commitData(editor);
        emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Moves a grid's current row to the one the function picks from (current, count).
template <typename F>
void moveTo(QTableWidget *grid, F pick)
{
    const int n = grid->rowCount();
    // The pick is clamped and the column kept (0 when none): with 5 rows on row 4, "next" picks 5
    // and stays on 4. An empty grid does nothing.
    if (n > 0)
        grid->setCurrentCell(std::clamp(pick(grid->currentRow(), n), 0, n - 1), std::max(grid->currentColumn(), 0));
}

} // namespace

// ---- the brigades of a department

TFBrig::TFBrig(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), findEmployee_(new TFFindEmployee(ui, this))
{
    setObjectName(QStringLiteral("TFBrig"));
    setWindowTitle(QStringLiteral("Бригады"));
    setProperty("helpContext", kHelpContext);
    resize(980, 560);
    // Without the right to edit, the editing buttons and menu items are disabled and the brigade
    // grid is read only.
    const bool edit = svc_.canEdit();
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    header_ = new QLabel(this);
    top->addWidget(header_);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);

    auto *left = new QVBoxLayout;
    tree_ = new DepTreeWidget(this);
    tree_->setSelectionMarker(true);
    tree_->setDepartments(tree);
    tree_->expandTop();
    // Opens the item shown just below the first top item, and that item's first child.
    if (QTreeWidgetItem *first = tree_->topLevelItem(0)) {
        if (QTreeWidgetItem *next = tree_->itemBelow(first)) {
            next->setExpanded(true);
            if (next->childCount())
                next->child(0)->setExpanded(true);
        }
    }
    left->addWidget(tree_, 1);
    // The department search compares the beginnings of the names. Its "Найти далее" is the
    // dialog's; F3 of this window belongs to the member search.
    depSearch_ = new TreeSearch(tree_, ui_);
    depSearch_->setMatch(TreeSearch::Match::Prefix);
    depSearch_->findAction()->setText(QStringLiteral("Найти подразделение"));
    depSearch_->findNextAction()->setShortcut(QKeySequence());
    auto *tb = new QHBoxLayout;
    connect(button(this, tb, QStringLiteral("Развернуть"), true), &QPushButton::clicked, tree_,
            &QTreeWidget::expandAll);
    connect(button(this, tb, QStringLiteral("Свернуть"), true), &QPushButton::clicked, this,
            [this] { tree_->collapseToTop(); });
    left->addLayout(tb);
    body->addLayout(left, 1);

    auto *mid = new QVBoxLayout;
    mid->addWidget(new QLabel(QStringLiteral("  Бригады"), this));
    brigades_ = grid(this, {QStringLiteral("Код"), QStringLiteral("Наименование")});
    brigades_->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!edit)
        brigades_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mid->addWidget(brigades_, 1);
    auto *nav = new QHBoxLayout;
    // Of these buttons only the first two move the cursor; the rest add, remove, edit, save or
    // cancel a brigade.
    connect(navButton(this, nav, QStringLiteral("|◀"), QStringLiteral("Первая запись"), true), &QToolButton::clicked,
            this, [this] { moveTo(brigades_, [](int, int) { return 0; }); });
    connect(navButton(this, nav, QStringLiteral("▶|"), QStringLiteral("Последняя запись"), true), &QToolButton::clicked,
            this, [this] { moveTo(brigades_, [](int, int n) { return n - 1; }); });
    connect(navButton(this, nav, QStringLiteral("+"), QStringLiteral("Добавить бригаду"), edit), &QToolButton::clicked,
            this, &TFBrig::addBrigade);
    connect(navButton(this, nav, QStringLiteral("−"), QStringLiteral("Удалить бригаду"), edit), &QToolButton::clicked,
            this, &TFBrig::deleteBrigade);
    connect(navButton(this, nav, QStringLiteral("▲"), QStringLiteral("Изменить запись"), edit), &QToolButton::clicked,
            this, &TFBrig::editBrigade);
    connect(navButton(this, nav, QStringLiteral("✓"), QStringLiteral("Сохранить изменения"), edit),
            &QToolButton::clicked, this, &TFBrig::saveBrigade);
    connect(navButton(this, nav, QStringLiteral("✗"), QStringLiteral("Отменить изменения"), edit),
            &QToolButton::clicked, this, &TFBrig::cancelBrigade);
    nav->addStretch(1);
    mid->addLayout(nav);
    connect(button(this, mid, QStringLiteral("Найти бригаду"), true), &QPushButton::clicked, this,
            &TFBrig::askFindBrigade);
    connect(button(this, mid, QStringLiteral("Изменить состав бригады"), edit), &QPushButton::clicked, this,
            &TFBrig::editMembers);
    body->addLayout(mid, 1);

    auto *right = new QVBoxLayout;
    members_ = grid(this, {QStringLiteral("Таб.№"), QStringLiteral("ФИО")});
    members_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(members_, 1);
    count_ = new QLabel(this);
    right->addWidget(count_);
    body->addLayout(right, 1);

    auto *bottom = new QHBoxLayout;
    // Both ends of the period start on the current month of the session clock.
    const Moment today = s_.clock->today();
    bottom->addWidget(new QLabel(QStringLiteral("Интервал просмотра состава бригад:  с"), this));
    month1_ = new QComboBox(this);
    month2_ = new QComboBox(this);
    for (int m = 0; m < 12; ++m) {
        month1_->addItem(QString::fromUtf16(kGenitive[m]));
        month2_->addItem(QString::fromUtf16(kNominative[m]));
    }
    year1_ = new QSpinBox(this);
    year2_ = new QSpinBox(this);
    for (QSpinBox *y : {year1_, year2_}) {
        // Years are limited to 1900 to 2100.
        y->setRange(1900, 2100);
        y->setValue(today.year());
    }
    month1_->setCurrentIndex(today.month() - 1);
    month2_->setCurrentIndex(today.month() - 1);
    bottom->addWidget(month1_);
    bottom->addWidget(year1_);
    bottom->addWidget(new QLabel(QStringLiteral("по"), this));
    bottom->addWidget(month2_);
    bottom->addWidget(year2_);
    bottom->addStretch(1);
    top->addLayout(bottom);

    auto *actions = menu->addMenu(QStringLiteral("Действия "));
    actions->addAction(QStringLiteral("Добавить бригаду"), this, &TFBrig::addBrigade)->setEnabled(edit);
    actions->addAction(QStringLiteral("Удалить бригаду"), this, &TFBrig::deleteBrigade)->setEnabled(edit);
    actions->addAction(QStringLiteral("Изменить состав бригады"), this, &TFBrig::editMembers)->setEnabled(edit);
    auto *search = menu->addMenu(QStringLiteral("Поиск "));
    search->addAction(depSearch_->findAction());
    search->addAction(QStringLiteral("Найти бригаду"), QKeySequence(QStringLiteral("Ctrl+B")), this,
                      &TFBrig::askFindBrigade);
    search->addAction(QStringLiteral("Найти сотрудника"), QKeySequence(QStringLiteral("Ctrl+S")), this,
                      &TFBrig::findMember);
    search->addAction(QStringLiteral("Найти сотрудника далее"), QKeySequence(Qt::Key_F3), this,
                      &TFBrig::findMemberAgain);
    // Выход accepts, which goes through done and so saves a pending edit.
    menu->addAction(QStringLiteral(" Выход "), this, &QDialog::accept);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        saveRow(brigades_->currentRow()); // a pending edit is kept when the department changes
        // showBrigades(0) makes the first brigade of the newly selected department current.
        showBrigades(0);
    });
    connect(brigades_, &QTableWidget::currentCellChanged, this, [this](int row, int, int before, int) {
        if (before >= 0 && before != row)
            saveRow(before); // leaving a row keeps its edit
        // Members are read again on every cell move, even within one row.
        showMembers();
    });
    connect(brigades_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        // filling_ keeps rows written by showBrigades from being marked; a user's edit marks the
        // changed cell.
        if (!filling_)
            it->setData(Qt::UserRole + 1, true); // pending edit
    });
    // Clicking a title orders the members by number or by name.
    connect(members_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The number column orders by number, any other column by name.
        order_ = column == 0 ? personnel::MemberOrder::Number : personnel::MemberOrder::Name;
        showMembers();
    });
    // A change to either end of the period reads the members again.
    for (QComboBox *m : {month1_, month2_})
        connect(m, &QComboBox::currentIndexChanged, this, [this] { showMembers(); });
    for (QSpinBox *y : {year1_, year2_})
        connect(y, &QSpinBox::valueChanged, this, [this] { showMembers(); });
    // Leaving the brigade pane keeps a pending edit.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The cell editor is a child of the grid, so moving into it is not leaving; only focus
        // landing outside saves.
        const auto inGrid = [this](QWidget *w) { return w == brigades_ || brigades_->isAncestorOf(w); };
        if (old && now && inGrid(old) && !inGrid(now))
            saveRow(brigades_->currentRow());
    });
    rememberPlacement(this, *s_.ini);
    showBrigades(0);
}

int TFBrig::currentDepartment() const
{
    const QTreeWidgetItem *it = tree_->selectedNode();
    // 0 when nothing is selected; callers treat 0 as no department.
    return it ? DepTreeWidget::codeOf(it) : 0;
}

int TFBrig::currentBrigade() const
{
    const int row = brigades_->currentRow();
    if (row < 0 || !brigades_->item(row, 0))
        return 0;
    // The brigade code sits in Qt::UserRole of the code column; 0 when there is no current row.
    return brigades_->item(row, 0)->data(Qt::UserRole).toInt();
}

QAction *TFBrig::action(const QString &text) const
{
    // Looks through top-level menu entries, then one level of submenus, by exact text; nullptr
    // when nothing matches.
    for (QAction *top : findChild<QMenuBar *>()->actions()) {
        if (top->text() == text)
            return top;
        if (top->menu())
            for (QAction *a : top->menu()->actions())
                if (a->text() == text)
                    return a;
    }
    return nullptr;
}

void TFBrig::done(int result)
{
    // An open editor is committed and the current row saved before the dialog closes, however it
    // is closed.
    commitEditor(brigades_);
    saveRow(brigades_->currentRow());
    QDialog::done(result);
}

void TFBrig::selectDepartment(int code)
{
    if (QTreeWidgetItem *it = tree_->findCode(code))
        tree_->selectNode(it);
}

void TFBrig::setPeriod(int month1, int year1, int month2, int year2)
{
    // Months are 1 to 12; each setter may also reload members through its signal, and they are
    // reloaded once more at the end.
    month1_->setCurrentIndex(month1 - 1);
    year1_->setValue(year1);
    month2_->setCurrentIndex(month2 - 1);
    year2_->setValue(year2);
    showMembers();
}

void TFBrig::showBrigades(int select)
{
    {
        // Signals are blocked while the grid is rebuilt, so no cell move saves a row or reads
        // members; filling_ guards itemChanged as well.
        const QSignalBlocker block(brigades_);
        filling_ = true;
        brigades_->setRowCount(0);
        const int dep = currentDepartment();
        // With no department the grid stays empty.
        if (dep)
            guarded(ui_, QStringLiteral("чтении бригад"), [&] {
                int current = 0;
                for (const personnel::Brigade &b : svc_.brigades(dep)) {
                    const int row = brigades_->rowCount();
                    brigades_->insertRow(row);
                    // Both cells carry the brigade code, so a pending mark on either one
                    // identifies the brigade.
                    brigades_->setItem(row, 0, cell(b.kod, true, b.code));
                    brigades_->setItem(row, 1, cell(b.naim, true, b.code));
                    // select names the row to make current; a code not in the list, such as 0,
                    // leaves the first row current.
                    if (b.code == select)
                        current = row;
                }
                if (brigades_->rowCount())
                    brigades_->setCurrentCell(current, 0);
            });
        filling_ = false;
    }
    // Called here because the blocked grid raised no currentCellChanged.
    showMembers();
}

void TFBrig::saveRow(int row)
{
    QTableWidgetItem *kod = brigades_->item(row, 0), *naim = brigades_->item(row, 1);
    // Nothing is done for a missing row (such as -1) or one with no pending mark on either cell.
    if (!kod || !naim || !(kod->data(Qt::UserRole + 1).toBool() || naim->data(Qt::UserRole + 1).toBool()))
        return;
    guarded(ui_, QStringLiteral("сохранении бригады"), [&] {
        // The row is stored with the department selected at the time of the call.
        svc_.update({kod->data(Qt::UserRole).toInt(), kod->text(), naim->text(), currentDepartment()});
        // Marks are cleared only after update succeeds, so a refused edit is tried again when the
        // row is left next time.
        kod->setData(Qt::UserRole + 1, false);
        naim->setData(Qt::UserRole + 1, false);
        if (row == brigades_->currentRow())
            showHeader();
    });
}

void TFBrig::showHeader()
{
    const QTreeWidgetItem *node = tree_->selectedNode();
    QString head = QStringLiteral("  Подразделение: ") + (node ? node->text(0) : QString());
    // The brigade part is added only when a brigade row is current.
    if (currentBrigade()) {
        const int row = brigades_->currentRow();
        head += QStringLiteral("  Бригада: (") + brigades_->item(row, 0)->text() + QStringLiteral(") ")
                + brigades_->item(row, 1)->text();
    }
    header_->setText(head);
}

void TFBrig::showMembers()
{
    members_->setRowCount(0);
    showHeader();
    const int b = currentBrigade();
    // Cleared before reading, so a failed read shows no members and the member searches find
    // nothing.
    memberRows_.clear();
    if (b)
        guarded(ui_, QStringLiteral("чтении состава бригады"), [&] {
            // The period runs from the first day of the start month to the last day of the end
            // month: an end of February 2024 gives 1 March minus one day, 29 February.
            const Moment from = Moment::date(year1_->value(), month1_->currentIndex() + 1, 1);
            const Moment to = Moment::date(year2_->value(), month2_->currentIndex() + 1, 1).addMonths(1).addDays(-1);
            memberRows_ = svc_.members(b, from, to, order_);
        });
    int n = 0;
    for (const personnel::BrigadeEmployee &e : memberRows_) {
        members_->insertRow(n);
        members_->setItem(n, 0, cell(e.tabn, false, e.userId));
        members_->setItem(n, 1, cell(e.fullName, false));
        ++n;
    }
    // The cursor lands on the first member's name.
    if (n)
        members_->setCurrentCell(0, 1);
    count_->setText(QString::number(n) + QStringLiteral(" чел.   "));
}

personnel::EmployeeRows TFBrig::memberRows() const
{
    // The accessors read memberRows_ through this, so the view holds only until the list is read
    // again.
    return {int(memberRows_.size()), [this](int i) { return memberRows_[size_t(i)].surname; },
            [this](int i) { return memberRows_[size_t(i)].tabn; }};
}

void TFBrig::findMember()
{
    if (memberRows_.empty())
        return;
    // The search starts from the current member row, and the row it returns becomes current on the
    // name column.
    if (const auto request = findEmployee_->ask())
        members_->setCurrentCell(memberSearch_.apply(memberRows(), *request, members_->currentRow(), ui_), 1);
}

void TFBrig::findMemberAgain()
{
    // Only after a first search has set the request.
    if (!memberRows_.empty() && memberSearch_.searched())
        members_->setCurrentCell(memberSearch_.again(memberRows(), members_->currentRow(), ui_), 1);
}

void TFBrig::editBrigade()
{
    const int row = brigades_->currentRow();
    if (!svc_.canEdit() || row < 0)
        return;
    // With no current column, editing starts in the code column.
    brigades_->setCurrentCell(row, std::max(brigades_->currentColumn(), 0));
    brigades_->editItem(brigades_->currentItem());
}

void TFBrig::saveBrigade()
{
    commitEditor(brigades_);
    saveRow(brigades_->currentRow());
}

void TFBrig::cancelBrigade()
{
    // The list is read again: what was typed and not kept goes.
    showBrigades(currentBrigade());
}

bool TFBrig::findBrigade(personnel::BrigadeSearchMode mode, const QString &text)
{
    bool found = false;
    guarded(ui_, QStringLiteral("поиске бригады"), [&] {
        // The current department is passed to the lookup along with the text.
        const std::optional<personnel::Brigade> b = svc_.find(mode, text, currentDepartment());
        if (!b) {
            ui_.inform(QStringLiteral("Бригада не найдена."));
            return;
        }
        // Counts as found even when the department is not in the tree and nothing gets selected.
        found = true;
        // A department outside the timekeeper's tree selects nothing.
        if (b->department != currentDepartment()) {
            QTreeWidgetItem *node = tree_->findCode(b->department);
            if (!node)
                return;
            tree_->selectNode(node);
        }
        // Rows are matched by the code in Qt::UserRole; a brigade not in the grid leaves the
        // cursor where it is.
        for (int row = 0; row < brigades_->rowCount(); ++row)
            if (brigades_->item(row, 0)->data(Qt::UserRole).toInt() == b->code)
                brigades_->setCurrentCell(row, 0);
    });
    return found;
}

void TFBrig::askFindBrigade()
{
    // A local modal dialog; the lambdas capture its widgets, which live until exec returns.
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Поиск бригады"));
    auto *l = new QVBoxLayout(&d);
    auto *byCode = new QRadioButton(QStringLiteral("По коду"), &d);
    auto *code = new QLineEdit(&d);
    auto *byName = new QRadioButton(QStringLiteral("По наименованию"), &d);
    auto *name = new QLineEdit(&d);
    byCode->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{byCode, code, byName, name})
        l->addWidget(w);
    // Typing into one field selects its mode and empties the other.
    connect(code, &QLineEdit::textEdited, &d, [=] {
        byCode->setChecked(true);
        name->clear();
    });
    connect(name, &QLineEdit::textEdited, &d, [=] {
        byName->setChecked(true);
        code->clear();
    });
    auto *buttons = new QHBoxLayout;
    auto *go = button(&d, buttons, QStringLiteral("Найти - Ctrl+F"), true);
    go->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    auto *cancel = button(&d, buttons, QStringLiteral("Отмена - Esc"), true);
    l->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    connect(go, &QPushButton::clicked, &d, [&] {
        const bool c = byCode->isChecked();
        const QString text = (c ? code : name)->text();
        // Empty text keeps the dialog open with an error.
        if (text.isEmpty()) {
            ui_.error(c ? QStringLiteral("Укажите код бригады") : QStringLiteral("Укажите наименование бригады"));
            return;
        }
        // The dialog is accepted first, so the search and its messages run after it is hidden.
        d.accept();
        findBrigade(c ? personnel::BrigadeSearchMode::ByCode : personnel::BrigadeSearchMode::ByName, text);
    });
    d.exec();
}

void TFBrig::addBrigade()
{
    const int dep = currentDepartment();
    if (!dep)
        return;
    guarded(ui_, QStringLiteral("добавлении бригады"), [&] {
        // A new brigade gets an empty code and a stock name, then becomes the current row, ready
        // to be typed over.
        const personnel::Brigade b = svc_.create(dep, QString(), QStringLiteral("Новая бригада"));
        showBrigades(b.code);
    });
}

void TFBrig::deleteBrigade()
{
    const int b = currentBrigade();
    if (!b)
        return;
    guarded(ui_, QStringLiteral("удалении бригады"), [&] {
        // remove gets the interaction and returns whether a brigade was removed; the list is read
        // again only then.
        if (svc_.remove(b, ui_))
            showBrigades(0);
    });
}

void TFBrig::editMembers()
{
    const int b = currentBrigade();
    if (!b || !svc_.canEdit())
        return;
    // A pending edit of the brigade row is saved before the editor opens.
    saveRow(brigades_->currentRow());
    TFBrigEdit w(s_, currentDepartment(), b, ui_, this);
    w.exec();
    // Members are read again on return, since the editor may have changed them.
    showMembers();
}

// ---- the membership editor

TFBrigEdit::TFBrigEdit(core::Session &s, int department, int brigade, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFBrigEdit"));
    setWindowTitle(QStringLiteral("Изменение состава бригады"));
    setProperty("helpContext", kHelpContext);
    resize(1000, 560);
    auto *top = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    top->setMenuBar(menu);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Подразделение:"), this));
    department_ = new QComboBox(this);
    head->addWidget(department_, 2);
    head->addWidget(new QLabel(QStringLiteral("Бригада:"), this));
    brigade_ = new QComboBox(this);
    head->addWidget(brigade_, 1);
    today_ = new QCheckBox(QStringLiteral("только на сегодня"), this);
    head->addWidget(today_);
    top->addLayout(head);
    guarded(ui_, QStringLiteral("чтении подразделений"), [&] {
        personnel::EmployeePicker picker(s_);
        // Each department is offered with the picker's label and its code as item data.
        for (const core::DepartmentItem &d : picker.departments())
            department_->addItem(picker.departmentLabel(d), d.code);
    });
    // The brigade's own department is offered even when it is no longer in the list.
    if (department_->findData(department) < 0)
        department_->insertItem(0, QString::number(department), department);
    department_->setCurrentIndex(department_->findData(department));
    // Filled before the combo signals are connected, so nothing reloads yet; the grids are filled
    // at the end of the constructor.
    showBrigades(brigade);

    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Все сотрудники подразделения"), this));
    employees_ = grid(this, {QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("Бригада")});
    employees_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several employees can be selected for the "add all selected" command.
    employees_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(employees_, 1);
    auto *lf = new QHBoxLayout;
    lf->addWidget(new QLabel(QStringLiteral("Поиск по таб.номеру:"), this));
    employeeFind_ = new QLineEdit(this);
    lf->addWidget(employeeFind_, 1);
    left->addLayout(lf);
    auto *lb = new QHBoxLayout;
    connect(button(this, lb, QStringLiteral("Выделить всех"), true), &QPushButton::clicked, employees_,
            &QTableWidget::selectAll);
    connect(button(this, lb, QStringLiteral("Снять выделение"), true), &QPushButton::clicked, employees_,
            &QTableWidget::clearSelection);
    connect(button(this, lb, QStringLiteral("Обновить данные"), true), &QPushButton::clicked, this,
            [this] { showEmployees(); });
    left->addLayout(lb);
    // Both add commands ask for a start date first; closing the date dialog without OK adds
    // nobody.
    auto addOne = [this] {
        if (const auto d = askDate(
                QStringLiteral("Укажите дату, начиная с которой сотрудник будет числиться в бригаде")))
            addCurrent(*d);
    };
    auto addAll = [this] {
        if (const auto d = askDate(
                QStringLiteral("Укажите дату, начиная с которой сотрудники будут числиться в бригаде")))
            addSelected(*d);
    };
    auto removeRow = [this] { deleteRow(rows_->currentRow()); };
    auto *ab = new QHBoxLayout;
    connect(button(this, ab, QStringLiteral("Добавить сотрудника в бригаду"), true), &QPushButton::clicked, this,
            addOne);
    connect(button(this, ab, QStringLiteral("Добавить всех выделенных сотрудников в бригаду"), true),
            &QPushButton::clicked, this, addAll);
    left->addLayout(ab);
    body->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Состав бригады"), this));
    rows_ = grid(this, {QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("С"), QStringLiteral("По")});
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    right->addWidget(rows_, 1);
    auto *rf = new QHBoxLayout;
    rf->addWidget(new QLabel(QStringLiteral("Поиск по таб.№:"), this));
    rowFind_ = new QLineEdit(this);
    rf->addWidget(rowFind_, 1);
    right->addLayout(rf);
    auto *nav = new QHBoxLayout;
    connect(navButton(this, nav, QStringLiteral("|◀"), QStringLiteral("Первая запись"), true), &QToolButton::clicked,
            this, [this] { moveTo(rows_, [](int, int) { return 0; }); });
    connect(navButton(this, nav, QStringLiteral("◀"), QStringLiteral("Предыдущая запись"), true), &QToolButton::clicked,
            this, [this] { moveTo(rows_, [](int r, int) { return r - 1; }); });
    connect(navButton(this, nav, QStringLiteral("▶"), QStringLiteral("Следующая запись"), true), &QToolButton::clicked,
            this, [this] { moveTo(rows_, [](int r, int) { return r + 1; }); });
    connect(navButton(this, nav, QStringLiteral("▶|"), QStringLiteral("Последняя запись"), true), &QToolButton::clicked,
            this, [this] { moveTo(rows_, [](int, int n) { return n - 1; }); });
    connect(navButton(this, nav, QStringLiteral("▲"), QStringLiteral("Изменить запись"), true), &QToolButton::clicked,
            this, [this] {
                const int row = rows_->currentRow();
                // Edits the end date when the cursor is on it, otherwise the start date.
                if (row >= 0)
                    rows_->editItem(rows_->item(row, rows_->currentColumn() == 3 ? 3 : 2));
            });
    connect(navButton(this, nav, QStringLiteral("✓"), QStringLiteral("Сохранить изменения"), true),
            &QToolButton::clicked, this, [this] {
                // Commits the open editor so the typed date is in the cell before it is saved.
                commitEditor(rows_);
                saveRow(rows_->currentRow());
            });
    connect(navButton(this, nav, QStringLiteral("✗"), QStringLiteral("Отменить изменения"), true),
            &QToolButton::clicked, this, [this] {
                // The rows are read again, staying on the same one.
                const int row = rows_->currentRow();
                showRows();
                moveTo(rows_, [row](int, int) { return row; });
            });
    nav->addStretch(1);
    right->addLayout(nav);
    auto *rb = new QHBoxLayout;
    connect(button(this, rb, QStringLiteral("Удалить запись"), true), &QPushButton::clicked, this, removeRow);
    right->addLayout(rb);
    body->addLayout(right, 1);

    auto *actions = menu->addMenu(QStringLiteral("Действия "));
    actions->addAction(QStringLiteral("Добавить выбранного сотрудника в бригаду"), this, addOne);
    actions->addAction(QStringLiteral("Добавить всех выделенных сотрудников в бригаду"), this, addAll);
    actions->addAction(QStringLiteral("Удалить запись о пребывании человека в бригаде"), this, removeRow);

    connect(employees_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The brigade column does not change the order.
        if (column > 1)
            return;
        order_ = column == 0 ? personnel::MemberOrder::Number : personnel::MemberOrder::Name;
        showEmployees();
    });
    connect(rows_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        static constexpr personnel::MembershipOrder kOrders[] = {
            personnel::MembershipOrder::Number, personnel::MembershipOrder::Name, personnel::MembershipOrder::Start,
            personnel::MembershipOrder::End};
        // Header columns 0 to 3 map to number, name, start and end; the clamp keeps the index
        // inside the table.
        rowOrder_ = kOrders[std::clamp(column, 0, 3)];
        showRows();
    });
    // A row whose dates were changed is saved when the cursor leaves it, after the move
    // (saving reads the rows again).
    connect(rows_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        // Any changed cell marks its row's membership code as pending.
        if (QTableWidgetItem *key = rows_->item(it->row(), 0))
            pending_ = key->data(Qt::UserRole).toInt();
    });
    connect(rows_, &QTableWidget::currentCellChanged, this, [this](int row, int, int before, int) {
        // A move within the same row does not save.
        if (!pending_ || row == before)
            return;
        // pending_ is cleared before queuing, so later moves do not queue the same save again.
        const int code = pending_;
        pending_ = 0;
        QMetaObject::invokeMethod(
            this,
            [this, code] {
                // The row is looked up by code when the queued call runs, since it may have moved
                // or gone; a missing code saves nothing.
                if (const int at = rowOfCode(code); at >= 0)
                    saveRow(at);
            },
            Qt::QueuedConnection);
    });
    connect(employeeFind_, &QLineEdit::textEdited, this, [this](const QString &t) { seekNumber(employees_, t); });
    connect(rowFind_, &QLineEdit::textEdited, this, [this](const QString &t) { seekNumber(rows_, t); });
    connect(department_, &QComboBox::currentIndexChanged, this, [this] { showDepartment(); });
    connect(brigade_, &QComboBox::currentIndexChanged, this, [this] { showRows(); });
    connect(today_, &QCheckBox::toggled, this, [this] { showRows(); });
    rememberPlacement(this, *s_.ini);
    showEmployees();
    showRows();
}

int TFBrigEdit::currentBrigade() const
{
    // The brigade code kept as item data; 0 when the combo is empty.
    return brigade_->currentData().toInt();
}

int TFBrigEdit::currentDepartment() const
{
    return department_->currentData().toInt();
}

void TFBrigEdit::showBrigades(int select)
{
    // Signals are blocked so refilling does not reload the rows; callers reload them explicitly.
    const QSignalBlocker block(brigade_);
    brigade_->clear();
    guarded(ui_, QStringLiteral("чтении бригад"), [&] {
        for (const personnel::Brigade &b : svc_.brigades(currentDepartment())) {
            brigade_->addItem(b.kod + u' ' + b.naim, b.code);
            if (b.code == select)
                brigade_->setCurrentIndex(brigade_->count() - 1);
        }
    });
    // When select is not among the brigades, the first one becomes current.
    if (brigade_->currentIndex() < 0 && brigade_->count())
        brigade_->setCurrentIndex(0);
}

void TFBrigEdit::showDepartment()
{
    // A wait notice stands for the whole reload, and the selection made in the old department's
    // employees is dropped.
    WaitScope wait(QStringLiteral("Ждите! Идет выборка..."), this);
    showBrigades(0);
    employees_->clearSelection();
    showEmployees();
    showRows();
}

void TFBrigEdit::seekNumber(QTableWidget *grid, const QString &text)
{
    if (text.isEmpty())
        return;
    // Only the number accessor is filled, since the search runs in tab-number mode; the name
    // accessor returns empty text.
    personnel::EmployeeSearch search;
    const personnel::EmployeeRows rows{
        grid->rowCount(), [](int) { return QString(); },
        [grid](int i) { return grid->item(i, 0) ? grid->item(i, 0)->text() : QString(); }};
    const int at = search.find(rows, personnel::EmployeeSearchMode::TabNumber, text);
    // No match leaves the cursor where it is.
    if (at >= 0)
        grid->setCurrentCell(at, std::max(grid->currentColumn(), 0));
}

void TFBrigEdit::showEmployees()
{
    // The current employee's user id is remembered so that employee becomes current again after
    // the reload.
    const int keep = employees_->currentRow() >= 0 && employees_->item(employees_->currentRow(), 0)
                         ? employees_->item(employees_->currentRow(), 0)->data(Qt::UserRole).toInt()
                         : 0;
    employees_->setRowCount(0);
    guarded(ui_, QStringLiteral("чтении сотрудников"), [&] {
        int row = 0;
        for (const personnel::BrigadeEmployee &e : svc_.departmentEmployees(currentDepartment(), order_)) {
            employees_->insertRow(row);
            employees_->setItem(row, 0, cell(e.tabn, false, e.userId));
            employees_->setItem(row, 1, cell(e.fullName, false));
            // The brigade column shows what the service gives as each employee's brigade today.
            employees_->setItem(row, 2, cell(e.brigadeToday, false));
            if (e.userId == keep)
                employees_->setCurrentCell(row, 0);
            ++row;
        }
    });
}

void TFBrigEdit::showRows(int userId, std::optional<Moment> start)
{
    const QSignalBlocker block(rows_);
    // Rebuilding discards unsaved date edits, so no pending save may outlive it.
    pending_ = 0;
    rows_->setRowCount(0);
    const int b = currentBrigade();
    if (!b)
        return;
    guarded(ui_, QStringLiteral("чтении состава бригады"), [&] {
        const Moment today = s_.clock->today();
        // With the box checked the service is asked for today only; otherwise for 1 January 1900
        // to a year after today.
        const Moment from = today_->isChecked() ? today : Moment::date(1900, 1, 1);
        const Moment to = today_->isChecked() ? today : today.addMonths(12);
        int row = 0, current = -1;
        for (const personnel::Membership &m : svc_.memberships(b, from, to, rowOrder_)) {
            rows_->insertRow(row);
            // Column 0 keeps the membership code that saveRow, deleteRow and rowOfCode use.
            rows_->setItem(row, 0, cell(m.tabn, false, m.code));
            rows_->setItem(row, 1, cell(m.fullName, false));
            rows_->setItem(row, 2, cell(m.start.toShortDate(), true));
            rows_->setItem(row, 3, cell(m.end ? m.end->toShortDate() : QString(), true));
            // A row matching both user and start becomes current; if a user was given but not
            // matched, the last row does.
            if (m.userId == userId && start && m.start == *start)
                current = row;
            ++row;
        }
        if (current < 0 && userId && row)
            current = row - 1;
        if (current >= 0)
            rows_->setCurrentCell(current, 0);
    });
}

std::optional<Moment> TFBrigEdit::askDate(const QString &label)
{
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Ввод даты"));
    auto *l = new QVBoxLayout(&d);
    l->addWidget(new QLabel(label, &d));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Дата:"), &d));
    // The date starts on today; nullopt when the dialog is closed without OK.
    auto *date = new QDateEdit(s_.clock->today().toQDate(), &d);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setCalendarPopup(true);
    row->addWidget(date);
    l->addLayout(row);
    auto *ok = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    connect(ok, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    l->addWidget(ok);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return Moment::fromQDate(date->date());
}

void TFBrigEdit::addCurrent(Moment day)
{
    const int row = employees_->currentRow();
    if (!currentBrigade() || row < 0 || !employees_->item(row, 0))
        return;
    const int user = employees_->item(row, 0)->data(Qt::UserRole).toInt();
    // The grids are read again only when guarded reports success, then the user's membership
    // starting on that day is selected.
    if (guarded(ui_, QStringLiteral("добавлении сотрудника в бригаду"),
                [&] { svc_.join(currentBrigade(), {user}, day); })) {
        showRows(user, day.startOfDay());
        showEmployees();
    }
}

void TFBrigEdit::addSelected(Moment day)
{
    std::vector<int> users;
    // Users are collected in selection order; the new row of the last one becomes current.
    for (const QModelIndex &i : employees_->selectionModel()->selectedRows())
        users.push_back(employees_->item(i.row(), 0)->data(Qt::UserRole).toInt());
    if (!currentBrigade() || users.empty())
        return;
    if (guarded(ui_, QStringLiteral("добавлении сотрудников в бригаду"),
                [&] { svc_.join(currentBrigade(), users, day); })) {
        showRows(users.back(), day.startOfDay());
        employees_->clearSelection();
        showEmployees();
    }
}

int TFBrigEdit::rowOfCode(int code) const
{
    // -1 when no row carries the code.
    for (int r = 0; r < rows_->rowCount(); ++r)
        if (rows_->item(r, 0) && rows_->item(r, 0)->data(Qt::UserRole).toInt() == code)
            return r;
    return -1;
}

void TFBrigEdit::saveRow(int row)
{
    if (row < 0 || !rows_->item(row, 0))
        return;
    const int code = rows_->item(row, 0)->data(Qt::UserRole).toInt();
    // The current row's code, or the saved row's code when there is none, is kept so the cursor
    // can return to it after the reload.
    const int current = rows_->currentRow() >= 0 && rows_->item(rows_->currentRow(), 0)
                            ? rows_->item(rows_->currentRow(), 0)->data(Qt::UserRole).toInt()
                            : code;
    // Cleared first, so the next cell move does not queue this save again, even if it fails.
    pending_ = 0;
    guarded(ui_, QStringLiteral("сохранении записи"), [&] {
        const auto start = Moment::parseShortDate(rows_->item(row, 2)->text().trimmed());
        const QString endText = rows_->item(row, 3)->text().trimmed();
        // An empty end means an open period; text that does not parse as a date is refused.
        const auto end = endText.isEmpty() ? std::nullopt : Moment::parseShortDate(endText);
        if (!start || (!endText.isEmpty() && !end))
            throw UserError(QStringLiteral("Неверная дата!"));
        svc_.changePeriod(code, *start, end);
    });
    // Saved or refused, the grid shows what is stored, standing where it stood.
    showRows();
    if (const int at = rowOfCode(current); at >= 0)
        rows_->setCurrentCell(at, 2);
    // Employees are read again too, since their brigade today may have changed.
    showEmployees();
}

void TFBrigEdit::deleteRow(int row)
{
    if (row < 0 || !rows_->item(row, 0))
        return;
    const int code = rows_->item(row, 0)->data(Qt::UserRole).toInt();
    bool removed = false;
    // removeMembership gets the interaction and returns whether it removed; the grids reload only
    // then.
    guarded(ui_, QStringLiteral("удалении записи"), [&] { removed = svc_.removeMembership(code, ui_); });
    if (removed) {
        showRows();
        showEmployees();
    }
}

} // namespace tabu::ui
