/*
 * The error-processing window for one employee's calculated day. It shows the stored plan and fact
 * rows, the day's error lines, the planned day from the schedule, leave passes, overtime and door
 * events. The constructor only builds widgets, and manualCreate must then load the data and decide
 * what may be edited. Every register edit goes through correct(), which runs the change inside
 * svc_.editAndRecalculate and then reloads the timesheet, errors, passes and overtime. Unsaved
 * planned-day edits are tracked by planPending_, and settlePlan() resolves them before exit,
 * recalculation or marking the error as processed.
 */
#include "timesheet/ui/tfcorrecterr.h"

#include "base/errors.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"
#include "timesheet/departmentday.h"

#ifdef TABULON_DAYTAB_DEVIATIONS
#include "deviations/leavepass.h"
#include "deviations/leavepassday.h"
#include "deviations/overtime.h"
#endif
#ifdef TABULON_DAYTAB_SCHEDULES
#include "schedules/employeeschedule.h"
#include "schedules/shifttemplates.h"
#include "schedules/ui/tfshablpick.h"
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// Builds a read-only table that selects one whole row at a time and stretches its last column. The
// rows argument presets the row count, which the plan/fact table uses to get its fixed two rows.
QTableWidget *grid(QWidget *parent, const QStringList &titles, int rows = 0)
{
    auto *g = new QTableWidget(rows, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Each call creates a new item, and the table takes ownership of it under Qt's setItem rule.
void put(QTableWidget *g, int r, int c, const QString &text)
{
    g->setItem(r, c, new QTableWidgetItem(text));
}

QString hm(Duration d)
{
    return d.toHMM();
}

// Planned-day and deviation rules give "leave the time of a day" as a duration from 00:00.
Duration timeOfDay(Moment m)
{
    // Example: 12.03 14:30 minus 12.03 00:00 gives a duration of 14:30.
    return m - m.startOfDay();
}

// A read-only holder in place of a register that is not in this build.
[[maybe_unused]] const QString kNotBuilt = QStringLiteral("Справочник не входит в эту поставку.");

} // namespace

// Only creates and wires the widgets. No data is read until manualCreate is called.
TFCorrectErr::TFCorrectErr(core::Session &s, Interaction &ui, const timesheet::ErrorDay &day, const QString &fio,
                           const QString &tabn, const QString &nErr, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), day_(day), fio_(fio), tabn_(tabn), nErr_(nErr), svc_(s)
{
    // The day is cut to 00:00 so that adding a field's time of day gives the moment on that date.
    // Example: 12.03 08:15 becomes 12.03 00:00, and a field of 09:00 then gives 12.03 09:00.
    day_.day = day_.day.startOfDay();
    setWindowTitle(QStringLiteral("Обработка ошибки"));
    setProperty("helpContext", 139);
    auto *top = new QVBoxLayout(this);
    title_ = new QLabel(fio_ + QStringLiteral("   Таб.№ ") + tabn_, this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    err1_ = new QLabel(this);
    err2_ = new QLabel(this);
    absence_ = new QLabel(this);
    for (QLabel *l : {title_, err1_, err2_, absence_})
        top->addWidget(l);
    // Both error lines are drawn in red, while the absence line keeps the default colour.
    err1_->setStyleSheet(QStringLiteral("color: red"));
    err2_->setStyleSheet(QStringLiteral("color: red"));

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    middle->addLayout(left, 1);
    middle->addLayout(right, 1);
    top->addLayout(middle);

    // "График": the planned day (start, end, two breaks, shift); saving recalculates the day.
    auto *plan = new QGroupBox(QStringLiteral("График"), this);
    auto *pl = new QGridLayout(plan);
    const char *const planLabels[] = {"Начало", "Окончание", "Перерыв с", "по", "2-й перерыв с", "по"};
    // The six time fields go two to a row: row i/2, label in column (i%2)*2 and field next to it.
    // Example: i=3 ("по") goes to row 1, with the label in column 2 and the field in column 3.
    for (int i = 0; i < 6; ++i) {
        planFields_[i] = new TimeField(plan);
        pl->addWidget(new QLabel(QString::fromUtf8(planLabels[i]), plan), i / 2, (i % 2) * 2);
        pl->addWidget(planFields_[i], i / 2, (i % 2) * 2 + 1);
        // Every change goes through planEdited, which ignores it while loading_ is set, so only
        // user edits mark the plan as pending.
        connect(planFields_[i], &TimeField::valueChanged, this, [this] { planEdited(); });
    }
    planShiftLabel_ = new QLabel(plan);
    planLength_ = new QLabel(plan);
    planShiftBtn_ = new QPushButton(QStringLiteral("..."), plan);
    planShiftBtn_->setToolTip(QStringLiteral("Выбор смены"));
    // The shift and length rows follow the three time rows 0–2.
    pl->addWidget(new QLabel(QStringLiteral("Смена"), plan), 3, 0);
    pl->addWidget(planShiftLabel_, 3, 1);
    pl->addWidget(planShiftBtn_, 3, 2);
    pl->addWidget(new QLabel(QStringLiteral("Длит-ть"), plan), 4, 0);
    pl->addWidget(planLength_, 4, 1);
    noPlan_ = new QLabel(QStringLiteral("Нет графика"), plan);
    // Hidden until showPlan finds no planned day for the employee.
    noPlan_->hide();
    pl->addWidget(noPlan_, 5, 0, 1, 2);
    planPick_ = new QPushButton(QStringLiteral("Выбрать из шаблона"), plan);
    planPick_->setToolTip(QStringLiteral("Перенести график из шаблона смены"));
    savePlan_ = new QPushButton(QStringLiteral("Сохранить график"), plan);
    pl->addWidget(planPick_, 5, 2);
    pl->addWidget(savePlan_, 5, 3);
    connect(planShiftBtn_, &QPushButton::clicked, this, [this] { chooseShift(); });
    connect(planPick_, &QPushButton::clicked, this, [this] { pickFromTemplate(); });
    connect(savePlan_, &QPushButton::clicked, this, [this] { savePlannedDay(); });
    left->addWidget(plan);

    // "Увольнительные".
    auto *passBox = new QGroupBox(QStringLiteral("Увольнительные"), this);
    auto *pb = new QGridLayout(passBox);
    passes_ = grid(passBox, {QStringLiteral("№ докум."), QStringLiteral("Тип"), QStringLiteral("С"),
                             QStringLiteral("По"), QStringLiteral("Причина")});
    pb->addWidget(passes_, 0, 0, 1, 6);
    passDoc_ = new QLineEdit(passBox);
    // The document number entered here is cut to ten characters.
    passDoc_->setMaxLength(10);
    passDoc_->setPlaceholderText(QStringLiteral("№ докум."));
    passType_ = new QComboBox(passBox);
    // Index 1 is stored as typePass "1" and index 0 as "0" by addPass and savePass.
    passType_->addItems({QStringLiteral("оплачиваемая"), QStringLiteral("не оплачиваемая")});
    passStart_ = new TimeField(passBox);
    passEnd_ = new TimeField(passBox);
    passReason_ = new QLineEdit(passBox);
    passReason_->setPlaceholderText(QStringLiteral("Причина"));
    passAdd_ = new QPushButton(QStringLiteral("Добавить"), passBox);
    passSave_ = new QPushButton(QStringLiteral("Сохранить"), passBox);
    passDel_ = new QPushButton(QStringLiteral("Удалить"), passBox);
    pb->addWidget(passDoc_, 1, 0);
    pb->addWidget(passType_, 1, 1);
    pb->addWidget(passStart_, 1, 2);
    pb->addWidget(passEnd_, 1, 3);
    pb->addWidget(passReason_, 1, 4);
    pb->addWidget(passAdd_, 2, 3);
    pb->addWidget(passSave_, 2, 4);
    pb->addWidget(passDel_, 2, 5);
    connect(passAdd_, &QPushButton::clicked, this, [this] { addPass(); });
    connect(passSave_, &QPushButton::clicked, this, [this] { savePass(); });
    connect(passDel_, &QPushButton::clicked, this, [this] { deletePass(); });
    // The selected pass is edited in the fields below the list.
    connect(passes_, &QTableWidget::currentCellChanged, this, [this] { passSelected(); });
    left->addWidget(passBox);

    // "Сверхурочные".
    auto *otBox = new QGroupBox(QStringLiteral("Сверхурочные"), this);
    auto *ob = new QGridLayout(otBox);
    overtime_ = grid(otBox, {QStringLiteral("Тип"), QStringLiteral("С"), QStringLiteral("По"),
                             QStringLiteral("По приказу"), QStringLiteral("Причина")});
    ob->addWidget(overtime_, 0, 0, 1, 6);
    otType_ = new QComboBox(otBox);
    // The combo index 0–2 is stored as the overtime kind number in typeOver.
    otType_->addItems({QStringLiteral("до начала рабочего дня"), QStringLiteral("после окончания рабочего дня"),
                       QStringLiteral("работа в выходной")});
    otStart_ = new TimeField(otBox);
    otEnd_ = new TimeField(otBox);
    otOrder_ = new QCheckBox(QStringLiteral("По приказу"), otBox);
    otReason_ = new QLineEdit(otBox);
    otReason_->setPlaceholderText(QStringLiteral("Причина"));
    otAdd_ = new QPushButton(QStringLiteral("Добавить"), otBox);
    otSave_ = new QPushButton(QStringLiteral("Сохранить"), otBox);
    otDel_ = new QPushButton(QStringLiteral("Удалить"), otBox);
    ob->addWidget(otType_, 1, 0);
    ob->addWidget(otStart_, 1, 1);
    ob->addWidget(otEnd_, 1, 2);
    ob->addWidget(otOrder_, 1, 3);
    ob->addWidget(otReason_, 1, 4);
    ob->addWidget(otAdd_, 2, 3);
    ob->addWidget(otSave_, 2, 4);
    ob->addWidget(otDel_, 2, 5);
    connect(otAdd_, &QPushButton::clicked, this, [this] { addOvertime(); });
    connect(otSave_, &QPushButton::clicked, this, [this] { saveOvertime(); });
    connect(otDel_, &QPushButton::clicked, this, [this] { deleteOvertime(); });
    connect(overtime_, &QTableWidget::currentCellChanged, this, [this] { overtimeSelected(); });
    // Connected to activated, which fires only on a user's choice. overtimeSelected can therefore
    // set the index without refilling the times.
    connect(otType_, &QComboBox::activated, this, [this] { overtimeKindChosen(); });
    left->addWidget(otBox);

    // "Табель" and "Входы-выходы".
    auto *tabBox = new QGroupBox(QStringLiteral("Табель"), this);
    auto *tb = new QVBoxLayout(tabBox);
    tab_ = grid(tabBox, {QStringLiteral("Приход"), QStringLiteral("Уход"), QStringLiteral("Перерыв"),
                         QStringLiteral("Длит-ть"), QStringLiteral("Ночные"), QStringLiteral("Вечерние"),
                         QStringLiteral("Празднич.")},
                2);
    // Row 0 holds the plan values and row 1 the fact values, matching the order fillTab writes
    // them in.
    tab_->setVerticalHeaderLabels({QStringLiteral("план"), QStringLiteral("факт")});
    tb->addWidget(tab_);
    right->addWidget(tabBox);
    auto *evBox = new QGroupBox(QStringLiteral("Входы-выходы"), this);
    auto *eb = new QVBoxLayout(evBox);
    auto *span = new QGridLayout;
    evFromDate_ = new DateField(evBox);
    evToDate_ = new DateField(evBox);
    evFromTime_ = new TimeField(evBox);
    evToTime_ = new TimeField(evBox);
    span->addWidget(new QLabel(QStringLiteral("с"), evBox), 0, 0);
    span->addWidget(evFromDate_, 0, 1);
    span->addWidget(evFromTime_, 0, 2);
    span->addWidget(new QLabel(QStringLiteral("по"), evBox), 1, 0);
    span->addWidget(evToDate_, 1, 1);
    span->addWidget(evToTime_, 1, 2);
    // The interval times: the minimum and maximum time of day at hand, and a check on leaving.
    for (TimeField *f : {evFromTime_, evToTime_}) {
        f->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(f, &QWidget::customContextMenuRequested, this, [this, f](const QPoint &at) {
            QMenu m(f);
            m.addAction(QStringLiteral("Поставить минимальное время"), f, [f] { f->setValue(Duration()); });
            m.addAction(QStringLiteral("Поставить максимальное время"), f, [f] { f->setValue(Duration::hm(23, 59)); });
            m.exec(f->mapToGlobal(at));
        });
        connect(f, &TimeField::left, this, [this, f] { intervalTimeLeft(f); });
    }
    auto *refresh = new QPushButton(QStringLiteral("Обновить выборку"), evBox);
    connect(refresh, &QPushButton::clicked, this, [this] { loadEvents(); });
    permissions_ = new QCheckBox(QStringLiteral("Показать разрешения"), evBox);
    span->addWidget(refresh, 0, 3);
    span->addWidget(permissions_, 1, 3);
    events_ = new QListWidget(evBox);
    eb->addLayout(span);
    eb->addWidget(events_);
    right->addWidget(evBox);

    markButton_ = new QPushButton(QStringLiteral("Пометить как обработанную - F7"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход - Esc"), this);
    recalcButton_ = new QPushButton(QStringLiteral("Пересчитать табель - F5"), this);
    connect(markButton_, &QPushButton::clicked, this, [this] { markProcessed(); });
    connect(exit, &QPushButton::clicked, this, &TFCorrectErr::reject);
    connect(recalcButton_, &QPushButton::clicked, this, [this] { recalculate(); });
    // The shortcuts check the button's enabled state themselves, because a shortcut would
    // otherwise fire even when its button is disabled.
    new QShortcut(QKeySequence(Qt::Key_F7), this, [this] {
        if (markButton_->isEnabled())
            markProcessed();
    });
    new QShortcut(QKeySequence(Qt::Key_F5), this, [this] {
        if (recalcButton_->isEnabled())
            recalculate();
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The window's own context menu mirrors the enabled state of the two action buttons at the
    // moment it opens.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu m(this);
        m.addAction(QStringLiteral("Пометить ошибку как обработанную"), this, [this] { markProcessed(); })
            ->setEnabled(markButton_->isEnabled());
        m.addAction(QStringLiteral("Пересчитать табель"), this, [this] { recalculate(); })
            ->setEnabled(recalcButton_->isEnabled());
        m.addAction(QStringLiteral("Выход"), this, &TFCorrectErr::reject);
        m.exec(mapToGlobal(at));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(markButton_);
    buttons->addWidget(exit);
    buttons->addStretch();
    buttons->addWidget(recalcButton_);
    top->addLayout(buttons);
}

// Loads everything for the day and then enables controls. The day counts as editable only when a
// calculated record exists; otherwise the user is told it may be recalculating elsewhere and every
// control stays read-only.
void TFCorrectErr::manualCreate()
{
    guarded(ui_, QStringLiteral("загрузке табеля сотрудника"), [this] {
        editable_ = svc_.storedDay(day_).has_value();
        if (!editable_)
            ui_.inform(QStringLiteral("Рассчитанный табель для сотрудника ") + fio_ + QStringLiteral(" не найден! ")
                       + QStringLiteral("Подождите, возможно табель пересчитывается другим табельщиком."));
        fillTab();
        fillErrors();
        showPlan();
        fillPasses();
        fillOvertime();
        // The door-event span is derived from the stored day and split into date and time-of-day
        // fields.
        const timesheet::EventInterval span = svc_.eventInterval(day_, svc_.storedDay(day_));
        evFromDate_->setDate(span.from.toQDate());
        evFromTime_->setValue(timeOfDay(span.from));
        evToDate_->setDate(span.to.toQDate());
        evToTime_->setValue(timeOfDay(span.to));
        // contour_ must be set before loadEvents, which passes it to the door-event query.
        contour_ = svc_.contourOf(day_);
        loadEvents();
    });
    // Recalculation and marking require both a stored day and the service's process permission.
    const bool calc = editable_ && svc_.canProcess();
    recalcButton_->setEnabled(calc);
    markButton_->setEnabled(calc);
    using timesheet::RegisterEdit;
    // Each register is editable only when its build flag is defined, the day is editable, and the
    // service grants that register's edit right.
    bool plan = false, pass = false, ot = false;
#ifdef TABULON_DAYTAB_SCHEDULES
    plan = true;
#endif
#ifdef TABULON_DAYTAB_DEVIATIONS
    pass = ot = true;
#endif
    // Planned-day editing also needs hasPlan_, which showPlan has just set.
    const bool planEdit = editable_ && plan && hasPlan_ && svc_.canEdit(RegisterEdit::PlannedDay);
    for (QWidget *w : {static_cast<QWidget *>(savePlan_), static_cast<QWidget *>(planShiftBtn_),
                       static_cast<QWidget *>(planPick_)})
        w->setEnabled(planEdit);
    for (TimeField *f : planFields_)
        f->setEnabled(planEdit);
    for (QPushButton *b : {passAdd_, passSave_, passDel_})
        b->setEnabled(editable_ && pass && svc_.canEdit(RegisterEdit::LeavePass));
    for (QPushButton *b : {otAdd_, otSave_, otDel_})
        b->setEnabled(editable_ && ot && svc_.canEdit(RegisterEdit::Overtime));
}

// Clears the table first, so when no stored day exists the rows stay empty and only the absence
// line is set.
void TFCorrectErr::fillTab()
{
    tab_->clearContents();
    const auto row = svc_.storedDay(day_);
    // A fact tp above zero is used as an index into the absence short names. Zero or no stored row
    // shows the "no absence" text.
    absence_->setText(row && row->fact.tp > 0
                          ? QStringLiteral("Отсутствие по уважительной причине: ")
                                + timesheet::DepartmentDayService(s_).absenceShortNames()[row->fact.tp]
                          : QStringLiteral("Отсутствия по уважительной причине нет"));
    if (!row)
        return;
    const timesheet::DisplayValues *v[2] = {&row->plan, &row->fact};
    for (int r = 0; r < 2; ++r) {
        put(tab_, r, 0, v[r]->in.toString(u"dd.MM.yyyy hh:mm"));
        put(tab_, r, 1, v[r]->out.toString(u"dd.MM.yyyy hh:mm"));
        put(tab_, r, 2, hm(v[r]->br));
        put(tab_, r, 3, hm(v[r]->dur));
        put(tab_, r, 4, hm(v[r]->n));
        put(tab_, r, 5, hm(v[r]->ev));
        put(tab_, r, 6, hm(v[r]->hol));
    }
}

// errorLines turns the employee's error list for the day into the two label texts.
void TFCorrectErr::fillErrors()
{
    const auto [first, second] = timesheet::errorLines(svc_.employeeErrors(day_));
    err1_->setText(first);
    err2_->setText(second);
}

// passCodes_ runs parallel to the table rows: row i holds the pass with code passCodes_[i], which
// savePass, passSelected and deletePass rely on.
void TFCorrectErr::fillPasses()
{
    passes_->setRowCount(0);
    passCodes_.clear();
#ifdef TABULON_DAYTAB_DEVIATIONS
    const auto list = deviations::LeavePassService(s_).forDay(day_.userId, day_.day);
    passes_->setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const deviations::LeavePass &p = list[size_t(i)];
        passCodes_.push_back(p.code);
        put(passes_, i, 0, p.nDoc);
        put(passes_, i, 1, deviations::passTypeText(p.typePass));
        put(passes_, i, 2, p.datBeg.toString(deviations::kDateTimeFormat));
        put(passes_, i, 3, p.datEnd.toString(deviations::kDateTimeFormat));
        put(passes_, i, 4, p.reason);
    }
#endif
}

// overtimeCodes_ runs parallel to the table rows in the same way, and is rebuilt on every reload.
void TFCorrectErr::fillOvertime()
{
    overtime_->setRowCount(0);
    overtimeCodes_.clear();
#ifdef TABULON_DAYTAB_DEVIATIONS
    const auto list = deviations::OvertimeService(s_).forDay(day_.userId, day_.day);
    overtime_->setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const deviations::Overtime &o = list[size_t(i)];
        overtimeCodes_.push_back(o.code);
        put(overtime_, i, 0, deviations::overtimeKindText(o.typeOver));
        put(overtime_, i, 1, o.datBeg ? o.datBeg->toString(deviations::kDateTimeFormat) : QString());
        put(overtime_, i, 2, o.datEnd ? o.datEnd->toString(deviations::kDateTimeFormat) : QString());
        put(overtime_, i, 3, o.wOrder ? QStringLiteral("Да") : QString());
        put(overtime_, i, 4, o.reason);
    }
#endif
}

// Clears the list. If either date field is empty it returns without querying, so the list stays
// empty.
void TFCorrectErr::loadEvents()
{
    events_->clear();
    // A date without a readable time counts from its 00:00.
    const auto at = [](DateField *d, TimeField *t) -> std::optional<Moment> {
        const auto date = d->date();
        if (!date)
            return std::nullopt;
        // Example: date 12.03 with time 18:40 gives 12.03 18:40, and an unreadable time gives
        // 12.03 00:00.
        return *Moment::fromQDate(*date) + t->value().value_or(Duration());
    };
    const auto from = at(evFromDate_, evFromTime_);
    const auto to = at(evToDate_, evToTime_);
    if (!from || !to)
        return;
    guarded(ui_, QStringLiteral("выборке входов-выходов"), [&] {
        // Each event becomes one line with its time, kind and door. The checkbox asks the service
        // to include permissions as well.
        for (const timesheet::ErrorDoorEvent &e :
             svc_.doorEvents(day_, contour_, {*from, *to}, permissions_->isChecked()))
            events_->addItem(e.at.toString(u"dd.MM.yy hh:mm") + QStringLiteral("  ") + e.kind + QStringLiteral("  ")
                             + e.door);
    });
}

// A readable time is kept. An unreadable one reports an error and is reset to 00:00.
void TFCorrectErr::intervalTimeLeft(TimeField *f)
{
    if (f->value())
        return;
    ui_.error(QStringLiteral("Некорректно указано время ") + f->text() + u'!');
    f->setValue(Duration());
}

// Example: day 12.03 with a start of 22:00 and an end of 06:00. The end is first 12.03 06:00,
// which is earlier than the start, so it becomes 13.03 06:00.
Moment TFCorrectErr::onDay(TimeField *f, std::optional<Moment> after) const
{
    Moment m = day_.day + f->value().value_or(Duration());
    // An end earlier than its start lies on the next day.
    if (after && m < *after)
        m = m.addDays(1);
    return m;
}

// The edit runs inside editAndRecalculate for register r, which also recalculates the day. Success
// sets reCalc_. The day is reloaded whether or not the edit succeeded, so the screen shows what is
// stored; the planned day is not reloaded here.
bool TFCorrectErr::correct(timesheet::RegisterEdit r, const QString &operation, const std::function<void()> &edit)
{
    const bool ok = guarded(ui_, operation, [&] {
        BusyCursor busy;
        svc_.editAndRecalculate(r, day_, edit, fio_, nErr_);
    });
    if (ok)
        reCalc_ = true;
    guarded(ui_, QStringLiteral("загрузке табеля сотрудника"), [this] {
        fillTab();
        fillErrors();
        fillPasses();
        fillOvertime();
    });
    return ok;
}

#ifdef TABULON_DAYTAB_SCHEDULES
namespace {

// A day off shows the configured weekend code when one is set. Otherwise the name comes from the
// day's shift in its template, or is empty when there is no shift or no match.
QString shiftName(core::Session &s, const schedules::PlannedDay &d)
{
    if (d.isDayOff() && !s.params.weekendCode.isEmpty())
        return s.params.weekendCode;
    if (!d.shift)
        return {};
    schedules::ShiftTemplateService t(s, schedules::ShiftTemplateService::Use::Picker);
    for (const schedules::Shift &sh : t.shifts(d.templ))
        if (sh.code == d.shift)
            return sh.name;
    return {};
}

// The six fields take start, end and the four break bounds in that order. The length is the net
// planned length of the normalised day.
void showDay(core::Session &s, const schedules::PlannedDay &d, TimeField *const fields[6], QLabel *shift,
             QLabel *length)
{
    const Moment times[] = {d.start, d.end, d.din1, d.din2, d.din3, d.din4};
    for (int i = 0; i < 6; ++i)
        fields[i]->setValue(timeOfDay(times[i]));
    shift->setText(shiftName(s, d));
    length->setText(hm(schedules::plannedNetLength(schedules::normalisedPlannedDay(d))));
}

} // namespace
#endif

// Resets hasPlan_ and planPending_, so rereading the plan also discards any unsaved edit. loading_
// keeps the programmatic setValue calls from marking the plan as pending.
void TFCorrectErr::showPlan()
{
    hasPlan_ = false;
    planPending_ = false;
#ifdef TABULON_DAYTAB_SCHEDULES
    const auto p = schedules::EmployeeScheduleService(s_).dayOf(day_.userId, day_.day);
    hasPlan_ = p.has_value();
    loading_ = true;
    if (p) {
        planTempl_ = p->templ;
        planShift_ = p->shift;
        showDay(s_, *p, planFields_, planShiftLabel_, planLength_);
    }
    loading_ = false;
#endif
    // Without a plan the time fields are hidden and "Нет графика" is shown instead.
    for (TimeField *f : planFields_)
        f->setVisible(hasPlan_);
    noPlan_->setVisible(!hasPlan_);
}

// Recomputes only the length preview from the current fields. Nothing is stored, and planTempl_
// and planShift_ are left unchanged.
void TFCorrectErr::planEdited()
{
    if (loading_)
        return;
    planPending_ = true;
#ifdef TABULON_DAYTAB_SCHEDULES
    schedules::PlannedDay d;
    d.date = day_.day;
    Moment *times[] = {&d.start, &d.end, &d.din1, &d.din2, &d.din3, &d.din4};
    for (int i = 0; i < 6; ++i)
        *times[i] = day_.day + planFields_[i]->value().value_or(Duration());
    planLength_->setText(hm(schedules::plannedNetLength(schedules::normalisedPlannedDay(d))));
#endif
}

// Returns true only when the user picks a shift different from the current one. The shift's times
// are then shown and the plan becomes pending but is not saved.
bool TFCorrectErr::chooseShift()
{
#ifdef TABULON_DAYTAB_SCHEDULES
    if (!planShiftBtn_->isEnabled())
        return false;
    bool chosen = false;
    guarded(ui_, QStringLiteral("выборе смены"), [&] {
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        const std::vector<schedules::Shift> shifts = t.shifts(planTempl_);
        QStringList names;
        for (const schedules::Shift &sh : shifts)
            names << sh.name;
        const auto pick = ui_.choose(QStringLiteral("Выбор смены"), names);
        // A cancelled choice, an index out of range, or the same shift leaves the plan untouched.
        if (!pick || *pick < 0 || *pick >= int(shifts.size()) || shifts[size_t(*pick)].code == planShift_)
            return;
        const schedules::PlannedDay d =
            schedules::EmployeeScheduleService(s_).dayOfShift(shifts[size_t(*pick)].code, day_.day, planTempl_);
        loading_ = true;
        planTempl_ = d.templ;
        planShift_ = d.shift;
        showDay(s_, d, planFields_, planShiftLabel_, planLength_);
        loading_ = false;
        planPending_ = chosen = true;
    });
    return chosen;
#else
    return false;
#endif
}

// The picker opens preset to the current template and shift by name. If a name is not found,
// findText gives -1 and that box is left without a selection.
void TFCorrectErr::pickFromTemplate()
{
#ifdef TABULON_DAYTAB_SCHEDULES
    if (!planPick_->isEnabled())
        return;
    TFShablPick pick(s_, ui_, this);
    // Preset to the day's template and shift.
    guarded(ui_, QStringLiteral("выборе смены"), [&] {
        schedules::ShiftTemplateService t(s_, schedules::ShiftTemplateService::Use::Picker);
        if (const auto templ = t.findTemplate(planTempl_)) {
            pick.templateBox()->setCurrentIndex(pick.templateBox()->findText(templ->name));
            for (const schedules::Shift &sh : t.shifts(planTempl_))
                if (sh.code == planShift_)
                    pick.shiftBox()->setCurrentIndex(pick.shiftBox()->findText(sh.name));
        }
    });
    // The plan changes only when the picker is accepted with a picked day. The result is shown and
    // marked as pending, not saved.
    if (pick.exec() != QDialog::Accepted || !pick.picked())
        return;
    const schedules::PickedDay &p = *pick.picked();
    const schedules::PlannedDay d = schedules::dayFromShiftDay(day_.day, p.times, p.shiftCode, p.templateCode);
    loading_ = true;
    planTempl_ = d.templ;
    planShift_ = d.shift;
    showDay(s_, d, planFields_, planShiftLabel_, planLength_);
    loading_ = false;
    planPending_ = true;
#endif
}

// Returns false only when the user agrees to save and the save fails. Declining rereads the plan,
// which drops the edits and clears planPending_.
bool TFCorrectErr::settlePlan()
{
    if (!planPending_)
        return true;
    if (ui_.confirm(QStringLiteral("Сохранить изменение графика?")))
        return savePlannedDay();
    guarded(ui_, QStringLiteral("чтении графика"), [this] { showPlan(); });
    return true;
}

// Esc and "Выход" both pass through here. A failed plan save keeps the window open.
void TFCorrectErr::reject()
{
    if (!settlePlan())
        return;
    QDialog::reject();
}

// All six times must be readable before anything is stored. On success showPlan rereads the plan
// and clears planPending_; on failure the edit stays pending.
bool TFCorrectErr::savePlannedDay()
{
#ifdef TABULON_DAYTAB_SCHEDULES
    for (TimeField *f : planFields_)
        if (!f->isAcceptable()) {
            ui_.error(QStringLiteral("Некорректно указано время ") + f->text() + u'!');
            return false;
        }
    const bool ok = correct(timesheet::RegisterEdit::PlannedDay, QStringLiteral("сохранении графика"), [this] {
        schedules::EmployeeScheduleService sch(s_);
        auto p = sch.dayOf(day_.userId, day_.day);
        // Throwing inside the edit makes correct() report the error and return false.
        if (!p)
            throw UserError(QStringLiteral("Нет графика"));
        // Times on the date; the schedule service normalises the day as it stores it
        // (end on the next date when earlier, the breaks placed against the start).
        Moment *times[] = {&p->start, &p->end, &p->din1, &p->din2, &p->din3, &p->din4};
        for (int i = 0; i < 6; ++i)
            *times[i] = day_.day + planFields_[i]->value().value_or(Duration());
        p->templ = planTempl_;
        p->shift = planShift_;
        sch.saveDay(day_.userId, *p);
        sch.recordDayChange(QStringLiteral("График сотрудника ") + fio_, day_.day);
    });
    if (ok)
        guarded(ui_, QStringLiteral("чтении графика"), [this] { showPlan(); });
    return ok;
#else
    ui_.error(kNotBuilt);
    return false;
#endif
}

// Example: start 22:00 and end 02:00 on 12.03 give a pass from 12.03 22:00 to 13.03 02:00.
bool TFCorrectErr::addPass()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    return correct(timesheet::RegisterEdit::LeavePass, QStringLiteral("сохранении увольнительной"), [this] {
        deviations::LeavePass p;
        p.userId = day_.userId;
        p.nDoc = passDoc_->text();
        p.typePass = passType_->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0");
        p.datBeg = onDay(passStart_);
        p.datEnd = onDay(passEnd_, p.datBeg);
        p.reason = passReason_->text();
        deviations::LeavePassService(s_).save(p);
    });
#else
    ui_.error(kNotBuilt);
    return false;
#endif
}

// With no row selected, or the selection outside the list, saving creates a new pass instead.
bool TFCorrectErr::savePass()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    const int r = passes_->currentRow();
    if (r < 0 || r >= int(passCodes_.size()))
        return addPass();
    const qint64 code = passCodes_[size_t(r)];
    return correct(timesheet::RegisterEdit::LeavePass, QStringLiteral("сохранении увольнительной"), [this, code] {
        deviations::LeavePassService svc(s_);
        auto p = svc.find(code);
        if (!p)
            throw UserError(QStringLiteral("Увольнительная не найдена!"));
        // The pass keeps the date it starts on; the end follows on the next day when earlier.
        const Moment base = p->datBeg.startOfDay();
        p->nDoc = passDoc_->text();
        p->typePass = passType_->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0");
        // Example: a pass starting 12.03 23:00 edited to 22:00–01:00 becomes 12.03 22:00 to 13.03
        // 01:00, even if the error day is a different date.
        p->datBeg = base + passStart_->value().value_or(Duration());
        p->datEnd = base + passEnd_->value().value_or(Duration());
        if (p->datEnd < p->datBeg)
            p->datEnd = p->datEnd.addDays(1);
        p->reason = passReason_->text();
        svc.save(*p);
    });
#else
    ui_.error(kNotBuilt);
    return false;
#endif
}

// An out-of-range row does nothing. If the pass is no longer found, the fields keep their previous
// contents.
void TFCorrectErr::passSelected()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    const int r = passes_->currentRow();
    if (r < 0 || r >= int(passCodes_.size()))
        return;
    guarded(ui_, QStringLiteral("чтении увольнительной"), [&] {
        if (const auto p = deviations::LeavePassService(s_).find(passCodes_[size_t(r)])) {
            passDoc_->setText(p->nDoc);
            passType_->setCurrentIndex(p->unpaid() ? 1 : 0);
            passStart_->setValue(timeOfDay(p->datBeg));
            passEnd_->setValue(timeOfDay(p->datEnd));
            passReason_->setText(p->reason);
        }
    });
#endif
}

// The scripted interaction answers yes to the service's own confirmation, because the user has
// already confirmed above.
bool TFCorrectErr::deletePass()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    const int r = passes_->currentRow();
    if (r < 0 || r >= int(passCodes_.size()))
        return false;
    // Asked here, before the correction's transaction begins.
    if (!ui_.confirm(QStringLiteral("Удалить запись?")))
        return false;
    const qint64 code = passCodes_[size_t(r)];
    return correct(timesheet::RegisterEdit::LeavePass, QStringLiteral("удалении увольнительной"), [this, code] {
        ScriptedInteraction yes;
        yes.confirmAnswers = {true};
        deviations::LeavePassService(s_).remove(code, yes);
    });
#else
    return false;
#endif
}

