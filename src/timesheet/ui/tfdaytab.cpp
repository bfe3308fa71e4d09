/*
 * Shows one department's timesheet for a single past day in a dialog and lets a timekeeper check
 * and change it. TFDayTab asks the timesheet service to open or recalculate the day. It fills
 * DayTabModel with a plan row and a fact row per employee, and FrozenTableView draws them with the
 * number, name and, optionally, the post pinned at the left. The error list below the grid follows
 * the current employee. Each edit command opens a window for the current employee, and through
 * afterEdit recalculates that employee when something changed. Commands share the open department,
 * day, status and filter, and those that need an open day return early while status_ is empty.
 */
#include "timesheet/ui/tfdaytab.h"
#include "timesheet/ui/tfcompanions.h"
#include "timesheet/ui/windows_companions.h"

#include "base/errors.h"
#include "core/ui/deptree.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#ifdef TABULON_DAYTAB_SCHEDULES
#include "schedules/employeeschedule.h"
#include "schedules/ui/replacementwindow.h"
#include "schedules/ui/scheduledialogs.h"
#endif
#ifdef TABULON_DAYTAB_PERSONNEL
#include "personnel/brigade.h"
#include "personnel/departmentdefaults.h"
#include "personnel/employeesearch.h"
#include "personnel/ui/employeesearchdialog.h"
#endif
#ifdef TABULON_DAYTAB_DEVIATIONS
#include "deviations/ui/absencewindow.h"
#include "deviations/ui/leavepasswindow.h"
#include "deviations/ui/overtimewindow.h"
#endif

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

namespace {
// Holds the function that opens the entries and exits window; it is empty until
// setEntriesExitsOpener is called, and the function-local static is created on first use.
EntriesExitsOpener &entriesExitsOpener()
{
    static EntriesExitsOpener opener;
    return opener;
}
} // namespace

// Replaces the stored opener. The menu item is enabled or disabled from this value when a TFDayTab
// is built, so the opener has to be set before the window is constructed for the item to be
// usable.
void setEntriesExitsOpener(EntriesExitsOpener opener)
{
    entriesExitsOpener() = std::move(opener);
}

namespace {

// Settings section and the two keys under which the "keep processed" and "show post" ticks are
// read in the constructor and written back in the destructor.
const QString kSection = QStringLiteral("Табель");
const QString kKeyKeep = QStringLiteral("Не обновлять обработанный");
const QString kKeyJob = QStringLiteral("Показывать должности");
const QString kClosed = QStringLiteral("Табель закрыт! Изменения запрещены.");

// Formats whole minutes as two-digit hours and minutes; for example, 125 minutes gives 125/60 = 2
// and 125%60 = 5, which reads "02:05".
QString hhmm(Duration d)
{
    const int64_t m = d.wholeMinutes();
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QChar(u'0')).arg(m % 60, 2, 10, QChar(u'0'));
}

// Month names indexed by month number minus one, so month 3 picks the third entry.
const QStringList kMonths = {QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                             QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                             QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                             QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};

} // namespace

// ---- the grid model ----

void DayTabModel::setRows(std::vector<timesheet::DayDisplayRow> rows, Moment day, std::map<int, QString> absenceNames)
{
    // A full reset is used because both the row set and the displayed day, which appears in every
    // time header, change together.
    beginResetModel();
    rows_ = std::move(rows);
    day_ = day;
    absenceNames_ = std::move(absenceNames);
    // shown_ holds pointers into rows_, so it has to be rebuilt after rows_ is replaced, before
    // views read it again.
    rebuild();
    endResetModel();
}

// The column order is fixed: number, name, optional post, kind, in, out, break, duration, optional
// evening, optional night, then the two overtime columns and holiday. columnOf and column()
// translate between this order and view sections.
void DayTabModel::setColumns(bool job, bool night, bool evening, const QString &eveningName)
{
    beginResetModel();
    cols_ = {Col::Tabn, Col::Fio};
    if (job)
        cols_.push_back(Col::Job);
    cols_.insert(cols_.end(), {Col::Kind, Col::In, Col::Out, Col::Br, Col::Dur});
    if (evening)
        cols_.push_back(Col::Ev);
    if (night)
        cols_.push_back(Col::Night);
    cols_.insert(cols_.end(), {Col::Ov, Col::Ov2, Col::Hol});
    // A long evening name is cut to five characters and a point to fit the column.
    eveningTitle_ = eveningName.size() > 6 ? eveningName.left(5) + u'.' : eveningName;
    endResetModel();
}

// An empty optional shows every row; a set shows only rows whose userId is in it, so an empty set
// shows nothing.
void DayTabModel::setFilter(std::optional<std::set<int>> userIds)
{
    beginResetModel();
    filter_ = std::move(userIds);
    rebuild();
    endResetModel();
}

// Only the name and number columns sort; a click on any other title leaves the order unchanged and
// does not reset the model.
void DayTabModel::sortBy(Col col)
{
    if (col != Col::Fio && col != Col::Tabn)
        return;
    beginResetModel();
    // The stable sort breaks ties by number, then by userId, and finally puts the plan row (fact
    // false) before the fact row. An employee's two rows therefore always stay adjacent, plan
    // first.
    std::stable_sort(rows_.begin(), rows_.end(), [col](const auto &a, const auto &b) {
        if (col == Col::Fio && a.fio != b.fio)
            return a.fio < b.fio;
        if (a.tabn != b.tabn)
            return a.tabn < b.tabn;
        if (a.userId != b.userId)
            return a.userId < b.userId;
        return !a.fact && b.fact;
    });
    // Sorting moves elements inside rows_, so the pointers in shown_ must be collected again.
    rebuild();
    endResetModel();
}

// Walks rows_ in order and keeps a pointer to each row that passes the filter; the displayed order
// is therefore the order of rows_.
void DayTabModel::rebuild()
{
    shown_.clear();
    for (const auto &r : rows_)
        if (!filter_ || filter_->count(r.userId))
            shown_.push_back(&r);
}

