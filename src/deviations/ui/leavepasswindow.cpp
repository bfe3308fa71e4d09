#include "deviations/ui/leavepasswindow.h"

#include "core/ui/placement.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "deviations/ui/browser.h"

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

using deviations::LeavePass;

namespace {

constexpr int kHelpContext = 130;
const QString kListFormat = QStringLiteral("dd.MM.yyyy hh:mm");

const QStringList kPassColumns = {QStringLiteral("№ докум."), QStringLiteral("Тип"), QStringLiteral("С"),
                                   QStringLiteral("По"), QStringLiteral("Причина")};

void fillRow(QTableWidget *t, int row, const LeavePass &p, bool editable)
{
    const QString texts[] = {p.nDoc, deviations::passTypeText(p.typePass), p.datBeg.toString(kListFormat),
                             p.datEnd.toString(kListFormat), p.reason};
    for (int c = 0; c < 5; ++c) {
        auto *it = new QTableWidgetItem(texts[c]);
        if (!editable || c == 2)
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        if (c == 0)
            it->setData(Qt::UserRole, p.code);
        t->setItem(row, c, it);
    }
}

} // namespace

// ---- the pass window

TFLeavePassEmp::TFLeavePassEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s), userId_(userId)
{
    setObjectName(QStringLiteral("TFLeavePassEmp"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QStringLiteral("Увольнительные записки сотрудника ") + deviations::employeeName(s_, userId));
    resize(900, 640);
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    const bool edit = svc_.canEdit();
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Укажите дату:"), this));
    day_ = new DateField(this, true);
    top->addWidget(day_);
    top->addStretch(1);
    v->addLayout(top);
    scheduleTitle_ = new QLabel(this);
    scheduleText_ = new QLabel(this);
    v->addWidget(scheduleTitle_);
    v->addWidget(scheduleText_);
    passesTitle_ = new QLabel(this);
    v->addWidget(passesTitle_);
    table_ = registerGrid(this, kPassColumns);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(table_, 1);

    auto *editor = new QHBoxLayout;
    editor->addWidget(new QLabel(QStringLiteral("№ докум."), this));
    number_ = new QLineEdit(this);
    number_->setMaxLength(10);
    editor->addWidget(number_);
    type_ = new QComboBox(this);
    type_->addItems({deviations::passTypeText(QStringLiteral("0")), deviations::passTypeText(QStringLiteral("1"))});
    editor->addWidget(type_);
    editor->addWidget(new QLabel(QStringLiteral("С"), this));
    begin_ = new DateTimeFields(this, false);
    editor->addWidget(begin_);
    editor->addWidget(new QLabel(QStringLiteral("По"), this));
    end_ = new DateTimeFields(this, false);
    editor->addWidget(end_);
    v->addLayout(editor);
    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(new QLabel(QStringLiteral("Причина"), this));
    reason_ = new QLineEdit(this);
    reason_->setMaxLength(255);
    reasonRow->addWidget(reason_, 1);
    v->addLayout(reasonRow);
    auto *nav = new QHBoxLayout;
    add_ = navButton(this, nav, QStringLiteral("Добавить"));
    delete_ = navButton(this, nav, QStringLiteral("Удалить"));
    save_ = navButton(this, nav, QStringLiteral("Сохранить"));
    cancel_ = navButton(this, nav, QStringLiteral("Отменить"));
    nav->addStretch(1);
    v->addLayout(nav);
    for (QWidget *w :
         std::initializer_list<QWidget *>{add_, delete_, save_, cancel_, number_, type_, begin_, end_, reason_})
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
    connect(add_, &QPushButton::clicked, this, &TFLeavePassEmp::addPass);
    connect(delete_, &QPushButton::clicked, this, &TFLeavePassEmp::deletePass);
    connect(save_, &QPushButton::clicked, this, [this] { savePass(); });
    connect(cancel_, &QPushButton::clicked, this, &TFLeavePassEmp::cancelEdit);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    day_->setDate(day.toQDate());
    setDay(day.startOfDay());
}

void TFLeavePassEmp::setDay(std::optional<Moment> day)
{
    dayValue_ = day;
    if (!day) {
        scheduleTitle_->setText(QStringLiteral("График сотрудника на указанную дату:"));
        passesTitle_->setText(QStringLiteral("Увольнительные записки сотрудника на указанную дату"));
        scheduleText_->clear();
        rows_.clear();
        table_->setRowCount(0);
        return;
    }
    const QString shown = day->toShortDate();
    scheduleTitle_->setText(QStringLiteral("График сотрудника на ") + shown + u':');
    passesTitle_->setText(QStringLiteral("Увольнительные записки сотрудника на ") + shown);
    guarded(ui_, QStringLiteral("выборке графика сотрудника"), [&] {
        BusyCursor busy;
        const auto stored = deviations::storedDay(s_, userId_, *day);
        scheduleText_->setText(storedDayText(stored));
        reloadPasses(0);
        events_->showDay(userId_, *day, stored);
    });
}

void TFLeavePassEmp::reloadPasses(qint64 keep)
{
    rows_.clear();
    if (dayValue_)
        guarded(ui_, QStringLiteral("выборке увольнительных записок"),
                [&] { rows_ = svc_.forDay(userId_, *dayValue_); });
    const QSignalBlocker block(table_);
    table_->setRowCount(int(rows_.size()));
    int current = rows_.empty() ? -1 : 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        fillRow(table_, i, rows_[size_t(i)], false);
        if (rows_[size_t(i)].code == keep)
            current = i;
    }
    if (current >= 0)
        table_->setCurrentCell(current, 0);
    showCurrent();
}

