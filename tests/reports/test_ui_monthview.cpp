// The monthly timesheet window and its parameters dialog, offscreen.

#include "reportsfixture.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/treesearch.h"
#include "reports/ui/monthviewwindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

// Each test runs once per engine. Night and evening are switched on in the session params before
// any window is built, and ui records the messages the windows show.
class MonthViewWindow : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override
    {
        w = std::make_unique<ReportsWorld>(GetParam());
        w->s().params.nightOn = true;
        w->s().params.eveningOn = true;
    }
    std::unique_ptr<ReportsWorld> w;
    ScriptedInteraction ui;
};

TEST_P(MonthViewWindow, ShowsTheMonthAndItsModes)
{
    // One April sheet of department 14: employee 1 works the 1st with 60 night minutes, is absent
    // on the 2nd with type Б, and has one open error on the 2nd.
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    const int sick = w->absenceType("Б", false);
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 480, .night = 60});
    w->day(ts, 1, "101", 2024, 4, {.day = 2, .plan = 480, .absence = sick});
    db::Query(w->tab(), "insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, Comm, Correct) values (:ts, 1, 2, 'Нет прихода', '0')")
        .bind(":ts", ts).exec();

    {
        // The window lives in this block so that it is destroyed before the second window is
        // built, and that window must then pick up the mode left here.
        ui::TFViewTabel win(w->s(), ui, nullptr);
        win.load({.department = 14, .month = Moment::date(2024, 4, 1)});
        // The text after << is built only when the assertion fails, that is when messages is not
        // empty, so front() has an element.
        ASSERT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
        // One employee gives two rows, plan then fact; column 3 of the fact row reads факт.
        ASSERT_EQ(win.names()->rowCount(), 2);
        EXPECT_EQ(win.names()->item(0, 1)->text(), "Яковлев Иван");
        EXPECT_EQ(win.names()->item(1, 3)->text(), "факт");
        EXPECT_TRUE(win.names()->isColumnHidden(2));   // no post column by default

        const auto &cols = win.columns();
        const int fixed = win.names()->columnCount();
        // columns() numbers the fixed name columns first and the day columns after them, so a
        // days() column is the index in cols minus fixed. The lambda returns -1 when no such day
        // field exists.
        auto gridColumn = [&](int day, reports::DayField f) {
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i].kind == reports::ColumnKind::Day && cols[i].day == day && cols[i].field == f)
                    return int(i) - fixed;
            return -1;
        };
        const int arrive2 = gridColumn(2, reports::DayField::Arrive);
        // The absence code stands, coloured, in the arrive cell of the fact row on the 2nd.
        EXPECT_EQ(win.days()->item(1, arrive2)->text(), "Б");
        EXPECT_EQ(win.days()->item(1, arrive2)->background().color(), QColor(0x00, 0xFF, 0xFF));
        // The 60 night minutes are written as hours and minutes: 1:00.
        EXPECT_EQ(win.days()->item(1, gridColumn(1, reports::DayField::Night))->text(), "1:00");
        // April has 30 days, so the columns of the 31st are hidden while those of the 2nd stay
        // shown.
        EXPECT_TRUE(win.days()->isColumnHidden(gridColumn(31, reports::DayField::Duration)));
        EXPECT_FALSE(win.days()->isColumnHidden(arrive2));

        // The errors of the current employee, positioned on the day of the current column.
        win.setCurrent(1, arrive2 + fixed);
        // setCurrent takes the combined numbering, which is why fixed is added back. The only
        // error is on the 2nd, the day of the current column, so its row is the selected one.
        ASSERT_EQ(win.errors()->rowCount(), 1);
        EXPECT_EQ(win.errors()->horizontalHeaderItem(1)->text(), "Яковлев Иван");
        EXPECT_TRUE(win.errors()->item(0, 0)->isSelected());
        // After the switch the header reads ' Общие', leading space included, and the table has no
        // rows.
        win.showGeneralErrors();
        EXPECT_EQ(win.errors()->horizontalHeaderItem(1)->text(), " Общие");
        EXPECT_EQ(win.errors()->rowCount(), 0);

        // TotalsOnly hides the day fields but keeps the last total column and the name column.
        win.setMode(reports::MonthViewMode::TotalsOnly);
        EXPECT_TRUE(win.days()->isColumnHidden(gridColumn(1, reports::DayField::Duration)));
        EXPECT_FALSE(win.days()->isColumnHidden(int(cols.size()) - 1 - fixed));   // "ИТОГО|Празднич."
        EXPECT_FALSE(win.names()->isColumnHidden(1));
        win.setMode(reports::MonthViewMode::DurationOnly);
        // DurationOnly hides the arrive field of the 2nd and keeps its duration.
        EXPECT_TRUE(win.days()->isColumnHidden(arrive2));
        EXPECT_FALSE(win.days()->isColumnHidden(gridColumn(2, reports::DayField::Duration)));
    }
    // The mode is kept for the next opening.
    ui::TFViewTabel again(w->s(), ui, nullptr);
    EXPECT_EQ(again.mode(), reports::MonthViewMode::DurationOnly);

    // A month without a timesheet is told and shows nothing.
    again.load({.department = 14, .month = Moment::date(2024, 6, 1)});
    // A month with no timesheet yields exactly one message, kNothingCalculated, and an empty names
    // table.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, reports::kNothingCalculated);
    EXPECT_EQ(again.names()->rowCount(), 0);
}

