/*
 * Four report dialogs: worked time over a period, presence at one moment, daily absence, and
 * overtime for a year. They share a few helpers: one restores the remembered department and child
 * flag from the "Отчеты" section of the settings file, and one stores them back. Others build the
 * Create/Exit row and group radio buttons. finish shows collected errors and then opens the
 * workbook. Each create wraps its work in guarded, builds a request from the widgets, runs the
 * service under a busy cursor, takes the saved path and passes it to finish. An empty path means
 * nothing was saved.
 */
#include "eventreports/ui/worktimewindows.h"

#include "base/settings.h"
#include "core/ui/tferrlist.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "core/ui/windowregistry.h"
#include "eventreports/overtimeacc.h"
#include "eventreports/presence.h"
#include "eventreports/ui/reportwindows.h"
#include "eventreports/worked.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTime>

namespace tabu::ui {

namespace {

// The context phrase every create passes to guarded.
const QString kMakeReport = QStringLiteral("формировании отчета");
const QString kSection = QStringLiteral("Отчеты");

// An empty date field gives nullopt. TFPresent rejects that case, while the other dialogs fall
// back to a default Moment.
std::optional<Moment> fieldDate(const DateField *f)
{
    const auto d = f->date();
    return d ? Moment::fromQDate(*d) : std::nullopt;
}

// The error list is shown modally first, so it is read before the workbook opens. The two steps
// are independent: errors with an empty path show only the list, and no errors with a path only
// open the file.
void finish(core::Session &s, Interaction &ui, QWidget *parent, const QString &path, const QStringList &errors)
{
    if (!errors.isEmpty()) {
        TFErrList list(ui, s, parent);
        list.setLines(errors);
        list.exec();
    }
    if (!path.isEmpty())
        openWithDesktop(ui, path);
}

// The department remembered in the settings file, and the child-department check.
void restoreDepartment(core::Session &s, DepartmentChooser *dep, QCheckBox *children, const QString &key)
{
    // Without a settings file nothing is restored: the chooser keeps code 0 and the check box
    // keeps its state.
    if (!s.ini)
        return;
    bool ok = false;
    // A missing or non-numeric value makes ok false. A value of 0 or less is also ignored.
    const int code = s.ini->readString(kSection, key).toInt(&ok);
    if (ok && code > 0)
        dep->setDepartment(code, eventreports::departmentName(s, code));
    if (children)
        children->setChecked(s.ini->readString(kSection, QStringLiteral("Вложенные")).trimmed() == u"1");
}

void storeDepartment(core::Session &s, int dep, QCheckBox *children, const QString &key)
{
    // Nothing is stored when no department is chosen, so the previously remembered code survives a
    // run without one. The child flag is skipped too.
    if (!s.ini || dep <= 0)
        return;
    s.ini->writeString(kSection, key, QString::number(dep));
    if (children)
        s.ini->writeString(kSection, QStringLiteral("Вложенные"),
                           children->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Both buttons are parented to the dialog. The returned row still has to be added to a layout by
// the caller.
QHBoxLayout *buttons(QDialog *d, const std::function<void()> &make)
{
    auto *row = new QHBoxLayout;
    auto *create = new QPushButton(QStringLiteral("Создать"), d);
    auto *close = new QPushButton(QStringLiteral("Выход"), d);
    row->addStretch();
    row->addWidget(create);
    row->addWidget(close);
    QObject::connect(create, &QPushButton::clicked, d, make);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    return row;
}

// Radio buttons of one choice: each choice its own group, as they share one parent.
void group(QWidget *parent, std::initializer_list<QRadioButton *> buttons)
{
    // The group is parented to the dialog so it is deleted with it. QButtonGroup is exclusive by
    // default, so one checked button unchecks the others in its group only.
    auto *g = new QButtonGroup(parent);
    for (QRadioButton *b : buttons)
        g->addButton(b);
}

} // namespace

TFWorkTime::TFWorkTime(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Отчет об отработанном времени"));
    setProperty("helpContext", kHelpContext);
    from_ = new DateField(this);
    to_ = new DateField(this);
    // Both ends default to yesterday, a single-day period.
    const QDate y = s.clock->today().addDays(-1).toQDate();
    from_->setDate(y);
    to_->setDate(y);
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    own_ = new QRadioButton(QStringLiteral("По всем подотчетным подразделениям"), this);
    byDep_->setChecked(true);
    dep_ = new DepartmentChooser(s, ui, this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    detail_ = new QRadioButton(QStringLiteral("данные с детализацией по сотрудникам"), this);
    totals_ = new QRadioButton(QStringLiteral("итоговые данные по подразделеним"), this);
    detail_->setChecked(true);
    byMinutes_ = new QRadioButton(QStringLiteral("больше чем на"), this);
    byStaff_ = new QRadioButton(QStringLiteral("больше допустимых по штатному расписанию"), this);
    byStaff_->setChecked(true);
    minutes_ = new QSpinBox(this);
    // The tolerance ranges from 1 to 280 minutes and is used only when byMinutes_ is chosen.
    minutes_->setRange(1, 280);
    minutes_->setValue(1);
    restoreDepartment(s, dep_, children_, QStringLiteral("Последний отдел"));
    group(this, {byDep_, own_});
    group(this, {detail_, totals_});
    group(this, {byMinutes_, byStaff_});
    // Before grouping, all six radio buttons share one parent and auto-exclude each other.
    // Checking byStaff_ earlier therefore left detail_ and byDep_ unchecked, so each default is
    // checked again now that the groups are separate.
    byDep_->setChecked(true);
    detail_->setChecked(true);
    byStaff_->setChecked(true);

    auto *root = new QVBoxLayout(this);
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
    root->addWidget(new QLabel(QStringLiteral("Выводить:"), this));
    root->addWidget(detail_);
    root->addWidget(totals_);
    root->addWidget(new QLabel(QStringLiteral("Учитывать отклонения от графика:"), this));
    auto *mins = new QHBoxLayout;
    mins->addWidget(byMinutes_);
    mins->addWidget(minutes_);
    mins->addWidget(new QLabel(QStringLiteral("мин."), this));
    mins->addStretch();
    root->addLayout(mins);
    root->addWidget(byStaff_);
    root->addLayout(buttons(this, [this] { create(); }));
}

QString TFWorkTime::create()
{
    QString path;
    guarded(ui_, kMakeReport, [&] {
        // Remembered before the run, so it is kept even if the report then fails.
        storeDepartment(s_, dep_->department(), children_, QStringLiteral("Последний отдел"));
        eventreports::WorkedRequest r;
        r.allOwn = own_->isChecked();
        // "All own departments" sends department 0, whatever the chooser holds.
        r.department = r.allOwn ? 0 : dep_->department();
        // Sent as checked even in all-own mode; TFAbsent clears it in that case.
        r.withChildren = children_->isChecked();
        // An empty date field becomes a default Moment, and the service receives it as is.
        r.from = fieldDate(from_).value_or(Moment());
        r.to = fieldDate(to_).value_or(Moment());
        r.detail = detail_->isChecked();
        // When byStaff_ is chosen, the field keeps the request's own default.
        if (byMinutes_->isChecked())
            r.toleranceMinutes = minutes_->value();
        QStringList errors;
        {
            // Kept in an inner block so the busy cursor ends before finish shows the error list or
            // opens the file.
            BusyCursor busy;
            path = eventreports::WorkedService(s_).make(r, ui_, &errors);
        }
        finish(s_, ui_, this, path, errors);
    });
    return path;
}

TFPresent::TFPresent(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Наличие сотрудников на рабочих местах"));
    setProperty("helpContext", kHelpContext);
    date_ = new DateField(this);
    date_->setDate(s.clock->today().toQDate());
    time_ = new QLineEdit(this);
    // The blank character is '_'. The time starts as 00:00.
    time_->setInputMask(QStringLiteral("90:00;_"));
    time_->setText(QStringLiteral("00:00"));
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    own_ = new QRadioButton(QStringLiteral("По всем подотчетным сотрудникам"), this);
    // No QButtonGroup is used here: these are the dialog's only two radio buttons, so their shared
    // parent makes them exclusive.
    byDep_->setChecked(true);
    dep_ = new DepartmentChooser(s, ui, this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    restoreDepartment(s, dep_, children_, QStringLiteral("Последний отдел"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Укажите отчетное время:"), this));
    auto *when = new QHBoxLayout;
    when->addWidget(new QLabel(QStringLiteral("Дата"), this));
    when->addWidget(date_);
    when->addWidget(new QLabel(QStringLiteral("Время"), this));
    when->addWidget(time_);
    when->addStretch();
    root->addLayout(when);
    root->addWidget(byDep_);
    root->addWidget(own_);
    root->addWidget(dep_);
    root->addWidget(children_);
    root->addLayout(buttons(this, [this] { create(); }));
}

QString TFPresent::create()
{
    QString path;
    guarded(ui_, kMakeReport, [&] {
        storeDepartment(s_, dep_->department(), children_, QStringLiteral("Последний отдел"));
        // Spaces in the entered text become '0' before it is parsed as HH:mm. A time that still
        // fails, such as 25:00, or an empty date stops with a warning and no report.
        const QTime t = QTime::fromString(time_->text().replace(u' ', u'0'), QStringLiteral("HH:mm"));
        const auto d = fieldDate(date_);
        if (!t.isValid() || !d) {
            ui_.warn(QStringLiteral("Некорректные дата-время!"));
            return;
        }
        eventreports::PresenceRequest r;
        r.allOwn = own_->isChecked();
        r.department = r.allOwn ? 0 : dep_->department();
        r.withChildren = children_->isChecked();
        // Hours and minutes are added to the chosen date: 08:30 adds 8 h 30 min.
        r.moment = *d + Duration::hm(t.hour(), t.minute());
        QStringList errors;
        {
            BusyCursor busy;
            eventreports::PresenceService svc(s_);
            const eventreports::PresenceReport rep = svc.presence(r);
            // The errors are taken from the report before saving, so they are shown even when
            // saveReport writes nothing.
            errors = rep.errors;
            path = eventreports::saveReport(s_, eventreports::PresenceService::presenceWorkbook(rep),
                                            s_.outputFolder(),
                                            eventreports::PresenceService::presenceBaseName(rep), ui_);
        }
        finish(s_, ui_, this, path, errors);
    });
    return path;
}

TFAbsent::TFAbsent(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Суточный рапорт об отсутствующих"));
    setProperty("helpContext", kHelpContext);
    date_ = new DateField(this);
    date_->setDate(s.clock->today().toQDate());
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    own_ = new QRadioButton(QStringLiteral("По всем подотчетным сотрудникам"), this);
    own_->setChecked(true);
    dep_ = new DepartmentChooser(s, ui, this);
    children_ = new QCheckBox(QStringLiteral("Включая дочерние подразделения"), this);
    bySchedule_ = new QRadioButton(QStringLiteral("с учетом рабочего графика"), this);
    noSchedule_ = new QRadioButton(QStringLiteral("без учета рабочего графика"), this);
    bySchedule_->setChecked(true);
    group(this, {byDep_, own_});
    group(this, {bySchedule_, noSchedule_});
    // Re-checked after grouping: while the four buttons still shared one parent, checking
    // bySchedule_ had unchecked own_.
    own_->setChecked(true);
    bySchedule_->setChecked(true);
    auto *root = new QVBoxLayout(this);
    auto *when = new QHBoxLayout;
    when->addWidget(new QLabel(QStringLiteral("Укажите рассчетную дату:"), this));
    when->addWidget(date_);
    when->addStretch();
    root->addLayout(when);
    root->addWidget(byDep_);
    root->addWidget(own_);
    root->addWidget(dep_);
    root->addWidget(children_);
    root->addWidget(bySchedule_);
    root->addWidget(noSchedule_);
    root->addLayout(buttons(this, [this] { create(); }));
}

QString TFAbsent::create()
{
    QString path;
    guarded(ui_, kMakeReport, [&] {
        eventreports::DailyAbsenceRequest r;
        r.allOwn = own_->isChecked();
        r.department = r.allOwn ? 0 : dep_->department();
        // Child departments count only when one department is chosen; all-own mode always sends
        // false.
        r.withChildren = !r.allOwn && children_->isChecked();
        r.date = fieldDate(date_).value_or(Moment());
        r.bySchedule = bySchedule_->isChecked();
        QStringList errors;
        {
            BusyCursor busy;
            eventreports::PresenceService svc(s_);
            const eventreports::DailyAbsenceReport rep = svc.dailyAbsence(r);
            errors = rep.errors;
            path = eventreports::saveReport(s_, eventreports::PresenceService::dailyAbsenceWorkbook(rep),
                                            s_.outputFolder(),
                                            eventreports::PresenceService::dailyAbsenceBaseName(rep), ui_);
        }
        finish(s_, ui_, this, path, errors);
    });
    return path;
}

TFOverWork::TFOverWork(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui)
{
    setWindowTitle(QStringLiteral("Учет переработок"));
    setProperty("helpContext", kHelpContext);
    year_ = new QSpinBox(this);
    year_->setRange(2000, 3000);
    // The default is a fixed year and is not taken from the clock.
    year_->setValue(2010);
    byDep_ = new QRadioButton(QStringLiteral("По подразделению"), this);
    byEmployee_ = new QRadioButton(QStringLiteral("По сотруднику"), this);
    byDep_->setChecked(true);
    group(this, {byDep_, byEmployee_});
    dep_ = new DepartmentChooser(s, ui, this);
    employee_ = new QLineEdit(this);
    employee_->setPlaceholderText(QStringLiteral("код сотрудника"));
    // Accepts whole positive codes while typing. An empty field passes the validator but becomes 0
    // in create.
    employee_->setValidator(new QIntValidator(1, 1 << 30, employee_));
    // Overtime remembers only its department, under its own key, and has no child flag.
    restoreDepartment(s, dep_, nullptr, QStringLiteral("Переработки отдел"));
    // textEdited fires only on user typing, so typing a code switches the choice to the employee
    // while programmatic text changes do not.
    connect(employee_, &QLineEdit::textEdited, this, [this] { byEmployee_->setChecked(true); });
    auto *note = new QLabel(QStringLiteral(
                                "ВНИМАНИЕ! Для формирования отчета должен быть составлен типовой \n"
                                "рабочий график на расчетный год.\n"
                                "Расчет будет выполнен только по тем месяцам, за которые сформированы \n"
                                "табеля по выбранному подразделению или сотруднику.\n\n"
                                "При расчете нормы исключаются дни, когда сотрудник был освобожден от \n"
                                "выполнения своих трудовых обязанностей."),
                            this);
    // Disabled only to dim the note's text.
    note->setEnabled(false);
    auto *root = new QVBoxLayout(this);
    root->addWidget(note);
    auto *y = new QHBoxLayout;
    y->addWidget(new QLabel(QStringLiteral("За"), this));
    y->addWidget(year_);
    y->addWidget(new QLabel(QStringLiteral("год"), this));
    y->addStretch();
    root->addLayout(y);
    root->addWidget(byDep_);
    root->addWidget(dep_);
    root->addWidget(byEmployee_);
    root->addWidget(employee_);
    root->addLayout(buttons(this, [this] { create(); }));
}

QString TFOverWork::create()
{
    QString path;
    guarded(ui_, kMakeReport, [&] {
        eventreports::OvertimeRequest r;
        r.year = year_->value();
        if (byEmployee_->isChecked()) {
            // An empty or invalid field gives 0. The department is then left at the request
            // default.
            r.employee = employee_->text().toInt();
        } else {
            r.department = dep_->department();
            // Stored only in department mode, so choosing an employee keeps the last remembered
            // department.
            storeDepartment(s_, r.department, nullptr, QStringLiteral("Переработки отдел"));
        }
        {
            BusyCursor busy;
            eventreports::OvertimeService svc(s_);
            const eventreports::OvertimeReport rep = svc.build(r);
            path = eventreports::saveReport(s_, eventreports::OvertimeService::workbook(rep),
                                            s_.outputFolder(),
                                            eventreports::OvertimeService::baseName(rep), ui_);
        }
        // The overtime service returns no error list, so finish here only opens the file.
        finish(s_, ui_, this, path, {});
    });
    return path;
}

void registerWorkTimeWindows()
{
    // As elsewhere, each command builds a fresh modal dialog that lives only while exec runs.
    registerWindow(core::Cmd::ReportWorkedTime, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFWorkTime w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ReportPresence, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFPresent w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ReportDailyAbsence, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFAbsent w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ReportOvertime, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFOverWork w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