void TFLeavePassEmp::showCurrent()
{
    const int r = table_->currentRow();
    if (r >= 0 && r < int(rows_.size()))
        toEditor(rows_[size_t(r)]);
    else
        toEditor(LeavePass{});
}

void TFLeavePassEmp::toEditor(const LeavePass &p)
{
    editing_ = p;
    number_->setText(p.nDoc);
    type_->setCurrentIndex(p.unpaid() ? 1 : 0);
    begin_->setValue(p.userId ? std::optional<Moment>(p.datBeg) : std::nullopt);
    end_->setValue(p.userId ? std::optional<Moment>(p.datEnd) : std::nullopt);
    reason_->setText(p.reason);
}

LeavePass TFLeavePassEmp::fromEditor() const
{
    LeavePass p = editing_;
    p.userId = userId_;
    p.nDoc = number_->text().trimmed();
    p.typePass = type_->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    p.datBeg = begin_->value().value_or(Moment());
    p.datEnd = end_->value().value_or(Moment());
    p.reason = reason_->text();
    return p;
}

qint64 TFLeavePassEmp::currentCode() const
{
    const int r = table_->currentRow();
    return r >= 0 && r < int(rows_.size()) ? rows_[size_t(r)].code : 0;
}

void TFLeavePassEmp::selectPass(qint64 code)
{
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].code == code)
            table_->setCurrentCell(i, 0);
}

void TFLeavePassEmp::addPass()
{
    if (!dayValue_)
        return;
    guarded(ui_, QStringLiteral("добавлении увольнительной записки"), [&] {
        table_->setCurrentCell(-1, -1);
        toEditor(svc_.newPass(userId_, *dayValue_));
        number_->setFocus();
    });
}

bool TFLeavePassEmp::savePass()
{
    if (editing_.userId == 0)
        return false;
    if (!begin_->value() || !end_->value()) {
        ui_.inform(deviations::kPassEndNotAfterStart);
        return false;
    }
    LeavePass p = fromEditor();
    bool saved = false;
    guarded(ui_, QStringLiteral("сохранении увольнительной записки"), [&] {
        try {
            svc_.save(p);
            saved = true;
        } catch (const UserError &e) {
            // The pass window tells of a broken rule as information; the edit stays.
            ui_.inform(e.text());
        }
    });
    if (saved) {
        changed_ = true;
        reloadPasses(p.code);
    }
    return saved;
}

void TFLeavePassEmp::deletePass()
{
    const qint64 code = currentCode();
    if (code == 0)
        return;
    guarded(ui_, QStringLiteral("удалении увольнительной записки"), [&] {
        if (svc_.remove(code, ui_)) {
            changed_ = true;
            reloadPasses(0);
        }
    });
}

void TFLeavePassEmp::cancelEdit()
{
    showCurrent();
}

// ---- the register

