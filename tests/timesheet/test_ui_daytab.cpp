// The daily timesheet window over a small department day: the day opens calculated with
// plan and fact rows, an employee is recalculated after new door events, a cancelled
// calculation stores nothing and releases the day, and the rights grey out commands.
#include "core/ui/deptree.h"
#include "dayworld.h"
#include "timesheet/calclock.h"
#include "timesheet/departmentday.h"
#include "timesheet/tabprocs.h"
#include "timesheet/ui/tfcompanions.h"
#include "timesheet/dayfilter.h"
#include "timesheet/ui/tfdaytab.h"

#ifdef TABULON_TEST_SCHEDULE_EDITOR
#include "core/ui/timefields.h"
#include "schedules/ui/replacementwindow.h"
#include "schedules/ui/scheduledialogs.h"
#include <QRadioButton>
#include <QStackedWidget>
#endif
#ifdef TABULON_TEST_PERSONNEL
#include "personnel/ui/employeesearchdialog.h"
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#endif

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::DayWorld;
using Col = DayTabModel::Col;

namespace {

class DayTabWindow : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->addEmployee(31, "Андреев");
        w->addEmployee(32, "Борисов");
        w->addEmployee(34, "Григорьев");
        for (int id : {31, 32, 34})
            w->plan(id, w->day);
        w->visit(31, 7, 55, 12, 0);
        w->visit(31, 13, 0, 17, 5);
        w->visit(32, 8, 30, 17, 0);
    }

    std::unique_ptr<TFDayTab> window()
    {
        return std::make_unique<TFDayTab>(w->session, std::vector<core::DepartmentNode>{{30, "Цех сборки", {}}}, ui);
    }

    static QString cell(const TFDayTab &t, int userId, bool fact, Col c)
    {
        const DayTabModel *m = t.model();
        return m->data(m->index(m->rowOfUser(userId, fact), m->columnOf(c)), Qt::DisplayRole).toString();
    }

    Duration storedFact(int userId)
    {
        const int cod = w->count("select max(CODE) from TABU_TIMESHEET");
        const auto rows = timesheet::readStoredDay(w->tab.db(), cod, w->day);
        for (const auto &r : rows)
            if (r.userId == userId)
                return r.fact.dur;
        ADD_FAILURE() << "no stored row for " << userId;
        return {};
    }

    std::unique_ptr<DayWorld> w;
    ScriptedInteraction ui;
};

