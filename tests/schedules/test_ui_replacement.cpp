// The replacement window driven offscreen: the checks of "Далее", building the new days
// from a shift, adjusting one in the grid and replacing the days of a department across
// two months; the list of selected employees.
#include "../core/corefixture.h"

#include "base/interaction.h"
#include "core/ui/timefields.h"
#include "schedules/employeeschedule.h"
#include "schedules/ui/daygridmodel.h"
#include "schedules/ui/replacementwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using schedules::PlannedDay;
using tabu::test::CoreProgram;

namespace {

struct Program : CoreProgram {
    Program() : CoreProgram(db::Engine::SQLite)
    {
        session.keeper = core::Timekeeper{2, "tk", "Табельщик", "ALL", "ALL", "ALL"};
        db::Database &d = tab.db();
        db::Query(d, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(d, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 7, 1, 1)").exec();
        db::Query(d, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (6, 1, 'Ночная', 1, 1, 1)").exec();
        for (int npp = 1; npp <= 7; ++npp)
            shiftDay(5, npp, npp < 6 ? 8 : 0, npp < 6 ? 9 : 0);
        shiftDay(6, 1, 22, 8);
        // Employee 1 has January 2024 stored, no February.
        db::Query(d, "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (1, 1, :m, 1)")
            .bind(":m", Moment::date(2024, 1, 1)).exec();
        std::vector<PlannedDay> days;
        for (int i = 0; i < 31; ++i)
            days.push_back(PlannedDay::dayOff(Moment::date(2024, 1, 1).addDays(i), 1));
        schedules::insertDays(d, 1, days);
        db::Query(d, "insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_GR', 100)").exec();
    }
    void shiftDay(int shift, int npp, int h, int len)
    {
        const Moment s = Moment::onZeroDate(Duration::hours(h));
        db::Query(tab.db(), "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                            " TIME_DIN3, TIME_DIN4) values (:s, :n, :i, :o, :a, :z, :z, :z, :z)")
            .bind(":s", shift).bind(":n", npp).bind(":i", s).bind(":o", s + Duration::hours(len))
            .bind(":a", Moment::onZeroDate(Duration::hours(len))).bind(":z", Moment::zero()).exec();
    }
    std::vector<PlannedDay> month(int user, Moment mon)
    {
        schedules::EmployeeScheduleService svc(session);
        const auto h = svc.headerOf(user, mon);
        return h ? svc.days(h->code) : std::vector<PlannedDay>{};
    }
};

TEST(ReplacementWindow, ReplacesADepartmentsDaysAcrossTwoMonths)
{
    Program p;
    ScriptedInteraction ui;
    TFZamena w(p.session, ui);
    EXPECT_EQ(w.pages()->currentIndex(), 0);

    // "Далее" refuses an empty interval, then a group without a group.
    EXPECT_FALSE(w.next());
    EXPECT_EQ(ui.texts().value(0), "Не корректный период!");
    w.fromField()->setDate(QDate(2024, 1, 25));
    w.toField()->setDate(QDate(2024, 2, 3));
    w.groupMark()->setChecked(true);
    EXPECT_FALSE(w.next());
    EXPECT_EQ(ui.texts().value(1), "Не указана группа!");

    // Choosing a department selects its option.
    w.departmentBox()->setCurrentIndex(w.departmentBox()->findData(15));
    EXPECT_TRUE(w.departmentMark()->isChecked());
    ASSERT_TRUE(w.next());
    EXPECT_EQ(w.pages()->currentIndex(), 1);

    // Without a template nothing is built.
    EXPECT_FALSE(w.build());
    EXPECT_EQ(ui.texts().last(), "Выберите шаблон!");
    w.templateBox()->setCurrentIndex(w.templateBox()->findData(1));
    w.shiftBox()->setCurrentIndex(w.shiftBox()->findData(5));
    ASSERT_TRUE(w.build());
    DayGridModel *m = w.dayModel();
    ASSERT_EQ(m->rowCount(), 10);
    // Thursday 25 January works, Saturday 27 is off (weekday binding).
    EXPECT_FALSE(m->days()[0].isDayOff());
    EXPECT_TRUE(m->days()[2].isDayOff());
    // The night shift for Monday 29 January through the shift button.
    ui.chooseAnswers = {1};
    w.chooseShift(4);
    EXPECT_EQ(m->days()[4].start, Moment::dateTime(2024, 1, 29, 22, 0));

    // Paste before any copy does nothing; the night day copied onto Tuesday 30 January.
    w.pasteRow(5);
    EXPECT_EQ(m->days()[5].start, Moment::dateTime(2024, 1, 30, 8, 0));
    w.copyRow(4);
    w.pasteRow(5);
    EXPECT_EQ(m->days()[5].start, Moment::dateTime(2024, 1, 30, 22, 0));
    // Shifting forward and back by a day brings the days back, the first one a day off.
    w.shiftGrid(1, true);
    EXPECT_TRUE(m->days()[0].isDayOff());
    EXPECT_EQ(m->days()[6].start, Moment::dateTime(2024, 1, 31, 22, 0));
    w.shiftGrid(1, false);
    EXPECT_EQ(m->days()[5].start, Moment::dateTime(2024, 1, 30, 22, 0));
    EXPECT_TRUE(m->days()[9].isDayOff()); // 3 February: freed at the end

    ui.confirmAnswers = {true};
    ASSERT_TRUE(w.execute());
    EXPECT_EQ(ui.questions.last(), "Заменить график c 25.01.24 по 03.02.24 Подразделение: Бригада ?");
    EXPECT_EQ(ui.texts().last(), "Замена выполнена.");
    EXPECT_EQ(w.pages()->currentIndex(), 0);

    const auto jan = p.month(1, Moment::date(2024, 1, 1));
    ASSERT_EQ(jan.size(), 31u);
    EXPECT_TRUE(jan[23].isDayOff()); // 24 January: before the interval
    EXPECT_EQ(jan[24].start, Moment::dateTime(2024, 1, 25, 8, 0));
    EXPECT_EQ(jan[28].start, Moment::dateTime(2024, 1, 29, 22, 0));
    EXPECT_EQ(jan[28].end, Moment::dateTime(2024, 1, 30, 6, 0));
    EXPECT_EQ(jan[29].start, Moment::dateTime(2024, 1, 30, 22, 0)); // the pasted day
    const auto feb = p.month(1, Moment::date(2024, 2, 1));
    ASSERT_EQ(feb.size(), 29u);
    EXPECT_EQ(feb[0].start, Moment::dateTime(2024, 2, 1, 8, 0));
    EXPECT_TRUE(feb[3].isDayOff());
    EXPECT_TRUE(feb[10].isDayOff()); // filled in after the interval
}

TEST(ReplacementWindow, SelectedEmployeesNeedAListAndATemplate)
{
    Program p;
    ScriptedInteraction ui;
    TFZamena w(p.session, ui);
    w.fromField()->setDate(QDate(2024, 3, 5));
    w.toField()->setDate(QDate(2024, 3, 5));
    w.selectedMark()->setChecked(true);
    ASSERT_TRUE(w.next());
    EXPECT_FALSE(w.execute()); // no template
    EXPECT_EQ(ui.texts().last(), "Не указан шаблон!");
    w.templateBox()->setCurrentIndex(0);
    w.shiftBox()->setCurrentIndex(w.shiftBox()->findData(5));
    ASSERT_TRUE(w.build());
    EXPECT_FALSE(w.execute());
    EXPECT_EQ(ui.messages.back().level, Interaction::Level::Warning);
    EXPECT_EQ(ui.texts().last(), "Список выбранных сотрудников пуст!");

    // A rotation from the interval's first day starts with the shift after "Начать с:".
    w.rotationBox()->setChecked(true);
    w.weekdayBinding()->setChecked(false); // the night shift has no day for a Tuesday
    EXPECT_EQ(w.firstRotationField()->date(), QDate(2024, 3, 5));
    ASSERT_EQ(w.orderList()->count(), 2);
    ASSERT_TRUE(w.build());
    ASSERT_EQ(w.dayModel()->rowCount(), 1);
    EXPECT_EQ(w.dayModel()->days()[0].shift, 6);
    EXPECT_EQ(w.dayModel()->days()[0].start, Moment::dateTime(2024, 3, 5, 22, 0));
    // The order moved: the night shift first, so the rotation goes on to the day shift.
    w.orderList()->setCurrentRow(1);
    w.moveShift(-1);
    EXPECT_EQ(w.orderList()->item(0)->text(), "Ночная");
    w.startShiftBox()->setCurrentIndex(w.startShiftBox()->findData(6));
    ASSERT_TRUE(w.build());
    EXPECT_EQ(w.dayModel()->days()[0].shift, 5);
    w.rotationBox()->setChecked(false);
    w.weekdayBinding()->setChecked(true);
    ASSERT_TRUE(w.build());

    w.setSelected({{2, "Андреева Мар'яна"}});
    ui.confirmAnswers = {true};
    ASSERT_TRUE(w.execute());
    EXPECT_EQ(ui.questions.last(), "Заменить график c 05.03.24 по 05.03.24 выбранным сотрудникам ?");
    const auto mar = p.month(2, Moment::date(2024, 3, 1));
    ASSERT_EQ(mar.size(), 31u); // a new header: one replaced day, the rest days off
    EXPECT_EQ(mar[4].start, Moment::dateTime(2024, 3, 5, 8, 0));
    EXPECT_TRUE(mar[3].isDayOff() && mar[5].isDayOff());
    EXPECT_TRUE(p.month(1, Moment::date(2024, 3, 1)).empty());
}

} // namespace
