// The event-report windows offscreen with a scripted Interaction: refusals shown through
// the one failure path, the entries window's pickers and grid, the entry from the daily
// timesheet, the help pages and the main menu.
#include "../timesheet/dayworld.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "core/ui/timefields.h"
#include "eventreports/ui/reportwindows.h"
#include "eventreports/ui/windows.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QFile>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::DayWorld;

namespace {

// Uses the SQLite engine only. Texts shown through the ScriptedInteraction are collected and read
// back with texts().
struct World {
    DayWorld w{db::Engine::SQLite};
    ScriptedInteraction ui;
    World()
    {
        w.addEmployee(31, "Андреев");
        w.addEmployee(32, "Борисов");
        w.visit(31, 8, 0, 17, 0);
    }
};

// Each refusal leaves create() returning an empty result. Both windows add their texts to the one
// list, in call order: month index 0, employee mode with nobody picked, a cleared date, then a
// date with no department.
TEST(EventReportWindows, RefusalsGoThroughTheFailurePath)
{
    World g;
    {
        TFTabInOut w(g.w.session, g.ui);
        w.month()->setCurrentIndex(0);
        EXPECT_TRUE(w.create().isEmpty());
        w.month()->setCurrentIndex(3);
        w.forEmployee()->setChecked(true);
        EXPECT_TRUE(w.create().isEmpty());
    }
    {
        TFLate w(g.w.session, g.ui);
        w.date()->clear();
        EXPECT_TRUE(w.create().isEmpty());
        w.date()->setDate(QDate(2024, 3, 12));
        EXPECT_TRUE(w.create().isEmpty());
    }
    EXPECT_EQ(g.ui.texts(), (QStringList{"Не указан месяц!", "Выберите сотрудника!", "Укажите дату!",
                                         "Укажите подразделение!"}));
}

// The tab-number and name pickers mirror each other in both directions, and clearing one clears
// the other. The grid stays hidden until execute succeeds. For the day it shows 31's entry at
// 08:00 and his exit.
TEST(EventReportWindows, EntriesWindowPickersFollowEachOtherAndTheGridShowsTheDay)
{
    World g;
    TFInOutMan w(g.w.session, g.ui);
    ASSERT_GE(w.byName()->findData(32), 0);
    w.byTabn()->setCurrentIndex(w.byTabn()->findText("32"));
    EXPECT_EQ(w.byName()->currentText(), "Борисов Иван Петрович");
    w.byName()->setCurrentIndex(-1);
    EXPECT_EQ(w.byTabn()->currentIndex(), -1);
    EXPECT_FALSE(w.execute());
    EXPECT_EQ(g.ui.texts(), QStringList{"Выберите сотрудника!"});
    EXPECT_FALSE(w.grid()->isVisibleTo(&w));

    w.setEmployee(31);
    EXPECT_EQ(w.byTabn()->currentText(), "31");
    w.setPeriod(g.w.day, g.w.day);
    ASSERT_TRUE(w.execute());
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->item(0, 0)->text(), "12.03.2024 08:00");
    EXPECT_EQ(w.grid()->item(1, 1)->text(), "выход");
    EXPECT_TRUE(w.grid()->isVisibleTo(&w));
}

TEST(EventReportWindows, HelpPagesAndTheMainMenu)
{
    World g;
    registerEventReportsWindows();
    TFTabInOut a(g.w.session, g.ui);
    TFLate b(g.w.session, g.ui);
    TFSumZvit c(g.w.session, g.ui);
    TFInOutMan d(g.w.session, g.ui);
    // The help folder is found relative to the test sources. Each window's context must be
    // nonzero, must have a page, and must be linked from index.html.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    for (QWidget *x : std::initializer_list<QWidget *>{&a, &b, &c, &d}) {
        const int context = HelpKey::contextOf(x);
        EXPECT_NE(context, 0);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
    TFMain main(g.w.session, g.ui);
    main.setRights();
    for (core::Cmd cmd : {core::Cmd::ReportInOut, core::Cmd::ReportViolators, core::Cmd::ReportViolatorSummary,
                          core::Cmd::ReportEntriesExits})
        EXPECT_TRUE(main.action(cmd)->isEnabled());
    // Setting the rights to "U" and calling setRights again disables the in/out report action.
    g.w.session.keeper.rights = "U";
    main.setRights();
    EXPECT_FALSE(main.action(core::Cmd::ReportInOut)->isEnabled());
}

} // namespace
