/*
 * Shared frames for registration windows. RegisterWindow shows one employee's registrations over
 * the browser's interval; each subclass supplies the rows through virtual hooks such as readRows,
 * rowKey and showRow. Adding and editing run a day window through runDayWindow_ and then reload,
 * selecting the returned code. RegisterDayWindow handles one employee and day: its constructor
 * builds the day line, titles and table, the subclass adds its editor widgets to editor_, and
 * open() adds the reason field, buttons and door events and then loads the day. changed_ records
 * whether a save or delete happened.
 */
#include "deviations/ui/registerwindow.h"

#include "base/errors.h"
#include "core/ui/placement.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "deviations/browser.h"
#include "deviations/ui/browser.h"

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

// The caption is also used as the object name, so each button can be found by its text.
QPushButton *navButton(QWidget *parent, QLayout *l, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(text);
    l->addWidget(b);
    return b;
}

// Rows are selected whole and one at a time, which is what currentRow and rowKey rely on.
QTableWidget *registerGrid(QWidget *parent, const QStringList &titles)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

RegisterWindow::RegisterWindow(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                               const RegisterLayout &layout, bool edit, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), layout_(layout)
{
    setObjectName(layout_.objectName);
    setProperty("helpContext", layout_.helpContext);
    setWindowTitle(layout_.title);
    resize(1100, 640);
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    auto *v = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    v->setMenuBar(menuBar);
    browser_ = new DepEmployeeBrowser(s_, tree, ui_, this);
    browser_->setObjectName(layout_.objectName);
    browser_->setIntervalLabel(layout_.intervalLabel);
    v->addWidget(browser_, 1);

    auto *details = new QWidget(this);
    auto *dv = new QVBoxLayout(details);
    dv->setContentsMargins(0, 0, 0, 0);
    table_ = registerGrid(details, layout_.columns);
    // Without edit rights no trigger can start in-place editing; with them, showRow still decides
    // per item.
    table_->setEditTriggers(edit ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                       | QAbstractItemView::SelectedClicked
                                 : QAbstractItemView::NoEditTriggers);
    dv->addWidget(table_, 1);
    buttons_ = new QHBoxLayout;
    auto *add = navButton(details, buttons_, layout_.addButton);
    auto *change = navButton(details, buttons_, layout_.editButton);
    auto *remove = navButton(details, buttons_, layout_.deleteButton);
    dv->addLayout(buttons_);
    browser_->setDetails(details);
    // The buttons and the add, edit and delete commands follow the same edit flag, while find and
    // report stay available without edit rights.
    for (QPushButton *b : {add, change, remove})
        b->setEnabled(edit);

    QMenu *menu = menuBar->addMenu(layout_.menu);
    QAction *aAdd = menu->addAction(layout_.addCommand, this, &RegisterWindow::addRegistration);
    aAdd->setEnabled(edit);
    if (!layout_.editCommand.isEmpty())
        menu->addAction(layout_.editCommand, this, &RegisterWindow::editRegistration)->setEnabled(edit);
    menu->addAction(layout_.deleteCommand, this, &RegisterWindow::deleteRegistration)->setEnabled(edit);
    if (!layout_.reportCommand.isEmpty())
        menu->addAction(layout_.reportCommand, this, [this] { report(); });
    QAction *aFind = menu->addAction(layout_.findCommand, this, &RegisterWindow::findRegistrations);
    aFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    QMenu *search = menuBar->addMenu(QStringLiteral("Поиск"));
    search->addActions(browser_->commands());
    // The browser's commands are also added to the window, so their shortcuts work outside the
    // Search menu.
    addActions(browser_->commands());
    addAction(aFind);

    connect(add, &QPushButton::clicked, this, &RegisterWindow::addRegistration);
    connect(change, &QPushButton::clicked, this, &RegisterWindow::editRegistration);
    connect(remove, &QPushButton::clicked, this, &RegisterWindow::deleteRegistration);
    // Double-clicking only opens the day window when edits are allowed.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this, edit] {
        if (edit)
            editRegistration();
    });
    // Any change of employee or interval reloads from scratch, with no row kept.
    connect(browser_, &DepEmployeeBrowser::employeeChanged, this, [this] { load(); });
    connect(browser_, &DepEmployeeBrowser::intervalChanged, this, [this] { load(); });

    // Replaceable, so findRegistrations can be driven without a modal prompt.
    askMonth_ = [this] { return askEmployeeMonth(s_, layout_.findTitle, ui_, this); };
}

// The register's rows are gone once its own destructor has run: nothing may reach them
// while the children are taken down.
RegisterWindow::~RegisterWindow()
{
    browser_->disconnect(this);
    table_->disconnect(this);
}

