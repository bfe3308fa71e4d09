#include "deviations/ui/overtimewindow.h"

#include "core/ui/placement.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "deviations/browser.h"
#include "deviations/ui/browser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

using deviations::Overtime;
namespace kind = deviations::overtime_kind;

namespace {

constexpr int kHelpContext = 131;
const QString kListFormat = QStringLiteral("dd.MM.yyyy hh:mm");

QString shown(const std::optional<Moment> &m)
{
    return m ? m->toString(kListFormat) : QString();
}

QTableWidgetItem *item(const QString &text, bool editable)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

QTableWidgetItem *orderItem(bool on, bool editable)
{
    auto *it = new QTableWidgetItem;
    it->setFlags((it->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return it;
}

// The kind typed into a cell: its digit or its text.
QString kindOfText(const QString &text)
{
    const QString t = text.trimmed();
    for (const QString &k : {kind::kBefore, kind::kAfter, kind::kDayOff})
        if (t == k || t.compare(deviations::overtimeKindText(k), Qt::CaseInsensitive) == 0)
            return k;
    return {};
}

} // namespace

// ---- the overtime window

TFOvertimeEmp::TFOvertimeEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), userId_(userId)
{
    setObjectName(QStringLiteral("TFOvertimeEmp"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QStringLiteral("Оформление сверхурочных"));
    resize(900, 640);
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    const bool edit = svc_.canEdit();
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(deviations::employeeName(s_, userId), this));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Укажите дату учета сверхурочных:"), this));
    day_ = new DateField(this, true);
    top->addWidget(day_);
    top->addStretch(1);
    v->addLayout(top);
    v->addWidget(new QLabel(QStringLiteral("График сотрудника на указанную дату"), this));
    scheduleText_ = new QLabel(this);
    v->addWidget(scheduleText_);
    v->addWidget(new QLabel(QStringLiteral("Сверхурочные сотрудника на указанную дату"), this));
    table_ = registerGrid(this, {QStringLiteral("Тип"), QStringLiteral("С"), QStringLiteral("По"), QStringLiteral("По приказу"),
                         QStringLiteral("Комментарий")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(table_, 1);

    auto *editor = new QHBoxLayout;
    kind_ = new QComboBox(this);
    kind_->addItem(QString(), QString());
    for (const QString &k : {kind::kBefore, kind::kAfter, kind::kDayOff})
        kind_->addItem(deviations::overtimeKindText(k), k);
    editor->addWidget(kind_);
    editor->addWidget(new QLabel(QStringLiteral("С"), this));
    begin_ = new DateTimeFields(this, true);
    editor->addWidget(begin_);
    editor->addWidget(new QLabel(QStringLiteral("По"), this));
    end_ = new DateTimeFields(this, true);
    editor->addWidget(end_);
    order_ = new QCheckBox(QStringLiteral("По приказу"), this);
    editor->addWidget(order_);
    v->addLayout(editor);
    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(new QLabel(QStringLiteral("Комментарий"), this));
    reason_ = new QLineEdit(this);
    reason_->setMaxLength(255);
    reasonRow->addWidget(reason_, 1);
    v->addLayout(reasonRow);
    auto *nav = new QHBoxLayout;
    auto *add = navButton(this, nav, QStringLiteral("Добавить"));
    auto *del = navButton(this, nav, QStringLiteral("Удалить"));
    auto *save = navButton(this, nav, QStringLiteral("Сохранить"));
    auto *cancel = navButton(this, nav, QStringLiteral("Отменить"));
    nav->addStretch(1);
    v->addLayout(nav);
    for (QWidget *w : std::initializer_list<QWidget *>{add, del, save, cancel, kind_, begin_, end_, order_, reason_})
        w->setEnabled(edit);
    events_ = new DoorEventsPanel(s_, ui_, this);
    v->addWidget(events_, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *exit = navButton(this, bottom, QStringLiteral("Выход"));
    v->addLayout(bottom);

    connect(day_, &MaskedField::left, this, [this] {
        const auto d = day_->date();
        setDay(d ? Moment::fromQDate(*d) : std::nullopt);
    });
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    connect(kind_, &QComboBox::activated, this, [this] { kindChosen(); });
    connect(begin_, &DateTimeFields::left, this, [this] { startChanged(); });
    connect(add, &QPushButton::clicked, this, &TFOvertimeEmp::addRegistration);
    connect(del, &QPushButton::clicked, this, &TFOvertimeEmp::deleteRegistration);
    connect(save, &QPushButton::clicked, this, [this] { saveRegistration(); });
    connect(cancel, &QPushButton::clicked, this, &TFOvertimeEmp::cancelEdit);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    day_->setDate(day.toQDate());
    setDay(day.startOfDay());
}

void TFOvertimeEmp::setDay(std::optional<Moment> day)
{
    dayValue_ = day;
    stored_.reset();
    if (!day) {
        scheduleText_->clear();
        rows_.clear();
        table_->setRowCount(0);
        toEditor(Overtime{});
        return;
    }
    guarded(ui_, QStringLiteral("выборке графика сотрудника"), [&] {
        BusyCursor busy;
        stored_ = deviations::storedDay(s_, userId_, *day);
        scheduleText_->setText(storedDayText(stored_));
        reload(0);
        events_->showDay(userId_, *day, stored_);
    });
}

void TFOvertimeEmp::reload(qint64 keep)
{
    rows_.clear();
    if (dayValue_)
        guarded(ui_, QStringLiteral("выборке сверхурочных"), [&] { rows_ = svc_.forDay(userId_, *dayValue_); });
    const QSignalBlocker block(table_);
    table_->setRowCount(int(rows_.size()));
    int current = rows_.empty() ? -1 : 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const Overtime &o = rows_[size_t(i)];
        table_->setItem(i, 0, item(deviations::overtimeKindText(o.typeOver), false));
        table_->setItem(i, 1, item(shown(o.datBeg), false));
        table_->setItem(i, 2, item(shown(o.datEnd), false));
        table_->setItem(i, 3, orderItem(o.wOrder, false));
        table_->setItem(i, 4, item(o.reason, false));
        if (o.code == keep)
            current = i;
    }
    if (current >= 0)
        table_->setCurrentCell(current, 0);
    showCurrent();
}

void TFOvertimeEmp::showCurrent()
{
    const int r = table_->currentRow();
    toEditor(r >= 0 && r < int(rows_.size()) ? rows_[size_t(r)] : Overtime{});
}

void TFOvertimeEmp::toEditor(const Overtime &o)
{
    editing_ = o;
    kind_->setCurrentIndex(std::max(0, kind_->findData(o.typeOver)));
    begin_->setValue(o.datBeg);
    end_->setValue(o.datEnd);
    order_->setChecked(o.wOrder);
    reason_->setText(o.reason);
}

Overtime TFOvertimeEmp::fromEditor() const
{
    Overtime o = editing_;
    o.typeOver = kind_->currentData().toString();
    o.datBeg = begin_->value();
    o.datEnd = end_->value();
    o.wOrder = order_->isChecked();
    o.reason = reason_->text();
    return o;
}

qint64 TFOvertimeEmp::currentCode() const
{
    const int r = table_->currentRow();
    return r >= 0 && r < int(rows_.size()) ? rows_[size_t(r)].code : 0;
}

void TFOvertimeEmp::selectRegistration(qint64 code)
{
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].code == code)
            table_->setCurrentCell(i, 0);
}

void TFOvertimeEmp::addRegistration()
{
    if (!dayValue_)
        return;
    guarded(ui_, QStringLiteral("добавлении сверхурочных"), [&] {
        table_->setCurrentCell(-1, -1);
        toEditor(svc_.newOvertime(userId_, *dayValue_));
        kind_->setFocus();
    });
}

void TFOvertimeEmp::kindChosen()
{
    if (editing_.userId == 0)
        return;
    Overtime o = fromEditor();
    deviations::kindChosen(o, stored_);
    toEditor(o);
}

void TFOvertimeEmp::startChanged()
{
    if (editing_.userId == 0)
        return;
    Overtime o = fromEditor();
    deviations::startChanged(o, stored_);
    toEditor(o);
}

bool TFOvertimeEmp::saveRegistration()
{
    if (editing_.userId == 0)
        return false;
    Overtime o = fromEditor();
    bool saved = false;
    guarded(ui_, QStringLiteral("сохранении сверхурочных"), [&] {
        try {
            svc_.save(o);
            saved = true;
        } catch (const deviations::OvertimeRefusal &e) {
            if (e.information())
                ui_.inform(e.text());
            else
                ui_.error(e.text());
        }
    });
    if (saved) {
        changed_ = true;
        reload(o.code);
    }
    return saved;
}

void TFOvertimeEmp::deleteRegistration()
{
    const qint64 code = currentCode();
    if (code == 0)
        return;
    guarded(ui_, QStringLiteral("удалении сверхурочных"), [&] {
        if (svc_.remove(code, ui_)) {
            changed_ = true;
            reload(0);
        }
    });
}

void TFOvertimeEmp::cancelEdit()
{
    showCurrent();
}

// ---- the register

namespace {

RegisterLayout overtimeRegister()
{
    RegisterLayout l;
    l.objectName = QStringLiteral("TFOvertime");
    l.title = QStringLiteral("Оформление сверхурочных");
    l.helpContext = kHelpContext;
    l.intervalLabel = QStringLiteral("Выбирать сверхурочные за период:   с");
    l.columns = {QStringLiteral("Дата учета"), QStringLiteral("Тип"),        QStringLiteral("С"),
                 QStringLiteral("По"),         QStringLiteral("По приказу"), QStringLiteral("Комментарий")};
    l.addButton = QStringLiteral("Добавить сверхурочные");
    l.editButton = QStringLiteral("Редактировать");
    l.deleteButton = QStringLiteral("Удалить сверхурочные");
    l.menu = QStringLiteral("Сверхурочные");
    l.addCommand = QStringLiteral("Добавить сверхурочные");
    l.deleteCommand = QStringLiteral("Удалить сверхурочные");
    l.findCommand = QStringLiteral("Найти сверхурочные сотрудника");
    l.findTitle = QStringLiteral("Поиск сверхурочных сотрудника");
    l.listing = QStringLiteral("выборке сверхурочных");
    l.deleting = QStringLiteral("удалении сверхурочных");
    l.finding = QStringLiteral("поиске сверхурочных");
    return l;
}

} // namespace

TFOvertime::TFOvertime(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                       QWidget *parent)
    : RegisterWindow(s, tree, ui, overtimeRegister(), deviations::OvertimeService(s).canEdit(), parent), svc_(s)
{
    connect(table_, &QTableWidget::cellChanged, this, &TFOvertime::cellEdited);
    setWindowRunner([this](int userId, Moment day, qint64 current) {
        TFOvertimeEmp w(s_, ui_, userId, day, this);
        if (current)
            w.selectRegistration(current);
        w.exec();
        return std::make_pair(w.changed(), w.currentCode());
    });
    load();
}

TFOvertime::~TFOvertime() = default;

void TFOvertime::setWindowRunner(WindowRunner r)
{
    setDayWindowRunner([r = std::move(r)](int userId, std::optional<Moment> day, qint64 current) {
        return r(userId, day.value_or(Moment()), current);
    });
}

void TFOvertime::readRows(int userId, const deviations::ViewInterval &view)
{
    rows_ = svc_.list(userId, view.begin(), view.end());
}

RegisterWindow::RowKey TFOvertime::rowKey(int row) const
{
    const Overtime &o = rows_[size_t(row)];
    return {o.code, o.userId, o.dat};
}

void TFOvertime::showRow(int i, bool edit)
{
    const Overtime &o = rows_[size_t(i)];
    table_->setItem(i, 0, item(o.dat.toShortDate(), edit));
    table_->setItem(i, 1, item(deviations::overtimeKindText(o.typeOver), edit));
    table_->setItem(i, 2, item(shown(o.datBeg), edit));
    table_->setItem(i, 3, item(shown(o.datEnd), edit));
    table_->setItem(i, 4, orderItem(o.wOrder, edit));
    table_->setItem(i, 5, item(o.reason, edit));
}

std::optional<qint64> TFOvertime::firstInMonth(int userId, Moment month)
{
    const auto first = svc_.firstInMonth(userId, month);
    return first ? std::optional<qint64>(first->code) : std::nullopt;
}

void TFOvertime::cellEdited(int row, int column)
{
    if (filling_ || row < 0 || row >= int(rows_.size()))
        return;
    Overtime o = rows_[size_t(row)];
    const QTableWidgetItem *it = table_->item(row, column);
    const QString text = it ? it->text().trimmed() : QString();
    auto moment = [&](bool dateOnly) -> std::optional<Moment> {
        if (text.isEmpty())
            return std::nullopt;
        const auto m = Moment::parseShortDate(text);
        if (!m || (dateOnly && m->timeOfDay() != Duration()))
            throw UserError(QStringLiteral("Некорректно указана дата ") + text + u'!');
        return m;
    };
    bool ok = guarded(ui_, QStringLiteral("сохранении сверхурочных"), [&] {
        bool dateChanged = false;
        switch (column) {
        case 0: {
            const auto d = moment(true);
            if (!d)
                throw UserError(QStringLiteral("Укажите дату учета сверхурочных!"));
            dateChanged = *d != o.dat;
            o.dat = *d;
            break;
        }
        case 1:
            o.typeOver = kindOfText(text);
            break;
        case 2:
            o.datBeg = moment(false);
            break;
        case 3:
            o.datEnd = moment(false);
            break;
        case 4:
            o.wOrder = it && it->checkState() == Qt::Checked;
            break;
        case 5:
            o.reason = it ? it->text() : QString();
            break;
        default:
            return;
        }
        deviations::editedInRegister(o, dateChanged);
        svc_.save(o);
    });
    reloadLater(ok ? o.code : rows_[size_t(row)].code);
}

} // namespace tabu::ui
