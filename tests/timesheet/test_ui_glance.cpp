// The glance panel beside the department tree: the figures of the selected department,
// read again by the clock, a failure shown in the panel, and the main window using the
// panel once it is registered.
#include "dayworld.h"

#include "core/ui/deptree.h"
#include "core/ui/tfmain.h"
#include "timesheet/ui/glance_register.h"
#include "timesheet/ui/glancepanel.h"

#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::DayWorld;

namespace {

// Pictures for a look by eye: TABU_SCREENSHOTS=/some/folder.
void shoot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("TABU_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

// Waits until the panel's thread has read and the panel shows the result.
void waitForRead(const GlancePanel &panel)
{
    QTRY_VERIFY_WITH_TIMEOUT(!panel.reading(), 30000);
}

class GlanceWindow : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        w = std::make_unique<DayWorld>(GetParam());
        const Moment d = w->day;
        w->clock.set(d + Duration::hours(10));
        w->absenceType(3, "Б", false, true, true);
        w->addEmployee(501, "Антонов");
        w->addEmployee(502, "Борисов");
        w->addEmployee(503, "Васильев");
        w->addEmployee(504, "Григорьев");
        for (int id : {501, 502, 503, 504})
            w->plan(id, d);
        w->event(501, d + Duration::hm(7, 50), 7);
        w->event(502, d + Duration::hm(8, 40), 7);
        w->event(503, d + Duration::hm(10, 30), 7); // still to come at 10:00
        w->absence(504, 3, d, d);
        db::Database &t = w->tab.db();
        db::Query(t, "insert into TABU_TIMESHEET (CODE, DEPARTMENT_ID, MON) values (1, 30, :m)")
            .bind(":m", Moment::date(2024, 3, 1))
            .exec();
        for (int id : {501, 502})
            db::Query(t, "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT, PlanWorkTime, FactWorkTime, COD_ABS) "
                         "values (1, :u, :d, :p, :f, 0)")
                .bind(":u", id)
                .bind(":d", d.addDays(-2))
                .bind(":p", Moment::onZeroDate(Duration::hours(8)))
                .bind(":f", Moment::onZeroDate(Duration::hm(7, 45)))
                .exec();
    }

    std::unique_ptr<DayWorld> w;
    ScriptedInteraction ui;
};

