// The employee schedule windows driven offscreen with a scripted Interaction: browsing,
// correcting and saving a month (and keeping the edits when the save fails), the shift
// button, deletion, copying, search, the copy-with-shift review, the deletion of old
// schedules, the one-day editor and the tolerances.
#include "../core/corefixture.h"

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/deptree.h"
#include "core/ui/timefields.h"
#include "schedules/employeeschedule.h"
#include "schedules/ui/daygridmodel.h"
#include "schedules/ui/employeeschedulewindow.h"
#include "schedules/ui/olddeletionwindow.h"
#include "schedules/ui/replacementwindow.h"
#include "schedules/ui/scheduledialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using schedules::PlannedDay;
using tabu::test::CoreProgram;

namespace {

// 1 March 2024, the month of the fixture's schedule; kMar.addDays(n) is day n + 1 of March.
const Moment kMar = Moment::date(2024, 3, 1);

struct Program : CoreProgram {
    Program() : CoreProgram(db::Engine::SQLite)
    {
        // The program works as keeper code 2. Template 1 has shift 5, whose days 1–5 of seven
        // start at 08:00 for 9 hours, and shift 6, one day from 22:00 for 8 hours. Header 1 holds
        // employee 1's March with starts at 08:00.
        as(QStringLiteral("ALL"));
        db::Database &d = tab.db();
        db::Query(d, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(d, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 7, 1, 1)").exec();
        db::Query(d, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (6, 1, 'Ночная', 1, 1, 1)").exec();
        for (int npp = 1; npp <= 7; ++npp)
            shiftDay(5, npp, npp < 6 ? 8 : 0, npp < 6 ? 9 : 0);
        shiftDay(6, 1, 22, 8);
        header(1, 1, kMar, 8);
    }
    void as(const QString &rights) { session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, "ALL", "ALL"}; }
    void shiftDay(int shift, int npp, int h, int len)
    {
        // The end is start + len, so shift 6 ends at 22 + 8 = 30 hours from the zero date, 06:00
        // of the next day.
        const Moment s = Moment::onZeroDate(Duration::hours(h));
        db::Query(tab.db(), "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                            " TIME_DIN3, TIME_DIN4) values (:s, :n, :i, :o, :a, :z, :z, :z, :z)")
            .bind(":s", shift).bind(":n", npp).bind(":i", s).bind(":o", s + Duration::hours(len))
            .bind(":a", Moment::onZeroDate(Duration::hours(len))).bind(":z", Moment::zero()).exec();
    }
    // A month of working days from `h` o'clock, 9 hours.
    void header(int code, int user, Moment month, int h)
    {
        db::Query(tab.db(), "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, :u, :m, 1)")
            .bind(":c", code).bind(":u", user).bind(":m", month).exec();
        std::vector<PlannedDay> days;
        // Every day of the month, weekends included, becomes a 9-hour working day. Each day is
        // built from PlannedDay::dayOff with 1 and 5, matching template 1 and shift 5 of the
        // fixture, and only its times are then replaced.
        for (Moment d = month; d < month.addMonths(1); d = d.addDays(1)) {
            PlannedDay p = PlannedDay::dayOff(d, 1, 5);
            p.start = d + Duration::hours(h);
            p.end = p.start + Duration::hours(9);
            p.all = Moment::onZeroDate(Duration::hours(9));
            days.push_back(p);
        }
        schedules::insertDays(tab.db(), code, days);
        // The TABU_GEN_GR row is deleted before it is inserted, so calling header twice still
        // leaves a single row with value 100.
        db::Query(tab.db(), "delete from TABU_GEN where NGEN='TABU_GEN_GR'").exec();
        db::Query(tab.db(), "insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_GR', 100)").exec();
    }
    std::vector<core::DepartmentNode> tree() { return core::buildDepartmentTree(vorta.db(), true, {}, false); }
    Moment storedStart(int user, Moment date)
    {
        db::Query q(tab.db(), "select t.TIME_I from TABU_TIMETABLE t join TABU_GRAPHS g on g.CODE=t.COD_GRAF"
                              " where g.USER_ID=:u and t.DAT=:d");
        q.bind(":u", user).bind(":d", date).exec();
        return q.next() ? q.moment(0).value_or(Moment()) : Moment();
    }
    int count(const char *sql) { return db::Query(tab.db(), QString::fromUtf8(sql)).scalar().toInt(); }
};

// Opens employee 1's March schedule in the window.
void openMarch(TFGraphs &w)
{
    // Employee 1 is in department 15. A failing ASSERT here returns only from this helper, so the
    // calling test goes on after the failure is recorded.
    ASSERT_TRUE(w.showDepartment(15));
    ASSERT_TRUE(w.selectEmployee(1));
    ASSERT_TRUE(w.currentSchedule());
}

TEST(EmployeeScheduleWindow, ListsTheMonthAndSavesTheCorrectedDays)
{
    Program p;
    ScriptedInteraction ui;
    TFGraphs w(p.session, p.tree(), ui);
    // The no-schedule label is shown until a schedule is selected.
    EXPECT_FALSE(w.noScheduleLabel()->isHidden()); // nothing selected yet
    openMarch(w);
    EXPECT_EQ(w.employeeList()->item(0, 0)->text(), "Яковлев Иван");
    EXPECT_EQ(w.scheduleList()->rowCount(), 1);
    EXPECT_EQ(w.scheduleList()->item(0, 0)->text(), "Март 2024 г.");
    EXPECT_EQ(w.scheduleList()->item(0, 1)->text(), "Пятидневка");
    EXPECT_TRUE(w.noScheduleLabel()->isHidden());
    DayGridModel *m = w.dayModel();
    ASSERT_EQ(m->rowCount(), 31);
    // Row 4 is 5 March 2024, a Tuesday, and it belongs to shift 5, "Дневная".
    EXPECT_EQ(m->data(m->index(4, DayGridModel::Date), Qt::DisplayRole).toString(), "5 (Вт)");
    EXPECT_EQ(m->data(m->index(4, DayGridModel::Shift), Qt::DisplayRole).toString(), "Дневная");

    // A night start typed into the grid: the end moves to the next day on saving.
    ASSERT_TRUE(m->setData(m->index(4, DayGridModel::Start), "23:00", Qt::EditRole));
    // "25:00" is not a time of day and is refused; "07:00", earlier than the 23:00 start, is kept
    // as 07:00 of 6 March.
    EXPECT_FALSE(m->setData(m->index(4, DayGridModel::End), "25:00", Qt::EditRole));
    ASSERT_TRUE(m->setData(m->index(4, DayGridModel::End), "07:00", Qt::EditRole));
    // A break typed into an empty pair, then its end; clearing a break time removes it.
    EXPECT_EQ(m->data(m->index(4, DayGridModel::Break1), Qt::DisplayRole).toString(), "");
    ASSERT_TRUE(m->setData(m->index(4, DayGridModel::Break1), "02:00", Qt::EditRole));
    ASSERT_TRUE(m->setData(m->index(4, DayGridModel::Break2), "02:30", Qt::EditRole));
    // Breaks typed on a night day that fall before its start are placed after midnight. For
    // example, 02:00 on 5 March becomes 02:00 of 6 March, and the length is 8 hours minus the
    // 30-minute break, 07:30.
    EXPECT_EQ(m->days()[4].din1, kMar.addDays(5) + Duration::hours(2)); // after midnight of the night shift
    EXPECT_EQ(m->data(m->index(4, DayGridModel::Length), Qt::DisplayRole).toString(), "07:30");
    ASSERT_TRUE(m->setData(m->index(5, DayGridModel::Break3), "15:00", Qt::EditRole));
    ASSERT_TRUE(m->setData(m->index(5, DayGridModel::Break4), "", Qt::EditRole));
    // After its pair is cleared, break 3 of 6 March is left at midnight of that date
    // (kMar.addDays(5)), and it shows blank.
    EXPECT_EQ(m->days()[5].din3, kMar.addDays(5));
    EXPECT_EQ(m->data(m->index(5, DayGridModel::Break3), Qt::DisplayRole).toString(), "");
    // Saving stores the 23:00 start of 5 March, keeps the next-day end and break in the model, and
    // clears the modified flag.
    EXPECT_TRUE(w.saveDays());
    EXPECT_EQ(p.storedStart(1, kMar.addDays(4)), kMar.addDays(4) + Duration::hours(23));
    EXPECT_EQ(w.dayModel()->days()[4].din2, kMar.addDays(5) + Duration::hm(2, 30));
    EXPECT_EQ(m->days()[4].end, kMar.addDays(5) + Duration::hours(7));
    EXPECT_FALSE(m->isModified());

    // A pending edit: leaving the schedule asks; No discards it.
    ASSERT_TRUE(m->setData(m->index(6, DayGridModel::Start), "06:00", Qt::EditRole));
    // No answer is queued, so "No" drops the pending 06:00 of 7 March; the move succeeds and the
    // stored 08:00 stays.
    EXPECT_TRUE(w.selectSchedule(-1));
    EXPECT_EQ(ui.questions.value(0), "Сохранить изменения?");
    EXPECT_EQ(p.storedStart(1, kMar.addDays(6)), kMar.addDays(6) + Duration::hours(8));
}

TEST(EmployeeScheduleWindow, AFailedSaveKeepsTheStoredMonthAndTheEdits)
{
    Program p;
    ScriptedInteraction ui;
    TFGraphs w(p.session, p.tree(), ui);
    openMarch(w);
    DayGridModel *m = w.dayModel();
    ASSERT_TRUE(m->setData(m->index(9, DayGridModel::Start), "10:00", Qt::EditRole));
    // The new days cannot be written: the old ones were already deleted in the transaction.
    db::Query(p.tab.db(), "create trigger refuse before insert on TABU_TIMETABLE begin select raise(abort, 'нет места'); end").exec();
    EXPECT_FALSE(w.saveDays());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Ошибка при сохранении графика:\n"));
    // All 31 stored days and their 08:00 start are still there, so the failed save left the stored
    // month as it was, while the model keeps its 10:00 edit.
    EXPECT_EQ(p.count("select count(*) from TABU_TIMETABLE"), 31);
    EXPECT_EQ(p.storedStart(1, kMar.addDays(9)), kMar.addDays(9) + Duration::hours(8));
    EXPECT_TRUE(m->isModified());
    EXPECT_EQ(m->days()[9].start, kMar.addDays(9) + Duration::hours(10));

    // Trying to leave: Yes saves, fails again, and the window stays on the schedule.
    ui.confirmAnswers = {true};
    // Yes tries the save again; it fails, so leaving is refused and the same schedule stays
    // current with its edit.
    EXPECT_FALSE(w.selectSchedule(-1));
    EXPECT_TRUE(w.currentSchedule());
    EXPECT_EQ(m->days()[9].start, kMar.addDays(9) + Duration::hours(10));

    db::Query(p.tab.db(), "drop trigger refuse").exec();
    // With the trigger gone, the kept edit is saved.
    EXPECT_TRUE(w.saveDays());
    EXPECT_EQ(p.storedStart(1, kMar.addDays(9)), kMar.addDays(9) + Duration::hours(10));
}

TEST(EmployeeScheduleWindow, ViewingRightOnlyBrowses)
{
    Program p;
    // With "G" alone, the grid is read-only, copying, adding, editing and saving are disabled,
    // deletion is hidden, and chooseShift asks nothing.
    p.as(QStringLiteral("G"));
    ScriptedInteraction ui;
    TFGraphs w(p.session, p.tree(), ui);
    openMarch(w);
    DayGridModel *m = w.dayModel();
    EXPECT_FALSE(m->flags(m->index(0, DayGridModel::Start)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, DayGridModel::Start), "10:00", Qt::EditRole));
    EXPECT_FALSE(w.copyButton()->isEnabled());
    EXPECT_FALSE(w.copyShiftButton()->isEnabled());
    EXPECT_FALSE(w.saveButton()->isEnabled());
    EXPECT_FALSE(w.addButton()->isEnabled());
    EXPECT_FALSE(w.editButton()->isEnabled());
    EXPECT_TRUE(w.deleteButton()->isHidden());
    w.chooseShift(0);
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(p.storedStart(1, kMar), kMar + Duration::hours(8));
}

TEST(EmployeeScheduleWindow, ShiftButtonDeletionAndCopy)
{
    Program p;
    ScriptedInteraction ui;
    TFGraphs w(p.session, p.tree(), ui);
    openMarch(w);

    // "Ночная" (one day, 22:00 for 8 hours) for Saturday 2 March, saved at once.
    ui.chooseAnswers = {1};
    w.chooseShift(1);
    EXPECT_EQ(ui.questions.value(0), "Выбор смены");
    EXPECT_EQ(p.storedStart(1, kMar.addDays(1)), kMar.addDays(1) + Duration::hours(22));
    EXPECT_EQ(w.dayModel()->days()[1].end, kMar.addDays(2) + Duration::hours(6));
    EXPECT_EQ(w.dayModel()->days()[1].shift, 6);

    // Copy to employee 2: a header of March appears for him.
    ui.confirmAnswers = {true};
    // Copying to employee 2 creates his March header, with the night day of 2 March included.
    w.copyCurrentTo({schedules::ScheduleTarget::Kind::Employee, 2, 0, false, "Андреева Мар'яна", {}});
    EXPECT_EQ(ui.questions.last(), "Копировать рабочий график на март 2024г. для сотрудника: Андреева Мар'яна ?");
    EXPECT_EQ(p.storedStart(2, kMar.addDays(1)), kMar.addDays(1) + Duration::hours(22));

    // Deletion: No keeps, Yes removes the header and its days.
    ui.confirmAnswers = {false, true};
    w.deleteCurrent();
    EXPECT_EQ(p.count("select count(*) from TABU_GRAPHS where USER_ID=1"), 1);
    w.deleteCurrent();
    EXPECT_EQ(ui.questions.last(), "Удалить график?");
    EXPECT_EQ(p.count("select count(*) from TABU_GRAPHS where USER_ID=1"), 0);
    // After the deletion, the list and the day grid are empty and the no-schedule label is shown
    // again.
    EXPECT_EQ(w.scheduleList()->rowCount(), 0);
    EXPECT_FALSE(w.noScheduleLabel()->isHidden());
    EXPECT_EQ(w.dayModel()->rowCount(), 0);
}

TEST(EmployeeScheduleWindow, AddAndEditOpenTheConstructionAndReadTheListAgain)
{
    Program p;
    ScriptedInteraction ui;
    TFGraphs w(p.session, p.tree(), ui);
    // Editing needs a current schedule, so it is disabled until one is open.
    EXPECT_FALSE(w.editButton()->isEnabled()); // no schedule yet
    openMarch(w);
    EXPECT_TRUE(w.addButton()->isEnabled());
    EXPECT_TRUE(w.editButton()->isEnabled());

    struct Edit {
        int header, templ, employee;
        Moment month;
        QString name;
    };
    std::vector<Edit> edits;
    int created = 0;
    // The construction stores a February for the employee; editing rewrites the 4th of March.
    w.setOpeners({[&](core::Session &, Interaction &, QWidget *parent) {
                      EXPECT_EQ(parent, &w);
                      ++created;
                      p.header(2, 1, kMar.addMonths(-1), 9);
                  },
                  [&](core::Session &, Interaction &, QWidget *, int header, int templ, int employee, Moment month,
                      const QString &name) {
                      edits.push_back({header, templ, employee, month, name});
                      db::Query(p.tab.db(), "update TABU_TIMETABLE set TIME_I=:t where COD_GRAF=1 and DAT=:d")
                          .bind(":t", kMar.addDays(3) + Duration::hours(11)).bind(":d", kMar.addDays(3)).exec();
                  }});

    // A pending edit is asked about before the construction opens; Yes stores it.
    ASSERT_TRUE(w.dayModel()->setData(w.dayModel()->index(0, DayGridModel::Start), "10:00", Qt::EditRole));
    // The Yes is for the question about the pending 10:00 edit, which is saved before the add
    // opener runs.
    ui.confirmAnswers = {true};
    w.addSchedule();
    EXPECT_EQ(ui.questions.value(0), "Сохранить изменения?");
    EXPECT_EQ(p.storedStart(1, kMar), kMar + Duration::hours(10));
    EXPECT_EQ(created, 1);
    // After adding, the list is read again: February sorts before March.
    ASSERT_EQ(w.scheduleList()->rowCount(), 2);
    EXPECT_EQ(w.scheduleList()->item(0, 0)->text(), "Февраль 2024 г.");
    EXPECT_EQ(w.currentSchedule()->month, kMar); // the month that was current stays current

    w.editSchedule();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].header, 1);
    EXPECT_EQ(edits[0].templ, 1);
    EXPECT_EQ(edits[0].employee, 1);
    EXPECT_EQ(edits[0].month, kMar);
    EXPECT_EQ(edits[0].name, "Яковлев Иван");
    EXPECT_EQ(w.currentSchedule()->month, kMar);
    // After editing, the days are read again from the database, so the 11:00 written by the opener
    // is shown.
    EXPECT_EQ(w.dayModel()->days()[3].start, kMar.addDays(3) + Duration::hours(11)); // shown as stored

    // Without the right neither opens.
    p.as(QStringLiteral("G"));
    w.addSchedule();
    w.editSchedule();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(edits.size(), 1u);
}

