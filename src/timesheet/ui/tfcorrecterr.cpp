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
    return m - m.startOfDay();
}

// A read-only holder in place of a register that is not in this build.
[[maybe_unused]] const QString kNotBuilt = QStringLiteral("Справочник не входит в эту поставку.");

} // namespace

TFCorrectErr::TFCorrectErr(core::Session &s, Interaction &ui, const timesheet::ErrorDay &day, const QString &fio,
                           const QString &tabn, const QString &nErr, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), day_(day), fio_(fio), tabn_(tabn), nErr_(nErr), svc_(s)
{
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
    err1_->setStyleSheet(QStringLiteral("color: red"));
    err2_->setStyleSheet(QStringLiteral("color: red"));

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    middle->addLayout(left, 1);
    middle->addLayout(right, 1);
    top->addLayout(middle);

    // "График": the planned day's times; saving recalculates the day.
    auto *plan = new QGroupBox(QStringLiteral("График"), this);
    auto *pl = new QGridLayout(plan);
    planStart_ = new TimeField(plan);
    planEnd_ = new TimeField(plan);
    break1_ = new TimeField(plan);
    break2_ = new TimeField(plan);
    pl->addWidget(new QLabel(QStringLiteral("Начало"), plan), 0, 0);
    pl->addWidget(planStart_, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Окончание"), plan), 0, 2);
    pl->addWidget(planEnd_, 0, 3);
    pl->addWidget(new QLabel(QStringLiteral("Перерыв с"), plan), 1, 0);
    pl->addWidget(break1_, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("по"), plan), 1, 2);
    pl->addWidget(break2_, 1, 3);
    savePlan_ = new QPushButton(QStringLiteral("Сохранить график"), plan);
    pl->addWidget(savePlan_, 2, 3);
    connect(savePlan_, &QPushButton::clicked, this, [this] { savePlannedDay(); });
    left->addWidget(plan);

    // "Увольнительные".
    auto *passBox = new QGroupBox(QStringLiteral("Увольнительные"), this);
    auto *pb = new QGridLayout(passBox);
    passes_ = grid(passBox, {QStringLiteral("№ докум."), QStringLiteral("Тип"), QStringLiteral("С"),
                             QStringLiteral("По"), QStringLiteral("Причина")});
    pb->addWidget(passes_, 0, 0, 1, 6);
    passDoc_ = new QLineEdit(passBox);
    passDoc_->setMaxLength(10);
    passDoc_->setPlaceholderText(QStringLiteral("№ докум."));
    passType_ = new QComboBox(passBox);
    passType_->addItems({QStringLiteral("оплачиваемая"), QStringLiteral("не оплачиваемая")});
    passStart_ = new TimeField(passBox);
    passEnd_ = new TimeField(passBox);
    passReason_ = new QLineEdit(passBox);
    passReason_->setPlaceholderText(QStringLiteral("Причина"));
    passAdd_ = new QPushButton(QStringLiteral("Добавить"), passBox);
    passDel_ = new QPushButton(QStringLiteral("Удалить"), passBox);
    pb->addWidget(passDoc_, 1, 0);
    pb->addWidget(passType_, 1, 1);
    pb->addWidget(passStart_, 1, 2);
    pb->addWidget(passEnd_, 1, 3);
    pb->addWidget(passReason_, 1, 4);
    pb->addWidget(passAdd_, 2, 4);
    pb->addWidget(passDel_, 2, 5);
    connect(passAdd_, &QPushButton::clicked, this, [this] { addPass(); });
    connect(passDel_, &QPushButton::clicked, this, [this] { deletePass(); });
    left->addWidget(passBox);

    // "Сверхурочные".
    auto *otBox = new QGroupBox(QStringLiteral("Сверхурочные"), this);
    auto *ob = new QGridLayout(otBox);
    overtime_ = grid(otBox, {QStringLiteral("Тип"), QStringLiteral("С"), QStringLiteral("По"),
                             QStringLiteral("По приказу"), QStringLiteral("Причина")});
    ob->addWidget(overtime_, 0, 0, 1, 6);
    otType_ = new QComboBox(otBox);
    otType_->addItems({QStringLiteral("до начала рабочего дня"), QStringLiteral("после окончания рабочего дня"),
                       QStringLiteral("работа в выходной")});
    otStart_ = new TimeField(otBox);
    otEnd_ = new TimeField(otBox);
    otOrder_ = new QCheckBox(QStringLiteral("По приказу"), otBox);
    otReason_ = new QLineEdit(otBox);
    otReason_->setPlaceholderText(QStringLiteral("Причина"));
    otAdd_ = new QPushButton(QStringLiteral("Добавить"), otBox);
    otDel_ = new QPushButton(QStringLiteral("Удалить"), otBox);
    ob->addWidget(otType_, 1, 0);
    ob->addWidget(otStart_, 1, 1);
    ob->addWidget(otEnd_, 1, 2);
    ob->addWidget(otOrder_, 1, 3);
    ob->addWidget(otReason_, 1, 4);
    ob->addWidget(otAdd_, 2, 4);
    ob->addWidget(otDel_, 2, 5);
    connect(otAdd_, &QPushButton::clicked, this, [this] { addOvertime(); });
    connect(otDel_, &QPushButton::clicked, this, [this] { deleteOvertime(); });
    left->addWidget(otBox);

    // "Табель" and "Входы-выходы".
    auto *tabBox = new QGroupBox(QStringLiteral("Табель"), this);
    auto *tb = new QVBoxLayout(tabBox);
    tab_ = grid(tabBox, {QStringLiteral("Приход"), QStringLiteral("Уход"), QStringLiteral("Перерыв"),
                         QStringLiteral("Длит-ть"), QStringLiteral("Ночные"), QStringLiteral("Вечерние"),
                         QStringLiteral("Празднич.")},
                2);
    tab_->setVerticalHeaderLabels({QStringLiteral("план"), QStringLiteral("факт")});
    tb->addWidget(tab_);
    right->addWidget(tabBox);
    auto *evBox = new QGroupBox(QStringLiteral("Входы-выходы"), this);
    auto *eb = new QVBoxLayout(evBox);
    auto *refresh = new QPushButton(QStringLiteral("Обновить выборку"), evBox);
    connect(refresh, &QPushButton::clicked, this, [this] { loadEvents(); });
    events_ = new QListWidget(evBox);
    eb->addWidget(refresh);
    eb->addWidget(events_);
    right->addWidget(evBox);

    markButton_ = new QPushButton(QStringLiteral("Пометить как обработанную - F7"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход - Esc"), this);
    recalcButton_ = new QPushButton(QStringLiteral("Пересчитать табель - F5"), this);
    connect(markButton_, &QPushButton::clicked, this, [this] { markProcessed(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(recalcButton_, &QPushButton::clicked, this, [this] { recalculate(); });
    new QShortcut(QKeySequence(Qt::Key_F7), this, [this] {
        if (markButton_->isEnabled())
            markProcessed();
    });
    new QShortcut(QKeySequence(Qt::Key_F5), this, [this] {
        if (recalcButton_->isEnabled())
            recalculate();
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu m(this);
        m.addAction(QStringLiteral("Пометить ошибку как обработанную"), this, [this] { markProcessed(); })
            ->setEnabled(markButton_->isEnabled());
        m.addAction(QStringLiteral("Пересчитать табель"), this, [this] { recalculate(); })
            ->setEnabled(recalcButton_->isEnabled());
        m.addAction(QStringLiteral("Выход"), this, &QDialog::reject);
        m.exec(mapToGlobal(at));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(markButton_);
    buttons->addWidget(exit);
    buttons->addStretch();
    buttons->addWidget(recalcButton_);
    top->addLayout(buttons);
}

void TFCorrectErr::manualCreate()
{
    guarded(ui_, QStringLiteral("загрузке табеля сотрудника"), [this] {
        editable_ = svc_.storedDay(day_).has_value();
        if (!editable_)
            ui_.inform(QStringLiteral("Рассчитанный табель для сотрудника ") + fio_ + QStringLiteral(" не найден! ")
                       + QStringLiteral("Подождите, возможно табель пересчитывается другим табельщиком."));
        fillTab();
        fillErrors();
#ifdef TABULON_DAYTAB_SCHEDULES
        if (const auto p = schedules::EmployeeScheduleService(s_).dayOf(day_.userId, day_.day)) {
            planStart_->setValue(timeOfDay(p->start));
            planEnd_->setValue(timeOfDay(p->end));
            break1_->setValue(timeOfDay(p->din1));
            break2_->setValue(timeOfDay(p->din2));
        }
#endif
        fillPasses();
        fillOvertime();
        loadEvents();
    });
    const bool calc = editable_ && svc_.canProcess();
    recalcButton_->setEnabled(calc);
    markButton_->setEnabled(calc);
    using timesheet::RegisterEdit;
    bool plan = false, pass = false, ot = false;
#ifdef TABULON_DAYTAB_SCHEDULES
    plan = true;
#endif
#ifdef TABULON_DAYTAB_DEVIATIONS
    pass = ot = true;
#endif
    savePlan_->setEnabled(editable_ && plan && svc_.canEdit(RegisterEdit::PlannedDay));
    for (QPushButton *b : {passAdd_, passDel_})
        b->setEnabled(editable_ && pass && svc_.canEdit(RegisterEdit::LeavePass));
    for (QPushButton *b : {otAdd_, otDel_})
        b->setEnabled(editable_ && ot && svc_.canEdit(RegisterEdit::Overtime));
}

void TFCorrectErr::fillTab()
{
    tab_->clearContents();
    const auto row = svc_.storedDay(day_);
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

void TFCorrectErr::fillErrors()
{
    const auto [first, second] = timesheet::errorLines(svc_.employeeErrors(day_));
    err1_->setText(first);
    err2_->setText(second);
}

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

void TFCorrectErr::loadEvents()
{
    events_->clear();
#ifdef TABULON_DAYTAB_DEVIATIONS
    const auto stored = deviations::storedDay(s_, day_.userId, day_.day);
    const deviations::EventWindow w = editable_ ? deviations::eventWindow(day_.day, stored)
                                                : deviations::EventWindow{day_.day, day_.day.addDays(2)};
    for (const deviations::DoorEvent &e : deviations::doorEvents(s_, ui_, day_.userId, w))
        events_->addItem(e.at.toString(u"dd.MM.yy hh:mm") + QStringLiteral("  ") + e.direction + QStringLiteral("  ")
                         + e.door);
#endif
}

Moment TFCorrectErr::onDay(TimeField *f, std::optional<Moment> after) const
{
    Moment m = day_.day + f->value().value_or(Duration());
    // An end earlier than its start lies on the next day.
    if (after && m < *after)
        m = m.addDays(1);
    return m;
}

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

bool TFCorrectErr::savePlannedDay()
{
#ifdef TABULON_DAYTAB_SCHEDULES
    if (!planStart_->isAcceptable() || !planEnd_->isAcceptable()) {
        ui_.error(QStringLiteral("Некорректно указано время!"));
        return false;
    }
    return correct(timesheet::RegisterEdit::PlannedDay, QStringLiteral("сохранении графика"), [this] {
        schedules::EmployeeScheduleService sch(s_);
        auto p = sch.dayOf(day_.userId, day_.day);
        if (!p)
            throw UserError(QStringLiteral("Нет графика"));
        p->start = onDay(planStart_);
        p->end = onDay(planEnd_, p->start);
        p->all = Moment::onZeroDate(p->end - p->start);
        p->din1 = onDay(break1_);
        p->din2 = onDay(break2_, p->din1);
        sch.saveDay(day_.userId, *p);
        sch.recordDayChange(QStringLiteral("График сотрудника ") + fio_ + QStringLiteral(" за ")
                                + day_.day.toShortDate(),
                            day_.day);
    });
#else
    ui_.error(kNotBuilt);
    return false;
#endif
}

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

bool TFCorrectErr::recalculate()
{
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

void TFCorrectErr::markProcessed()
{
    if (guarded(ui_, QStringLiteral("обработке ошибки"), [this] { svc_.markWithoutCorrection(day_, fio_, nErr_); }))
        accept();
}

} // namespace tabu::ui