// Linear search over the displayed rows only. It returns -1 when the employee is filtered out or
// has no row of the requested kind.
int DayTabModel::rowOfUser(int userId, bool fact) const
{
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i]->userId == userId && shown_[i]->fact == fact)
            return int(i);
    return -1;
}

// Returns -1 when the column is not currently shown, for example the post column while it is
// switched off.
int DayTabModel::columnOf(Col col) const
{
    const auto it = std::find(cols_.begin(), cols_.end(), col);
    return it == cols_.end() ? -1 : int(it - cols_.begin());
}

int DayTabModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int DayTabModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(cols_.size());
}

// Plan and fact rows share the columns; name, number and post are blanked on fact rows so each
// employee's identity appears once, on the plan row.
QVariant DayTabModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const timesheet::DayDisplayRow &r = row(index.row());
    const Col c = column(index.column());
    const timesheet::DisplayValues &v = r.values;
    // On a fact row with an absence type above zero, the in, out and break cells show the absence
    // instead of times.
    const bool absence = r.fact && v.tp > 0 && (c == Col::In || c == Col::Out || c == Col::Br);
    if (role == Qt::DisplayRole) {
        if (absence) {
            const auto it = absenceNames_.find(v.tp);
            // An absence type missing from the short-name map falls back to its number.
            return it != absenceNames_.end() ? it->second : QString::number(v.tp);
        }
        // Durations of zero are left empty; times of day are shown as they are.
        auto dur = [](Duration d) { return d.isZero() ? QString() : hhmm(d); };
        switch (c) {
        case Col::Tabn:
            return r.fact ? QString() : r.tabn;
        case Col::Fio:
            return r.fact ? QString() : r.fio;
        case Col::Job:
            return r.fact ? QString() : r.job;
        case Col::Kind:
            return r.fact ? QStringLiteral("факт") : QStringLiteral("план");
        case Col::In:
            return hhmm(v.in.timeOfDay());
        case Col::Out:
            return hhmm(v.out.timeOfDay());
        case Col::Br:
            return dur(v.br);
        case Col::Dur:
            return dur(v.dur);
        case Col::Ev:
            return dur(v.ev);
        case Col::Night:
            return dur(v.n);
        case Col::Ov:
            return dur(v.ov);
        case Col::Ov2:
            return dur(v.ov2);
        case Col::Hol:
            return dur(v.hol);
        }
    }
    // Absence cells are marked with a cyan background; the other roles below colour evening, night
    // and holiday values and make duration and night bold.
    if (role == Qt::BackgroundRole && absence)
        return QBrush(Qt::cyan);
    if (role == Qt::ForegroundRole) {
        if (c == Col::Ev || c == Col::Night)
            return QBrush(QColor(0, 0, 128));
        if (c == Col::Hol)
            return QBrush(QColor(128, 0, 0));
    }
    if (role == Qt::FontRole && (c == Col::Dur || c == Col::Night)) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

// Only horizontal display titles are given. Each time column is prefixed with the day of month, so
// day 7 gives "7-е Приход".
QVariant DayTabModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(cols_.size()))
        return {};
    const QString d = QString::number(day_.day()) + QStringLiteral("-е ");
    switch (cols_[size_t(section)]) {
    case Col::Tabn:
        return QStringLiteral("Таб.№");
    case Col::Fio:
        return QStringLiteral("ФИО");
    case Col::Job:
        return QStringLiteral("Должность");
    case Col::Kind:
        return QStringLiteral(" ");
    case Col::In:
        return d + QStringLiteral("Приход");
    case Col::Out:
        return d + QStringLiteral("Уход");
    case Col::Br:
        return d + QStringLiteral("Перерыв");
    case Col::Dur:
        return d + QStringLiteral("Длител.");
    case Col::Ev:
        return d + eveningTitle_;
    case Col::Night:
        return d + QStringLiteral("Ночные");
    case Col::Ov:
        return d + QStringLiteral("Сверх.");
    case Col::Ov2:
        return d + QStringLiteral("Приказ");
    case Col::Hol:
        return d + QStringLiteral("Праздн.");
    }
    return {};
}

// ---- the grid with fixed name columns ----

FrozenTableView::FrozenTableView(QWidget *parent) : QTableView(parent), view_(new QTableView(this))
{
    // view_ is a second table over the left edge of this one that shows only the first frozen_
    // columns. It takes no focus, has no scroll bars of its own and its columns cannot be resized
    // directly.
    view_->setObjectName(QStringLiteral("frozenColumns"));
    view_->setFocusPolicy(Qt::NoFocus);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    // The scrolling viewport is stacked beneath the overlay, so the pinned columns are painted on
    // top of cells scrolled under them.
    viewport()->stackUnder(view_);
    // Pixel scrolling keeps the two views' rows level with each other.
    setVerticalScrollMode(ScrollPerPixel);
    view_->setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    // Width changes of pinned columns in the main header are copied to the overlay, and its width
    // is recomputed.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < frozen_) {
            view_->setColumnWidth(section, size);
            updateGeometry();
        }
    });
    // Row heights are mirrored so the overlay rows line up with the main rows.
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { view_->setRowHeight(section, size); });
    // The scroll bars are linked both ways; QAbstractSlider::setValue emits valueChanged only when
    // the value actually changes, so the pair settles after one round.
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // A click on a fixed title is a click on the grid's title.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, horizontalHeader(), &QHeaderView::sectionClicked);
    // A double click on a pinned cell is passed on as this view's own doubleClicked signal.
    connect(view_, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
    // Kept hidden until a model with columns and at least one pinned column makes updateFrozen
    // show it.
    view_->hide();
}

// Both views share the one model and one selection model, so the current row is highlighted in
// both.
void FrozenTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    view_->setModel(model);
    view_->setSelectionModel(selectionModel());
    // Resets and layout changes can alter the column count or order, so the hidden columns and
    // widths of the overlay are recalculated after each.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateFrozen(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { updateFrozen(); });
    updateFrozen();
}

void FrozenTableView::setFrozenColumns(int n)
{
    frozen_ = n;
    updateFrozen();
}