// newOvertime presets the record for the employee and day. The kind, times, order flag and reason
// then come from the fields.
bool TFCorrectErr::addOvertime()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    return correct(timesheet::RegisterEdit::Overtime, QStringLiteral("сохранении сверхурочных"), [this] {
        deviations::OvertimeService ot(s_);
        deviations::Overtime o = ot.newOvertime(day_.userId, day_.day);
        o.typeOver = QString::number(otType_->currentIndex());
        o.datBeg = onDay(otStart_);
        o.datEnd = onDay(otEnd_, *o.datBeg);
        o.wOrder = otOrder_->isChecked();
        o.reason = otReason_->text();
        ot.save(o);
    });
#else
    ui_.error(kNotBuilt);
    return false;
#endif
}

// The base date is the stored start date, or the error day when the record has no start. The end
// moves to the next day when it is earlier than the start.
bool TFCorrectErr::saveOvertime()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    const int r = overtime_->currentRow();
    if (r < 0 || r >= int(overtimeCodes_.size()))
        return addOvertime();
    const qint64 code = overtimeCodes_[size_t(r)];
    return correct(timesheet::RegisterEdit::Overtime, QStringLiteral("сохранении сверхурочных"), [this, code] {
        deviations::OvertimeService ot(s_);
        auto o = ot.find(code);
        if (!o)
            throw UserError(QStringLiteral("Сверхурочные не найдены!"));
        const Moment base = o->datBeg ? o->datBeg->startOfDay() : day_.day;
        o->typeOver = QString::number(otType_->currentIndex());
        o->datBeg = base + otStart_->value().value_or(Duration());
        Moment end = base + otEnd_->value().value_or(Duration());
        if (end < *o->datBeg)
            end = end.addDays(1);
        o->datEnd = end;
        o->wOrder = otOrder_->isChecked();
        o->reason = otReason_->text();
        ot.save(*o);
    });
