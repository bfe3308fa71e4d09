// The leave-pass windows offscreen: the pass window of a night shift, a refused save
// told as information, in-place edits of the register going through the same rules and
// protocol records, the rights, and the help page.
#include "leavepassfixture.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/timefields.h"
#include "deviations/leavepass.h"
#include "deviations/ui/browser.h"
#include "deviations/ui/leavepasswindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::mar;

namespace {

class PassWindows : public tabu::test::PassProgram {
protected:
    // Builds the department tree from `vorta()` with the same arguments in every test here; the
    // register windows take it to fill their department-employee browser.
    std::vector<core::DepartmentNode> tree() { return core::buildDepartmentTree(vorta(), true, {}, false); }
    // Reads one grid column top to bottom, putting an empty string where a cell has no item, so
    // the list always has `rowCount()` entries and a comparison with a one-element list also
    // catches extra rows.
    QStringList column(QTableWidget *t, int c)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }
};

// Employee 1 is planned 22:00 to 06:00 on 12.03, so the pass window proposes times across
// midnight; a valid pass saves, and a pass stretched past a day is refused as information while
// the stored row stays as it was.
TEST_P(PassWindows, ThePassWindowProposesThePlannedShiftAndTellsRefusals)
{
    ScriptedInteraction ui;
    TFLeavePassEmp w(session(), ui, 1, mar(12));
    EXPECT_EQ(w.windowTitle(), "Увольнительные записки сотрудника Яковлев Иван");
    EXPECT_EQ(w.scheduleTitle()->text(), "График сотрудника на 12.03.2024:");
    EXPECT_TRUE(w.scheduleText()->text().startsWith("с 22:00 по 06:00")) << w.scheduleText()->text().toStdString();
    EXPECT_EQ(w.passesTitle()->text(), "Увольнительные записки сотрудника на 12.03.2024");
    // The employee holds no card: the door events say so.
    EXPECT_EQ(ui.texts(), QStringList{deviations::kNoCardText});
    // Clearing the no-card notice makes the message checks below count only what saving produces.
    ui.messages.clear();

    w.addPass();
    // A new pass takes the planned shift: start 12.03 22:00 and end 13.03 06:00, on the next
    // calendar day.
    EXPECT_EQ(w.beginFields()->value(), mar(12, 22));
    EXPECT_EQ(w.endFields()->value(), mar(13, 6));
    w.numberEdit()->setText("31");
    w.reasonEdit()->setText("По семейным обстоятельствам");
    // On failure the collected message texts are printed, which shows why the save was refused.
    ASSERT_TRUE(w.savePass()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(w.changed());
    EXPECT_EQ(w.passes()->rowCount(), 1);

    // Stretched past a day: told as information, nothing changes.
    w.endFields()->setValue(mar(13, 22, 1));
    EXPECT_FALSE(w.savePass());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].level, Interaction::Level::Information);
    EXPECT_EQ(ui.messages[0].text, deviations::kPassLongerThanDay);
    // A fresh service reads the stored rows, so the check covers the database and not just the
    // window: the end is still 06:00 and the number is still 31.
    deviations::LeavePassService svc(session());
    const auto stored = svc.forDay(1, mar(12));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].datEnd, mar(13, 6));
    EXPECT_EQ(stored[0].nDoc, "31");

    // Without a date the labels fall back to their general wording.
    w.setDay(std::nullopt);
    EXPECT_EQ(w.scheduleTitle()->text(), "График сотрудника на указанную дату:");
    // With no day set, the list has nothing to show and is emptied.
    EXPECT_EQ(w.passes()->rowCount(), 0);
}

