#include "personnel/ui/brigadewindow.h"

#include "core/ui/deptree.h"
#include "core/ui/placement.h"
#include "core/ui/widgetinteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

constexpr int kHelpContext = 113;

const char16_t *const kGenitive[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                     u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
const char16_t *const kNominative[] = {u"январь", u"февраль", u"март",     u"апрель",  u"май",    u"июнь",
                                       u"июль",   u"август",  u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};

QTableWidget *grid(QWidget *parent, const QStringList &titles)
{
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
    if (data.isValid())
        it->setData(Qt::UserRole, data);
    return it;
}

QPushButton *button(QWidget *parent, QLayout *l, const QString &text, bool enabled)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(text);
    b->setEnabled(enabled);
    l->addWidget(b);
    return b;
}

} // namespace

// ---- the brigades of a department

TFBrig::TFBrig(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFBrig"));
    setWindowTitle(QStringLiteral("Бригады"));
    setProperty("helpContext", kHelpContext);
    resize(980, 560);
    const bool edit = svc_.canEdit();
    auto *top = new QVBoxLayout(this);
    header_ = new QLabel(this);
    top->addWidget(header_);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);

    auto *left = new QVBoxLayout;
    tree_ = new DepTreeWidget(this);
    tree_->setSelectionMarker(true);
    tree_->setDepartments(tree);
    tree_->expandTop();
    if (QTreeWidgetItem *first = tree_->topLevelItem(0)) {
        if (QTreeWidgetItem *next = tree_->itemBelow(first)) {
            next->setExpanded(true);
            if (next->childCount())
                next->child(0)->setExpanded(true);
        }
    }
    left->addWidget(tree_, 1);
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
    auto *mb = new QHBoxLayout;
    connect(button(this, mb, QStringLiteral("Добавить бригаду"), edit), &QPushButton::clicked, this,
            &TFBrig::addBrigade);
    connect(button(this, mb, QStringLiteral("Удалить бригаду"), edit), &QPushButton::clicked, this,
            &TFBrig::deleteBrigade);
    mid->addLayout(mb);
    auto *find = button(this, mid, QStringLiteral("Найти бригаду"), true);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    connect(find, &QPushButton::clicked, this, &TFBrig::askFindBrigade);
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

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        saveRow(brigades_->currentRow()); // a pending edit is kept when the department changes
        showBrigades(0);
    });
    connect(brigades_, &QTableWidget::currentCellChanged, this, [this](int row, int, int before, int) {
        if (before >= 0 && before != row)
            saveRow(before); // leaving a row keeps its edit
        showMembers();
    });
    connect(brigades_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (!filling_)
            it->setData(Qt::UserRole + 1, true); // pending edit
    });
    // Clicking a title orders the members by number or by name.
    connect(members_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        order_ = column == 0 ? personnel::MemberOrder::Number : personnel::MemberOrder::Name;
        showMembers();
    });
    for (QComboBox *m : {month1_, month2_})
        connect(m, &QComboBox::currentIndexChanged, this, [this] { showMembers(); });
    for (QSpinBox *y : {year1_, year2_})
        connect(y, &QSpinBox::valueChanged, this, [this] { showMembers(); });
    rememberPlacement(this, *s_.ini);
    showBrigades(0);
}

int TFBrig::currentDepartment() const
{
    const QTreeWidgetItem *it = tree_->selectedNode();
    return it ? DepTreeWidget::codeOf(it) : 0;
}

int TFBrig::currentBrigade() const
{
    const int row = brigades_->currentRow();
    if (row < 0 || !brigades_->item(row, 0))
        return 0;
    return brigades_->item(row, 0)->data(Qt::UserRole).toInt();
}

void TFBrig::done(int result)
{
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
    month1_->setCurrentIndex(month1 - 1);
    year1_->setValue(year1);
    month2_->setCurrentIndex(month2 - 1);
    year2_->setValue(year2);
    showMembers();
}

void TFBrig::showBrigades(int select)
{
    {
        const QSignalBlocker block(brigades_);
        filling_ = true;
        brigades_->setRowCount(0);
        const int dep = currentDepartment();
        if (dep)
            guarded(ui_, QStringLiteral("чтении бригад"), [&] {
                int current = 0;
                for (const personnel::Brigade &b : svc_.brigades(dep)) {
                    const int row = brigades_->rowCount();
                    brigades_->insertRow(row);
                    brigades_->setItem(row, 0, cell(b.kod, true, b.code));
                    brigades_->setItem(row, 1, cell(b.naim, true, b.code));
                    if (b.code == select)
                        current = row;
                }
                if (brigades_->rowCount())
                    brigades_->setCurrentCell(current, 0);
            });
        filling_ = false;
    }
    showMembers();
}