TEST(EmployeeScheduleWindow, FindSelectsDepartmentEmployeeAndMonth)
{
    Program p;
    p.header(2, 1, Moment::date(2024, 2, 1), 9);
    ScriptedInteraction ui;
    TFGraphs w(p.session, p.tree(), ui);
    // Without an employee, the search stops with a message; a date of 2030, outside the allowed
    // range, gets its own message.
    EXPECT_FALSE(w.findSchedule(std::nullopt, kMar));
    EXPECT_EQ(ui.texts().value(0), "Выберите сотрудника!");
    EXPECT_FALSE(w.findSchedule(1, Moment::date(2030, 1, 1)));
    EXPECT_EQ(ui.texts().value(1), "Дата выходит за границы интервала! Поиск не возможен.");
    EXPECT_TRUE(w.findSchedule(1, kMar));
    // A successful search also selects the employee's department, 15, in the tree.
    EXPECT_EQ(DepTreeWidget::codeOf(w.tree()->currentItem()), 15);
    EXPECT_EQ(w.currentSchedule()->month, kMar);
    EXPECT_TRUE(w.findSchedule(1, Moment::date(2024, 2, 1)));
    EXPECT_EQ(w.currentSchedule()->month, Moment::date(2024, 2, 1));
    // February 2024 is a leap month, so it has 29 rows.
    EXPECT_EQ(w.dayModel()->rowCount(), 29);
}