// Hides every overlay column from frozen_ onward and copies the widths of the pinned ones from the
// main view.
void FrozenTableView::updateFrozen()
{
    if (!model())
        return;
    const int columns = model()->columnCount();
    for (int c = 0; c < columns; ++c) {
        view_->setColumnHidden(c, c >= frozen_);
        if (c < frozen_)
            view_->setColumnWidth(c, columnWidth(c));
    }
    // The overlay header gets the main header's height so that their first rows start at the same
    // y.
    view_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // With no pinned columns, or an empty model, the overlay is hidden and the grid behaves as an
    // ordinary table.
    view_->setVisible(frozen_ > 0 && columns > 0);
    updateGeometry();
}

// Sums the widths of the pinned columns, bounded by the model's column count, and places the
// overlay just inside the frame and right of the vertical header. Its height covers the header
// plus the viewport.
void FrozenTableView::updateGeometry()
{
    int width = 0;
    for (int c = 0; c < frozen_ && model() && c < model()->columnCount(); ++c)
        width += columnWidth(c);
    view_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // For example, two pinned columns of 60 and 140 pixels give an overlay 200 pixels wide.
    view_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), width,
                       viewport()->height() + horizontalHeader()->height());
}

void FrozenTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateGeometry();
}

// Lets the base class choose the next cell, then corrects the horizontal scroll when that cell
// would lie hidden beneath the overlay.
QModelIndex FrozenTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Moving left onto a column under the fixed ones scrolls it out from under them.
    if (action == MoveLeft && current.column() >= frozen_) {
        // fixed is the total width of the pinned columns, which is the width the overlay covers.
        int fixed = 0;
        for (int c = 0; c < frozen_; ++c)
            fixed += columnWidth(c);
        const int x = visualRect(current).topLeft().x();
        // x - fixed is negative here, so the view scrolls left by exactly the hidden part. With
        // fixed 200 and x 150, the scroll value drops by 50 and the cell starts at the overlay's
        // right edge.
        if (x < fixed)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fixed);
    }
    return current;
}

// For a pinned column it scrolls to the column right after the pinned block in the same row, or to
// the last column when no such column exists.
void FrozenTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The fixed columns are always in view: scrolling to one of them moves only up and down.
    if (index.column() >= frozen_)
        QTableView::scrollTo(index, hint);
    else if (index.isValid())
        QTableView::scrollTo(model()->index(index.row(), std::min(frozen_, model()->columnCount() - 1)), hint);
}

// ---- the window ----

