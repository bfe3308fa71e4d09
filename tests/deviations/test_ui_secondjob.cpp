// The second-job windows offscreen: the window refuses an interval in the main job's
// planned day with the rule's message and saves a valid one with its flags; the register
// changes only the comment in place, follows the rights and has its help page; the
// timesheet window refuses without a contour.
#include "leavepassfixture.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "deviations/secondjob.h"
#include "deviations/secondjobsheet.h"
#include "deviations/ui/browser.h"
#include "deviations/ui/secondjobwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace tabu;
using namespace tabu::ui;
using namespace tabu::deviations;
using tabu::test::mar;

namespace {

// A fixture over the pass program that adds the department tree used by the register and timesheet
// windows.
class SecondJobWindows : public tabu::test::PassProgram {
protected:
    std::vector<core::DepartmentNode> tree() { return core::buildDepartmentTree(vorta(), true, {}, false); }
};

// The main job is planned 08:00 to 16:00 on 11.03. An interval starting at 15:00 overlaps that day
// and is refused with a message quoting the schedule; moving the start to 18:00 clears it, and the
// interval saves with its night flag.
TEST_P(SecondJobWindows, TheWindowRefusesTheMainJobsHoursAndSaves)
{
    ScriptedInteraction ui;
    TFPluralEmp w(session(), ui, 1, mar(11));
    EXPECT_EQ(w.scheduleTitle()->text(), "График сотрудника на основном месте работы на 11.03.2024:");
    EXPECT_EQ(w.registrationsTitle()->text(), "Работа по совместительству сотрудника на 11.03.2024");
    ui.messages.clear(); // the employee holds no card
    w.addRegistration();
    // A new registration starts at midnight of the window's day.
    EXPECT_EQ(w.beginFields()->value(), mar(11));
    w.beginFields()->setValue(mar(11, 15));
    w.endFields()->setValue(mar(11, 20));
    // 15:00 lies inside the planned 08:00 to 16:00, so the save is refused and nothing is stored.
    EXPECT_FALSE(w.saveRegistration());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Не корректно указано время совместительства! У сотрудника на этот день введен график с 08:00 по 16:00");
    // Only the start moves; the end stays at 20:00, so 18:00 to 20:00 lies after the planned day.
    w.beginFields()->setValue(mar(11, 18));
    w.nightBox()->setChecked(true);
    w.reasonEdit()->setText("Сторож");
    ASSERT_TRUE(w.saveRegistration()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(w.changed());
    const auto stored = SecondJobService(session()).forDay(1, mar(11));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].datBeg, mar(11, 18));
    EXPECT_TRUE(stored[0].tNight);
    // Only the flag that was checked is stored; the evening flag stays false.
    EXPECT_FALSE(stored[0].tEven);
    EXPECT_EQ(w.registrations()->rowCount(), 1);

    // Without a date the labels say so and nothing is listed.
    w.setDay(std::nullopt);
    EXPECT_EQ(w.scheduleTitle()->text(), "График сотрудника на основном месте работы на указанную дату:");
    EXPECT_EQ(w.registrations()->rowCount(), 0);
}

// In the register grid only the comment column is edited in place. With the fixture's rights the
// report button shows; rights "2" alone disable the change buttons and hide it. The help context
// is 150.
TEST_P(SecondJobWindows, TheRegisterEditsTheCommentAndFollowsTheRights)
{
    SecondJobService svc(session());
    SecondJob j = SecondJobService::newSecondJob(1, mar(11));
    j.datBeg = mar(11, 18);
    j.datEnd = mar(11, 21);
    svc.save(j);

    ScriptedInteraction ui;
    TFPlural w(session(), tree(), ui);
    w.browser()->setInterval({2024, 3, 2024, 3});
    ASSERT_TRUE(w.browser()->selectDepartment(15));
    ASSERT_TRUE(w.browser()->selectEmployee(1));
    ASSERT_EQ(w.registrations()->rowCount(), 1);
    EXPECT_EQ(w.registrations()->item(0, 1)->text(), "11.03.2024 18:00");
    w.registrations()->item(0, 5)->setText("Охрана склада");
    QCoreApplication::processEvents();
    EXPECT_EQ(svc.forDay(1, mar(11)).at(0).reason, "Охрана склада");
    // The window is never shown, so `isVisibleTo` checks visibility relative to the window rather
    // than on screen.
    EXPECT_TRUE(w.reportButton()->isVisibleTo(&w));

    session().keeper.rights = QStringLiteral("2");
    // A second window is built after the rights change; the first one keeps what it set up.
    TFPlural ro(session(), tree(), ui);
    EXPECT_EQ(ro.registrations()->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char *name : {"Добавить запись", "Редактировать", "Удалить запись"}) {
        auto *b = ro.findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    EXPECT_FALSE(ro.reportButton()->isVisibleTo(&ro));

    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    const int context = HelpKey::contextOf(&w);
    EXPECT_EQ(context, 150);
    EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty());
    EXPECT_TRUE(contents.contains(QStringLiteral("href=\"150.html\"")));
}

// Each of three `create` calls lacks one thing, returns an empty path and adds exactly one
// message, in this order: no department, no contour for department 15, no employee.
TEST_P(SecondJobWindows, TheTimesheetWindowAsksForWhatIsMissing)
{
    ScriptedInteraction ui;
    TFPluralRep w(session(), tree(), ui);
    w.departmentBox()->setCurrentIndex(0);
    EXPECT_TRUE(w.create().isEmpty());
    w.departmentBox()->setCurrentIndex(w.departmentBox()->findData(15));
    EXPECT_TRUE(w.create().isEmpty());
    w.byEmployee()->setChecked(true);
    w.employeeBox()->setCurrentIndex(0);
    EXPECT_TRUE(w.create().isEmpty());
    EXPECT_EQ(ui.texts(), QStringList({kSecondJobNoDepartment, kSecondJobNoContour, kSecondJobNoEmployee}));
}

} // namespace

// This suite runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Engines, SecondJobWindows, ::testing::Values(db::Engine::SQLite));