TEST_P(DayTabWindow, OpensTheDayAndRecalculatesOneEmployee)
{
    w->addEmployee(35, "Дмитриев"); // on leave with the time paid
    w->plan(35, w->day);
    w->absenceType(2, "ОТ", true, false, false);
    w->absence(35, 2, w->day, w->day);
    auto t = window();
    EXPECT_TRUE(t->grid()->isHidden()); // nothing shown before a day is opened
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day)) << ui.texts().join('\n').toStdString();
    ASSERT_TRUE(t->status() && t->status()->calculated);
    EXPECT_FALSE(t->grid()->isHidden());

    // Plan and fact per employee, by full name; the fact row leaves the name empty.
    const DayTabModel *m = t->model();
    ASSERT_EQ(m->rowCount(), 8);
    EXPECT_EQ(m->headerData(m->columnOf(Col::In), Qt::Horizontal, Qt::DisplayRole).toString(), "12-е Приход");
    EXPECT_EQ(m->headerData(m->columnOf(Col::Dur), Qt::Horizontal, Qt::DisplayRole).toString(), "12-е Длител.");
    EXPECT_EQ(m->columnOf(Col::Job), -1); // the post column is off by default
    EXPECT_EQ(cell(*t, 31, false, Col::Fio), "Андреев Иван Петрович");
    EXPECT_EQ(cell(*t, 31, false, Col::Kind), "план");
    EXPECT_EQ(cell(*t, 31, true, Col::Kind), "факт");
    EXPECT_EQ(cell(*t, 31, true, Col::Fio), "");
    EXPECT_EQ(cell(*t, 31, false, Col::In), "08:00");
    EXPECT_EQ(cell(*t, 31, true, Col::Dur), "08:00");
    EXPECT_EQ(cell(*t, 32, true, Col::Dur), "07:30");
    EXPECT_EQ(cell(*t, 34, true, Col::Dur), ""); // a zero duration is left empty
    // An absence shows its type's short name in place of arrival, departure and break.
    EXPECT_EQ(cell(*t, 35, true, Col::In), "ОТ");
    EXPECT_EQ(cell(*t, 35, true, Col::Br), "ОТ");
    EXPECT_EQ(cell(*t, 35, true, Col::Dur), "08:00");
    EXPECT_EQ(cell(*t, 35, false, Col::In), "08:00");
    EXPECT_EQ(t->calcLabel()->text(), "Рассчитан по: 12.03.2024");

    // The error list follows the current employee; F2 walks to the next one with errors.
    t->selectUser(31);
    EXPECT_EQ(t->errorTitle()->text(), "Журнал ошибок");
    t->nextError(false);
    EXPECT_EQ(t->currentUserId(), 32);
    EXPECT_EQ(t->errorTitle()->text(), "Ошибки:  Борисов Иван Петрович");
    ASSERT_EQ(t->errorList()->count(), 1);
    EXPECT_EQ(t->errorList()->item(0)->text(), "12.03.2024  опоздание на 00:30");

    // New door events of Григорьев: his recalculation asks, then shows and stores him alone.
    w->visit(34, 8, 0, 17, 0);
    w->visit(32, 8, 0, 17, 0, 102);
    t->selectUser(34);
    t->recalculateEmployee(true); // answered No: nothing changes
    EXPECT_EQ(ui.questions.value(0), "Пересчитать табель за 12.03.2024 для сотрудника Григорьев Иван Петрович?");
    EXPECT_EQ(cell(*t, 34, true, Col::Dur), "");
    ui.confirmAnswers = {true};
    t->recalculateEmployee(true);
    EXPECT_EQ(cell(*t, 34, true, Col::Dur), "08:00");
    EXPECT_EQ(storedFact(34), Duration::hours(8));
    EXPECT_EQ(storedFact(32), Duration::hm(7, 30)); // not recalculated
    EXPECT_EQ(t->currentUserId(), 34);
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=34"), 0);

    // F5 brings back what is stored, changed meanwhile by someone else.
    db::Query(w->tab.db(), "update TABU_TSHEETDAYS set FactWorkTime=:v where USER_ID=34")
        .bind(":v", w->day + Duration::hours(2))
        .exec();
    t->reloadEmployee();
    EXPECT_EQ(t->currentUserId(), 34);
    EXPECT_EQ(cell(*t, 34, true, Col::Dur), "02:00");

    t->selectUser(32, true);
    t->nextError(false);
    EXPECT_EQ(t->currentUserId(), 32);
    EXPECT_EQ(ui.texts().value(0), "Далее ошибки не обнаружены.");

    // A closed timesheet is shown but every recalculation is refused before it starts.
    db::Query(w->tab.db(), "update TABU_TIMESHEET set STATUS_ID=1").exec();
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    EXPECT_FALSE(t->closedLabel()->isHidden());
    ui.messages.clear();
    ui.confirmAnswers = {true, true};
    w->visit(31, 18, 0, 19, 0);
    t->selectUser(31);
    t->recalculateEmployee(true);
    t->recalculateDepartment();
    EXPECT_EQ(ui.texts(), QStringList({"Табель закрыт! Изменения запрещены.", "Табель закрыт! Изменения запрещены."}));
    EXPECT_EQ(ui.confirmAnswers.size(), 2u); // nothing was asked
    EXPECT_EQ(storedFact(31), Duration::hours(8));
}

