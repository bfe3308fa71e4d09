// The worked-time, presence, daily absence and overtime windows offscreen with a scripted
// Interaction: refusals through the one failure path, a report made from a window, the
// help pages and the main menu.
#include "../timesheet/dayworld.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "core/ui/timefields.h"
#include "eventreports/ui/reportwindows.h"
#include "eventreports/ui/windows.h"
#include "eventreports/ui/worktimewindows.h"
#include "xlsx/reader.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::DayWorld;

namespace {

// Shared setup: one employee, 31, planned on the world's day and visiting from 8:00 to 17:00.
// Reports go into the temporary folder, so a successful create() returns a real file path.
struct World {
    DayWorld w{db::Engine::SQLite};
    ScriptedInteraction ui;
    World()
    {
        w.session.reportFolder = w.dir.path() + u'/';
        w.addEmployee(31, "Андреев");
        w.plan(31, w.day);
        w.visit(31, 8, 0, 17, 0);
    }
};

// Every refusal goes through the scripted Interaction, and texts() keeps the messages in the order
// they were shown. The checks at the end depend on which windows call create() and in what order.
TEST(WorkTimeWindows, RefusalsAndAReportFromTheWindow)
{
    World g;
    {
        TFWorkTime w(g.w.session, g.ui);
        EXPECT_TRUE(w.create().isEmpty()); // no department chosen
        // With a department and a one-day period set, the same window that refused above now
        // builds a report for the day the fixture's visit is on.
        w.department()->setDepartment(DayWorld::kDep, "Цех сборки");
        w.from()->setDate(QDate(2024, 3, 12));
        w.to()->setDate(QDate(2024, 3, 12));
        const QString path = w.create();
        ASSERT_FALSE(path.isEmpty());
        const xlsx::Workbook book = xlsx::readWorkbook(path);
        const xlsx::Sheet &rep = *book.findSheet(u"Rep");
        // addEmployee was given only the surname. The full name in row 7, column B comes from
        // DayWorld's employee data.
        EXPECT_EQ(rep.value(6, 1).text(), "Андреев Иван Петрович");
    }
    {
        // The absence window is only checked for its default radio choice. It never calls
        // create(), so it adds no message.
        TFAbsent a(g.w.session, g.ui);
        EXPECT_FALSE(a.byDepartment()->isChecked()) << "all departments by default, one choice per group";
        TFPresent w(g.w.session, g.ui);
        // "99:99" is not a valid time, so create() refuses with the invalid date-time text before
        // building anything.
        w.time()->setText("99:99");
        EXPECT_TRUE(w.create().isEmpty());
    }
    {
        // The overtime window is left without a department, so it refuses with the "specify the
        // department" text.
        TFOverWork w(g.w.session, g.ui);
        EXPECT_TRUE(w.create().isEmpty());
    }
    // At least three messages are expected. The worked-time refusal comes first because that was
    // the first create() in the test. The other two are only checked for presence, so their order
    // and any extra texts do not matter.
    const QStringList texts = g.ui.texts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], "Выберите подразделение!");
    EXPECT_TRUE(texts.contains("Некорректные дата-время!"));
    EXPECT_TRUE(texts.contains("Укажите подразделение!"));
}

// Each of the four windows must have a non-zero help context, a page for it in the help folder,
// and a link to that page in index.html. The windows are registered before they are built.
TEST(WorkTimeWindows, HelpPagesAndTheMainMenu)
{
    World g;
    registerEventReportsWindows();
    TFWorkTime a(g.w.session, g.ui);
    TFPresent b(g.w.session, g.ui);
    TFAbsent c(g.w.session, g.ui);
    TFOverWork d(g.w.session, g.ui);
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // A failing check prints the context number, which tells which window lacks its page or link.
    for (QWidget *x : std::initializer_list<QWidget *>{&a, &b, &c, &d}) {
        const int context = HelpKey::contextOf(x);
        EXPECT_NE(context, 0);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
    // After setRights, each of the four report commands must be enabled in the main menu.
    TFMain main(g.w.session, g.ui);
    main.setRights();
    for (core::Cmd cmd : {core::Cmd::ReportWorkedTime, core::Cmd::ReportPresence, core::Cmd::ReportDailyAbsence,
                          core::Cmd::ReportOvertime})
        EXPECT_TRUE(main.action(cmd)->isEnabled());
}

} // namespace