TFDayTab::TFDayTab(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    // The window title is also used as the title of the progress dialog created in progressFor.
    setWindowTitle(QStringLiteral("Работа с табелем за прошедший день"));
    setProperty("helpContext", 27);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 700);

    auto *menuBar = new QMenuBar(this);
    QMenu *actions = menuBar->addMenu(QStringLiteral("Действия "));
    // The right to calculate is read once here; it enables the two recalculation commands and the
    // toolbar button.
    const bool calc = svc_.canCalculate();
    const core::Timekeeper &k = s_.keeper;
    // Each command goes through addCommand, so it is listed in commands_ and its key works
    // anywhere in the window. Commands whose trailing flag is false stay disabled.
    addCommand(actions, QStringLiteral("Выбрать подразделение и период"), {}, [this] { chooseParams(); });
    addCommand(
        actions, QStringLiteral("Пересчитать табель всего подразделения заново"), {},
        [this] { recalculateDepartment(); }, calc);
    addCommand(
        actions, QStringLiteral("Пересчитать табель для одного сотрудника"), {}, [this] { recalculateEmployee(false); },
        calc);
    addCommand(actions, QStringLiteral("Перезагрузить данные сотрудника"), QKeySequence(Qt::Key_F5),
               [this] { reloadEmployee(); });
    actions->addSeparator();
    addCommand(actions, QStringLiteral("Перейти к следующей ошибке"), QKeySequence(Qt::Key_F2),
               [this] { nextError(false); });
    addCommand(actions, QStringLiteral("Перейти к следующей не обработанной ошибке"), QKeySequence(Qt::Key_F3),
               [this] { nextError(true); });
    actions->addSeparator();
    addCommand(
        actions, QStringLiteral("Изменить график сотрудника"), QKeySequence(QStringLiteral("Ctrl+G")),
        [this] { editScheduleDay(); }, k.hasRight(u'E'));
    addCommand(
        actions, QStringLiteral("Изменить график сотрудника за период"), {}, [this] { editSchedulePeriod(); },
        k.hasRight(u'E'));
    addCommand(actions, QStringLiteral("Изметить допустимые интервалы"), QKeySequence(QStringLiteral("Ctrl+I")),
               [this] { editTolerances(); });
    // Enabled only if an opener was registered before this window was built; showEntriesExits
    // checks the opener again when the command runs.
    addCommand(actions, QStringLiteral("Информация о входах/выходах сотрудника"), QKeySequence(Qt::Key_F11),
               [this] { showEntriesExits(); }, bool(entriesExitsOpener()));
    addCommand(
        actions, QStringLiteral("Добавить отсутствие по уважительной причине"), QKeySequence(QStringLiteral("Ctrl+A")),
        [this] { editAbsences(); }, k.hasRight(u'B'));
    addCommand(
        actions, QStringLiteral("Увольнительные записки сотрудника"), QKeySequence(QStringLiteral("Ctrl+U")),
        [this] { editLeavePasses(); }, k.hasRight(u'L'));
    addCommand(
        actions, QStringLiteral("Сверхурочные сотрудника"), QKeySequence(QStringLiteral("Ctrl+O")),
        [this] { editOvertime(); }, k.hasRight(u'Y'));
    // The error window and the recalculation of the employee over a period.
    addDayTabCompanions(*this, actions, s_, ui_);

    QMenu *params = menuBar->addMenu(QStringLiteral("Параметры "));
    // When ticked, recalculating the department passes keep=true to the service and asks no
    // confirmation first.
    keepAction_ = params->addAction(QStringLiteral("Не пересчитывать табель, если ошибка обработана"));
    keepAction_->setCheckable(true);
    QMenu *search = menuBar->addMenu(QStringLiteral("Поиск "));
    QAction *find = addCommand(search, QStringLiteral("Найти сотрудника"), QKeySequence(QStringLiteral("Ctrl+S")),
                               [this] { findEmployee(); });
    // The tool button's hint names Ctrl+F; both keys search.
    find->setShortcuts({QKeySequence(QStringLiteral("Ctrl+S")), QKeySequence(QStringLiteral("Ctrl+F"))});
    QMenu *view = menuBar->addMenu(QStringLiteral("Вид "));
    jobAction_ = view->addAction(QStringLiteral("Показывать должность"));
    jobAction_->setCheckable(true);
    QAction *filter = menuBar->addAction(QStringLiteral("Фильтр "));
    filter->setShortcut(QKeySequence(Qt::Key_F9));
    addAction(filter);
    connect(filter, &QAction::triggered, this, [this] { chooseFilter(); });
    commands_ << filter;
    QAction *exit = menuBar->addAction(QStringLiteral("Выход "));
    connect(exit, &QAction::triggered, this, &QDialog::accept);

    // Without settings, keep starts unticked and the post column hidden, which are QAction's
    // defaults. With settings, the defaults are ticked and hidden.
    if (s_.ini) {
        keepAction_->setChecked(s_.ini->readBool(kSection, kKeyKeep, true));
        jobAction_->setChecked(s_.ini->readBool(kSection, kKeyJob, false));
    }
    // The blocker stops the re-tick from firing this handler again.
    connect(keepAction_, &QAction::toggled, this, [this](bool on) {
        // Unticking means processed errors are lost at the next recalculation: ask first.
        if (!on && !ui_.confirm(QStringLiteral("Вы уверены?"))) {
            QSignalBlocker b(keepAction_);
            keepAction_->setChecked(true);
        }
    });

    auto *toolBar = new QToolBar(this);
    auto *recalcButton = toolBar->addAction(QStringLiteral("Пересчитать сотрудника"));
    recalcButton->setToolTip(QStringLiteral("Пересчитать табель для одного сотрудника"));
    recalcButton->setEnabled(calc);
    connect(recalcButton, &QAction::triggered, this, [this] { recalculateEmployee(true); });
    auto *findButton = toolBar->addAction(QStringLiteral("Поиск"));
    findButton->setToolTip(QStringLiteral("Поиск сотрудника внутри подразделения - Ctrl+F"));
    connect(findButton, &QAction::triggered, this, [this] { findEmployee(); });
    auto *filterButton = toolBar->addAction(QStringLiteral("Фильтр"));
    filterButton->setToolTip(QStringLiteral("Фильтр - F9"));
    connect(filterButton, &QAction::triggered, this, [this] { chooseFilter(); });

    // The department tree and the day.
    tree_ = new DepTreeWidget(this);
    tree_->setDepartments(tree);
    tree_->expandTop();
    date_ = new DateField(this);
    // Opens on the day before today by the session clock, as the window is for past days.
    date_->setDate(s_.clock->now().startOfDay().addDays(-1).toQDate());
    auto *openButton = new QPushButton(QStringLiteral("Открыть"), this);
    connect(openButton, &QPushButton::clicked, this, [this] { openChosen(); });
    connect(date_, &DateField::picked, this, [this] { openChosen(); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { openChosen(); });

    depLabel_ = new QLabel(this);
    calcLabel_ = new QLabel(this);
    closedLabel_ = new QLabel(QStringLiteral("Табель закрыт!"), this);
    closedLabel_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    closedLabel_->hide();
    brigadeLabel_ = new QLabel(this);
    brigadeLabel_->setObjectName(QStringLiteral("brigadeLabel"));

    model_ = new DayTabModel(this);
    model_->setColumns(jobAction_->isChecked(), s_.params.nightOn, s_.params.eveningOn, s_.params.eveningName);
    grid_ = new FrozenTableView(this);
    grid_->setModel(model_);
    // Pinned columns are number and name, plus post when that column exists; this matches the
    // column order built by setColumns.
    grid_->setFrozenColumns(jobAction_->isChecked() ? 3 : 2);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->hide();
    // The current employee is remembered before sorting and selected again by refreshGrid, so the
    // cursor stays on the same person.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const int keep = currentUserId();
        model_->sortBy(model_->column(section));
        refreshGrid(keep);
    });
    // Each move of the current row refills the error list for the new employee.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showErrors(); });
    connect(jobAction_, &QAction::toggled, this, [this](bool on) {
        const int keep = currentUserId();
        model_->setColumns(on, s_.params.nightOn, s_.params.eveningOn, s_.params.eveningName);
        // Number, name and, when shown, the post stay in place.
        grid_->setFrozenColumns(on ? 3 : 2);
        refreshGrid(keep);
    });

    errTitle_ = new QLabel(QStringLiteral("Журнал ошибок"), this);
    errors_ = new QListWidget(this);

    auto *left = new QWidget(this);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->addWidget(tree_);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Дата:"), this));
    dateRow->addWidget(date_);
    dateRow->addWidget(openButton);
    leftBox->addLayout(dateRow);

    auto *right = new QWidget(this);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(depLabel_, 1);
    head->addWidget(brigadeLabel_);
    head->addWidget(closedLabel_);
    head->addWidget(calcLabel_);
    rightBox->addLayout(head);
    auto *split = new QSplitter(Qt::Vertical, right);
    split->addWidget(grid_);
    auto *errBox = new QWidget(split);
    auto *errLayout = new QVBoxLayout(errBox);
    errLayout->setContentsMargins(0, 0, 0, 0);
    errLayout->addWidget(errTitle_);
    errLayout->addWidget(errors_);
    split->addWidget(errBox);
    split->setStretchFactor(0, 3);
    rightBox->addWidget(split);

    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(left);
    main->addWidget(right);
    main->setStretchFactor(1, 4);

    auto *box = new QVBoxLayout(this);
    box->setMenuBar(menuBar);
    box->addWidget(toolBar);
    box->addWidget(main);

    // Short absence names are loaded once per window and passed to the model on every refresh; if
    // loading fails, the grid shows absence numbers instead.
    guarded(ui_, QStringLiteral("открытии табеля"), [this] { absenceNames_ = svc_.absenceShortNames(); });
}

