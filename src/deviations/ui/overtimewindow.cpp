/*
 * Two dialogs for overtime: TFOvertimeEmp edits the overtime of one employee and accounting date,
 * and TFOvertime lists overtime in the department-employee browser. Each fills the layout that its
 * RegisterDayWindow or RegisterWindow base builds, and keeps its rows in rows_ for the base's row
 * hooks. The register opens the day window through a runner and reloads with the code the runner
 * returns. Cells edited in the register are parsed into a copy of the row, passed through
 * deviations::editedInRegister and saved, and the table is then rebuilt from the database.
 */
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

// Both windows put this value in their layout's helpContext.
constexpr int kHelpContext = 131;
const QString kListFormat = QStringLiteral("dd.MM.yyyy hh:mm");

// An absent moment shows as an empty cell, and cellEdited turns an empty cell back into an absent
// moment.
QString shown(const std::optional<Moment> &m)
{
    return m ? m->toString(kListFormat) : QString();
}

// The table takes ownership of the item once it is passed to setItem.
QTableWidgetItem *item(const QString &text, bool editable)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// Text editing is always removed, so the "По приказу" column changes only through its check box,
// and only when the row is editable.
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
    // A typed value that matches no kind gives an empty string, which is then saved as the row's
    // kind.
    const QString t = text.trimmed();
    for (const QString &k : {kind::kBefore, kind::kAfter, kind::kDayOff})
        if (t == k || t.compare(deviations::overtimeKindText(k), Qt::CaseInsensitive) == 0)
            return k;
    return {};
}

} // namespace

// ---- the overtime window

namespace {

// With titlesFollowDay false, setDay ends both titles with fixed text instead of the chosen date
// and adds no colon.
DayWindowLayout overtimeDay()
{
    DayWindowLayout l;
    l.objectName = QStringLiteral("TFOvertimeEmp");
    l.title = QStringLiteral("Оформление сверхурочных");
    l.helpContext = kHelpContext;
    l.employeeLine = true;
    l.dayPrompt = QStringLiteral("Укажите дату учета сверхурочных:");
    l.scheduleTitle = QStringLiteral("График сотрудника на ");
    l.registrationsTitle = QStringLiteral("Сверхурочные сотрудника на ");
    l.titlesFollowDay = false;
    l.columns = {QStringLiteral("Тип"), QStringLiteral("С"), QStringLiteral("По"), QStringLiteral("По приказу"),
                 QStringLiteral("Комментарий")};
    l.reasonLabel = QStringLiteral("Комментарий");
    l.listing = QStringLiteral("выборке сверхурочных");
    l.deleting = QStringLiteral("удалении сверхурочных");
    return l;
}

} // namespace

// The base is built before svc_, so edit rights come from a temporary service.
TFOvertimeEmp::TFOvertimeEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent)
    : RegisterDayWindow(s, ui, userId, overtimeDay(), deviations::OvertimeService(s).canEdit(), parent), svc_(s)
{
    kind_ = new QComboBox(this);
    // The empty first entry is what toEditor falls back to when the row's kind is not among the
    // entries, because findData then returns -1 and std::max turns it into index 0.
    kind_->addItem(QString(), QString());
    for (const QString &k : {kind::kBefore, kind::kAfter, kind::kDayOff})
        kind_->addItem(deviations::overtimeKindText(k), k);
    editor_->addWidget(kind_);
    addPeriodFields();
    order_ = new QCheckBox(QStringLiteral("По приказу"), this);
    editor_->addWidget(order_);
    // open must come last: it creates reason_ and calls setDay, which reloads the rows and calls
    // toEditor, and toEditor needs kind_, begin_, end_, order_ and reason_ to exist.
    enableForEditing({kind_, order_});

    // activated fires only when the user picks an entry, so the setCurrentIndex in toEditor does
    // not call kindChosen again.
    connect(kind_, &QComboBox::activated, this, [this] { kindChosen(); });
    connect(begin_, &DateTimeFields::left, this, [this] { startChanged(); });
    open(day);
}