TEST_P(MonthViewWindow, ParametersDialogChecksInOrder)
{
    // Employee 7 served in department 14 in March only.
    db::Database &v = w->p->vorta.db();
    db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN) values (7, 'Орлов', 'Пётр', '', '707')").exec();
    db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END) values (9001, 7, 14, :b, :e)")
        .bind(":b", Moment::date(2024, 3, 1)).bind(":e", Moment::date(2024, 3, 31)).exec();

    ui::TFFiltrTab dlg(w->s(), ui, nullptr);
    // Index 0 in the department and month boxes counts as nothing chosen, because the first step
    // changes nothing and expects the department message.
    dlg.departmentBox()->setCurrentIndex(0);
    dlg.monthBox()->setCurrentIndex(0);
    dlg.yearBox()->setValue(2024);
    // Each step makes the previous check pass and expects the next check's message, so the checks
    // in next() must run in the order department, month, employee, brigade. Month index 4 is April
    // here and index 3 is March.
    struct Step { std::function<void()> change; const char *message; };
    const Step steps[] = {
        {[] {}, "Не выбран отдел!"},
        {[&] { dlg.departmentBox()->setCurrentIndex(dlg.departmentBox()->findData(14)); }, "Не указан месяц!"},
        {[&] { dlg.monthBox()->setCurrentIndex(4); dlg.employeeButton()->setChecked(true); }, "Не выбран сотрудник!"},
        {[&] { dlg.brigadeButton()->setChecked(true); }, "Не выбрана бригада!"},
    };
    for (const Step &s : steps) {
        s.change();
        // Messages are cleared at each step so that exactly one message is counted for each
        // next().
        ui.messages.clear();
        EXPECT_FALSE(dlg.next());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(s.message));
    }

    // In March he is in the list; April does not have him.
    dlg.monthBox()->setCurrentIndex(3);
    // The employee list is rebuilt from the month: with March he is offered, and after switching
    // to April he is gone.
    EXPECT_GE(dlg.employeeBox()->findData(7), 0);
    dlg.employeeButton()->setChecked(true);
    dlg.monthBox()->setCurrentIndex(4);
    EXPECT_EQ(dlg.employeeBox()->findData(7), -1);
    // The choice is built by hand for April because the dialog's list no longer offers him.
    // checkMonthViewChoice throws UserError naming the department in quotes.
    reports::MonthViewChoice c{14, dlg.departmentName(), Moment::date(2024, 4, 1), 1, 7, std::nullopt};
    try {
        reports::checkMonthViewChoice(w->s(), c);
        ADD_FAILURE() << "accepted";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "В пределах указанного периода такой сотрудник не числился в подразделении \"" + dlg.departmentName() + "\"!");
    }
    dlg.monthBox()->setCurrentIndex(3);
    dlg.employeeBox()->setCurrentIndex(dlg.employeeBox()->findData(7));
    ui.messages.clear();
    // With March and employee 7, next() succeeds, the request carries him and the first of March,
    // and department 14 is stored in the ini as the last department.
    EXPECT_TRUE(dlg.next());
    EXPECT_EQ(dlg.request().employee, 7);
    EXPECT_EQ(dlg.request().month, Moment::date(2024, 3, 1));
    EXPECT_EQ(w->s().ini->readInteger(QStringLiteral("Табель"), QStringLiteral("Последний отдел")), 14);
}

// Stands in for the entries-and-exits window: records what it was asked for, and takes
// itself out again.
struct EntriesExitsSpy {
    // One call as the opener received it: the user and the date range.
    struct Call {
        int user;
        Moment from, to;
    };
    std::vector<Call> calls;
    // The installed lambda captures this, so the spy must outlive every trigger. The destructor
    // installs an empty opener again, so nothing later calls into a destroyed spy.
    EntriesExitsSpy()
    {
        ui::setMonthViewEntriesExitsOpener([this](core::Session &, Interaction &, QWidget *, int user, Moment from,
                                                  Moment to) { calls.push_back({user, from, to}); });
    }
    ~EntriesExitsSpy() { ui::setMonthViewEntriesExitsOpener({}); }
};