TEST_P(DayTabWindow, ACancelledCalculationStoresNothingAndReleasesTheDay)
{
    auto t = window();
    bool seen = false;
    // "Отмена" pressed while the progress window is up.
    auto cancelSoon = [&] {
        QTimer::singleShot(0, t.get(), [&] {
            if (QProgressDialog *p = t->progressWindow()) {
                seen = p->labelText() == "Формируется табель для отдела \"Цех сборки\"...";
                p->cancel();
            }
        });
    };
    cancelSoon();
    EXPECT_FALSE(t->openDay(DayWorld::kDep, w->day));
    EXPECT_TRUE(seen);
    EXPECT_EQ(ui.texts(), QStringList{"Расчет табеля прерван."});
    EXPECT_TRUE(t->grid()->isHidden());
    EXPECT_EQ(t->progressWindow(), nullptr);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 0);
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY"), 0);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);

    // Opened for real, then a recalculation of the department is cancelled: the stored
    // day and the display keep what was stored before.
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    db::Query(w->tab.db(), "update TABU_TSHEETDAYS set FactWorkTime=:v where USER_ID=31")
        .bind(":v", w->day + Duration::hours(3))
        .exec();
    ui.messages.clear();
    seen = false;
    cancelSoon();
    t->recalculateDepartment();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ui.texts(), QStringList{"Расчет табеля прерван."});
    EXPECT_EQ(storedFact(31), Duration::hours(3));
    EXPECT_EQ(cell(*t, 31, true, Col::Dur), "03:00");
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 0);

    // Not cancelled, the recalculation replaces it.
    t->recalculateDepartment();
    EXPECT_EQ(storedFact(31), Duration::hours(8));
    EXPECT_EQ(cell(*t, 31, true, Col::Dur), "08:00");

    // A day another timekeeper is calculating is refused, and the window keeps what it shows.
    db::Query(w->tab.db(), "insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) "
                           "values (900, 30, :d, :s, 'petrov')")
        .bind(":d", w->day)
        .bind(":s", timesheet::serverNow(w->tab.db()) - Duration::minutes(90))
        .exec();
    ui.messages.clear();
    EXPECT_FALSE(t->openDay(DayWorld::kDep, w->day));
    t->recalculateDepartment();
    const QString locked = "В данный момент табель для подразделения \"Цех сборки\" загружается или рассчитывается "
                           "табельщиком petrov. Подождите окончания расчета.";
    EXPECT_EQ(ui.texts(), QStringList({locked, locked}));
    EXPECT_EQ(ui.messages.front().level, Interaction::Level::Information);
    EXPECT_FALSE(t->grid()->isHidden());
    EXPECT_EQ(t->model()->rowCount(), 6);
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETINWORK"), 1);
}

#ifdef TABULON_TEST_SCHEDULE_EDITOR
TEST_P(DayTabWindow, AChangedScheduleDayRecalculatesTheEmployee)
{
    auto t = window();
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    t->selectUser(32);
    bool edited = false;
    // The one-day editor: the day now starts at 08:30, stored, then closed.
    QTimer::singleShot(0, t.get(), [&] {
        auto *g = qobject_cast<TFGraphDay *>(QApplication::activeModalWidget());
        if (!g)
            return;
        g->field(0)->setValue(Duration::hm(8, 30));
        edited = g->save();
        g->leave();
    });
    t->editScheduleDay();
    ASSERT_TRUE(edited) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(t->currentUserId(), 32);
    EXPECT_EQ(cell(*t, 32, false, Col::In), "08:30");
    EXPECT_EQ(cell(*t, 32, true, Col::Dur), "07:30");
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=32"), 0); // no longer late
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'"), 1);

    // Closed without a change, nothing is recalculated.
    QTimer::singleShot(0, t.get(), [&] {
        if (auto *g = qobject_cast<TFGraphDay *>(QApplication::activeModalWidget()))
            g->leave();
    });
    t->editScheduleDay();
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'"), 1);
}
#endif