// Saves both ticks so the next window opens with the same choices.
TFDayTab::~TFDayTab()
{
    if (s_.ini) {
        s_.ini->writeBool(kSection, kKeyKeep, keepAction_->isChecked());
        s_.ini->writeBool(kSection, kKeyJob, jobAction_->isChecked());
        s_.ini->save();
    }
}

// Creates a menu item that runs run when triggered, registers it in commands_ for lookup by text,
// and gives it a shortcut only when key is not empty.
QAction *TFDayTab::addCommand(QMenu *menu, const QString &text, const QKeySequence &key, std::function<void()> run,
                              bool enabled)
{
    QAction *a = menu->addAction(text);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        addAction(a); // the key works wherever the focus is in the window
    }
    a->setEnabled(enabled);
    // The callable is moved into the lambda, which owns it for as long as the connection lasts.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    commands_ << a;
    return a;
}

// Finds a registered command by its exact menu text; returns null when no command has that text.
// The Filter item is registered as well.
QAction *TFDayTab::action(const QString &text) const
{
    for (QAction *a : commands_)
        if (a->text() == text)
            return a;
    return nullptr;
}

// Builds the progress callback passed to the service. It is called with the number of employees
// done and the total, and returning false asks the service to stop.
timesheet::DayProgress TFDayTab::progressFor(const QString &caption)
{
    // One step per employee, repainted after each; "Отмена" stops the calculation, and the
    // service then stores nothing and releases the day.
    return [this, caption](int done, int total) {
        // The dialog is created lazily on the first call, so a run that reports nothing shows
        // none. runDay deletes it afterwards, so the next run gets a new one with its own caption.
        if (!progress_) {
            progress_ = new QProgressDialog(caption, QStringLiteral("Отмена"), 0, std::max(total, 1), this);
            progress_->setWindowTitle(windowTitle());
            progress_->setWindowModality(Qt::WindowModal);
            progress_->setMinimumDuration(0);
            progress_->setAutoClose(false);
            progress_->setAutoReset(false);
        }
        // The maximum is at least 1 because a 0..0 range makes QProgressDialog show a busy
        // indicator. With total 0, done is clamped to 1.
        progress_->setMaximum(std::max(total, 1));
        progress_->setValue(std::min(done, std::max(total, 1)));
        // Processing events here is what lets the Cancel button be pressed during a long
        // calculation.
        QCoreApplication::processEvents();
        return !progress_->wasCanceled();
    };
}

// Runs action and turns its failures into messages. It returns true only if action finished;
// locked tells the caller that another timekeeper holds the day.
bool TFDayTab::runDay(bool &locked, bool opening, const std::function<void()> &action)
{
    // A day held by another timekeeper is information; a day that cannot be opened
    // (closed or not calculated, without the right to calculate it) is a warning.
    locked = false;
    bool ok = false;
    try {
        action();
        ok = true;
    } catch (const timesheet::DayRefusal &r) {
        // Locked is reported as information. When opening, every refusal other than NotFound is a
        // warning. NotFound is always an error, and any remaining refusal met while not opening is
        // information.
        if (r.kind() == timesheet::DayRefusal::Locked) {
            locked = true;
            ui_.inform(r.text());
        } else if (opening && r.kind() != timesheet::DayRefusal::NotFound) {
            ui_.warn(r.text());
        } else if (r.kind() == timesheet::DayRefusal::NotFound) {
            ui_.error(r.text());
        } else {
            ui_.inform(r.text());
        }
    } catch (const std::exception &e) {
        ui_.error(failureText(e, QStringLiteral("формировании табеля")));
    }
    // Runs after success and after every caught failure, so the progress dialog never outlives the
    // operation.
    delete progress_;
    progress_ = nullptr;
    return ok;
}

// Opens the department's day through the service, with progress. On success it updates labels,
// status and grid; on refusal it either keeps the old view (locked) or clears it.
bool TFDayTab::openDay(int dep, Moment day)
{
    // The current employee is kept only when the same department and day are opened again, as
    // reloadEmployee does. Otherwise 0 makes refreshGrid select the first row.
    const int keep = dep == dep_ && day == day_ ? currentUserId() : 0;
    QString name;
    std::optional<timesheet::DayStatus> st;
    bool locked = false;
    const bool ok = runDay(locked, true, [&] {
        name = svc_.departmentName(dep);
        BusyCursor busy;
        st = svc_.openDay(
            dep, day, progressFor(QStringLiteral("Формируется табель для отдела \"") + name + QStringLiteral("\"...")));
    });
    if (locked)
        return false; // the day is someone else's now: the window keeps what it showed
    if (!ok) {
        // A refused or cancelled day shows nothing: what was shown belonged to another day.
        status_.reset();
        model_->setRows({}, day, absenceNames_);
        grid_->hide();
        closedLabel_->hide();
        showErrors();
        return false;
    }
    if (dep != dep_)
        filter_ = {}; // a filter names employees and brigades of one department
    dep_ = dep;
    depName_ = name;
    day_ = day.startOfDay();
    status_ = st;
    // The header reads as department name, month name, year and short date; month() is 1-based,
    // hence the minus one when indexing kMonths.
    depLabel_->setText(name + QStringLiteral("   ") + kMonths[day_.month() - 1] + u' ' + QString::number(day_.year())
                       + QStringLiteral("   ") + day_.toShortDate());
    // The last calculation date is left blank when the status has none.
    calcLabel_->setText(QStringLiteral("Рассчитан по: ") + (st->lastCalc ? st->lastCalc->toShortDate() : QString()));
    closedLabel_->setVisible(st->closed);
    // The field is only set when it differs, so a day opened by another path is shown in the field
    // without reassigning an equal date.
    if (date_->date() != day_.toQDate())
        date_->setDate(day_.toQDate());
    refreshGrid(keep);
    grid_->show();
    return true;
}