TEST_P(MonthViewWindow, EntriesAndExitsOfTheEmployeeAndDayUnderTheCursor)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->person(2, "Абрамов", "Олег", "", "102");
    // Sets the fact arrive and leave times on the day row that w->day already stored for that user
    // and date.
    auto fact = [&](int user, int day, Moment in, Moment out) {
        db::Query(w->tab(), "update TABU_TSHEETDAYS set FactTimeArrive=:a, FactTimeLeave=:l where USER_ID=:u and DAT=:d")
            .bind(":a", in).bind(":l", out).bind(":u", user).bind(":d", Moment::date(2024, 4, day)).exec();
    };
    // Employee 1 came in the evening of the 5th; employee 2 worked the day of the 5th and
    // the night from the 9th to the 10th. Plans are 08:00 to 16:00.
    w->day(ts, 1, "101", 2024, 4, {.day = 5, .plan = 480, .work = 240});
    fact(1, 5, Moment::dateTime(2024, 4, 5, 19, 0), Moment::dateTime(2024, 4, 5, 23, 0));
    w->day(ts, 2, "102", 2024, 4, {.day = 5, .plan = 480, .work = 480});
    fact(2, 5, Moment::dateTime(2024, 4, 5, 8, 0), Moment::dateTime(2024, 4, 5, 16, 0));
    w->day(ts, 2, "102", 2024, 4, {.day = 9, .plan = 480, .work = 480});
    fact(2, 9, Moment::dateTime(2024, 4, 9, 22, 0), Moment::dateTime(2024, 4, 10, 6, 0));

    // The spy is created before the window because a window built without an opener has the action
    // disabled, as the last check shows.
    EntriesExitsSpy spy;
    {
        ui::TFViewTabel win(w->s(), ui, nullptr);
        EXPECT_EQ(win.entriesExitsAction()->shortcut(), QKeySequence(Qt::Key_F11));
        ASSERT_TRUE(win.entriesExitsAction()->isEnabled());
        win.load({.department = 14, .month = Moment::date(2024, 4, 1)});
        // Rows go by surname, Абрамов first, each employee with a plan row then a fact row: rows 0
        // and 1 are employee 2, rows 2 and 3 are employee 1.
        ASSERT_EQ(win.names()->rowCount(), 4);   // Абрамов plan, fact; Яковлев plan, fact
        const auto &cols = win.columns();
        // Unlike gridColumn, dayColumn returns the index in the combined numbering; the loop below
        // subtracts fixed itself.
        auto dayColumn = [&](int day, reports::DayField f) {
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i].kind == reports::ColumnKind::Day && cols[i].day == day && cols[i].field == f)
                    return int(i);
            return -1;
        };
        // Column 1 lies in the fixed name table and the last column is a total, so neither names a
        // day.
        const int nameColumn = 1, lastTotal = int(cols.size()) - 1;
        const auto d = [](int day) { return Moment::date(2024, 4, day); };
        // Moments are compared as text to the minute, so a failure prints readable dates.
        const auto text = [](Moment m) { return m.toString(u"dd.MM.yyyy hh:mm").toStdString(); };
        struct Case {
            int row, column;
            int user;
            Moment from, to;
        };
        // Each case names the cursor cell and what the opener must receive: one day for a daytime
        // entry, the following day added when the times cross midnight or start in the evening,
        // and 1 to 30 April when the column is not a day.
        const Case cases[] = {
            {1, dayColumn(5, reports::DayField::Arrive), 2, d(5), d(5)},
            {1, dayColumn(9, reports::DayField::Duration), 2, d(9), d(10)},   // leaves before the time he came
            {3, dayColumn(5, reports::DayField::Leave), 1, d(5), d(6)},       // came at 18:00 or later
            {2, dayColumn(5, reports::DayField::Arrive), 1, d(5), d(5)},      // the plan row's own times
            {0, nameColumn, 2, d(1), d(30)},                                   // no day column: the month
            {3, lastTotal, 1, d(1), d(30)},
        };
        // The cursor is put where a click puts it: in the fixed name table or in the days.
        const int fixed = win.names()->columnCount();
        for (const Case &c : cases) {
            // Calls are cleared per case, so each trigger must make exactly one call.
            spy.calls.clear();
            if (c.column < fixed)
                win.names()->setCurrentCell(c.row, c.column);
            else
                win.days()->setCurrentCell(c.row, c.column - fixed);
            // The size check right after relies on the opener being called within trigger().
            win.entriesExitsAction()->trigger();
            ASSERT_EQ(spy.calls.size(), 1u) << c.row << " " << c.column;
            EXPECT_EQ(spy.calls[0].user, c.user) << c.row << " " << c.column;
            EXPECT_EQ(text(spy.calls[0].from), text(c.from)) << c.row << " " << c.column;
            EXPECT_EQ(text(spy.calls[0].to), text(c.to)) << c.row << " " << c.column;
        }
    }
    // Without the event reports built in the command is not offered.
    ui::setMonthViewEntriesExitsOpener({});
    // Once the opener is cleared, a new window offers the command disabled.
    ui::TFViewTabel plain(w->s(), ui, nullptr);
    EXPECT_FALSE(plain.entriesExitsAction()->isEnabled());
}