void RegisterWindow::load(qint64 keep)
{
    // Rows are cleared first, so with no employee, or after a failed read reported by guarded, the
    // table ends up empty.
    clearRows();
    const auto employee = browser_->currentEmployee();
    if (employee) {
        const deviations::ViewInterval view = browser_->interval();
        guarded(ui_, layout_.listing, [&] { readRows(employee->userId, view); });
    }
    const bool edit = canEdit();
    const int n = rowCount();
    // filling_ stays set while items are placed, so subclasses ignore the cellChanged signals that
    // setItem fires.
    filling_ = true;
    table_->setRowCount(n);
    // By default the last row becomes current. A keep code moves the selection to its row, and
    // zero keeps nothing; for example, with three rows and no match, row 2 is current.
    int current = n == 0 ? -1 : n - 1;
    for (int i = 0; i < n; ++i) {
        showRow(i, edit);
        if (keep && rowKey(i).code == keep)
            current = i;
    }
    if (current >= 0)
        table_->setCurrentCell(current, 0);
    filling_ = false;
}

int RegisterWindow::currentRow() const
{
    const int r = table_->currentRow();
    // The table's current row may point past the rows when they were cleared, and is then treated
    // as none.
    return r >= 0 && r < rowCount() ? r : -1;
}

void RegisterWindow::addRegistration()
{
    const auto employee = browser_->currentEmployee();
    if (!employee || (layout_.openOnlyToEdit && !canEdit()))
        return;
    // A new registration starts on today's date with no current code, and the list is reloaded
    // only when the window reports a change.
    const auto [changed, code] = runDayWindow_(employee->userId, s_.clock->today(), 0);
    if (changed)
        load(code);
}

void RegisterWindow::editRegistration()
{
    const int r = currentRow();
    if (r < 0 || (layout_.openOnlyToEdit && !canEdit()))
        return;
    const RowKey row = rowKey(r);
    const auto [changed, code] = runDayWindow_(row.userId, row.day, row.code);
    // The list is always reloaded, selecting the code the window returned if it reports a change
    // and that code is not zero, and otherwise the row that was edited.
    load(changed && code ? code : row.code);
}

void RegisterWindow::deleteRegistration()
{
    const int r = currentRow();
    if (r < 0)
        return;
    const qint64 code = rowKey(r).code;
    guarded(ui_, layout_.deleting, [&] {
        // When removeRegistration returns false the list stays as it is; after a removal no row is
        // kept, so the last row becomes current.
        if (removeRegistration(code))
            load();
    });
}

void RegisterWindow::findRegistrations()
{
    const auto answer = askMonth_();
    if (!answer)
        return;
    guarded(ui_, layout_.finding, [&] {
        // The employee's department is looked up for the chosen month, and the browser is moved to
        // that department and employee before the rows are read.
        const auto where = deviations::locateMonth(s_, answer->userId, answer->month, browser_->interval());
        if (!browser_->selectDepartment(where.department) || !browser_->selectEmployee(answer->userId))
            throw UserError(deviations::kEmployeeNotFound);
        // When the month has no registration, zero is passed and load selects the last row.
        load(firstInMonth(answer->userId, answer->month).value_or(0));
    });
}

void RegisterWindow::reloadLater(qint64 keep)
{
    // Queued so that load runs after the current signal handler has returned, and not while the
    // table is still delivering it.
    QMetaObject::invokeMethod(
        this, [this, keep] { load(keep); }, Qt::QueuedConnection);
}

// ---- the window of one employee and day

RegisterDayWindow::RegisterDayWindow(core::Session &s, Interaction &ui, int userId, const DayWindowLayout &layout,
                                     bool edit, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), userId_(userId), layout_(layout), edit_(edit)
{
    // The layout is copied into layout_, and later steps such as addPeriodFields, open and setDay
    // read it there.
    setObjectName(layout_.objectName);
    setProperty("helpContext", layout_.helpContext);
    setWindowTitle(layout_.title);
    resize(900, layout_.height);
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    auto *v = new QVBoxLayout(this);
    if (layout_.employeeLine)
        v->addWidget(new QLabel(deviations::employeeName(s_, userId), this));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(layout_.dayPrompt, this));
    day_ = new DateField(this, true);
    top->addWidget(day_);
    top->addStretch(1);
    v->addLayout(top);
    scheduleTitle_ = new QLabel(this);
    v->addWidget(scheduleTitle_);
    scheduleText_ = new QLabel(this);
    v->addWidget(scheduleText_);
    registrationsTitle_ = new QLabel(this);
    v->addWidget(registrationsTitle_);
    table_ = registerGrid(this, layout_.columns);
    // Registrations here are changed only through the editor row, never in the table.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(table_, 1);

    // Left empty here: the subclass adds its widgets before calling open, which places the
    // remaining rows below.
    editor_ = new QHBoxLayout;
    v->addLayout(editor_);
}

void RegisterDayWindow::addPeriodFields()
{
    editor_->addWidget(new QLabel(QStringLiteral("С"), this));
    // Both fields get the negation of layout_.datesRequired and follow the window's edit rights.
    begin_ = new DateTimeFields(this, !layout_.datesRequired);
    editor_->addWidget(begin_);
    editor_->addWidget(new QLabel(QStringLiteral("По"), this));
    end_ = new DateTimeFields(this, !layout_.datesRequired);
    editor_->addWidget(end_);
    enableForEditing({begin_, end_});
}

void RegisterDayWindow::enableForEditing(std::initializer_list<QWidget *> widgets)
{
    // Without edit rights the widgets stay visible but disabled.
    for (QWidget *w : widgets)
        w->setEnabled(edit_);
}