TEST(EmployeeScheduleDialogs, CopyWithShiftReviewStoresTheMonthForTheTarget)
{
    Program p;
    ScriptedInteraction ui;
    schedules::EmployeeScheduleService svc(p.session);
    const Moment apr = Moment::date(2024, 4, 1);
    // A copy of header 1 is built for April with 5 passed as the shift, giving the 30 days
    // reviewed in the dialog.
    const auto days = svc.shiftedCopy(1, apr, 5);
    const QString caption = "Копирование рабочего графика на апрель 2024г.  Сотрудник: Андреева Мар'яна";
    TFCopyShift dlg(p.session, ui, caption, apr, 1, {schedules::ScheduleTarget::Kind::Employee, 2, 0, false, "Андреева", {}},
                    days);
    ASSERT_EQ(dlg.model()->rowCount(), 30);
    ASSERT_TRUE(dlg.model()->setData(dlg.model()->index(0, DayGridModel::Start), "07:00", Qt::EditRole));
    dlg.save(); // answered No: nothing stored, the dialog keeps its days
    EXPECT_EQ(ui.questions.value(0), "Сохранить график на апрель 2024г.  Сотрудник: Андреева Мар'яна ?");
    EXPECT_EQ(p.count("select count(*) from TABU_GRAPHS where USER_ID=2"), 0);
    // With Yes, the reviewed days, including the 07:00 start typed on 1 April, are all stored
    // under a new header for employee 2.
    ui.confirmAnswers = {true};
    dlg.save();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.storedStart(2, apr), apr + Duration::hours(7));
    EXPECT_EQ(p.count("select count(*) from TABU_TIMETABLE t join TABU_GRAPHS g on g.CODE=t.COD_GRAF where g.USER_ID=2"), 30);
}

