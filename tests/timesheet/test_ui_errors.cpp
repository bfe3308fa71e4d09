// The error window and the calculation control windows offscreen on a small department
// month: what they show, what a correction stores, and what is greyed out without rights
// or without a stored day.
#include "core/ui/timefields.h"
#include "dayworld.h"
#include "timesheet/departmentday.h"
#include "timesheet/ui/tfcompanions.h"
#include "timesheet/ui/tfcorrecterr.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;
using tabu::test::DayWorld;

namespace {

class ErrorWindows : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        w->addEmployee(32, "Борисов");
        w->addEmployee(34, "Григорьев");
        for (int id : {32, 34})
            for (int d = 11; d <= 12; ++d)
                w->plan(id, Moment::date(2024, 3, d));
        w->visit(32, 8, 30, 17, 0);
        DepartmentDayService svc(w->session);
        svc.recalculateDay(DayWorld::kDep, Moment::date(2024, 3, 11), false);
        codTab = svc.recalculateDay(DayWorld::kDep, w->day, false).codTab;
    }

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
    ui::TFCorrectErr win(w->session, ui, {codTab, DayWorld::kDep, w->day, 34}, "Григорьев Иван Петрович", "34",
                         "12.03.2024  неявка");
    win.manualCreate();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(win.errorLine1()->text(), "12.03.2024  неявка");
    EXPECT_EQ(win.tabGrid()->item(0, 0)->text(), "12.03.2024 08:00");
    EXPECT_EQ(win.tabGrid()->item(1, 3)->text(), "0:00");
    EXPECT_EQ(win.planStart()->value(), Duration::hours(8));
    ASSERT_TRUE(win.recalcButton()->isEnabled());

    // His events came in later: F5 stores the day and processes his errors.
    w->visit(34, 8, 0, 17, 0);
    ASSERT_TRUE(win.recalculate());
    EXPECT_TRUE(win.recalculated());
    EXPECT_EQ(win.tabGrid()->item(1, 3)->text(), "8:00");
    EXPECT_EQ(win.errorLine1()->text(), QString());
    EXPECT_EQ(unprocessed(34), 0);

    // A leave pass added in the window is stored with the day's recalculation.
    win.passStart()->setValue(Duration::hours(10));
    win.passEnd()->setValue(Duration::hours(11));
    ASSERT_TRUE(win.addPass()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(win.passGrid()->rowCount(), 1);
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS where USER_ID=34"), 1);
    // A pass the register's rule refuses stores nothing and says why.
    win.passStart()->setValue(Duration::hours(10));
    win.passEnd()->setValue(Duration::hours(10));
    EXPECT_FALSE(win.addPass());
    EXPECT_EQ(ui.texts().last(), "Дата окончания должна быть больше даты начала увольнительной!");
    EXPECT_EQ(w->count("select count(*) from TABU_LEAVEPASS where USER_ID=34"), 1);
}

TEST_P(ErrorWindows, WithoutAStoredDayOrRightsTheWindowIsReadOnly)
{
    db::Query(w->tab.db(), "delete from TABU_TSHEETDAYS where USER_ID=34").exec();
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
    ScriptedInteraction ui2;
    ui::TFCorrectErr win(w->session, ui2, {codTab, DayWorld::kDep, w->day, 32}, "Борисов Иван Петрович", "32",
                         "12.03.2024  опоздание на 00:30");
    win.manualCreate();
    EXPECT_TRUE(win.recalcButton()->isEnabled());
    int disabledAdds = 0;
    for (QPushButton *b : win.findChildren<QPushButton *>())
        if (b->text() == "Добавить" && !b->isEnabled())
            ++disabledAdds;
    EXPECT_EQ(disabledAdds, 2);
    // F7 marks his errors without a correction and closes with OK.
    win.markProcessed();
    EXPECT_EQ(win.result(), QDialog::Accepted);
    EXPECT_EQ(unprocessed(32), 0);
    EXPECT_EQ(unprocessed(34), 1);
}

TEST_P(ErrorWindows, ControlListAndReadiness)
{
    ScriptedInteraction ui;
    ui::TFContrTab win(w->session, ui);
    // The default period ends with the clock's month (March 2024).
    ASSERT_EQ(win.grid()->rowCount(), 1) << ui.texts().join('|').toStdString();
    EXPECT_EQ(win.grid()->item(0, 1)->text(), "Цех сборки");
    EXPECT_EQ(win.grid()->item(0, 3)->text(), "Нет");
    win.grid()->selectRow(0);
    EXPECT_EQ(win.currentCode(), codTab);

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

INSTANTIATE_TEST_SUITE_P(Engines, ErrorWindows, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