// Opens the day chosen in the tree and date field. Without a selected node or a valid date it
// shows a message and opens nothing.
void TFDayTab::openChosen()
{
    QTreeWidgetItem *node = tree_->selectedNode();
    if (!node) {
        ui_.inform(QStringLiteral("Выберите подразделение!"));
        return;
    }
    const std::optional<QDate> d = date_->date();
    if (!d) {
        ui_.error(QStringLiteral("Неверная дата!"));
        return;
    }
    openDay(DepTreeWidget::codeOf(node), *Moment::fromQDate(*d));
}

// Reloads the rows and error diary from the service, applies the filter, resizes columns, and then
// puts the cursor on keepUser's plan row or on the first row.
void TFDayTab::refreshGrid(int keepUser)
{
    guarded(ui_, QStringLiteral("загрузке табеля"), [&] {
        if (status_) {
            model_->setRows(svc_.displayRows(), day_, absenceNames_);
            diary_ = svc_.dayErrors(status_->codTab, day_);
        }
    });
    // The filter is resolved in a separate guarded step, so a failure there still leaves the
    // freshly loaded rows. users then stays empty and every row is shown.
    std::optional<std::set<int>> users;
    guarded(ui_, QStringLiteral("загрузке табеля"), [&] {
        if (status_)
            users = timesheet::filterUsers(s_, filter_, day_);
    });
    model_->setFilter(users);
    brigadeLabel_->setText(filter_.kind == timesheet::DayFilterKind::Brigade
                            ? QStringLiteral("Бригада: ") + filter_.brigadeName
                            : QString());
    grid_->resizeColumnsToContents();
    // keepUser 0 or an employee not among the displayed plan rows falls back to the first row;
    // with no rows, nothing is selected.
    if (keepUser && model_->rowOfUser(keepUser, false) >= 0)
        selectUser(keepUser);
    else if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));
    showErrors();
}

QString TFDayTab::fioOf(int userId) const
{
    const int r = model_->rowOfUser(userId, false);
    return r < 0 ? QString() : model_->row(r).fio;
}

// Returns 0 when no cell is current. Both the plan and the fact row give the same employee.
int TFDayTab::currentUserId() const
{
    const QModelIndex i = grid_->currentIndex();
    if (!i.isValid() || i.row() >= model_->rowCount())
        return 0;
    return model_->row(i.row()).userId;
}

// Moves the cursor to the employee's plan or fact row, keeping the current column (0 if none), and
// scrolls to it; it does nothing when that row is not shown.
void TFDayTab::selectUser(int userId, bool fact)
{
    const int r = model_->rowOfUser(userId, fact);
    if (r < 0)
        return;
    const int col = std::max(0, grid_->currentIndex().column());
    grid_->setCurrentIndex(model_->index(r, col));
    grid_->scrollTo(model_->index(r, col));
    showErrors();
}

// Lists the diary entries of the current employee: unprocessed entries in red, processed in black,
// each carrying its error code under Qt::UserRole.
void TFDayTab::showErrors()
{
    errors_->clear();
    const int user = currentUserId();
    QString fio;
    for (const timesheet::DiaryRow &e : diary_) {
        if (e.userId != user)
            continue;
        fio = e.fio;
        auto *item = new QListWidgetItem(e.text, errors_);
        item->setData(Qt::UserRole, e.code);
        item->setForeground(e.processed ? QBrush(Qt::black) : QBrush(Qt::red));
    }
    // The title names the employee from the last matching entry. A current row whose userId is -1
    // gets the "general errors" title instead.
    if (errors_->count() == 0)
        errTitle_->setText(QStringLiteral("Журнал ошибок"));
    else if (user == -1)
        errTitle_->setText(QStringLiteral("Общие ошибки"));
    else
        errTitle_->setText(QStringLiteral("Ошибки:  ") + fio);
}

// Without an open day it refuses silently; on a closed timesheet it says so first.
bool TFDayTab::changesAllowed()
{
    if (!status_)
        return false;
    if (status_->closed) {
        ui_.inform(kClosed);
        return false;
    }
    return true;
}

// Recalculates the whole department for the open day with progress, then shows the stored result;
// the cursor returns to the employee who was current.
void TFDayTab::recalculateDepartment()
{
    if (!changesAllowed())
        return;
    // With keep ticked no confirmation is asked; otherwise the timekeeper must agree that their
    // changes for the day will be discarded.
    const bool keep = keepAction_->isChecked();
    if (!keep
        && !ui_.confirm(QStringLiteral("При пересчете табеля подразделения за ") + day_.toShortDate()
                        + QStringLiteral(" все изменения, внесенные табельщиками за этот день пропадут, журнал "
                                         "ошибок будет сформирован заново. Вы действительно хотите пересчитать "
                                         "табель?")))
        return;
    const int keepUser = currentUserId();
    filter_ = {}; // a recalculation of the department shows everybody again
    std::optional<timesheet::DayStatus> st;
    bool locked = false;
    // false for opening makes refusals other than Locked and NotFound appear as information rather
    // than warnings.
    const bool ok = runDay(locked, false, [&] {
        BusyCursor busy;
        st = svc_.recalculateDay(
            dep_, day_, keep,
            progressFor(QStringLiteral("Формируется табель для отдела \"") + depName_ + QStringLiteral("\"...")));
    });
    // A locked day leaves status, filter and rows as they were, apart from the filter already
    // cleared.
    if (locked)
        return;
    if (ok)
        status_ = st;
    // Cancelled or failed, the stored day is unchanged: show it as stored.
    else
        guarded(ui_, QStringLiteral("загрузке табеля"), [&] { status_ = svc_.openDay(dep_, day_); });
    refreshGrid(keepUser);
}

// Recalculates only the current employee for the open day. The toolbar button passes ask=true; the
// menu item and afterEdit pass false and run without a question.
void TFDayTab::recalculateEmployee(bool ask)
{
    const int user = currentUserId();
    // Needs an open day and a current row with a positive employee id.
    if (!status_ || user <= 0)
        return;
    if (!changesAllowed())
        return;
    const QString fio = fioOf(user);
    if (ask
        && !ui_.confirm(QStringLiteral("Пересчитать табель за ") + day_.toShortDate()
                        + QStringLiteral(" для сотрудника ") + fio + u'?'))
        return;
    guarded(ui_, QStringLiteral("сохранении табеля сотрудника"), [&] {
        BusyCursor busy;
        svc_.recalculateEmployee(dep_, day_, user);
    });
    refreshGrid(user);
}

