// The error window and the calculation control windows offscreen on a small department
// month: what they show, what a correction stores, and what is greyed out without rights
// or without a stored day.
#include "core/ui/timefields.h"
#include "dayworld.h"
#include "timesheet/departmentday.h"
#include "timesheet/ui/tfcompanions.h"
#include "timesheet/ui/tfcorrecterr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

// Every test here runs once per database engine given by the parameter and gets a fresh DayWorld,
// so nothing stored by one test reaches another.
class ErrorWindows : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->addEmployee(32, "Борисов");
        w->addEmployee(34, "Григорьев");
        // Both employees get a plan on 11 and 12 March 2024, so the month holds the two calculated
        // days that the control windows list later.
        for (int id : {32, 34})
            for (int d = 11; d <= 12; ++d)
                w->plan(id, Moment::date(2024, 3, d));
        // Only Борисов gets door events, 08:30 to 17:00, so his day carries the lateness error
        // that the window titles show. Григорьев has none, so his day is an absence, "неявка".
        w->visit(32, 8, 30, 17, 0);
        // The 11th is calculated first, then the day under test. Only the second call's timesheet
        // code is kept, and every window below is opened with it.
        DepartmentDayService svc(w->session);
        svc.recalculateDay(DayWorld::kDep, Moment::date(2024, 3, 11), false);
        codTab = svc.recalculateDay(DayWorld::kDep, w->day, false).codTab;
    }

    // Counts the still unprocessed error rows (Correct='0') of one employee on the 12th. The tests
    // read it before and after a recalculation or a marking to see which rows were cleared.
    int unprocessed(int userId)
    {
        return w->count(QStringLiteral("select count(*) from TABU_ERRDIARY where ErrDay=12 and Correct='0' and USER_ID=")
                        + QString::number(userId));
    }

    std::unique_ptr<DayWorld> w;
    int codTab = 0;
};