TEST_P(MonthViewWindow, ACancelledLoadKeepsTheMonthShown)
{
    const int april = w->timesheet(14, 2024, 4);
    const int march = w->timesheet(14, 2024, 3);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->person(2, "Абрамов", "Олег", "", "102");
    // April holds only Яковлев and March only Абрамов, so the first name shows which month is on
    // screen.
    w->day(april, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 480});
    w->day(march, 2, "102", 2024, 3, {.day = 1, .plan = 480, .work = 480});

    ui::TFViewTabel win(w->s(), ui, nullptr);
    win.load({.department = 14, .month = Moment::date(2024, 4, 1)});
    ASSERT_EQ(win.names()->rowCount(), 2);

    // "Отмена" pressed while the progress window is up.
    QString seen;
    // The zero timer fires inside load once it processes events with the progress window up; it
    // records the label and presses cancel. If there is no progress window, seen stays empty and
    // the check below fails.
    QTimer::singleShot(0, &win, [&] {
        if (QProgressDialog *p = win.progressWindow()) {
            seen = p->labelText();
            p->cancel();
        }
    });
    win.load({.department = 14, .month = Moment::date(2024, 3, 1)});
    EXPECT_EQ(seen, "Загрузка табеля для отдела \"Участок 1\"...");
    // A cancelled load shows no message, leaves no progress window, and keeps April both in view
    // and in the table.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(win.progressWindow(), nullptr);
    EXPECT_EQ(win.view().first, Moment::date(2024, 4, 1));
    ASSERT_EQ(win.names()->rowCount(), 2);
    EXPECT_EQ(win.names()->item(0, 1)->text(), "Яковлев Иван");

    // Let through, March replaces it.
    win.load({.department = 14, .month = Moment::date(2024, 3, 1)});
    // Without the timer the same load runs through, and March replaces April.
    EXPECT_EQ(win.progressWindow(), nullptr);
    ASSERT_EQ(win.names()->rowCount(), 2);
    EXPECT_EQ(win.names()->item(0, 1)->text(), "Абрамов Олег");
}

TEST_P(MonthViewWindow, DepartmentSearchSetsTheDialogsDepartment)
{
    ui::TFFiltrTab dlg(w->s(), ui, nullptr);
    dlg.yearBox()->setValue(2024);
    dlg.monthBox()->setCurrentIndex(3);
    EXPECT_EQ(dlg.departmentSearchButton()->toolTip(), "Поиск подразделения в структуре предприятия");
    bool found = false;
    // The click opens the picker and does not return while it is open, so the work is queued to
    // run inside it. It searches for участок 2, chooses the hit, and rejects the picker if it is
    // still visible so that the click can return.
    QTimer::singleShot(0, &dlg, [&] {
        auto *picker = dlg.findChild<ui::TFDepPicker *>();
        // Without a picker, found stays false and the check after the click fails.
        if (!picker)
            return;
        found = picker->search()->findFirst(QStringLiteral("участок 2"));
        if (found)
            picker->choose();
        if (picker->isVisible())
            picker->reject();
    });
    QTest::mouseClick(dlg.departmentSearchButton(), Qt::LeftButton);
    EXPECT_TRUE(found);
    // Choosing участок 2 puts department 19 in the dialog, and with month index 3 (March) the
    // employee list follows it.
    EXPECT_EQ(dlg.departmentBox()->currentData().toInt(), 19);
    // The lists follow the department: Андреева served in it until the middle of March.
    EXPECT_GE(dlg.employeeBox()->findData(2), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_P(MonthViewWindow, HelpPageExistsAndIsLinked)
{
    ui::TFViewTabel win(w->s(), ui, nullptr);
    // The help folder is reached from the source directory through QT_TESTCASE_SOURCEDIR.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // The window's help context must have a page in the folder and a link in index.html.
    EXPECT_EQ(ui::HelpKey::contextOf(&win), 151);
    EXPECT_FALSE(core::findHelpPage(help, 151).path.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains(QStringLiteral("href=\"151.html\"")));
}

INSTANTIATE_TEST_SUITE_P(Engines, MonthViewWindow, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