// Reopening the same department and day goes through openDay, which keeps the current employee;
// selectUser then puts the cursor back on the plan row.
void TFDayTab::reloadEmployee()
{
    const int user = currentUserId();
    if (!status_ || user <= 0)
        return;
    // The stored rows of the day are read into the display again (another timekeeper
    // may have changed them); the cursor stays on the employee.
    openDay(dep_, day_);
    selectUser(user);
}

// Searches downward from the row after the current one for a fact row of another employee with a
// matching diary entry; it does not wrap to the top.
void TFDayTab::nextError(bool unprocessedOnly)
{
    if (!status_ || model_->rowCount() == 0)
        return;
    auto hasError = [&](int userId) {
        return std::any_of(diary_.begin(), diary_.end(), [&](const timesheet::DiaryRow &e) {
            return e.userId == userId && (!unprocessedOnly || !e.processed);
        });
    };
    // With no current row the search starts at the first row.
    const int current = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    const int from = current < 0 ? 0 : current + 1;
    for (int r = from; r < model_->rowCount(); ++r) {
        const timesheet::DayDisplayRow &row = model_->row(r);
        // Rows of the current employee are skipped, so F2 and F3 move on to the next person rather
        // than stopping on the current one's fact row.
        if (row.fact && row.userId != currentUserId() && hasError(row.userId)) {
            selectUser(row.userId, true);
            return;
        }
    }
    // Reached when no later row qualifies; the cursor stays where it was.
    ui_.inform(unprocessedOnly ? QStringLiteral("Далее не обработанные ошибки не обнаружены.")
                               : QStringLiteral("Далее ошибки не обнаружены."));
}

// Lets the timekeeper pick a filter for the open department and applies it when the dialog is
// accepted.
void TFDayTab::chooseFilter()
{
    if (!status_)
        return;
    // The dialog is created once and reused, so its last choices stay between calls.
    if (!filterDialog_)
        filterDialog_ = new TFFiltrDayTab(ui_, this);
    bool filled = false;
    guarded(ui_, QStringLiteral("загрузке фильтра"), [&] {
        BusyCursor busy;
        // Employees are listed for the whole month of the shown day. For a day in a 30-day month,
        // first is day 1 and the last day is first plus one month minus one day, day 30.
        const Moment first = Moment::date(day_.year(), day_.month(), 1);
        filterDialog_->setDepartment(dep_, depName_,
                                     timesheet::filterEmployees(s_, dep_, first, first.addMonths(1).addDays(-1)),
                                     timesheet::filterBrigades(s_, dep_));
        filled = true;
    });
    // The dialog is shown only if its lists were filled without error.
    if (filled && filterDialog_->exec() == QDialog::Accepted)
        applyFilter(filterDialog_->result());
}

// An employee filter moves the cursor to that employee; other filters keep the current employee if
// they still show them.
void TFDayTab::applyFilter(const timesheet::DayFilter &f)
{
    filter_ = f;
    refreshGrid(f.kind == timesheet::DayFilterKind::Employee ? f.employee : currentUserId());
}

// Asks for a department and date in the parameters dialog and opens them; cancelling, or accepting
// without a result, leaves the window unchanged.
void TFDayTab::chooseParams()
{
    TFTabParam dlg(s_, ui_, this);
    if (dlg.exec() != QDialog::Accepted || !dlg.result())
        return;
    openParams(dlg.result()->department, dlg.result()->date);
}

// The tree is synced to the department when it is in the tree, but the day is opened either way.
bool TFDayTab::openParams(int dep, Moment day)
{
    if (QTreeWidgetItem *node = tree_->findCode(dep))
        tree_->selectNode(node);
    return openDay(dep, day);
}

// Does nothing without an open day with rows, or when the personnel module is not built in.
void TFDayTab::findEmployee()
{
    if (!status_ || model_->rowCount() == 0)
        return;
#ifdef TABULON_DAYTAB_PERSONNEL
    if (!findDialog_) {
        // Kept while the window is open, so it shows the last input again; only "Найти"
        // is offered here (F3 of this window walks the unprocessed errors).
        findDialog_ = new TFFindEmployee(ui_, this);
        // The "find next" button and action are matched by their visible text; the button is
        // hidden and the action disabled.
        for (QPushButton *b : findDialog_->findChildren<QPushButton *>())
            if (b->text() == u"Найти далее - F3")
                b->hide();
        for (QAction *a : findDialog_->actions())
            if (a->text() == u"Найти далее - F3")
                a->setEnabled(false);
    }
    if (const auto request = findDialog_->ask())
        goToEmployee(request->mode == personnel::EmployeeSearchMode::TabNumber, request->text);
#endif
}

// Searches only plan rows, in display order, and selects the first match. By number the trimmed,
// case-insensitive number must match exactly; by name the name must start with the entered text,
// case ignored.
bool TFDayTab::goToEmployee(bool byNumber, const QString &text)
{
    // Empty or whitespace-only input skips the search and reports that no employee was found.
    const QString wanted = text.trimmed().toUpper();
    int found = -1;
    if (!wanted.isEmpty()) {
        for (int r = 0; r < model_->rowCount() && found < 0; ++r) {
            const timesheet::DayDisplayRow &row = model_->row(r);
            if (row.fact)
                continue;
            if (byNumber ? row.tabn.trimmed().toUpper() == wanted : row.fio.toUpper().startsWith(text.toUpper()))
                found = r;
        }
    }
    if (found < 0) {
        ui_.inform(QStringLiteral("Сотрудник не найден!"));
        return false;
    }
    selectUser(model_->row(found).userId);
    grid_->setFocus();
    return true;
}
// Called after each edit window closes with whether it changed anything.
void TFDayTab::afterEdit(bool changed)
{
    // A change of what the day is calculated from recalculates the employee at once,
    // when the timekeeper may calculate and the timesheet is open.
    if (changed && svc_.canCalculate() && status_ && !status_->closed)
        recalculateEmployee(false);
}