#ifdef TABULON_TEST_PERSONNEL
TEST_P(DayTabWindow, TheBrigadeFilterShowsTheBrigadesMembersOfTheDay)
{
    db::Database &t = w->tab.db();
    db::Query(t, "insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID) values (7, 'Б1', 'Первая', 30)").exec();
    db::Query(t, "insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID) values (8, 'Б9', 'Чужая', 99)").exec();
    auto member = [&](int user, Moment from, std::optional<Moment> to) {
        db::Query(t, "insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START, DATE_END) values (7, :u, :f, :t)")
            .bind(":u", user)
            .bind(":f", from)
            .bind(":t", to)
            .exec();
    };
    member(31, w->day.addDays(-11), std::nullopt);       // the whole month
    member(32, w->day.addDays(-11), w->day.addDays(-1)); // left the day before
    member(34, w->day.addDays(1), std::nullopt);         // joins the day after
    auto t1 = window();
    ASSERT_TRUE(t1->openDay(DayWorld::kDep, w->day));
    auto shownUsers = [&] {
        std::set<int> users;
        for (int r = 0; r < t1->model()->rowCount(); ++r)
            users.insert(t1->model()->row(r).userId);
        return users;
    };

    // The department's brigade: its members on the day shown only.
    timesheet::DayFilter brigade;
    brigade.kind = timesheet::DayFilterKind::Brigade;
    brigade.brigade = 7;
    brigade.brigadeName = "Б1  Первая";
    t1->applyFilter(brigade);
    EXPECT_EQ(shownUsers(), std::set<int>{31});
    EXPECT_EQ(t1->model()->rowCount(), 2); // plan and fact
    EXPECT_EQ(t1->brigadeLabel()->text(), "Бригада: Б1  Первая");
    // Reloading the day keeps the filter.
    t1->reloadEmployee();
    EXPECT_EQ(shownUsers(), std::set<int>{31});

    // One employee, then everybody again.
    timesheet::DayFilter one;
    one.kind = timesheet::DayFilterKind::Employee;
    one.employee = 32;
    t1->applyFilter(one);
    EXPECT_EQ(shownUsers(), std::set<int>{32});
    EXPECT_EQ(t1->brigadeLabel()->text(), "");
    t1->applyFilter(timesheet::DayFilter{});
    EXPECT_EQ(shownUsers(), (std::set<int>{31, 32, 34}));

    // A recalculation of the department clears the filter.
    t1->applyFilter(brigade);
    ui.confirmAnswers = {true};
    t1->recalculateDepartment();
    EXPECT_EQ(shownUsers(), (std::set<int>{31, 32, 34}));
    EXPECT_EQ(t1->brigadeLabel()->text(), "");
}

TEST_P(DayTabWindow, TheSearchMovesToTheEmployee)
{
    w->addEmployee(132, "Борисова");
    w->plan(132, w->day);
    auto t = window();
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    struct Case {
        bool byNumber;
        const char *text;
        int user; // 0: not found, the cursor stays
    };
    const Case cases[] = {
        {false, "бориС", 32},                         // the first full name that begins so, case ignored
        {false, "Борисова", 132}, {false, "Иван", 0}, // the name must begin with it
        {true, " 132 ", 132},                         // the number equals the trimmed text
        {true, "13", 0},                              // a beginning of a number is not enough
        {false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        t->selectUser(34);
        ui.messages.clear();
        EXPECT_EQ(t->goToEmployee(c.byNumber, QString::fromUtf8(c.text)), c.user != 0);
        EXPECT_EQ(t->currentUserId(), c.user ? c.user : 34);
        EXPECT_EQ(ui.texts(), c.user ? QStringList() : QStringList{"Сотрудник не найден!"});
    }

    // Through the dialog, Ctrl+S of the menu; "Найти далее" is not offered here.
    QAction *find = t->action("Найти сотрудника");
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->shortcuts().contains(QKeySequence("Ctrl+F")));
    bool nextHidden = false;
    QTimer::singleShot(0, t.get(), [&] {
        auto *d = qobject_cast<TFFindEmployee *>(QApplication::activeModalWidget());
        if (!d)
            return;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == "Найти далее - F3")
                nextHidden = b->isHidden();
        d->byNumber()->setChecked(true);
        d->numberEdit()->setText("31");
        d->find();
    });
    find->trigger();
    EXPECT_TRUE(nextHidden);
    EXPECT_EQ(t->currentUserId(), 31);
}
#endif

#if defined(TABULON_TEST_SCHEDULE_EDITOR) && defined(TABULON_TEST_PERSONNEL)
TEST_P(DayTabWindow, ChangedToleranceRecalculatesOnlyTheCurrentEmployee)
{
    auto t = window();
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=32"), 1); // 30 minutes late
    w->visit(34, 8, 0, 17, 0); // events that only a recalculation of Григорьев would count
    t->selectUser(32);
    const int before = w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'");

    // Cancelled: nothing is recalculated.
    QTimer::singleShot(0, t.get(), [] {
        if (auto *d = qobject_cast<TFDopusk *>(QApplication::activeModalWidget()))
            d->reject();
    });
    t->editTolerances();
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'"), before);

    // Forty minutes of lateness allowed for the post: Борисов is no longer late.
    ui.confirmAnswers = {true};
    bool saved = false;
    QTimer::singleShot(0, t.get(), [&] {
        auto *d = qobject_cast<TFDopusk *>(QApplication::activeModalWidget());
        if (!d)
            return;
        d->lateArrival()->setValue(40);
        d->earlyLeaving()->setValue(5);
        d->maxAbsence()->setValue(20);
        saved = d->save();
    });
    QAction *edit = t->action("Изметить допустимые интервалы");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->shortcut(), QKeySequence("Ctrl+I"));
    edit->trigger();
    ASSERT_TRUE(saved) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(w->count("select count(*) from TABU_ERRDIARY where USER_ID=32"), 0);
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'"), before + 1);
    EXPECT_EQ(t->currentUserId(), 32);
    // Григорьев was not recalculated: his new events are not counted yet.
    EXPECT_EQ(storedFact(34), Duration());
    EXPECT_EQ(cell(*t, 34, true, Col::Dur), "");
}
#endif

