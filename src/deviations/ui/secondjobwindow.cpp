/*
 * The second-job windows built on the shared register and day windows. TFPlural fills the
 * register's grid from SecondJobService for the browser's employee and period, saves the comment
 * cell when it is edited in place, and opens TFPluralEmp for add and edit through its window
 * runner, taking back whether anything changed and the code to return to. TFPluralEmp keeps the
 * registration under edit in editing_, copies it to and from the editor fields, and recomputes it
 * with secondJobEdited. TFPluralRep gathers a month, a department or an employee, and a contour,
 * then writes the timesheet and hands the file and its messages to the presenter.
 */
#include "deviations/ui/secondjobwindow.h"

#include "base/settings.h"
#include "core/timekeepers.h"
#include "core/ui/placement.h"
#include "core/ui/tferrlist.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "deviations/browser.h"
#include "deviations/secondjobsheet.h"
#include "deviations/ui/browser.h"
#include "personnel/contour.h"
#include "xlsx/rulang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

using deviations::SecondJob;

namespace {

constexpr int kHelpContext = 150;
const QString kListFormat = QStringLiteral("dd.MM.yyyy hh:mm");

// No moment gives an empty cell, so a registration without an end shows nothing in that column.
QString shown(const std::optional<Moment> &m, const QString &format = kListFormat)
{
    return m ? m->toString(format) : QString();
}

// Cells are read-only unless asked otherwise; in this file only the comment column of the register
// is ever passed as editable.
QTableWidgetItem *item(const QString &text, bool editable = false)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// Neither editable nor user-checkable, so the box only shows the stored flag and a click cannot
// change it.
QTableWidgetItem *checkItem(bool on)
{
    auto *it = new QTableWidgetItem;
    it->setFlags(it->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return it;
}

// The comment is column 5; commentEdited depends on that index, so reordering the titles means
// changing it there too.
const QStringList kTitles = {QStringLiteral("Дата учета"),
                             QStringLiteral("С"),
                             QStringLiteral("По"),
                             QStringLiteral("Учитывать\nвечерние"),
                             QStringLiteral("Учитывать\nночные"),
                             QStringLiteral("Комментарий")};

// The cells must follow the order of kTitles, which both windows use as their columns.
void fill(QTableWidget *t, int row, const SecondJob &j, bool commentEditable)
{
    t->setItem(row, 0, item(shown(j.dat, QStringLiteral("dd.MM.yyyy"))));
    t->setItem(row, 1, item(shown(j.datBeg)));
    t->setItem(row, 2, item(shown(j.datEnd)));
    t->setItem(row, 3, checkItem(j.tEven));
    t->setItem(row, 4, checkItem(j.tNight));
    t->setItem(row, 5, item(j.reason, commentEditable));
}

} // namespace

// ---- the second-job window

namespace {

DayWindowLayout secondJobDay()
{
    DayWindowLayout l;
    l.objectName = QStringLiteral("TFPluralEmp");
    l.helpContext = kHelpContext;
    l.height = 680;
    l.dayPrompt = QStringLiteral("Укажите дату:");
    l.scheduleTitle = QStringLiteral("График сотрудника на основном месте работы на ");
    l.registrationsTitle = QStringLiteral("Работа по совместительству сотрудника на ");
    l.columns = kTitles;
    l.reasonLabel = QStringLiteral("Комментарий");
    // The whole day's passes, whatever the main job's hours.
    l.eventsAroundPlannedDay = false;
    l.listing = QStringLiteral("выборке работы по совместительству");
    l.deleting = QStringLiteral("удалении работы по совместительству");
    return l;
}

} // namespace

// The right to edit comes from a service built only for this call, because svc_ is not yet
// constructed when the base is.
TFPluralEmp::TFPluralEmp(core::Session &s, Interaction &ui, int userId, std::optional<Moment> day, QWidget *parent)
    : RegisterDayWindow(s, ui, userId, secondJobDay(), deviations::SecondJobService(s).canEdit(), parent), svc_(s)
{
    setWindowTitle(QStringLiteral("Работа по совместительству сотрудника ") + deviations::employeeName(s_, userId));
    addPeriodFields();
    even_ = new QCheckBox(QStringLiteral("вечерние"), this);
    night_ = new QCheckBox(QStringLiteral("ночные"), this);
    editor_->addWidget(new QLabel(QStringLiteral("Учитывать"), this));
    editor_->addWidget(even_);
    editor_->addWidget(night_);
    editor_->addStretch(1);
    enableForEditing({even_, night_});

    // Leaving the start recomputes the registration from what the editor holds, passing false
    // where a new one passes true, and writes the result back. With userId 0 (an empty editor, as
    // after a cleared day) it does nothing.
    connect(begin_, &DateTimeFields::left, this, [this] {
        if (editing_.userId == 0)
            return;
        SecondJob j = fromEditor();
        deviations::secondJobEdited(j, false);
        toEditor(j);
    });
    // Must come last: it puts the reason, buttons and door events under the fields added above and
    // loads the day, whose showInEditor needs even_ and night_ to exist.
    open(day);
}

void TFPluralEmp::showRow(int row)
{
    fill(registrations(), row, rows_[size_t(row)], false);
}

// editing_ also carries what the editor does not show (code, userId, accounting date); fromEditor
// starts from it, so those survive a round trip.
void TFPluralEmp::toEditor(const SecondJob &j)
{
    editing_ = j;
    begin_->setValue(j.datBeg);
    end_->setValue(j.datEnd);
    even_->setChecked(j.tEven);
    night_->setChecked(j.tNight);
    reason_->setText(j.reason);
}

SecondJob TFPluralEmp::fromEditor() const
{
    SecondJob j = editing_;
    j.datBeg = begin_->value();
    j.datEnd = end_->value();
    j.tEven = even_->isChecked();
    j.tNight = night_->isChecked();
    j.reason = reason_->text();
    return j;
}

// Without a date nothing is added. Clearing the current cell first keeps a previously selected row
// from looking current while the new registration is in the editor.
void TFPluralEmp::addRegistration()
{
    if (!dayValue_)
        return;
    registrations()->setCurrentCell(-1, -1);
    SecondJob j = deviations::SecondJobService::newSecondJob(userId_, *dayValue_);
    deviations::secondJobEdited(j, true);
    toEditor(j);
    begin_->setFocus();
}

// userId 0 means the editor holds no registration; the call returns false without a message. A
// failed save is reported by guarded and leaves the editor as it was.
bool TFPluralEmp::saveRegistration()
{
    if (editing_.userId == 0)
        return false;
    SecondJob j = fromEditor();
    const bool saved = guarded(ui_, QStringLiteral("сохранении работы по совместительству"), [&] { svc_.save(j); });
    if (saved)
        afterSave(j.code);
    return saved;
}

// ---- the register

namespace {

// No edit or report command, so the menu holds only add, delete and find; the report is reached
// through the button added by TFPlural. openOnlyToEdit limits add and edit to users with the right
// to edit.
RegisterLayout secondJobRegister()
{
    RegisterLayout l;
    l.objectName = QStringLiteral("TFPlural");
    l.title = QStringLiteral("Работа по совместительству");
    l.helpContext = kHelpContext;
    l.intervalLabel = QStringLiteral("Выбирать данные за период:   с");
    l.columns = kTitles;
    l.addButton = QStringLiteral("Добавить запись");
    l.editButton = QStringLiteral("Редактировать");
    l.deleteButton = QStringLiteral("Удалить запись");
    l.menu = QStringLiteral("Совместительство");
    l.addCommand = QStringLiteral("Добавить запись");
    l.deleteCommand = QStringLiteral("Удалить запись");
    l.findCommand = QStringLiteral("Найти данные сотрудника");
    l.findTitle = QStringLiteral("Поиск");
    l.listing = QStringLiteral("выборке работы по совместительству");
    l.deleting = QStringLiteral("удалении работы по совместительству");
    l.finding = QStringLiteral("поиске работы по совместительству");
    l.openOnlyToEdit = true;
    return l;
}

} // namespace

TFPlural::TFPlural(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui, QWidget *parent)
    : RegisterWindow(s, tree, ui, secondJobRegister(), deviations::SecondJobService(s).canEdit(), parent), svc_(s)
{
    // The own buttons go in the area holding the grid, after the shared add, edit and delete; the
    // stretch pushes "Отчет" and "Выход" to the far end.
    QWidget *details = table_->parentWidget();
    buttons_->addStretch(1);
    report_ = navButton(details, buttons_, QStringLiteral(" Отчет "));
    auto *exit = navButton(details, buttons_, QStringLiteral(" Выход "));
    // The report button is visible only with the 'R' right, independently of the right to edit.
    report_->setVisible(s_.keeper.hasRight(u'R'));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(report_, &QPushButton::clicked, this, [this] {
        // The empty tree makes the timesheet build its own department list; the browser's current
        // department is preset in it.
        TFPluralRep w(s_, {}, ui_, this, browser_->currentDepartment());
        w.exec();
    });
    // cellChanged also fires while the grid is being filled; commentEdited ignores those through
    // filling_.
    connect(table_, &QTableWidget::cellChanged, this, &TFPlural::commentEdited);
    // Selects the opener's current registration when it is nonzero, runs the window modally, and
    // returns its changed flag and code so the shared window can reload and return to that row.
    setWindowRunner([this](int userId, std::optional<Moment> day, qint64 current) {
        TFPluralEmp w(s_, ui_, userId, day, this);
        if (current)
            w.selectRegistration(current);
        w.exec();
        return std::make_pair(w.changed(), w.currentCode());
    });
    // keep 0: the last row becomes current.
    load();
}

TFPlural::~TFPlural() = default;

void TFPlural::readRows(int userId, const deviations::ViewInterval &view)
{
    rows_ = svc_.list(userId, view.begin(), view.end());
}

RegisterWindow::RowKey TFPlural::rowKey(int row) const
{
    const SecondJob &j = rows_[size_t(row)];
    return {j.code, j.userId, j.dat};
}

void TFPlural::showRow(int row, bool editable)
{
    fill(table_, row, rows_[size_t(row)], editable);
}

std::optional<qint64> TFPlural::firstInMonth(int userId, Moment month)
{
    const auto first = svc_.firstInMonth(userId, month);
    return first ? std::optional<qint64>(first->code) : std::nullopt;
}

void TFPlural::commentEdited(int row, int column)
{
    // Only real edits of the comment on a row that rows_ still holds are saved.
    if (filling_ || column != 5 || row < 0 || row >= int(rows_.size()))
        return;
    // A copy, so rows_ keeps the stored values until the reload replaces them.
    SecondJob j = rows_[size_t(row)];
    const QTableWidgetItem *it = table_->item(row, column);
    j.reason = it ? it->text() : QString();
    const bool ok = guarded(ui_, QStringLiteral("сохранении работы по совместительству"), [&] { svc_.save(j); });
    // The reload is deferred because the edited item is still in use by the grid. On failure it
    // reloads with the row's own code, so the stored comment comes back: a save that throws makes
    // guarded show the message and return false, and the row reappears with its old text.
    reloadLater(ok ? j.code : rows_[size_t(row)].code);
}

// ---- the timesheet window

TFPluralRep::TFPluralRep(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                         QWidget *parent, int presetDepartment)
    : QDialog(parent), s_(s), ui_(ui)
{
    setObjectName(QStringLiteral("TFPluralRep"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QStringLiteral("Табель на совместительство"));
    // The placement is remembered only when settings exist.
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("За период:"), this), 0, 0);
    month_ = new QComboBox(this);
    // Each item's data is the month number 1 to 12, which create reads back.
    for (int m = 1; m <= 12; ++m)
        month_->addItem(xlsx::monthName(xlsx::Lang::Russian, m).toLower(), m);
    year_ = new QSpinBox(this);
    year_->setRange(2000, 3000);
    auto *period = new QHBoxLayout;
    period->addWidget(month_);
    period->addWidget(year_);
    period->addStretch(1);
    g->addLayout(period, 0, 1);
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    dep_ = new QComboBox(this);
    g->addWidget(byDep_, 1, 0);
    g->addWidget(dep_, 1, 1);
    byEmp_ = new QRadioButton(QStringLiteral("По сотруднику"), this);
    emp_ = new QComboBox(this);
    g->addWidget(byEmp_, 2, 0);
    g->addWidget(emp_, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Укажите входной контур для поиска входов-выходов"), this), 3, 0, 1, 2);
    contour_ = new QComboBox(this);
    g->addWidget(contour_, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *make = navButton(this, buttons, QStringLiteral("Создать"));
    auto *exit = navButton(this, buttons, QStringLiteral("Выход"));
    g->addLayout(buttons, 5, 0, 1, 2);
    progress_ = new QProgressBar(this);
    progress_->setValue(0);
    g->addWidget(progress_, 6, 0, 1, 2);

    // The month 20 days back, the last department and contour used.
    const Moment back = s_.clock->today().addDays(-20);
    // Example: on 10 March the date 20 days back is 18 February, so February of that year is
    // preset; on 25 March it is 5 March.
    month_->setCurrentIndex(back.month() - 1);
    year_->setValue(back.year());
    // A failure here shows the message and leaves the boxes with whatever was added before it.
    guarded(ui_, QStringLiteral("открытии табеля на совместительство"), [&] {
        // With the "ALL" scope every department is built, otherwise only the codes of the work
        // departments.
        const std::vector<core::DepartmentNode> roots = tree.empty() ? core::buildDepartmentTree(
                                                            *s_.vorta, s_.keeper.workDepartments == u"ALL",
                                                            s_.keeper.workDepartments == u"ALL"
                                                                ? QList<int>{}
                                                                : core::scopeCodes(s_.keeper.workDepartments),
                                                            s_.fullDepartmentNames)
                                                                     : tree;
        // The empty first entry carries 0, meaning nothing chosen; create refuses data of 0 or
        // less.
        dep_->addItem(QString(), 0);
        for (const core::DepartmentNode *n : core::flatten(roots))
            dep_->addItem(n->text, n->code);
        emp_->addItem(QString(), 0);
        deviations::EmployeeBrowser b(s_);
        for (const deviations::BrowserEmployee &e : b.activeEmployees())
            emp_->addItem(e.fullName() + QStringLiteral(" (") + e.tabn + u')', e.userId);
        contour_->addItem(QString(), 0);
        for (const personnel::Contour &c : personnel::ContourService(s_).list())
            contour_->addItem(c.name, c.code);
    });
    const int lastDep = s_.ini ? s_.ini->readInteger(ini::kReports, QStringLiteral("Совместители отдел"), 0) : 0;
    const int lastKont = s_.ini ? s_.ini->readInteger(ini::kReports, QStringLiteral("Совместители контур"), 0) : 0;
    // A preset department wins over the remembered one; findData answers -1 for a code not in the
    // box, and max turns that into the empty entry.
    dep_->setCurrentIndex(std::max(0, dep_->findData(presetDepartment ? presetDepartment : lastDep)));
    contour_->setCurrentIndex(std::max(0, contour_->findData(lastKont)));
    byDep_->setChecked(true);

    // Choosing in one box switches the mode and empties the other, so only one selection is in
    // force when create runs.
    connect(dep_, &QComboBox::activated, this, [this] {
        byDep_->setChecked(true);
        emp_->setCurrentIndex(0);
    });
    connect(emp_, &QComboBox::activated, this, [this] {
        byEmp_->setChecked(true);
        dep_->setCurrentIndex(0);
    });
    connect(make, &QPushButton::clicked, this, [this] { create(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    // The default presenter lists the problems only when there are any, then opens the file.
    present_ = [this](const QString &path, const QStringList &messages) {
        if (!messages.isEmpty()) {
            TFErrList list(ui_, s_, this);
            list.setWindowTitle(QStringLiteral("Список ошибок при составлении отчета"));
            list.setLines(messages);
            list.exec();
        }
        openWithDesktop(ui_, path);
    };
}

QString TFPluralRep::create()
{
    QString written;
    guarded(ui_, QStringLiteral("составлении табеля на совместительство"), [&] {
        deviations::SecondJobSheetRequest req;
        // The first day of the chosen month.
        req.month = Moment::date(year_->value(), month_->currentData().toInt(), 1);
        req.contour = contour_->currentData().toInt();
        // The selection is checked before the contour, so a remembered department is written even
        // when a missing contour then stops the request; an employee is never remembered.
        if (byEmp_->isChecked()) {
            if (emp_->currentData().toInt() <= 0)
                throw UserError(deviations::kSecondJobNoEmployee);
            req.userId = emp_->currentData().toInt();
            req.selectionName = deviations::employeeName(s_, *req.userId);
        } else {
            if (dep_->currentData().toInt() <= 0)
                throw UserError(deviations::kSecondJobNoDepartment);
            req.department = dep_->currentData().toInt();
            req.selectionName = dep_->currentText().trimmed();
            if (s_.ini)
                s_.ini->writeInteger(ini::kReports, QStringLiteral("Совместители отдел"), *req.department);
        }
        if (req.contour <= 0)
            throw UserError(deviations::kSecondJobNoContour);
        if (s_.ini)
            s_.ini->writeInteger(ini::kReports, QStringLiteral("Совместители контур"), req.contour);
        const QString path = deviations::secondJobSheetPath(s_.outputFolder(), req.month, req.selectionName);
        // The busy cursor lasts until the lambda returns, covering the writing of the sheet.
        BusyCursor busy;
        const deviations::SecondJobSheet sheet = deviations::writeSecondJobSheet(s_, req, path, ui_);
        progress_->setValue(0);
        // A zero month in the result means nothing was written: the path stays empty and nothing
        // is presented.
        if (sheet.month.isZero())
            return;
        written = path;
        if (present_)
            present_(path, sheet.messages);
    });
    // Empty after any refusal or failure, as well as when nothing was written.
    return written;
}

} // namespace tabu::ui