void TFBrig::saveRow(int row)
{
    QTableWidgetItem *kod = brigades_->item(row, 0), *naim = brigades_->item(row, 1);
    if (!kod || !naim || !(kod->data(Qt::UserRole + 1).toBool() || naim->data(Qt::UserRole + 1).toBool()))
        return;
    guarded(ui_, QStringLiteral("сохранении бригады"), [&] {
        svc_.update({kod->data(Qt::UserRole).toInt(), kod->text(), naim->text(), currentDepartment()});
        kod->setData(Qt::UserRole + 1, false);
        naim->setData(Qt::UserRole + 1, false);
    });
}

void TFBrig::showMembers()
{
    members_->setRowCount(0);
    const QTreeWidgetItem *node = tree_->selectedNode();
    QString head = QStringLiteral("  Подразделение: ") + (node ? node->text(0) : QString());
    const int b = currentBrigade();
    if (b) {
        const int row = brigades_->currentRow();
        head += QStringLiteral("  Бригада: (") + brigades_->item(row, 0)->text() + QStringLiteral(") ")
                + brigades_->item(row, 1)->text();
    }
    header_->setText(head);
    int n = 0;
    if (b)
        guarded(ui_, QStringLiteral("чтении состава бригады"), [&] {
            const Moment from = Moment::date(year1_->value(), month1_->currentIndex() + 1, 1);
            const Moment to = Moment::date(year2_->value(), month2_->currentIndex() + 1, 1).addMonths(1).addDays(-1);
            for (const personnel::BrigadeEmployee &e : svc_.members(b, from, to, order_)) {
                members_->insertRow(n);
                members_->setItem(n, 0, cell(e.tabn, false, e.userId));
                members_->setItem(n, 1, cell(e.fullName, false));
                ++n;
            }
        });
    count_->setText(QString::number(n) + QStringLiteral(" чел.   "));
}

bool TFBrig::findBrigade(personnel::BrigadeSearchMode mode, const QString &text)
{
    bool found = false;
    guarded(ui_, QStringLiteral("поиске бригады"), [&] {
        const std::optional<personnel::Brigade> b = svc_.find(mode, text, currentDepartment());
        if (!b) {
            ui_.inform(QStringLiteral("Бригада не найдена."));
            return;
        }
        found = true;
        // A department outside the timekeeper's tree selects nothing.
        if (b->department != currentDepartment()) {
            QTreeWidgetItem *node = tree_->findCode(b->department);
            if (!node)
                return;
            tree_->selectNode(node);
        }
        for (int row = 0; row < brigades_->rowCount(); ++row)
            if (brigades_->item(row, 0)->data(Qt::UserRole).toInt() == b->code)
                brigades_->setCurrentCell(row, 0);
    });
    return found;
}

void TFBrig::askFindBrigade()
{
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
        if (text.isEmpty()) {
            ui_.error(c ? QStringLiteral("Укажите код бригады") : QStringLiteral("Укажите наименование бригады"));
            return;
        }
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
        if (svc_.remove(b, ui_))
            showBrigades(0);
    });
}

void TFBrig::editMembers()
{
    const int b = currentBrigade();
    if (!b || !svc_.canEdit())
        return;
    saveRow(brigades_->currentRow());
    TFBrigEdit w(s_, currentDepartment(), b, ui_, this);
    w.exec();
    showMembers();
}

// ---- the membership editor