void TFOvertimeEmp::showRow(int i)
{
    const Overtime &o = rows_[size_t(i)];
    QTableWidget *t = registrations();
    // The day window's table is never edited in place; changes go through the editor row.
    t->setItem(i, 0, item(deviations::overtimeKindText(o.typeOver), false));
    t->setItem(i, 1, item(shown(o.datBeg), false));
    t->setItem(i, 2, item(shown(o.datEnd), false));
    t->setItem(i, 3, orderItem(o.wOrder, false));
    t->setItem(i, 4, item(o.reason, false));
}

void TFOvertimeEmp::toEditor(const Overtime &o)
{
    // The full record is kept so that fields with no widget, such as code, userId and the date,
    // survive into fromEditor.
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

void TFOvertimeEmp::addRegistration()
{
    if (!dayValue_)
        return;
    guarded(ui_, QStringLiteral("добавлении сверхурочных"), [&] {
        // Clearing the current cell first fires currentCellChanged, which puts an empty record in
        // the editor; the new record from the service replaces it on the next line.
        registrations()->setCurrentCell(-1, -1);
        toEditor(svc_.newOvertime(userId_, *dayValue_));
        kind_->setFocus();
    });
}

void TFOvertimeEmp::kindChosen()
{
    // A zero userId is taken to mean that no record is in the editor, so there is nothing to
    // adjust.
    if (editing_.userId == 0)
        return;
    Overtime o = fromEditor();
    // The adjustment can use the stored day that storedDayRead saved for the chosen date; toEditor
    // then shows the result.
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

// Returns false when nothing is being edited, when the service refuses the record, or when guarded
// reports another error.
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
    if (saved)
        afterSave(o.code);
    return saved;
}

// ---- the register

namespace {

// editCommand and reportCommand are not set here, and the register constructor adds those menu
// entries only when they are not empty.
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
    // Cell changes from load's own filling are dropped by the filling_ check in cellEdited.
    connect(table_, &QTableWidget::cellChanged, this, &TFOvertime::cellEdited);
    // The default runner opens the day window modally with this register as parent. It passes back
    // whether anything was saved or deleted and the code of the row selected at exit.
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
    // The base runner takes an optional day, and a missing day becomes a default Moment.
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
    // The accounting date is the day that the day window opens on when the row is edited.
    return {o.code, o.userId, o.dat};
}

void TFOvertime::showRow(int i, bool edit)
{
    const Overtime &o = rows_[size_t(i)];
    // Columns follow the order of the layout's titles. Whether the text can be edited is decided
    // once per load by canEdit.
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
    // Also skips edits after the table has grown past rows_, so that rows_ is never indexed out of
    // range.
    if (filling_ || row < 0 || row >= int(rows_.size()))
        return;
    // The edit goes into a copy, so rows_ keeps the stored values if the save fails.
    Overtime o = rows_[size_t(row)];
    const QTableWidgetItem *it = table_->item(row, column);
    const QString text = it ? it->text().trimmed() : QString();
    auto moment = [&](bool dateOnly) -> std::optional<Moment> {
        if (text.isEmpty())
            return std::nullopt;
        const auto m = Moment::parseShortDate(text);
        // For the accounting date a value with a time part is refused, so a parsed time of 00:00
        // passes and any other time throws.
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
            // The previous date is compared before it is overwritten, so editedInRegister learns
            // whether the accounting date moved.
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
            // The check state is read from the item, not from its text.
            o.wOrder = it && it->checkState() == Qt::Checked;
            break;
        case 5:
            // The comment is stored untrimmed, unlike the parsed columns.
            o.reason = it ? it->text() : QString();
            break;
        default:
            // An unknown column returns from the lambda without saving.
            return;
        }
        deviations::editedInRegister(o, dateChanged);
        svc_.save(o);
    });
    // The rebuild is queued so that it runs after this cellChanged handler returns. After a failed
    // save it also replaces the rejected text with the stored values, keeping the original code
    // selected.
    reloadLater(ok ? o.code : rows_[size_t(row)].code);
}

} // namespace tabu::ui