TEST(EmployeeScheduleDialogs, DeletionOfOldSchedulesRemembersItsPeriod)
{
    Program p;
    // A second header, code 2, holds May 2023 for employee 1.
    p.header(2, 1, Moment::date(2023, 5, 1), 8);
    ScriptedInteraction ui;
    {
        TFDelGraph w(p.session, ui);
        EXPECT_EQ(w.fromYear()->value(), 2023); // January of last year
        EXPECT_EQ(w.toYear()->value(), 2024);
        // The department mark with no department chosen is refused with -1.
        w.departmentMark()->setChecked(true);
        EXPECT_EQ(w.run(), -1);
        EXPECT_EQ(ui.texts().value(0), "Выберите подразделение!");
        // Picking an employee in the box also checks the employee mark.
        w.employeeBox()->setCurrentIndex(w.employeeBox()->findData(1));
        EXPECT_TRUE(w.employeeMark()->isChecked());
        // toMonth is zero-based, so index 11 is December. The period January–December 2023 removes
        // only the May 2023 header, and run() returns 1.
        w.toMonth()->setCurrentIndex(11);
        w.toYear()->setValue(2023);
        ui.confirmAnswers = {true};
        EXPECT_EQ(w.run(), 1); // May 2023; March 2024 stays
        EXPECT_EQ(ui.questions.value(0).toStdString(), "Удалить графики сотрудника Яковлев Иван за период с 01.2023 по 12.2023 ?");
        EXPECT_EQ(ui.texts().last(), "Удаление графиков завершено. Удалено 1 графиков.");
        EXPECT_EQ(p.count("select count(*) from TABU_GRAPHS"), 1);
    }
    // A new dialog shows the period end chosen in the previous one.
    TFDelGraph again(p.session, ui);
    EXPECT_EQ(again.toMonth()->currentIndex(), 11);
    EXPECT_EQ(again.toYear()->value(), 2023);
}