TEST_P(ErrorWindows, TheErrorWindowCorrectsTheDay)
{
    ScriptedInteraction ui;
    // The brace holds the timesheet code, the department, the day and employee 34. The name, his
    // number as text and the error line the window shows first follow it.
    ui::TFCorrectErr win(w->session, ui, {codTab, DayWorld::kDep, w->day, 34}, "Григорьев Иван Петрович", "34",
                         "12.03.2024  неявка");
    // The window fills its widgets only here. An empty message list means his stored day was
    // found; the read-only test shows the message given otherwise.
    win.manualCreate();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(win.errorLine1()->text(), "12.03.2024  неявка");
    EXPECT_EQ(win.tabGrid()->item(0, 0)->text(), "12.03.2024 08:00");
    // Row 1, column 3 is the fact duration. It is 0:00 while he has no events and becomes 8:00
    // once the recalculation counts them.
    EXPECT_EQ(win.tabGrid()->item(1, 3)->text(), "0:00");
    EXPECT_EQ(win.planStart()->value(), Duration::hours(8));
    ASSERT_TRUE(win.recalcButton()->isEnabled());

    // His events came in later: F5 stores the day and processes his errors.
    w->visit(34, 8, 0, 17, 0);
    // The recalculation stores the day again and processes his absence error, so the error line
    // empties and no unprocessed row is left.
    ASSERT_TRUE(win.recalculate());
    EXPECT_TRUE(win.recalculated());
    EXPECT_EQ(win.tabGrid()->item(1, 3)->text(), "8:00");
    EXPECT_EQ(win.errorLine1()->text(), QString());
    EXPECT_EQ(unprocessed(34), 0);

    // A leave pass added in the window is stored with the day's recalculation.
    win.passStart()->setValue(Duration::hours(10));
    // A pass from 10:00 to 11:00 on the day is written to TABU_LEAVEPASS at once, not on closing.
    win.passEnd()->setValue(Duration::hours(11));
    ASSERT_TRUE(win.addPass()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(win.passGrid()->rowCount(), 1);
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS where USER_ID=34"), 1);
    // A pass the register's rule refuses stores nothing and says why.
    win.passStart()->setValue(Duration::hours(10));
    // An end equal to the start is refused, so the stored count stays at the one pass added
    // before.
    win.passEnd()->setValue(Duration::hours(10));
    EXPECT_FALSE(win.addPass());
    EXPECT_EQ(ui.texts().last(), "Дата окончания должна быть больше даты начала увольнительной!");
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS where USER_ID=34"), 1);
}

TEST_P(ErrorWindows, WithoutAStoredDayOrRightsTheWindowIsReadOnly)
{
    // With his stored day rows deleted, the window must report the missing day and disable both
    // recalculation and marking.
    db::Query(w->tab.db(), "delete from TABU_TSHEETDAYS where USER_ID=34").exec();
    // The inner scope destroys the first window before the second one is built with its own
    // interaction.
    ScriptedInteraction ui;
    {
        ui::TFCorrectErr win(w->session, ui, {codTab, DayWorld::kDep, w->day, 34}, "Григорьев Иван Петрович", "34",
                             "12.03.2024  неявка");
        win.manualCreate();
        EXPECT_EQ(ui.texts(), QStringList{"Рассчитанный табель для сотрудника Григорьев Иван Петрович не найден! "
                                          "Подождите, возможно табель пересчитывается другим табельщиком."});
        EXPECT_FALSE(win.recalcButton()->isEnabled());
        EXPECT_FALSE(win.markButton()->isEnabled());
    }
    // Stored, but the keeper may calculate without editing leave passes or overtime.
    w->session.keeper.rights = "CE";
    // A fresh interaction keeps the second window's messages apart from those the first one gave.
    ScriptedInteraction ui2;
    ui::TFCorrectErr win(w->session, ui2, {codTab, DayWorld::kDep, w->day, 32}, "Борисов Иван Петрович", "32",
                         "12.03.2024  опоздание на 00:30");
    win.manualCreate();
    EXPECT_TRUE(win.recalcButton()->isEnabled());
    int disabledAdds = 0;
    // Buttons are matched by their label "Добавить", so the count of 2 depends on that label
    // staying the same on both add buttons.
    for (QPushButton *b : win.findChildren<QPushButton *>())
        if (b->text() == "Добавить" && !b->isEnabled())
            ++disabledAdds;
    EXPECT_EQ(disabledAdds, 2);
    // F7 marks his errors without a correction and closes with OK.
    win.markProcessed();
    // Marking closes the dialog as accepted. Only employee 32's rows are marked; employee 34's row
    // stays unprocessed.
    EXPECT_EQ(win.result(), QDialog::Accepted);
    EXPECT_EQ(unprocessed(32), 0);
    EXPECT_EQ(unprocessed(34), 1);
}

TEST_P(ErrorWindows, DoorEventsFollowTheContourAndShowPermissionsOnRequest)
{
    // Борисов came 08:30, left 17:00 through the contour's reader 101; a permission at 08:29
    // and a pass through a reader outside the contour are not his day's list by default.
    w->event(32, w->day + Duration::hm(8, 29), 9);
    w->event(32, w->day + Duration::hm(12, 0), 7, 999);
    w->event(32, w->day + Duration::hm(23, 0), 7); // after the listed span (17:00 + 4 hours)
    ScriptedInteraction ui;
    ui::TFCorrectErr win(w->session, ui, {codTab, DayWorld::kDep, w->day, 32}, "Борисов Иван Петрович", "32",
                         "12.03.2024  опоздание на 00:30");
    win.manualCreate();
    // The event span opens at 00:00 on the 12th and closes at 21:00, so the 23:00 event falls
    // outside it.
    EXPECT_EQ(win.contour(), 5);
    EXPECT_EQ(win.eventsFromDate()->dateText(), "12.03.2024");
    EXPECT_EQ(win.eventsFromTime()->value(), Duration());
    EXPECT_EQ(win.eventsToTime()->value(), Duration::hours(21));
    // Each list line is split on double spaces, and its second field is the event kind, e.g.
    // "вход" out of a line that starts "12.03.24 08:30".
    const auto kinds = [&] {
        QStringList out;
        for (int i = 0; i < win.eventList()->count(); ++i)
            out << win.eventList()->item(i)->text().section(QStringLiteral("  "), 1, 1).trimmed();
        return out;
    };
    EXPECT_EQ(kinds(), (QStringList{"вход", "выход"}));
    EXPECT_TRUE(win.eventList()->item(0)->text().startsWith("12.03.24 08:30"));
    // The checkbox takes effect only when loadEvents runs again. The 08:29 permission then comes
    // first, ahead of the 08:30 entry.
    win.permissionsBox()->setChecked(true);
    win.loadEvents();
    EXPECT_EQ(kinds(), (QStringList{"разр.вход", "вход", "выход"}));

    // An unreadable interval time is reported and reset to 00:00.
    win.eventsToTime()->setText("25:00");
    // The field's leave handler is called by hand. 25:00 is no valid time, so it is reported and
    // the field falls back to 00:00.
    win.intervalTimeLeft(win.eventsToTime());
    EXPECT_EQ(ui.texts().value(0), "Некорректно указано время 25:00!");
    EXPECT_EQ(win.eventsToTime()->value(), Duration());
}

TEST_P(ErrorWindows, PlannedDayShiftsAndRegisterRowsAreEditedInTheWindow)
{
    // Template 1: a day shift 08:00-17:00 and a night shift 22:00-06:00; Григорьев's day
    // comes from the day shift.
    db::Database &t = w->tab.db();
    db::Query(t, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
    db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 1, 1, 1)")
        .exec();
    db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (6, 1, 'Ночная', 1, 1, 1)")
        .exec();
    // Each shift gets one field row: start on the zero date, end as start plus length, total as
    // length, all four break fields zero. The night shift, 22:00 plus 8 hours, ends at 06:00 past
    // midnight.
    for (const auto &[shift, h, len] : {std::tuple{5, 8, 9}, std::tuple{6, 22, 8}}) {
        const Moment st = Moment::onZeroDate(Duration::hours(h));
        db::Query(t, "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, "
                     "TIME_DIN3, TIME_DIN4) values (:s, 1, :i, :o, :a, :z, :z, :z, :z)")
            .bind(":s", shift)
            .bind(":i", st)
            .bind(":o", st + Duration::hours(len))
            .bind(":a", Moment::onZeroDate(Duration::hours(len)))
            .bind(":z", Moment::onZeroDate(Duration()))
            .exec();
    }
    // His graph and every day of his timetable are moved onto template 1 and its day shift, code
    // 5.
    db::Query(t, "update TABU_GRAPHS set COD_SHABL=1 where USER_ID=34").exec();
    db::Query(t, "update TABU_TIMETABLE set COD_SMEN=5, COD_SHABL=1 where COD_GRAF in (select CODE from TABU_GRAPHS where USER_ID=34)")
        .exec();
    // Reads the stored start of his day as text. Comparing it with the value taken before shows
    // whether an edit was saved.
    const auto storedStart = [&] {
        return db::Query(t, "select TIME_I from TABU_TIMETABLE where DAT=:d and COD_GRAF in "
                            "(select CODE from TABU_GRAPHS where USER_ID=34)")
            .bind(":d", w->day)
            .scalar()
            .toString();
    };
    const QString before = storedStart();

    ScriptedInteraction ui;
    ui::TFCorrectErr win(w->session, ui, {codTab, DayWorld::kDep, w->day, 34}, "Григорьев Иван Петрович", "34",
                         "12.03.2024  неявка");
    win.manualCreate();
    EXPECT_EQ(win.planShiftLabel()->text(), "Дневная");
    EXPECT_EQ(win.planLengthLabel()->text(), "8:00");
    ASSERT_TRUE(win.planShiftButton()->isEnabled());

    // An edit left unsaved is asked about before F5; No drops it and stores nothing of it.
    win.planField(1)->setValue(Duration::hours(18));
    // Changing plan field 1 to 18:00 marks an unsaved edit. With no scripted answer the question
    // is answered No, so the end returns to 17:00.
    EXPECT_TRUE(win.planPending());
    ASSERT_TRUE(win.recalculate());
    EXPECT_EQ(ui.questions.value(0), "Сохранить изменение графика?");
    EXPECT_EQ(win.planEnd()->value(), Duration::hours(17));
    EXPECT_EQ(storedStart(), before);

    // The night shift chosen: its day is copied, saved with the day recalculated.
    ui.chooseAnswers = {1};
    // Choice index 1 picks the second shift offered, the night one.
    ASSERT_TRUE(win.chooseShift());
    EXPECT_EQ(win.planStart()->value(), Duration::hours(22));
    EXPECT_EQ(win.planEnd()->value(), Duration::hours(6));
    EXPECT_EQ(win.planShiftLabel()->text(), "Ночная");
    ASSERT_TRUE(win.savePlannedDay()) << ui.texts().join('|').toStdString();
    EXPECT_FALSE(win.planPending());
    // count reads the single value the query returns, here the shift code of the stored night day,
    // which must be 6.
    EXPECT_EQ(w->count("select COD_SMEN from TABU_TIMETABLE where COD_GRAF in (select CODE from TABU_GRAPHS where "
                       "USER_ID=34) and TIME_OUT > TIME_I and TIME_I >= '2024-03-12 22:00:00.000'"),
              6);
    // The grid now shows the plan across midnight, from 22:00 on the 12th to 06:00 on the 13th.
    EXPECT_EQ(win.tabGrid()->item(0, 0)->text(), "12.03.2024 22:00");
    EXPECT_EQ(win.tabGrid()->item(0, 1)->text(), "13.03.2024 06:00");
    // The schedule change leaves exactly one journal row of event 10, named after the employee and
    // the day.
    EXPECT_EQ(w->count("select count(*) from TABU_TKEEPING where COD_EVENT=10 and "
                       "OBJ='График сотрудника Григорьев Иван Петрович за 12.03.2024'"),
              1);
    EXPECT_EQ(unprocessed(34), 0);

    // A pass and an overtime record are changed in place: the row selected, its fields edited.
    win.passStart()->setValue(Duration::hours(23));
    // A 23:00 start with a 01:00 end is taken to end on the next day, as the stored DatEnd on
    // 13.03 shows further down.
    win.passEnd()->setValue(Duration::hours(1));
    ASSERT_TRUE(win.addPass()) << ui.texts().join('|').toStdString();
    // Selecting row 0 loads that pass into the fields. Saving then updates the same row, so the
    // table still holds one pass.
    win.passGrid()->setCurrentCell(0, 0);
    EXPECT_EQ(win.passEnd()->value(), Duration::hours(1));
    win.passEnd()->setValue(Duration::hours(2));
    win.passDoc()->setText("17");
    ASSERT_TRUE(win.savePass()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS where USER_ID=34 and NDoc='17' and "
                       "DatEnd = '2024-03-13 02:00:00.000'"),
              1);
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS"), 1);

    // Type 0 is the overtime before the start of work. Activating it sets the end to the planned
    // start, 22:00 after the night shift was saved.
    win.overtimeType()->setCurrentIndex(0);
    emit win.overtimeType()->activated(0); // before the start of work: ends at the planned start
    EXPECT_EQ(win.overtimeEnd()->value(), Duration::hours(22));
    win.overtimeStart()->setValue(Duration::hours(21));
    ASSERT_TRUE(win.addOvertime()) << ui.texts().join('|').toStdString();
    win.overtimeGrid()->setCurrentCell(0, 0);
    EXPECT_EQ(win.overtimeStart()->value(), Duration::hours(21));
    win.overtimeStart()->setValue(Duration::hours(20));
    win.overtimeReason()->setText("авария");
    // The record added for 21:00 is edited to 20:00 with a reason. The count of 1 shows it was
    // updated, not added again.
    ASSERT_TRUE(win.saveOvertime()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(w->count("select count(*) from TABU_OVERTIME where USER_ID=34 and Reason='авария' and "
                       "DatBeg = '2024-03-12 20:00:00.000'"),
              1);
    EXPECT_EQ(w->count("select count(*) from TABU_OVERTIME"), 1);
}

TEST_P(ErrorWindows, ControlListAndReadiness)
{
    ScriptedInteraction ui;
    // The control window loads its list when it is built. It shows one row, for the test
    // department, with column 3 reading "Нет".
    ui::TFContrTab win(w->session, ui);
    // The default period ends with the clock's month (March 2024).
    ASSERT_EQ(win.grid()->rowCount(), 1) << ui.texts().join('|').toStdString();
    EXPECT_EQ(win.grid()->item(0, 1)->text(), "Цех сборки");
    EXPECT_EQ(win.grid()->item(0, 3)->text(), "Нет");
    win.grid()->selectRow(0);
    EXPECT_EQ(win.currentCode(), codTab);

    // The days window lists the calculated days of timesheet codTab, here 11 and 12 March.
    ui::TFTDay days(w->session, ui, codTab);
    ASSERT_EQ(days.grid()->rowCount(), 2);
    EXPECT_EQ(days.grid()->item(0, 0)->text(), "11.03.2024");
    EXPECT_EQ(days.grid()->item(1, 1)->text(), "Нет");

    // The recalculation window refuses an end past the last calculated date and puts it there.
    ui::TFReCalcT re(w->session, ui, DayWorld::kDep, Moment::date(2024, 3, 1), 34, w->day, Moment::date(2024, 3, 20));
    EXPECT_EQ(re.employee()->currentData().toInt(), 34);
    EXPECT_FALSE(re.run());
    EXPECT_EQ(ui.texts().last(), "Последняя рассчитанная дата табеля 12.03.2024!");
    EXPECT_EQ(re.toField()->dateText(), "12.03.2024");
    EXPECT_TRUE(re.run());
}

// One suite instance is made per test engine, named by engineName so that a failure shows which
// engine it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, ErrorWindows, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