// A pass saved through the service is edited in the register grid; an over-long end is refused
// with the pass window's message and leaves no protocol record, while a reason edit is saved and
// recorded.
TEST_P(PassWindows, InPlaceEditsOfTheRegisterAreCheckedAndRecorded)
{
    deviations::LeavePassService svc(session());
    deviations::LeavePass p;
    p.userId = 1;
    p.nDoc = "5";
    p.datBeg = mar(11, 10);
    p.datEnd = mar(11, 12);
    svc.save(p);
    // Removes whatever the setup save wrote to the protocol, so `records()` holds only the entries
    // made by the in-place edits.
    tab().exec("delete from TABU_TKEEPING");

    ScriptedInteraction ui;
    TFLeavePass w(session(), tree(), ui);
    // The grid fills only after both the department and the employee are selected; the asserts
    // stop the test if either selection fails.
    ASSERT_TRUE(w.browser()->selectDepartment(15));
    ASSERT_TRUE(w.browser()->selectEmployee(1));
    ASSERT_EQ(w.passes()->rowCount(), 1);
    EXPECT_EQ(column(w.passes(), 2), QStringList{"11.03.2024 10:00"});
    // The start column cannot be edited in place.
    EXPECT_FALSE(w.passes()->item(0, 2)->flags() & Qt::ItemIsEditable);

    // An end more than a day after the start is refused like in the pass window.
    w.passes()->item(0, 3)->setText("12.03.2024 10:01");
    // Processes pending events so any handling the edit triggers has run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.texts(), QStringList{deviations::kPassLongerThanDay});
    EXPECT_EQ(svc.find(p.code)->datEnd, mar(11, 12));
    // After the refusal the cell shows the stored end again, not the typed text.
    EXPECT_EQ(column(w.passes(), 3), QStringList{"11.03.2024 12:00"});
    EXPECT_TRUE(records().empty());

    w.passes()->item(0, 4)->setText("Поликлиника");
    QCoreApplication::processEvents();
    EXPECT_EQ(svc.find(p.code)->reason, "Поликлиника");
    // The record gives the employee, the interval with two-digit years, and the kind and number of
    // the pass, under event code 17.
    const std::vector<Record> expected = {{17, "Изменение увольнительной записки",
                                           "Яковлев Иван: с 11.03.24 10:00 по 11.03.24 12:00", "оплачиваемая, № 5"}};
    EXPECT_EQ(records(), expected);

    // Search for the employee's month: positions on its first pass.
    w.setMonthAsker([] { return EmployeeMonth{1, mar(1)}; });
    w.findPasses();
    EXPECT_EQ(w.browser()->currentEmployee()->userId, 1);
    EXPECT_EQ(w.passes()->currentRow(), 0);
    // January 2023 lies outside the browser's interval, so the search ends with that message as
    // the last one shown.
    w.setMonthAsker([] { return EmployeeMonth{1, Moment::date(2023, 1, 1)}; });
    w.findPasses();
    EXPECT_EQ(ui.texts().last(), deviations::kMonthOutsideInterval);
}

TEST_P(PassWindows, WithoutTheRightTheRegisterOnlyShows)
{
    // The rights are changed before the windows are built, so the checks see the state the windows
    // set up from these rights.
    session().keeper.rights = QStringLiteral("U");
    ScriptedInteraction ui;
    TFLeavePass w(session(), tree(), ui);
    EXPECT_EQ(w.passes()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The buttons are found by their object names; the assert makes a renamed button fail the test
    // instead of letting it pass.
    for (const char *name : {"Добавить увольнительную", "Редактировать увольнительную", "Удалить увольнительную записку"}) {
        auto *b = w.findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    TFLeavePassEmp e(session(), ui, 1, mar(11));
    EXPECT_FALSE(e.findChild<QPushButton *>("Сохранить")->isEnabled());
}

// The register window and the pass window share help context 130; the page must be found under the
// help folder and linked from its index.
TEST_P(PassWindows, HelpPageExistsAndIsLinked)
{
    ScriptedInteraction ui;
    TFLeavePass w(session(), tree(), ui);
    TFLeavePassEmp e(session(), ui, 1, mar(11));
    // The help folder is found relative to the test sources, so the check reads the files that
    // ship with the program.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // The two windows have different types, so an explicit `initializer_list` of `QWidget`
    // pointers lets one loop check both.
    for (QWidget *x : std::initializer_list<QWidget *>{&w, &e}) {
        const int context = HelpKey::contextOf(x);
        EXPECT_EQ(context, 130);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
}

} // namespace

// This suite runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Engines, PassWindows, ::testing::Values(db::Engine::SQLite));