// Edits the current employee's schedule for the shown day; the window's own report of a changed
// day decides whether a recalculation follows.
void TFDayTab::editScheduleDay()
{
    const int user = currentUserId();
    if (user <= 0)
        return;
#ifdef TABULON_DAYTAB_SCHEDULES
    bool changed = false;
    guarded(ui_, QStringLiteral("изменении графика"), [&] {
        TFGraphDay w(s_, ui_, user, day_, this);
        w.exec();
        changed = w.dayChanged();
    });
    afterEdit(changed);
#endif
}

// Opens the schedule replacement window preset for the current employee and the shown day. After a
// replacement it recalculates the day and then offers the period recalculation.
void TFDayTab::editSchedulePeriod()
{
    const int user = currentUserId();
    if (user <= 0 || !status_)
        return;
#ifdef TABULON_DAYTAB_SCHEDULES
    const QString fio = fioOf(user);
    bool changed = false;
    guarded(ui_, QStringLiteral("замене графика"), [&] {
        // The employee alone, from the day shown to the next, on the page of the new days.
        TFZamena w(s_, ui_, this);
        w.setWindowTitle(QStringLiteral("Замена графика сотруднику ") + fio);
        w.setSelected({schedules::SelectedEmployee{user, fio}});
        w.fromField()->setDate(day_.toQDate());
        w.toField()->setDate(day_.addDays(1).toQDate());
        // The template of his schedule of the month comes first.
        if (const auto header = schedules::EmployeeScheduleService(s_).headerOf(user, timesheet::monthOf(day_))) {
            const int i = w.templateBox()->findData(header->templ);
            if (i >= 0)
                w.templateBox()->setCurrentIndex(i);
        }
        // next() is called before exec(), as the comment above says, so the window opens on the
        // page of the new days.
        w.next();
        w.exec();
        changed = w.replaced();
    });
    afterEdit(changed);
    // The new schedule reaches past the day shown: the period recalculation follows.
    if (changed)
        openPeriodRecalculation(*this, s_, ui_);
#endif
}

// Opens entries and exits for the current employee from the shown day; the end day depends on the
// employee's fact times.
void TFDayTab::showEntriesExits()
{
    const int user = currentUserId();
    const EntriesExitsOpener &open = entriesExitsOpener();
    if (user <= 0 || !status_ || !open)
        return;
    // The range ends on the next day when the fact out time is earlier than the in time (a shift
    // past midnight, such as in 22:00 and out 06:00), or when the fact in time is at or after
    // 18:00.
    Moment to = day_;
    const int r = model_->rowOfUser(user, true);
    if (r >= 0) {
        const timesheet::DisplayValues &v = model_->row(r).values;
        // Without a fact row the range stays one day long.
        if (v.out.timeOfDay() < v.in.timeOfDay() || v.in.timeOfDay() >= Duration::hm(18, 0))
            to = day_.addDays(1);
    }
    guarded(ui_, QStringLiteral("показе входов и выходов"), [&] { open(s_, ui_, this, user, day_, to); });
}

// Edits allowed intervals for the current employee's profession in the department; accepting the
// dialog counts as a change.
void TFDayTab::editTolerances()
{
    const int user = currentUserId();
    if (user <= 0 || !status_)
        return;
#if defined(TABULON_DAYTAB_SCHEDULES) && defined(TABULON_DAYTAB_PERSONNEL)
    // The profession and post come from the plan row, so an employee shown only with a fact row
    // gets no window.
    const int r = model_->rowOfUser(user, false);
    if (r < 0)
        return;
    // The row is copied so its values stay fixed while the dialog runs.
    const timesheet::DayDisplayRow row = model_->row(r);
    bool changed = false;
    guarded(ui_, QStringLiteral("изменении допустимых интервалов"), [&] {
        // A department without a stored contour is passed as -1.
        const std::optional<int> contour = personnel::DepartmentDefaultsService(s_).load(dep_).contour;
        TFDopusk w(s_, ui_, dep_, depName_, row.professionId, row.job, contour.value_or(-1), this);
        changed = w.exec() == QDialog::Accepted;
    });
    afterEdit(changed);
#endif
}

// Edits absences of the current employee around the shown day; the window reports whether anything
// changed.
void TFDayTab::editAbsences()
{
    const int user = currentUserId();
    if (user <= 0)
        return;
#ifdef TABULON_DAYTAB_DEVIATIONS
    const QString fio = fioOf(user);
    bool changed = false;
    guarded(ui_, QStringLiteral("изменении отсутствий"), [&] {
        TFAbsenceEmployee w(s_, user, fio, day_, ui_, this);
        w.exec();
        changed = w.changed();
    });
    afterEdit(changed);
#endif
}

// Edits the current employee's leave passes for the shown day, and afterEdit recalculates that
// employee if they changed.
void TFDayTab::editLeavePasses()
{
    const int user = currentUserId();
    if (user <= 0)
        return;
#ifdef TABULON_DAYTAB_DEVIATIONS
    bool changed = false;
    guarded(ui_, QStringLiteral("изменении увольнительных записок"), [&] {
        TFLeavePassEmp w(s_, ui_, user, day_, this);
        w.exec();
        changed = w.changed();
    });
    afterEdit(changed);
#endif
}

// Records overtime for the current employee on the shown day, and afterEdit recalculates that
// employee if anything was changed.
void TFDayTab::editOvertime()
{
    const int user = currentUserId();
    if (user <= 0)
        return;
#ifdef TABULON_DAYTAB_DEVIATIONS
    bool changed = false;
    guarded(ui_, QStringLiteral("оформлении сверхурочных"), [&] {
        TFOvertimeEmp w(s_, ui_, user, day_, this);
        w.exec();
        changed = w.changed();
    });
    afterEdit(changed);
#endif
}

} // namespace tabu::ui
