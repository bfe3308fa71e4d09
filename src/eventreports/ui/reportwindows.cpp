/*
 * Dialogs that gather report settings and hand them to the eventreports services. Each constructor
 * builds its widgets and sets default dates from the session clock. The make button packs the
 * choices into a request, runs the service inside guarded under a busy cursor, and passes the
 * saved path and any messages to finish. DepartmentChooser is the shared department picker: it
 * holds a code and a name and emits changed, which TFTabInOut uses to rebuild its employee list.
 * TFLate and TFSumZvit restore their department and children flag from the session ini when built,
 * and write them back only when a report is made by department. TFInOutMan keeps the result of
 * execute in report_, and its text and workbook exports do nothing until an execute has succeeded.
 */
#include "eventreports/ui/reportwindows.h"

#include "base/settings.h"
#include "core/timekeepers.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/tferrlist.h"
#include "core/ui/tfmain.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "eventreports/inout.h"
#include "eventreports/violators.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace tabu::ui {

namespace {

// Action phrase that the create methods of TFTabInOut, TFLate and TFSumZvit all pass to guarded.
const QString kMakeReport = QStringLiteral("формировании отчета");

// Reuses the tree already built by an enclosing TFMain, found by walking up the parent chain. Only
// when no ancestor is a TFMain does it build a tree from the session.
std::vector<core::DepartmentNode> departmentTree(core::Session &s, QWidget *parent)
{
    for (QWidget *w = parent; w; w = w->parentWidget())
        if (auto *main = qobject_cast<TFMain *>(w))
            return main->departments();
    // A workDepartments value of "ALL" builds the tree without a code filter (an empty list). Any
    // other value is narrowed to the codes that scopeCodes reads from it.
    const bool all = s.keeper.workDepartments == u"ALL";
    return core::buildDepartmentTree(*s.vorta, all, all ? QList<int>{} : core::scopeCodes(s.keeper.workDepartments),
                                     s.fullDepartmentNames);
}

// Every default date in these dialogs comes from the session clock through this helper, not from
// the system date.
Moment today(const core::Session &s)
{
    return s.clock->today();
}

// An empty or invalid field gives nullopt. Callers turn that into a default Moment with value_or,
// so a report can still run with a blank date.
std::optional<Moment> fieldDate(const DateField *f)
{
    const auto d = f->date();
    return d ? Moment::fromQDate(*d) : std::nullopt;
}

// Shows the collected messages and opens the workbook.
void finish(core::Session &s, Interaction &ui, QWidget *parent, const QString &path, const QStringList &errors)
{
    // The message list is modal, so the report file opens only after the user closes it. An empty
    // path, meaning nothing was saved, skips the opening step but still shows the messages.
    if (!errors.isEmpty()) {
        TFErrList list(ui, s, parent);
        list.setLines(errors);
        list.exec();
    }
    if (!path.isEmpty())
        openWithDesktop(ui, path);
}

// Minute tolerance box allowing -120 to 280 and starting at 1. Its value is read only when the
// matching "more than" radio button is checked; otherwise the tolerance stays at its default.
QSpinBox *minutesBox(QWidget *parent)
{
    auto *b = new QSpinBox(parent);
    b->setRange(-120, 280);
    b->setValue(1);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------

DepartmentChooser::DepartmentChooser(core::Session &s, Interaction &ui, QWidget *parent)
    : QWidget(parent), s_(s), ui_(ui), name_(new QLabel(this))
{
    // Zero margins let the chooser line up with the other fields when it sits inside a form row.
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    name_->setFrameShape(QFrame::StyledPanel);
    name_->setMinimumWidth(260);
    auto *find = new QPushButton(QStringLiteral("..."), this);
    find->setToolTip(QStringLiteral("Поиск подразделения в структуре предприятия"));
    l->addWidget(name_, 1);
    l->addWidget(find);
    connect(find, &QPushButton::clicked, this, [this] {
        // Cancelling the picker returns nothing and keeps the current department. Errors while
        // building the tree or picking are reported through guarded rather than escaping the click
        // handler.
        guarded(ui_, QStringLiteral("выборе подразделения"), [&] {
            if (const auto c = TFDepPicker::pick(departmentTree(s_, this), ui_, this, s_.ini))
                setDepartment(c->first, c->second);
        });
    });
}

// Emits changed on every call, even when the code is unchanged, so listeners such as TFTabInOut
// always reload. The restoring constructors of TFLate and TFSumZvit call this before connecting
// anything to changed.
void DepartmentChooser::setDepartment(int code, const QString &name)
{
    code_ = code;
    name_->setText(name);
    emit changed();
}

// ---------------------------------------------------------------------------------------

TFTabInOut::TFTabInOut(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Отчет \"табель приход-уход\""));
    setProperty("helpContext", kHelpContext);
    auto *form = new QFormLayout;
    dep_ = new DepartmentChooser(s, ui, this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    month_ = new QComboBox(this);
    // The blank first item makes index 0 mean "no month", so the indexes 1 to 12 equal the month
    // numbers. create and reloadEmployees rely on an index of 0 or less meaning no month was
    // chosen.
    month_->addItem(QString());
    for (int m = 1; m <= 12; ++m)
        month_->addItem(xlsx::monthName(xlsx::Lang::Russian, m), m);
    year_ = new QSpinBox(this);
    year_->setRange(2000, 2100);
    const Moment now = today(s);
    // This works because index equals month number: a date in March selects index 3.
    month_->setCurrentIndex(now.month());
    year_->setValue(now.year());
    form->addRow(QStringLiteral("Подразделение:"), dep_);
    form->addRow(QString(), children_);
    form->addRow(QStringLiteral("Месяц:"), month_);
    form->addRow(QStringLiteral("Год:"), year_);

    auto *scope = new QGroupBox(this);
    auto *sl = new QVBoxLayout(scope);
    forAll_ = new QRadioButton(QStringLiteral("для всех сотрудников подразделения"), scope);
    forEmployee_ = new QRadioButton(QStringLiteral("для сотрудника"), scope);
    employee_ = new QComboBox(scope);
    forAll_->setChecked(true);
    sl->addWidget(forAll_);
    sl->addWidget(forEmployee_);
    sl->addWidget(employee_);

    auto *layout = new QGroupBox(this);
    auto *ll = new QVBoxLayout(layout);
    twoRows_ = new QRadioButton(QStringLiteral("в две строки"), layout);
    oneRow_ = new QRadioButton(QStringLiteral("в одну строку"), layout);
    oneRow_->setChecked(true);
    ll->addWidget(twoRows_);
    ll->addWidget(oneRow_);

    auto *mode = new QGroupBox(this);
    auto *ml = new QVBoxLayout(mode);
    bySchedule_ = new QRadioButton(QStringLiteral("с учетом рабочего графика"), mode);
    noSchedule_ = new QRadioButton(QStringLiteral("без учета рабочего графика"), mode);
    bySchedule_->setChecked(true);
    ml->addWidget(bySchedule_);
    ml->addWidget(noSchedule_);

    auto *make = new QPushButton(QStringLiteral("Создать"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make);
    buttons->addWidget(close);

    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(scope);
    auto *row = new QHBoxLayout;
    row->addWidget(layout);
    row->addWidget(mode);
    root->addLayout(row);
    root->addLayout(buttons);

    // Signals are connected only after the defaults are set, so setting the month and year above
    // does not trigger a reload. Any later change to department, month, year or the children flag
    // clears the employee list and refills it.
    auto reload = [this] { reloadEmployees(); };
    connect(dep_, &DepartmentChooser::changed, this, reload);
    connect(month_, &QComboBox::currentIndexChanged, this, reload);
    connect(year_, &QSpinBox::valueChanged, this, reload);
    connect(children_, &QCheckBox::toggled, this, reload);
    // activated fires only on a user's choice, not on the program's setCurrentIndex calls. Picking
    // a name switches to single-employee mode and unticks the children flag.
    connect(employee_, &QComboBox::activated, this, [this] {
        forEmployee_->setChecked(true);
        children_->setChecked(false);
    });
    // Returning to all-employees mode clears the selection, so a later switch back forces a fresh
    // choice.
    connect(forAll_, &QRadioButton::clicked, this, [this] { employee_->setCurrentIndex(-1); });
    connect(make, &QPushButton::clicked, this, [this] { create(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFTabInOut::reloadEmployees()
{
    employee_->clear();
    // Without a department (code 0 or less) or a month, the list stays empty.
    if (dep_->department() <= 0 || month_->currentIndex() <= 0)
        return;
    guarded(ui_, QStringLiteral("загрузке списка сотрудников"), [&] {
        BusyCursor busy;
        // The list covers the whole chosen month, from the first day to the day before the first
        // of the next month. For example, February 2023 gives 1 Feb to 28 Feb 2023.
        const Moment first = Moment::date(year_->value(), month_->currentIndex(), 1);
        for (const auto &p : eventreports::peopleOf(s_, dep_->department(), first, first.addMonths(1).addDays(-1)))
            employee_->addItem(p.fio, p.id);
        // Nothing is preselected, so create warns until the user picks an employee.
        employee_->setCurrentIndex(-1);
    });
}

QString TFTabInOut::create()
{
    QString path;
    // The month and employee checks warn and return an empty path before anything runs. The
    // department check is instead thrown inside guarded as a UserError.
    if (month_->currentIndex() <= 0) {
        ui_.warn(QStringLiteral("Не указан месяц!"));
        return path;
    }
    if (forEmployee_->isChecked() && employee_->currentIndex() < 0) {
        ui_.warn(QStringLiteral("Выберите сотрудника!"));
        return path;
    }
    guarded(ui_, kMakeReport, [&] {
        eventreports::InOutRequest r;
        r.department = dep_->department();
        r.withChildren = children_->isChecked();
        r.month = Moment::date(year_->value(), month_->currentIndex(), 1);
        if (forEmployee_->isChecked())
            r.employee = employee_->currentData().toInt();
        r.twoRows = twoRows_->isChecked();
        r.bySchedule = bySchedule_->isChecked();
        // Name sorting is on only when the ini holds exactly "FIO" after trimming. Without an ini,
        // the request keeps its default.
        if (s_.ini)
            r.sortByName = s_.ini->readString(ini::kReports, QStringLiteral("Сортировка")).trimmed() == u"FIO";
        if (r.department <= 0)
            throw UserError(QStringLiteral("Укажите подразделение!"));
        QStringList errors;
        {
            BusyCursor busy;
            path = eventreports::InOutService(s_).make(r, ui_, &errors);
        }
        finish(s_, ui_, this, path, errors);
    });
    return path;
}

// ---------------------------------------------------------------------------------------

TFLate::TFLate(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Списки нарушителей трудовой дисциплины"));
    setProperty("helpContext", kHelpContext);
    date_ = new DateField(this);
    // Defaults to yesterday by the session clock.
    date_->setDate(today(s).addDays(-1).toQDate());
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    own_ = new QRadioButton(QStringLiteral("По всем подотчетным сотрудникам"), this);
    byDep_->setChecked(true);
    dep_ = new DepartmentChooser(s, ui, this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    // Reporting over all own employees does not use the children flag, so switching to it unticks
    // the box.
    connect(own_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            children_->setChecked(false);
    });

    auto *late = new QGroupBox(QStringLiteral("Учитывать опоздание"), this);
    auto *lg = new QGridLayout(late);
    lateMin_ = new QRadioButton(QStringLiteral("больше чем на"), late);
    lateValue_ = minutesBox(late);
    lateStaff_ = new QRadioButton(QStringLiteral("больше допустимого по штатному расписанию"), late);
    lateStaff_->setChecked(true);
    lg->addWidget(lateMin_, 0, 0);
    lg->addWidget(lateValue_, 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("мин."), late), 0, 2);
    lg->addWidget(lateStaff_, 1, 0, 1, 3);

    auto *early = new QGroupBox(QStringLiteral("Считать нарушением уход"), this);
    auto *eg = new QGridLayout(early);
    earlyMin_ = new QRadioButton(QStringLiteral("раньше более чем на"), early);
    earlyValue_ = minutesBox(early);
    earlyStaff_ = new QRadioButton(QStringLiteral("раньше допустимого по штатному расписанию"), early);
    earlyStaff_->setChecked(true);
    eg->addWidget(earlyMin_, 0, 0);
    eg->addWidget(earlyValue_, 0, 1);
    eg->addWidget(new QLabel(QStringLiteral("мин."), early), 0, 2);
    eg->addWidget(earlyStaff_, 1, 0, 1, 3);

    // Restores the last department only when the saved value parses as a positive integer. The
    // children flag is on only for a trimmed "1". These keys live in the ini::kReports section,
    // not in TFSumZvit's own section.
    if (s.ini) {
        const QString last = s.ini->readString(ini::kReports, QStringLiteral("Последний отдел"));
        bool ok = false;
        const int code = last.toInt(&ok);
        if (ok && code > 0)
            dep_->setDepartment(code, eventreports::departmentName(s, code));
        children_->setChecked(s.ini->readString(ini::kReports, QStringLiteral("Вложенные")).trimmed() == u"1");
    }

    auto *make = new QPushButton(QStringLiteral("Создать"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Укажите рассчетную дату:"), date_);
    root->addLayout(form);
    root->addWidget(byDep_);
    root->addWidget(own_);
    root->addWidget(dep_);
    root->addWidget(children_);
    root->addWidget(late);
    root->addWidget(early);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make);
    buttons->addWidget(close);
    root->addLayout(buttons);
    connect(make, &QPushButton::clicked, this, [this] { create(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFLate::create()
{
    QString path;
    guarded(ui_, kMakeReport, [&] {
        // Settings are saved before the report runs, so they persist even if it fails. They are
        // saved only in by-department mode with a department chosen.
        if (s_.ini && byDep_->isChecked() && dep_->department() > 0) {
            s_.ini->writeString(ini::kReports, QStringLiteral("Последний отдел"),
                           QString::number(dep_->department()));
            s_.ini->writeString(ini::kReports, QStringLiteral("Вложенные"),
                           children_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        const auto date = fieldDate(date_);
        eventreports::DepartmentChoice d;
        d.ownDepartments = own_->isChecked();
        // In own-employees mode the department code is forced to 0, whatever the chooser holds.
        d.department = d.ownDepartments ? 0 : dep_->department();
        d.withChildren = children_->isChecked();
        eventreports::Tolerances t;
        // A tolerance is set only when its "more than" option is chosen. Otherwise the Tolerances
        // default stands, which the radio labels tie to the staff schedule.
        if (lateMin_->isChecked())
            t.lateMinutes = lateValue_->value();
        if (earlyMin_->isChecked())
            t.earlyMinutes = earlyValue_->value();
        eventreports::ViolatorService svc(s_);
        QStringList errors;
        {
            BusyCursor busy;
            // latestExit is read from the session on each run, inside the busy cursor, with the
            // other slow work.
            t.latestExit = eventreports::latestExitAfterEnd(s_);
            // A blank date becomes a default Moment rather than stopping the run. The errors the
            // service collects are copied out so finish can show them after the cursor is
            // restored.
            const eventreports::ViolatorLists l = svc.lists(date.value_or(Moment()), d, t);
            errors = l.errors;
            path = eventreports::saveReport(s_, eventreports::ViolatorService::listsWorkbook(l),
                                            s_.outputFolder(),
                                            eventreports::ViolatorService::listsBaseName(l), ui_);
        }
        finish(s_, ui_, this, path, errors);
    });
    return path;
}

// ---------------------------------------------------------------------------------------

TFSumZvit::TFSumZvit(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Итоговый отчет о нарушителях за период"));
    setProperty("helpContext", kHelpContext);
    from_ = new DateField(this);
    to_ = new DateField(this);
    // Both ends of the period default to yesterday, giving a one-day period.
    const QDate y = today(s).addDays(-1).toQDate();
    from_->setDate(y);
    to_->setDate(y);
    // The start never after the end.
    connect(from_, &QLineEdit::editingFinished, this, [this] {
        // Raising the start past the end moves the end up. For example, a start of 10.05 with an
        // end of 05.05 makes the end 10.05; an empty end is filled from the start too.
        const auto a = from_->date(), b = to_->date();
        if (a && (!b || *b < *a))
            to_->setDate(*a);
    });
    connect(to_, &QLineEdit::editingFinished, this, [this] {
        // The mirror of the rule above: lowering the end below the start, or filling an end while
        // the start is empty, moves the start to the end.
        const auto a = from_->date(), b = to_->date();
        if (b && (!a || *b < *a))
            from_->setDate(*b);
    });
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    own_ = new QRadioButton(QStringLiteral("По всем подотчетным подразделениям"), this);
    byDep_->setChecked(true);
    dep_ = new DepartmentChooser(s, ui, this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    // This dialog keeps its department and children flag in its own "TFSumZvit" ini section, apart
    // from TFLate's.
    if (s.ini) {
        bool ok = false;
        const int code = s.ini->readString(QStringLiteral("TFSumZvit"), QStringLiteral("Отдел")).toInt(&ok);
        if (ok && code > 0)
            dep_->setDepartment(code, eventreports::departmentName(s, code));
        children_->setChecked(s.ini->readString(QStringLiteral("TFSumZvit"), QStringLiteral("Вложенные")).trimmed()
                              == u"1");
    }
    auto *make = new QPushButton(QStringLiteral("Создать"), this);
    auto *close = new QPushButton(QStringLiteral("Выход"), this);
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Укажите отчетный период:"), this));
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("с"), this));
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("по"), this));
    period->addWidget(to_);
    period->addStretch();
    root->addLayout(period);
    root->addWidget(byDep_);
    root->addWidget(own_);
    root->addWidget(dep_);
    root->addWidget(children_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make);
    buttons->addWidget(close);
    root->addLayout(buttons);
    connect(make, &QPushButton::clicked, this, [this] { create(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFSumZvit::create()
{
    QString path;
    guarded(ui_, kMakeReport, [&] {
        // As in TFLate, the choice is saved before the report runs and only in by-department mode
        // with a positive department code.
        if (s_.ini && byDep_->isChecked() && dep_->department() > 0) {
            s_.ini->writeString(QStringLiteral("TFSumZvit"), QStringLiteral("Отдел"),
                           QString::number(dep_->department()));
            s_.ini->writeString(QStringLiteral("TFSumZvit"), QStringLiteral("Вложенные"),
                           children_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        eventreports::DepartmentChoice d;
        d.ownDepartments = own_->isChecked();
        d.department = d.ownDepartments ? 0 : dep_->department();
        d.withChildren = children_->isChecked();
        QStringList errors;
        {
            BusyCursor busy;
            eventreports::ViolatorService svc(s_);
            const eventreports::ViolatorSummary sum =
                svc.summary(fieldDate(from_).value_or(Moment()), fieldDate(to_).value_or(Moment()), d);
            errors = sum.errors;
            path = eventreports::saveReport(s_, eventreports::ViolatorService::summaryWorkbook(sum),
                                            s_.outputFolder(),
                                            eventreports::ViolatorService::summaryBaseName(sum), ui_);
        }
        finish(s_, ui_, this, path, errors);
    });
    return path;
}

// ---------------------------------------------------------------------------------------

TFInOutMan::TFInOutMan(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Информация о входах/выходах человека"));
    setProperty("helpContext", kHelpContext);
    byName_ = new QComboBox(this);
    byTabn_ = new QComboBox(this);
    // Loads every person returned for department code 0 over 1900 to 9999, once per dialog. If
    // loading fails, guarded reports it and both pickers stay empty.
    guarded(ui_, QStringLiteral("загрузке списка сотрудников"), [&] {
        people_ = eventreports::peopleOf(s_, 0, Moment::date(1900, 1, 1), Moment::date(9999, 12, 31));
    });
    // Both pickers are filled from the same list in the same order, so index i names the same
    // person in each, and both store the person's id as item data.
    for (const auto &p : people_) {
        byName_->addItem(p.fio, p.id);
        byTabn_->addItem(p.tabn, p.id);
    }
    byName_->setCurrentIndex(-1);
    byTabn_->setCurrentIndex(-1);
    // The two pickers follow each other.
    connect(byName_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (byTabn_->currentIndex() != i)
            byTabn_->setCurrentIndex(i);
    });
    connect(byTabn_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (byName_->currentIndex() != i)
            byName_->setCurrentIndex(i);
    });
    from_ = new DateField(this);
    to_ = new DateField(this, true);
    const Moment now = today(s);
    from_->setDate(now.addDays(-7).toQDate());
    to_->setDate(now.toQDate());
    // Only the start pushes the end forward here; editing the end never moves the start, unlike
    // TFSumZvit.
    connect(from_, &QLineEdit::editingFinished, this, [this] {
        const auto a = from_->date(), b = to_->date();
        if (a && (!b || *b < *a))
            to_->setDate(*a);
    });
    allowed_ = new QCheckBox(QStringLiteral("Показать события \"разрешен вход\" и \"разрешен выход\""), this);
    grid_ = new QTableWidget(0, 4, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Вход/Выход"), QStringLiteral("Турникет"),
                                      QStringLiteral("Комментарий СКУД Ворта")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The grid is hidden and both exports disabled until execute succeeds, because both exports
    // need report_.
    grid_->setVisible(false);

    auto *run = new QPushButton(QStringLiteral("Выполнить - F9"), this);
    textButton_ = new QPushButton(QStringLiteral("В текстовый файл - F4"), this);
    excelButton_ = new QPushButton(QStringLiteral("В MSExcel"), this);
    auto *close = new QPushButton(QStringLiteral("Выход - Esc"), this);
    textButton_->setEnabled(false);
    excelButton_->setEnabled(false);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Сотрудник:"), byName_);
    form->addRow(QStringLiteral("Таб.номер:"), byTabn_);
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("с"), this));
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("по"), this));
    period->addWidget(to_);
    period->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(run);
    buttons->addWidget(textButton_);
    buttons->addWidget(excelButton_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(period);
    root->addWidget(allowed_);
    root->addWidget(grid_, 1);
    root->addLayout(buttons);
    resize(720, 480);

    // The shortcuts are actions on the dialog itself, so they work wherever focus is.
    // ActionsContextMenu also lists them in the right-click menu.
    auto *f9 = new QAction(QStringLiteral("Выполнить"), this);
    f9->setShortcut(Qt::Key_F9);
    auto *f4 = new QAction(QStringLiteral("Вывести в текстовый файл"), this);
    f4->setShortcut(Qt::Key_F4);
    auto *esc = new QAction(QStringLiteral("Выход"), this);
    esc->setShortcut(Qt::Key_Escape);
    for (QAction *a : {f9, f4, esc})
        addAction(a);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(f9, &QAction::triggered, this, [this] { execute(); });
    connect(run, &QPushButton::clicked, this, [this] { execute(); });
    connect(f4, &QAction::triggered, this, [this] { toTextFile(); });
    connect(textButton_, &QPushButton::clicked, this, [this] { toTextFile(); });
    connect(excelButton_, &QPushButton::clicked, this, [this] { toWorkbook(); });
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFInOutMan::setEmployee(int userId)
{
    // findData gives -1 for an unknown id, which clears the name picker and, through the sync, the
    // number picker.
    byName_->setCurrentIndex(byName_->findData(userId));
}

void TFInOutMan::setPeriod(Moment from, Moment to)
{
    // Setting the dates in code does not emit editingFinished, so the start-before-end adjustment
    // is not applied here.
    from_->setDate(from.toQDate());
    to_->setDate(to.toQDate());
}

bool TFInOutMan::execute()
{
    // Clears the old result and table first, so a failed run leaves no stale rows and no enabled
    // exports.
    report_.reset();
    grid_->setRowCount(0);
    grid_->setVisible(false);
    textButton_->setEnabled(false);
    excelButton_->setEnabled(false);
    // Returns guarded's result to the caller.
    return guarded(ui_, QStringLiteral("чтении событий"), [&] {
        // The user id comes from the name picker's item data; no selection gives 0, which is
        // rejected below.
        const int user = byName_->currentIndex() >= 0 ? byName_->currentData().toInt() : 0;
        if (user <= 0)
            throw UserError(QStringLiteral("Выберите сотрудника!"));
        BusyCursor busy;
        // Blank dates become default Moments. The checkbox adds the "entry allowed" and "exit
        // allowed" events to the load.
        report_ = eventreports::EntriesService(s_).load(user, fieldDate(from_).value_or(Moment()),
                                                        fieldDate(to_).value_or(Moment()), allowed_->isChecked());
        // One table row per event, in the order the service returns them.
        grid_->setRowCount(int(report_->events.size()));
        int row = 0;
        for (const auto &e : report_->events) {
            grid_->setItem(row, 0, new QTableWidgetItem(e.dt.toString(u"dd.MM.yyyy hh:mm")));
            grid_->setItem(row, 1, new QTableWidgetItem(e.kind));
            grid_->setItem(row, 2, new QTableWidgetItem(e.turnstile));
            grid_->setItem(row, 3, new QTableWidgetItem(e.comment));
            ++row;
        }
        grid_->resizeColumnsToContents();
        grid_->setVisible(true);
        textButton_->setEnabled(true);
        excelButton_->setEnabled(true);
    });
}

void TFInOutMan::toTextFile()
{
    // Does nothing before a successful execute.
    if (!report_)
        return;
    guarded(ui_, QStringLiteral("выводе в текстовый файл"), [&] {
        TFErrList list(ui_, s_, this);
        list.setWindowTitle(QStringLiteral("Информация о входах/выходах сотрудника"));
        // The lines come from the kept report with the session's today passed along. The suggested
        // file name is built under the program folder.
        list.setLines(eventreports::EntriesService::textLines(*report_, today(s_)));
        list.setSuggestedFileName(eventreports::EntriesService::textPath(s_.programFolder, *report_));
        list.exec();
    });
}

// Returns the saved path, or an empty string when there is no report or saving failed.
QString TFInOutMan::toWorkbook()
{
    QString path;
    if (!report_)
        return path;
    guarded(ui_, QStringLiteral("выводе в MSExcel"), [&] {
        BusyCursor busy;
        path = eventreports::saveReport(s_, eventreports::EntriesService::workbook(*report_),
                                        s_.outputFolder(),
                                        eventreports::EntriesService::workbookBaseName(*report_), ui_);
    });
    // The workbook opens outside guarded and only when a path came back. Unlike finish, no message
    // list is shown here.
    if (!path.isEmpty())
        openWithDesktop(ui_, path);
    return path;
}

} // namespace tabu::ui