void RegisterDayWindow::open(std::optional<Moment> day)
{
    // This is the QVBoxLayout created in the constructor, which is installed on this dialog.
    auto *v = static_cast<QVBoxLayout *>(layout());
    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(new QLabel(layout_.reasonLabel, this));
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
    // Exit is left out of this list, so a read-only window can still be closed.
    enableForEditing({add, del, save, cancel, reason_});
    events_ = new DoorEventsPanel(s_, ui_, this);
    v->addWidget(events_, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *exit = navButton(this, bottom, QStringLiteral("Выход"));
    v->addLayout(bottom);

    // The day is taken from the field when focus leaves it, and an unreadable or empty date clears
    // the window.
    connect(day_, &MaskedField::left, this, [this] {
        const auto d = day_->date();
        setDay(d ? Moment::fromQDate(*d) : std::nullopt);
    });
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    connect(add, &QPushButton::clicked, this, [this] { addRegistration(); });
    connect(del, &QPushButton::clicked, this, &RegisterDayWindow::deleteRegistration);
    connect(save, &QPushButton::clicked, this, [this] { saveRegistration(); });
    connect(cancel, &QPushButton::clicked, this, &RegisterDayWindow::cancelEdit);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    if (day)
        day_->setDate(day->toQDate());
    // The initial day is cut to its start, so the rows and stored day are read for the whole date.
    setDay(day ? std::optional<Moment>(day->startOfDay()) : std::nullopt);
}

void RegisterDayWindow::setDay(std::optional<Moment> day)
{
    dayValue_ = day;
    // Reset first so that the subclass never holds the previous day's stored data if the read
    // below fails.
    storedDayRead(std::nullopt);
    const QString on = day && layout_.titlesFollowDay ? day->toShortDate() : QStringLiteral("указанную дату");
    scheduleTitle_->setText(layout_.scheduleTitle + on + (layout_.titlesFollowDay ? QStringLiteral(":") : QString()));
    registrationsTitle_->setText(layout_.registrationsTitle + on);
    // With no day, the rows, table and schedule text are cleared and the subclass empties its
    // editor through dayCleared.
    if (!day) {
        scheduleText_->clear();
        clearRows();
        table_->setRowCount(0);
        dayCleared();
        return;
    }
    guarded(ui_, QStringLiteral("выборке графика сотрудника"), [&] {
        BusyCursor busy;
        const auto stored = deviations::storedDay(s_, userId_, *day);
        storedDayRead(stored);
        scheduleText_->setText(storedDayText(stored));
        // The list is read again with no code kept, so the first row becomes current.
        reload(0);
        // The stored day is passed to the events panel only when the layout asks for events around
        // the planned day.
        events_->showDay(userId_, *day, layout_.eventsAroundPlannedDay ? stored : std::nullopt);
    });
}

void RegisterDayWindow::reload(qint64 keep)
{
    clearRows();
    if (dayValue_)
        guarded(ui_, layout_.listing, [&] { readDay(userId_, *dayValue_); });
    // Signals are blocked so that filling does not call showCurrent for each row; it is called
    // once at the end.
    const QSignalBlocker block(table_);
    const int n = rowCount();
    table_->setRowCount(n);
    // Unlike the register, the first row is the default here. A row whose code equals keep becomes
    // current instead.
    int current = n == 0 ? -1 : 0;
    for (int i = 0; i < n; ++i) {
        showRow(i);
        if (codeAt(i) == keep)
            current = i;
    }
    if (current >= 0)
        table_->setCurrentCell(current, 0);
    // Called even when nothing is selected, so that the editor is emptied through
    // showInEditor(-1).
    showCurrent();
}

void RegisterDayWindow::showCurrent()
{
    const int r = table_->currentRow();
    showInEditor(r >= 0 && r < rowCount() ? r : -1);
}

qint64 RegisterDayWindow::currentCode() const
{
    const int r = table_->currentRow();
    return r >= 0 && r < rowCount() ? codeAt(r) : 0;
}

void RegisterDayWindow::selectRegistration(qint64 code)
{
    // If several rows carry the code, the last one stays current. Signals are not blocked, so the
    // editor follows the selection.
    for (int i = 0; i < rowCount(); ++i)
        if (codeAt(i) == code)
            table_->setCurrentCell(i, 0);
}

void RegisterDayWindow::afterSave(qint64 code)
{
    // changed_ is what the runner reports back, so the register reloads after the window closes.
    changed_ = true;
    reload(code);
}

void RegisterDayWindow::deleteRegistration()
{
    const qint64 code = currentCode();
    if (code == 0)
        return;
    // changed_ is set only after removeRegistration confirms the removal; after it the first row
    // is selected.
    guarded(ui_, layout_.deleting, [&] {
        if (removeRegistration(code)) {
            changed_ = true;
            reload(0);
        }
    });
}

void RegisterDayWindow::cancelEdit()
{
    // Unsaved changes are discarded: the editor is refilled from the current row, or emptied when
    // there is none.
    showCurrent();
}

} // namespace tabu::ui