TEST_P(GlanceWindow, ShowsTheFiguresOfTheSelectedDepartmentAndFollowsTheClock)
{
    GlancePanel panel(w->session, ui);
    panel.resize(520, 520);
    panel.setDepartment(DayWorld::kDep);
    panel.show();
    waitForRead(panel);
    const std::pair<const char *, const char *> expected[] = {
        {"glanceStaff", "4"},         {"glancePlanned", "4"},           {"glancePresent", "2"},
        {"glanceLate", "1"},          {"glanceAbsentExcused", "1"},     {"glanceAbsentUnexcused", "1"},
        {"glanceLastEmployees", "2"}, {"glanceLastPlanned", "16:00"},   {"glanceLastWorked", "15:30"},
        {"glanceLastAbsentExcused", "0"},
    };
    for (const auto &[name, text] : expected)
        EXPECT_EQ(panel.figureText(QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
    EXPECT_EQ(panel.figureText("glanceLastDay"), "Последний рассчитанный день: 10.03.2024");
    EXPECT_EQ(panel.statusText(), "Сегодня на 12.03.2024 10:00");
    ASSERT_EQ(panel.chart()->days().size(), size_t(timesheet::GlanceService::kHistoryDays));
    EXPECT_EQ(panel.chart()->days()[11].worked, Duration::hm(15, 30));
    EXPECT_FALSE(panel.chart()->grab().isNull());

    // The panel reads again on its own: at 10:45 the third employee has come, late.
    w->clock.set(w->day + Duration::hm(10, 45));
    auto *timer = panel.findChild<QTimer *>();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    timer->setInterval(1);
    QTRY_COMPARE(panel.figureText("glancePresent"), QStringLiteral("3"));
    EXPECT_EQ(panel.figureText("glanceLate"), "2");
    EXPECT_EQ(panel.figureText("glanceAbsentUnexcused"), "0");

    // No department: nothing shown.
    timer->stop();
    panel.setDepartment(0);
    EXPECT_FALSE(panel.glance());
    EXPECT_EQ(panel.figureText("glanceStaff"), "");
}

TEST_P(GlanceWindow, AFailureIsShownInThePanelWithoutAMessageBox)
{
    db::Query(w->tab.db(), "drop table TABU_TSHEETDAYS").exec();
    GlancePanel panel(w->session, ui);
    panel.setDepartment(DayWorld::kDep);
    waitForRead(panel);
    EXPECT_TRUE(panel.statusText().startsWith("Ошибка при чтении сведений о подразделении:\n")) << panel.statusText().toStdString();
    EXPECT_EQ(panel.figureText("glanceStaff"), "");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_P(GlanceWindow, TheMainWindowShowsTheRegisteredPanelForTheSelectedDepartment)
{
    {
        TFMain plain(w->session, ui);
        EXPECT_EQ(plain.departmentPanel(), nullptr);
    }
    registerTimesheetGlance();
    TFMain m(w->session, ui);
    m.setRights();
    auto *panel = dynamic_cast<GlancePanel *>(m.departmentPanel());
    ASSERT_TRUE(panel);
    QTreeWidgetItem *item = m.departmentTree()->findCode(DayWorld::kDep);
    ASSERT_TRUE(item);
    m.departmentTree()->setCurrentItem(item);
    EXPECT_EQ(panel->department(), DayWorld::kDep);
    waitForRead(*panel);
    EXPECT_EQ(panel->figureText("glanceStaff"), "4");
    // The department's name stays above the panel.
    auto *info = m.findChild<QLabel *>("DepartmentInfo");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->text().contains("Цех сборки"));
    m.resize(1100, 720);
    m.show();
    shoot(&m, "main_glance");
    registerDepartmentPanel(nullptr);
}

TEST_P(GlanceWindow, ReadsOnConnectionsOfItsOwnAndShowsOnlyTheLatestSelection)
{
    // A second department with one employee, planned and present.
    db::Database &v = w->vorta.db();
    db::Query(v, "insert into DEPARTMENT (CODE, NAME, COD_KONT) values (31, 'Цех окраски', 5)").exec();
    db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (31, 0, 4)").exec();
    w->addEmployee(601, "Дмитриев", false, 31);
    w->plan(601, w->day);
    w->event(601, w->day + Duration::hm(7, 55), 7);

    // Rows the program's own connection has not committed yet: a reader on that
    // connection would count them, a connection of its own does not see them.
    db::Database &t = w->tab.db();
    db::Transaction open(t);
    db::Query(t, "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT, PlanWorkTime, FactWorkTime, COD_ABS) "
                 "values (1, 503, :d, :p, :p, 0)")
        .bind(":d", w->day.addDays(-2))
        .bind(":p", Moment::onZeroDate(Duration::hours(8)))
        .exec();

    GlancePanel panel(w->session, ui);
    std::vector<int> shown;
    QObject::connect(&panel, &GlancePanel::shown, [&](int dep) { shown.push_back(dep); });
    // Two selections in quick succession, and the clock asking meanwhile.
    panel.setDepartment(DayWorld::kDep);
    panel.setDepartment(31);
    panel.refresh();
    panel.refresh();
    waitForRead(panel);
    EXPECT_EQ(shown, std::vector<int>{31});
    ASSERT_TRUE(panel.glance());
    EXPECT_EQ(panel.glance()->department, 31);
    EXPECT_EQ(panel.figureText("glanceStaff"), "1");
    EXPECT_EQ(panel.figureText("glancePresent"), "1");

    // Back to the first department: the stored day still has its two committed rows.
    panel.setDepartment(DayWorld::kDep);
    waitForRead(panel);
    EXPECT_EQ(shown, (std::vector<int>{31, DayWorld::kDep}));
    EXPECT_EQ(panel.figureText("glanceLastEmployees"), "2");
    EXPECT_EQ(panel.figureText("glanceStaff"), "4");
    open.rollback();
}

TEST_P(GlanceWindow, ClosingWhileAReadRunsEndsCleanlyAndClosesItsConnections)
{
    const QStringList before = QSqlDatabase::connectionNames();
    for (int i = 0; i < 3; ++i) {
        auto panel = std::make_unique<GlancePanel>(w->session, ui);
        panel->setDepartment(DayWorld::kDep);
        panel->refresh();
        EXPECT_TRUE(panel->reading());
        panel.reset(); // while the read runs or waits
        EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    }
    // The program's own connections are untouched and go on working.
    EXPECT_EQ(w->count("select count(*) from TABU_TSHEETDAYS"), 2);
    GlancePanel panel(w->session, ui);
    panel.setDepartment(DayWorld::kDep);
    waitForRead(panel);
    EXPECT_EQ(panel.figureText("glanceStaff"), "4");
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, GlanceWindow, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &i) { return std::string(tabu::test::engineName(i.param)); });

} // namespace