TFBrigEdit::TFBrigEdit(core::Session &s, int department, int brigade, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), department_(department)
{
    setObjectName(QStringLiteral("TFBrigEdit"));
    setWindowTitle(QStringLiteral("Изменение состава бригады"));
    setProperty("helpContext", kHelpContext);
    resize(1000, 560);
    auto *top = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Бригада:"), this));
    brigade_ = new QComboBox(this);
    head->addWidget(brigade_, 1);
    today_ = new QCheckBox(QStringLiteral("только на сегодня"), this);
    head->addWidget(today_);
    top->addLayout(head);
    guarded(ui_, QStringLiteral("чтении бригад"), [&] {
        for (const personnel::Brigade &b : svc_.brigades(department)) {
            brigade_->addItem(b.kod + u' ' + b.naim, b.code);
            if (b.code == brigade)
                brigade_->setCurrentIndex(brigade_->count() - 1);
        }
    });

    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Все сотрудники подразделения"), this));
    employees_ = grid(this, {QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("Бригада")});
    employees_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    employees_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(employees_, 1);
    auto *lb = new QHBoxLayout;
    connect(button(this, lb, QStringLiteral("Выделить всех"), true), &QPushButton::clicked, employees_,
            &QTableWidget::selectAll);
    connect(button(this, lb, QStringLiteral("Снять выделение"), true), &QPushButton::clicked, employees_,
            &QTableWidget::clearSelection);
    connect(button(this, lb, QStringLiteral("Обновить данные"), true), &QPushButton::clicked, this,
            [this] { showEmployees(); });
    left->addLayout(lb);
    auto *ab = new QHBoxLayout;
    connect(button(this, ab, QStringLiteral("Добавить сотрудника в бригаду"), true), &QPushButton::clicked, this,
            [this] {
                if (const auto d = askDate(
                        QStringLiteral("Укажите дату, начиная с которой сотрудник будет числиться в бригаде")))
                    addCurrent(*d);
            });
    connect(button(this, ab, QStringLiteral("Добавить всех выделенных сотрудников в бригаду"), true),
            &QPushButton::clicked, this, [this] {
                if (const auto d = askDate(
                        QStringLiteral("Укажите дату, начиная с которой сотрудники будут числиться в бригаде")))
                    addSelected(*d);
            });
    left->addLayout(ab);
    body->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Состав бригады"), this));
    rows_ = grid(this, {QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("С"), QStringLiteral("По")});
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    right->addWidget(rows_, 1);
    auto *rb = new QHBoxLayout;
    connect(button(this, rb, QStringLiteral("Сохранить"), true), &QPushButton::clicked, this,
            [this] { saveRow(rows_->currentRow()); });
    connect(button(this, rb, QStringLiteral("Удалить запись"), true), &QPushButton::clicked, this,
            [this] { deleteRow(rows_->currentRow()); });
    right->addLayout(rb);
    body->addLayout(right, 1);

    connect(employees_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column > 1)
            return;
        order_ = column == 0 ? personnel::MemberOrder::Number : personnel::MemberOrder::Name;
        showEmployees();
    });
    connect(brigade_, &QComboBox::currentIndexChanged, this, [this] { showRows(); });
    connect(today_, &QCheckBox::toggled, this, [this] { showRows(); });
    rememberPlacement(this, *s_.ini);
    showEmployees();
    showRows();
}

int TFBrigEdit::currentBrigade() const
{
    return brigade_->currentData().toInt();
}

void TFBrigEdit::showEmployees()
{
    const int keep = employees_->currentRow() >= 0 && employees_->item(employees_->currentRow(), 0)
                         ? employees_->item(employees_->currentRow(), 0)->data(Qt::UserRole).toInt()
                         : 0;
    employees_->setRowCount(0);
    guarded(ui_, QStringLiteral("чтении сотрудников"), [&] {
        int row = 0;
        for (const personnel::BrigadeEmployee &e : svc_.departmentEmployees(department_, order_)) {
            employees_->insertRow(row);
            employees_->setItem(row, 0, cell(e.tabn, false, e.userId));
            employees_->setItem(row, 1, cell(e.fullName, false));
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
    rows_->setRowCount(0);
    const int b = currentBrigade();
    if (!b)
        return;
    guarded(ui_, QStringLiteral("чтении состава бригады"), [&] {
        const Moment today = s_.clock->today();
        const Moment from = today_->isChecked() ? today : Moment::date(1900, 1, 1);
        const Moment to = today_->isChecked() ? today : today.addMonths(12);
        int row = 0, current = -1;
        for (const personnel::Membership &m : svc_.memberships(b, from, to)) {
            rows_->insertRow(row);
            rows_->setItem(row, 0, cell(m.tabn, false, m.code));
            rows_->setItem(row, 1, cell(m.fullName, false));
            rows_->setItem(row, 2, cell(m.start.toShortDate(), true));
            rows_->setItem(row, 3, cell(m.end ? m.end->toShortDate() : QString(), true));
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
    if (guarded(ui_, QStringLiteral("добавлении сотрудника в бригаду"),
                [&] { svc_.join(currentBrigade(), {user}, day); })) {
        showRows(user, day.startOfDay());
        showEmployees();
    }
}

void TFBrigEdit::addSelected(Moment day)
{
    std::vector<int> users;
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

void TFBrigEdit::saveRow(int row)
{
    if (row < 0 || !rows_->item(row, 0))
        return;
    const int code = rows_->item(row, 0)->data(Qt::UserRole).toInt();
    guarded(ui_, QStringLiteral("сохранении записи"), [&] {
        const auto start = Moment::parseShortDate(rows_->item(row, 2)->text().trimmed());
        const QString endText = rows_->item(row, 3)->text().trimmed();
        const auto end = endText.isEmpty() ? std::nullopt : Moment::parseShortDate(endText);
        if (!start || (!endText.isEmpty() && !end))
            throw UserError(QStringLiteral("Неверная дата!"));
        svc_.changePeriod(code, *start, end);
    });
    // Saved or refused, the grid shows what is stored.
    showRows();
    showEmployees();
}

void TFBrigEdit::deleteRow(int row)
{
    if (row < 0 || !rows_->item(row, 0))
        return;
    const int code = rows_->item(row, 0)->data(Qt::UserRole).toInt();
    bool removed = false;
    guarded(ui_, QStringLiteral("удалении записи"), [&] { removed = svc_.removeMembership(code, ui_); });
    if (removed) {
        showRows();
        showEmployees();
    }
}

} // namespace tabu::ui