#else
    ui_.error(kNotBuilt);
    return false;
#endif
}

// toInt gives 0 for unreadable text, and max keeps negative values at index 0.
void TFCorrectErr::overtimeSelected()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    const int r = overtime_->currentRow();
    if (r < 0 || r >= int(overtimeCodes_.size()))
        return;
    guarded(ui_, QStringLiteral("чтении сверхурочных"), [&] {
        if (const auto o = deviations::OvertimeService(s_).find(overtimeCodes_[size_t(r)])) {
            otType_->setCurrentIndex(std::max(0, int(o->typeOver.toInt())));
            otStart_->setValue(o->datBeg ? timeOfDay(*o->datBeg) : Duration());
            otEnd_->setValue(o->datEnd ? timeOfDay(*o->datEnd) : Duration());
            otOrder_->setChecked(o->wOrder);
            otReason_->setText(o->reason);
        }
    });
#endif
}

// Only readable times are passed in. kindChosen may fill either bound from the stored day, and
// only the bounds it leaves set are written back.
void TFCorrectErr::overtimeKindChosen()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    // The kind fills the times from the planned day as the register does.
    guarded(ui_, QStringLiteral("выборе типа сверхурочных"), [&] {
        deviations::Overtime o;
        o.dat = day_.day;
        o.typeOver = QString::number(otType_->currentIndex());
        if (otStart_->value())
            o.datBeg = day_.day + *otStart_->value();
        if (otEnd_->value())
            o.datEnd = day_.day + *otEnd_->value();
        deviations::kindChosen(o, deviations::storedDay(s_, day_.userId, day_.day));
        if (o.datBeg)
            otStart_->setValue(timeOfDay(*o.datBeg));
        if (o.datEnd)
            otEnd_->setValue(timeOfDay(*o.datEnd));
    });