TEST(EmployeeScheduleDialogs, OneDayEditorAsksOnLeavingAndRecordsTheChange)
{
    Program p;
    ScriptedInteraction ui;
    // kMar.addDays(13) is 14 March, the date written into the recorded text.
    const Moment d = kMar.addDays(13);
    TFGraphDay w(p.session, ui, 1, d);
    EXPECT_EQ(w.windowTitle(), "График сотрудника Яковлев Иван");
    EXPECT_EQ(w.field(0)->value(), Duration::hours(8));
    EXPECT_FALSE(w.pending());
    // A 21:00 start with a 05:00 end marks the day pending. Leaving with Yes stores it, sets
    // dayChanged and records event 10 in TABU_TKEEPING.
    w.field(0)->setValue(Duration::hours(21));
    w.field(1)->setValue(Duration::hours(5));
    EXPECT_TRUE(w.pending());
    ui.confirmAnswers = {true};
    w.leave();
    EXPECT_EQ(ui.questions.value(0), "Сохранить изменения?");
    EXPECT_TRUE(w.dayChanged());
    EXPECT_EQ(p.storedStart(1, d), d + Duration::hours(21));
    db::Query q(p.tab.db(), "select OBJ from TABU_TKEEPING where COD_EVENT=10");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "График сотрудника Яковлев Иван за 14.03.2024");

    // A day picked from a template replaces times, template and shift.
    TFGraphDay again(p.session, ui, 1, d);
    schedules::PickedDay picked;
    picked.times.start = Moment::onZeroDate(Duration::hours(22));
    // The picked end lies one day plus 6 hours after the zero date, 06:00 of the next day.
    picked.times.end = Moment::onZeroDate(Duration::days(1) + Duration::hours(6));
    picked.times.all = Moment::onZeroDate(Duration::hours(8));
    picked.templateCode = 1;
    picked.shiftCode = 6;
    again.applyPicked(picked);
    // Leaving with No after applyPicked stores nothing, so the 21:00 start saved by the first
    // editor remains.
    ui.confirmAnswers = {false}; // No: nothing stored, nothing recorded
    again.leave();
    EXPECT_FALSE(again.dayChanged());
    EXPECT_EQ(p.storedStart(1, d), d + Duration::hours(21));
}

