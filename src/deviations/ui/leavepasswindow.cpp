/*
 * Builds the leave-pass screens: a register over an employee browser, and a modal per-employee day
 * window. Both are made from the shared base windows through layout descriptions and fill their
 * tables with the same five columns. The register opens the day window through a runner that
 * returns whether anything changed and which pass is current. Edits typed into the register's
 * cells are saved at once, and the list is then reloaded later.
 */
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

// Used as the help context of both windows.
constexpr int kHelpContext = 130;
const QString kListFormat = QStringLiteral("dd.MM.yyyy hh:mm");

const QStringList kPassColumns = {QStringLiteral("№ докум."), QStringLiteral("Тип"), QStringLiteral("С"),
                                  QStringLiteral("По"), QStringLiteral("Причина")};

// The texts follow the order of kPassColumns. The start column (2) can never be edited in place,
// and every column is read-only when editable is false. The column-0 item carries the pass code
// under Qt::UserRole.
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

namespace {

DayWindowLayout passDay()
{
    DayWindowLayout l;
    l.objectName = QStringLiteral("TFLeavePassEmp");
    l.helpContext = kHelpContext;
    l.dayPrompt = QStringLiteral("Укажите дату:");
    l.scheduleTitle = QStringLiteral("График сотрудника на ");
    l.registrationsTitle = QStringLiteral("Увольнительные записки сотрудника на ");
    l.columns = kPassColumns;
    l.datesRequired = true;
    l.reasonLabel = QStringLiteral("Причина");
    l.listing = QStringLiteral("выборке увольнительных записок");
    l.deleting = QStringLiteral("удалении увольнительной записки");
    return l;
}

} // namespace

// The edit right is taken from a temporary service before the base is built. The number, type and
// period fields are added to the editor and enabled for editing before open(day) runs.
TFLeavePassEmp::TFLeavePassEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent)
    : RegisterDayWindow(s, ui, userId, passDay(), deviations::LeavePassService(s).canEdit(), parent), svc_(s)
{
    setWindowTitle(QStringLiteral("Увольнительные записки сотрудника ") + deviations::employeeName(s_, userId));
    editor_->addWidget(new QLabel(QStringLiteral("№ докум."), this));
    number_ = new QLineEdit(this);
    number_->setMaxLength(10);
    editor_->addWidget(number_);
    type_ = new QComboBox(this);
    // Index 0 is type "0" and index 1 is type "1". toEditor and fromEditor depend on this order.
    type_->addItems({deviations::passTypeText(QStringLiteral("0")), deviations::passTypeText(QStringLiteral("1"))});
    editor_->addWidget(type_);
    addPeriodFields();
    enableForEditing({number_, type_});
    open(day);
}

void TFLeavePassEmp::showRow(int row)
{
    fillRow(passes(), row, rows_[size_t(row)], false);
}

// editing_ keeps the whole pass, so fromEditor can carry over the fields not shown. A pass with
// userId 0 is an empty one, so its date fields are cleared instead of showing a default moment.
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
    // Starting from editing_ keeps fields such as the code. A missing date becomes a default
    // Moment.
    LeavePass p = editing_;
    p.userId = userId_;
    p.nDoc = number_->text().trimmed();
    p.typePass = type_->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    p.datBeg = begin_->value().value_or(Moment());
    p.datEnd = end_->value().value_or(Moment());
    p.reason = reason_->text();
    return p;
}

void TFLeavePassEmp::addRegistration()
{
    if (!dayValue_)
        return;
    guarded(ui_, QStringLiteral("добавлении увольнительной записки"), [&] {
        // Clearing the table's current cell unties the new, unsaved pass from any listed row.
        passes()->setCurrentCell(-1, -1);
        toEditor(svc_.newPass(userId_, *dayValue_));
        number_->setFocus();
    });
}

bool TFLeavePassEmp::saveRegistration()
{
    // userId 0 means that nothing is being edited, so there is nothing to save.
    if (editing_.userId == 0)
        return false;
    if (!begin_->value() || !end_->value()) {
        ui_.inform(deviations::kPassEndNotAfterStart);
        return false;
    }
    LeavePass p = fromEditor();
    bool saved = false;
    // A UserError is shown as information, and saved stays false. Any other failure is reported by
    // guarded. afterSave runs only on success, using p.code as it stands after save().
    guarded(ui_, QStringLiteral("сохранении увольнительной записки"), [&] {
        try {
            svc_.save(p);
            saved = true;
        } catch (const UserError &e) {
            // The pass window tells of a broken rule as information; the edit stays.
            ui_.inform(e.text());
        }
    });
    if (saved)
        afterSave(p.code);
    return saved;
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
    // The day window is modal. A nonzero current code selects that pass before it shows. The pair
    // returned is (changed, current code).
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
    // A day window opened without a day gets a default Moment.
    setDayWindowRunner([r = std::move(r)](int userId, std::optional<Moment> day, qint64 current) {
        return r(userId, day.value_or(Moment()), current);
    });
}

void TFLeavePass::readRows(int userId, const deviations::ViewInterval &view)
{
    // Subtracting 1 ms turns the exclusive end into an inclusive one: an interval ending before 1
    // April is queried up to 31 March 23:59:59.999.
    rows_ = svc_.list(userId, view.begin(), view.endExclusive() - Duration::ms(1));
}

RegisterWindow::RowKey TFLeavePass::rowKey(int row) const
{
    const LeavePass &p = rows_[size_t(row)];
    // A row's key is the pass code, its employee and the start of the day its pass begins.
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
    // Printing needs a current row and a selected department, because the department's name goes
    // into the report.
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
    // filling_ stops cellChanged, fired while the table is being filled, from saving anything.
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
            // Any text starting with "не", or exactly "1", becomes type "1". Everything else
            // becomes "0".
            p.typePass = text.trimmed().startsWith(u"не") || text.trimmed() == u"1" ? QStringLiteral("1")
                                                                                    : QStringLiteral("0");
            break;
        case 3: {
            const auto m = Moment::parseShortDate(text.trimmed());
            // An unreadable date throws, and guarded reports it, so nothing is saved.
            if (!m)
                throw UserError(QStringLiteral("Некорректно указана дата ") + text + u'!');
            p.datEnd = *m;
            break;
        }
        case 4:
            p.reason = text;
            break;
        default:
            // Other columns leave the lambda without saving. guarded still reports success, and
            // the reload keeps the row.
            return;
        }
        deviations::startEditedInRegister(p);
        svc_.save(p);
    });
    // The list is refilled once the edited cell has let go of its item.
    reloadLater(ok ? p.code : rows_[size_t(row)].code);
}

} // namespace tabu::ui