#ifdef TABULON_TEST_SCHEDULE_EDITOR
TEST_P(DayTabWindow, ThePeriodReplacementOpensForTheEmployeeFromTheDayShown)
{
    auto t = window();
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    t->selectUser(32);
    int page = -1;
    QString title;
    std::optional<QDate> from, to;
    bool selectedMode = false;
    QTimer::singleShot(0, t.get(), [&] {
        auto *z = qobject_cast<TFZamena *>(QApplication::activeModalWidget());
        if (!z)
            return;
        title = z->windowTitle();
        page = z->pages()->currentIndex();
        from = z->fromField()->date();
        to = z->toField()->date();
        selectedMode = z->selectedMark()->isChecked();
        z->reject(); // closed without a replacement
    });
    t->editSchedulePeriod();
    EXPECT_EQ(title, "Замена графика сотруднику Борисов Иван Петрович");
    EXPECT_EQ(page, 1);
    EXPECT_TRUE(selectedMode);
    EXPECT_EQ(from, w->day.toQDate());
    EXPECT_EQ(to, w->day.addDays(1).toQDate());
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=14 and COMM='пересчет'"), 0);
}
#endif

TEST_P(DayTabWindow, TheNameColumnsStayInPlace)
{
    auto t = window();
    ASSERT_TRUE(t->openDay(DayWorld::kDep, w->day));
    FrozenTableView *g = t->grid();
    QTableView *fixed = g->frozenView();
    auto visibleColumns = [&] {
        QList<int> cols;
        for (int c = 0; c < t->model()->columnCount(); ++c)
            if (!fixed->isColumnHidden(c))
                cols << c;
        return cols;
    };
    EXPECT_EQ(visibleColumns(), (QList<int>{0, 1})); // number and name
    QAction *job = nullptr;
    for (QAction *a : t->findChildren<QAction *>())
        if (a->text() == "Показывать должность")
            job = a;
    ASSERT_TRUE(job);
    job->setChecked(true);
    EXPECT_EQ(visibleColumns(), (QList<int>{0, 1, 2})); // and the post
    EXPECT_EQ(t->model()->column(2), Col::Job);
    // Both views stand on the same row.
    t->selectUser(34, true);
    EXPECT_EQ(fixed->selectionModel(), g->selectionModel());
    EXPECT_EQ(fixed->currentIndex().row(), t->model()->rowOfUser(34, true));
    job->setChecked(false);
}

TEST_P(DayTabWindow, RightsGreyOutTheCommandsTheServiceWouldRefuse)
{
    struct Case {
        const char *rights;
        bool calc, schedule, absence, pass, overtime;
    };
    const Case cases[] = {
        {"ALL", true, true, true, true, true},
        {"C", true, false, false, false, false},
        {"EBLY", false, true, true, true, true},
        {"", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        w->session.keeper.rights = QString::fromUtf8(c.rights);
        auto t = window();
        auto enabled = [&](const char *text) {
            QAction *a = t->action(QString::fromUtf8(text));
            EXPECT_NE(a, nullptr) << text;
            return a && a->isEnabled();
        };
        EXPECT_EQ(enabled("Пересчитать табель всего подразделения заново"), c.calc);
        EXPECT_EQ(enabled("Пересчитать табель для одного сотрудника"), c.calc);
        EXPECT_EQ(enabled("Изменить график сотрудника"), c.schedule);
        EXPECT_EQ(enabled("Изменить график сотрудника за период"), c.schedule);
        EXPECT_TRUE(enabled("Изметить допустимые интервалы"));
        EXPECT_TRUE(enabled("Найти сотрудника"));
        EXPECT_EQ(enabled("Добавить отсутствие по уважительной причине"), c.absence);
        EXPECT_EQ(enabled("Увольнительные записки сотрудника"), c.pass);
        EXPECT_EQ(enabled("Сверхурочные сотрудника"), c.overtime);
        EXPECT_TRUE(enabled("Перейти к следующей ошибке"));
    }

    // Without the calculation right a day nobody calculated is not opened.
    timesheet::FindDepTab(w->tab.db(), DayWorld::kDep, timesheet::monthOf(w->day), "admin", true);
    ui.messages.clear();
    auto t = window();
    EXPECT_FALSE(t->openDay(DayWorld::kDep, w->day));
    EXPECT_EQ(ui.texts(), QStringList{"Табель за этот день не рассчитан и у вас нет прав на его расчет!"});
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 0);
}