#endif
}

// Needs a valid selected row and the user's consent before the deletion runs.
bool TFCorrectErr::deleteOvertime()
{
#ifdef TABULON_DAYTAB_DEVIATIONS
    const int r = overtime_->currentRow();
    if (r < 0 || r >= int(overtimeCodes_.size()))
        return false;
    if (!ui_.confirm(QStringLiteral("Удалить сверхурочные?")))
        return false;
    const qint64 code = overtimeCodes_[size_t(r)];
    return correct(timesheet::RegisterEdit::Overtime, QStringLiteral("удалении сверхурочных"), [this, code] {
        ScriptedInteraction yes;
        yes.confirmAnswers = {true};
        deviations::OvertimeService(s_).remove(code, yes);
    });
#else
    return false;
#endif
}

// Pending plan edits are settled first, then the day is recalculated and stored. Only the
// timesheet and errors are reloaded, because passes and overtime are not changed by this step.
bool TFCorrectErr::recalculate()
{
    if (!settlePlan())
        return false;
    const bool ok = guarded(ui_, QStringLiteral("перерасчете табеля сотрудника"), [this] {
        BusyCursor busy;
        svc_.recalculateAndStore(day_, fio_, nErr_);
    });
    if (ok)
        reCalc_ = true;
    guarded(ui_, QStringLiteral("загрузке табеля сотрудника"), [this] {
        fillTab();
        fillErrors();
    });
    return ok;
}

// After pending plan edits are settled, the error is marked without correction. The window closes
// with OK only if that succeeds.
void TFCorrectErr::markProcessed()
{
    if (!settlePlan())
        return;
    if (guarded(ui_, QStringLiteral("обработке ошибки"), [this] { svc_.markWithoutCorrection(day_, fio_, nErr_); }))
        accept();
}

} // namespace tabu::ui