namespace {

RegisterLayout passRegister()
{
    RegisterLayout l;
    l.objectName = QStringLiteral("TFLeavePass");
    l.title = QStringLiteral("Увольнительные записки");
    l.helpContext = kHelpContext;
    l.intervalLabel = QStringLiteral("Выбирать увольнительные записки за период:   с");
    l.columns = kPassColumns;
    l.addButton = QStringLiteral("Добавить увольнительную");
    l.editButton = QStringLiteral("Редактировать увольнительную");
    l.deleteButton = QStringLiteral("Удалить увольнительную записку");
    l.menu = QStringLiteral("Увольнительные");
    l.addCommand = QStringLiteral("Добавить увольнительную записку");
    l.editCommand = QStringLiteral("Редактировать увольнительную");
    l.deleteCommand = QStringLiteral("Удалить увольнительную записку");
    l.reportCommand = QStringLiteral("Создать отчет в формате MSExcel");
    l.findCommand = QStringLiteral("Найти увольнительные сотрудника");
    l.findTitle = QStringLiteral("Поиск увольнительных сотрудника");
    l.listing = QStringLiteral("выборке увольнительных записок");
    l.deleting = QStringLiteral("удалении увольнительной записки");
    l.finding = QStringLiteral("поиске увольнительных записок");
    return l;
}

} // namespace

TFLeavePass::TFLeavePass(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                         QWidget *parent)
    : RegisterWindow(s, tree, ui, passRegister(), deviations::LeavePassService(s).canEdit(), parent), svc_(s)
{
    auto *report = navButton(table_->parentWidget(), buttons_, QStringLiteral("Отчет "));
    connect(report, &QPushButton::clicked, this, &TFLeavePass::printPass);
    connect(table_, &QTableWidget::cellChanged, this, &TFLeavePass::cellEdited);
    setPassWindowRunner([this](int userId, Moment day, qint64 current) {
        TFLeavePassEmp w(s_, ui_, userId, day, this);
        if (current)
            w.selectPass(current);
        w.exec();
        return std::make_pair(w.changed(), w.currentCode());
    });
    load();
}

TFLeavePass::~TFLeavePass() = default;

void TFLeavePass::setPassWindowRunner(PassWindowRunner r)
{
    setDayWindowRunner([r = std::move(r)](int userId, std::optional<Moment> day, qint64 current) {
        return r(userId, day.value_or(Moment()), current);
    });
}

void TFLeavePass::readRows(int userId, const deviations::ViewInterval &view)
{
    rows_ = svc_.list(userId, view.begin(), view.endExclusive() - Duration::ms(1));
}

RegisterWindow::RowKey TFLeavePass::rowKey(int row) const
{
    const LeavePass &p = rows_[size_t(row)];
    return {p.code, p.userId, p.datBeg.startOfDay()};
}

void TFLeavePass::showRow(int row, bool editable)
{
    fillRow(table_, row, rows_[size_t(row)], editable);
}

std::optional<qint64> TFLeavePass::firstInMonth(int userId, Moment month)
{
    const auto first = svc_.firstInMonth(userId, month);
    return first ? std::optional<qint64>(first->code) : std::nullopt;
}

void TFLeavePass::printPass()
{
    const int r = currentRow();
    if (r < 0 || browser_->currentDepartment() == 0)
        return;
    const LeavePass p = rows_[size_t(r)];
    guarded(ui_, QStringLiteral("создании отчета"), [&] {
        QString path;
        {
            BusyCursor busy;
            CursorPause pause;
            path = svc_.printPass(p, browser_->currentDepartmentName(), ui_);
        }
        if (!path.isEmpty())
            openWithDesktop(ui_, path);
    });
}

void TFLeavePass::cellEdited(int row, int column)
{
    if (filling_ || row < 0 || row >= int(rows_.size()))
        return;
    LeavePass p = rows_[size_t(row)];
    const QString text = table_->item(row, column) ? table_->item(row, column)->text() : QString();
    bool ok = guarded(ui_, QStringLiteral("сохранении увольнительной записки"), [&] {
        switch (column) {
        case 0:
            p.nDoc = text.trimmed();
            break;
        case 1:
            p.typePass = text.trimmed().startsWith(u"не") || text.trimmed() == u"1" ? QStringLiteral("1")
                                                                                    : QStringLiteral("0");
            break;
        case 3: {
            const auto m = Moment::parseShortDate(text.trimmed());
            if (!m)
                throw UserError(QStringLiteral("Некорректно указана дата ") + text + u'!');
            p.datEnd = *m;
            break;
        }
        case 4:
            p.reason = text;
            break;
        default:
            return;
        }
        deviations::startEditedInRegister(p);
        svc_.save(p);
    });
    // The list is refilled once the edited cell has let go of its item.
    reloadLater(ok ? p.code : rows_[size_t(row)].code);
}

} // namespace tabu::ui