TEST_P(DayTabWindow, TheParametersOpenTheDayAndTheFilterLimitsItToAnEmployeeOrABrigade)
{
    // Brigade 7: Андреев all along, Борисов only until the day before; Григорьев in none.
    db::Query(w->tab.db(), "insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID) values (7, 'Б1', 'Монтажники', 30)")
        .exec();
    const auto join = [&](int userId, Moment from, std::optional<Moment> to) {
        db::Query q(w->tab.db(), "insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START, DATE_END) "
                                 "values (7, :id, :f, :t)");
        q.bind(":id", userId).bind(":f", from).bind(":t", to).exec();
    };
    join(31, Moment::date(2024, 3, 1), std::nullopt);
    join(32, Moment::date(2024, 3, 1), w->day.addDays(-1));

    auto t = window();
    ASSERT_TRUE(t->openParams(DayWorld::kDep, w->day)) << ui.texts().join('\n').toStdString();
    ASSERT_NE(t->tree()->selectedNode(), nullptr);
    EXPECT_EQ(DepTreeWidget::codeOf(t->tree()->selectedNode()), DayWorld::kDep);
    EXPECT_EQ(t->dateField()->date(), w->day.toQDate());
    EXPECT_EQ(t->model()->rowCount(), 6);

    // The dialog offers the month's employees and the brigades; an incomplete choice is refused.
    TFFiltrDayTab dlg(ui);
    dlg.setDepartment(DayWorld::kDep, "Цех сборки",
                      timesheet::filterEmployees(w->session, DayWorld::kDep, Moment::date(2024, 3, 1),
                                                 Moment::date(2024, 3, 31)),
                      timesheet::filterBrigades(w->session, DayWorld::kDep));
    ASSERT_EQ(dlg.employeeBox()->count(), 3);
    EXPECT_EQ(dlg.employeeBox()->itemText(0), "Андреев Иван Петрович");
    ASSERT_EQ(dlg.brigadeBox()->count(), 1);
    EXPECT_EQ(dlg.brigadeBox()->itemText(0), "Б1  Монтажники");
    for (QRadioButton *option : {dlg.employeeOption(), dlg.brigadeOption()}) {
        option->setChecked(true);
        ui.messages.clear();
        EXPECT_FALSE(dlg.next());
        EXPECT_EQ(ui.texts(), QStringList{option == dlg.employeeOption() ? "Не выбран сотрудник!"
                                                                          : "Не выбрана бригада!"});
    }
    // Picking a brigade selects its choice and clears the employee.
    dlg.employeeBox()->setCurrentIndex(1);
    dlg.brigadeBox()->setCurrentIndex(0);
    emit dlg.brigadeBox()->activated(0);
    EXPECT_TRUE(dlg.brigadeOption()->isChecked());
    EXPECT_EQ(dlg.employeeBox()->currentIndex(), -1);
    const auto brigade = dlg.next();
    ASSERT_TRUE(brigade);

    // The brigade shows its members of the day only, under its label.
    t->applyFilter(*brigade);
    EXPECT_EQ(t->model()->rowCount(), 2);
    EXPECT_GE(t->model()->rowOfUser(31, true), 0);
    EXPECT_EQ(t->brigadeLabel()->text(), "Бригада: Б1  Монтажники");
    // One employee; then everybody again.
    t->applyFilter({timesheet::DayFilterKind::Employee, 34, 0, {}});
    EXPECT_EQ(t->model()->rowCount(), 2);
    EXPECT_EQ(t->currentUserId(), 34);
    EXPECT_EQ(t->brigadeLabel()->text(), "");
    t->applyFilter({});
    EXPECT_EQ(t->model()->rowCount(), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, DayTabWindow, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

} // namespace
