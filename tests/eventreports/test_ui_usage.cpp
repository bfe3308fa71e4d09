// The window of the working-time use form offscreen with a scripted Interaction: the
// remembered department and contour, the refusal without a department, a workbook made
// from the window, its help page and menu entry.
#include "../timesheet/dayworld.h"

#include "base/settings.h"
#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "eventreports/ui/reportwindows.h"
#include "eventreports/ui/usagewindow.h"
#include "eventreports/ui/windows.h"
#include "xlsx/reader.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::DayWorld;

namespace {

// The first window is built before any remembered choice exists, so it opens on department 0 and
// create() refuses with an empty path. The refusal is the last text the scripted Interaction kept.
// The inner block destroys this window before the settings below are written.
TEST(UsageWindow, RemembersChoicesRefusesWithoutDepartmentAndWritesTheForm)
{
    DayWorld w(db::Engine::SQLite);
    ScriptedInteraction ui;
    w.session.reportFolder = w.dir.path() + u'/';
    w.addEmployee(31, "Андреев");
    {
        TFObl win(w.session, ui);
        EXPECT_EQ(win.department()->department(), 0);
        EXPECT_TRUE(win.create().isEmpty());
        ASSERT_FALSE(ui.texts().isEmpty());
        EXPECT_EQ(ui.texts().last(), "Укажите подразделение!");
    }
    // The remembered department and contour are written under the reports section before the
    // second window is built, so its constructor must read them: "30" is DayWorld::kDep, and
    // contour 5 is shown by its name.
    w.ini.writeString(ini::kReports, "Последний отдел", "30");
    w.ini.writeString(ini::kReports, "Совместители контур", "5");
    TFObl win(w.session, ui);
    EXPECT_EQ(win.department()->department(), DayWorld::kDep);
    EXPECT_EQ(win.contour()->currentData().toInt(), 5);
    EXPECT_EQ(win.contour()->currentText(), "Проходная");
    // Index 2 of the month box gives March, as the expected file name and sheet title show. The
    // title keeps two spaces before "за".
    win.month()->setCurrentIndex(2);
    win.year()->setValue(2024);
    const QString path = win.create();
    // On failure, every text the window showed is joined into the message, so the reason for an
    // empty path is visible.
    ASSERT_FALSE(path.isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(path.endsWith("/Использование рабочего времени Цех сборки Март 2024.xlsx")) << path.toStdString();
    // No timesheet is stored for March, yet the workbook is still written: its Error sheet
    // explains on row 3 that the timesheet was not calculated.
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    EXPECT_EQ(book.findSheet(u"Rep")->value(1, 0).text(), "Цех сборки  за Март 2024г.");
    EXPECT_EQ(book.findSheet(u"Error")->value(2, 0).text(),
              "Табель подразделения Цех сборки за Март 2024г. не рассчитан!");
}

// The windows are registered before the help context is asked for. The context 157 must have a
// page in the help folder next to the sources, and index.html must link 157.html.
TEST(UsageWindow, HelpPageAndTheMainMenu)
{
    DayWorld w(db::Engine::SQLite);
    ScriptedInteraction ui;
    registerEventReportsWindows();
    TFObl win(w.session, ui);
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    const int context = HelpKey::contextOf(&win);
    EXPECT_EQ(context, 157);
    EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty());
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains("href=\"157.html\""));
    // setRights decides which actions of the main window are enabled. With the DayWorld session,
    // the working-time use command must be among them.
    TFMain main(w.session, ui);
    main.setRights();
    EXPECT_TRUE(main.action(core::Cmd::ReportWorkingTimeUse)->isEnabled());
}

} // namespace