TEST(EmployeeScheduleDialogs, TolerancesAreReadAndSaved)
{
    Program p;
    // R_OUT is null in the row, and the window shows that as -1.
    db::Query(p.vorta.db(), "insert into STATE (COD_DEP, PROFESSION_ID, P_IN, R_OUT, MAX_AB) values (15, 3, 5, null, 60)").exec();
    ScriptedInteraction ui;
    TFDopusk w(p.session, ui, 15, "Бригада", 3, "Слесарь", 0);
    EXPECT_EQ(w.lateArrival()->value(), 5);
    EXPECT_EQ(w.earlyLeaving()->value(), -1); // not set
    EXPECT_EQ(w.maxAbsence()->value(), 60);
    // Only early leaving is changed; with Yes the window saves it into the STATE row of department
    // 15.
    w.earlyLeaving()->setValue(15);
    ui.confirmAnswers = {true};
    EXPECT_TRUE(w.save());
    EXPECT_EQ(db::Query(p.vorta.db(), "select R_OUT from STATE where COD_DEP=15").scalar().toInt(), 15);
}

TEST(EmployeeScheduleDialogs, ShiftDialogGivesDaysAndDirection)
{
    TFShiftGraph d;
    EXPECT_EQ(d.windowTitle(), "Сдвиг графика");
    EXPECT_TRUE(d.forward()); // "вперёд" by default
    // 45 days are typed, but 30 are reported, so no more than 30 days reach the caller.
    d.daysBox()->setValue(45);
    EXPECT_EQ(d.days(), 30);
    d.backButton()->setChecked(true);
    EXPECT_FALSE(d.forward());
}

TEST(EmployeeScheduleDialogs, EveryWindowHasItsHelpPage)
{
    Program p;
    ScriptedInteraction ui;
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFGraphs>(p.session, p.tree(), ui));
    windows.push_back(std::make_unique<TFDelGraph>(p.session, ui));
    windows.push_back(std::make_unique<TFZamena>(p.session, ui));
    windows.push_back(std::make_unique<TFCopyTarget>(p.session, ui, "Копирование графика со сдвигом", 15, 1, std::nullopt));
    windows.push_back(std::make_unique<TFCopyShift>(p.session, ui, "Копирование рабочего графика на Март 2024г.  ", kMar,
                                                    1, schedules::ScheduleTarget{}, std::vector<PlannedDay>{}));
    windows.push_back(std::make_unique<TFShiftGraph>());
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // The six windows give only five distinct contexts, so two of them share one page.
    std::set<int> contexts;
    for (const auto &w : windows) {
        const int context = HelpKey::contextOf(w.get());
        SCOPED_TRACE(w->metaObject()->className());
        contexts.insert(context);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty());
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context)));
    }
    // 36 is the dialog "Сдвиг графика" of the construction and replacement grids; the copy
    // with shift belongs to the employee-schedules window and, for its days, the construction.
    EXPECT_EQ(contexts, (std::set<int>{36, 115, 116, 118, 122}));
}

} // namespace
