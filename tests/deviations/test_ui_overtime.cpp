// The overtime windows offscreen: the kind fills the times from the schedule, the save
// clips to the planned day and tells a second registration of the kind as information,
// in-place edits of the register go through the same rules and protocol records, and the
// rights and help page.
#include "leavepassfixture.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "deviations/overtime.h"
#include "deviations/ui/browser.h"
#include "deviations/ui/overtimewindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

using namespace tabu;
using namespace tabu::ui;
using namespace tabu::deviations;
using tabu::test::mar;

namespace {

class OvertimeWindows : public tabu::test::PassProgram {
protected:
    std::vector<core::DepartmentNode> tree() { return core::buildDepartmentTree(vorta(), true, {}, false); }
    static void chooseKind(TFOvertimeEmp &w, const QString &kind)
    {
        w.kindBox()->setCurrentIndex(w.kindBox()->findData(kind));
        w.kindChosen();
    }
};

TEST_P(OvertimeWindows, TheWindowFillsClipsAndRefuses)
{
    ScriptedInteraction ui;
    TFOvertimeEmp w(session(), ui, 1, mar(11));
    ui.messages.clear(); // the employee holds no card
    w.addRegistration();
    EXPECT_EQ(w.beginFields()->value(), mar(11));
    chooseKind(w, overtime_kind::kAfter);
    EXPECT_EQ(w.beginFields()->value(), mar(11, 17));
    w.beginFields()->setValue(mar(11, 16));
    w.endFields()->setValue(mar(11, 19));
    w.orderBox()->setChecked(true);
    ASSERT_TRUE(w.saveRegistration()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(w.changed());
    OvertimeService svc(session());
    auto stored = svc.forDay(1, mar(11));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].datBeg, mar(11, 17));
    EXPECT_TRUE(stored[0].wOrder);

    // A second "after" registration: information; a day off's kind: an error.
    w.addRegistration();
    chooseKind(w, overtime_kind::kAfter);
    w.endFields()->setValue(mar(11, 22));
    EXPECT_FALSE(w.saveRegistration());
    chooseKind(w, overtime_kind::kDayOff);
    EXPECT_FALSE(w.saveRegistration());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].level, Interaction::Level::Information);
    EXPECT_EQ(ui.messages[0].text, kOvertimeDuplicate);
    EXPECT_EQ(ui.messages[1].level, Interaction::Level::Error);
    EXPECT_EQ(ui.messages[1].text,
              "Не корректный тип сверхурочных! У сотрудника на этот день введен график с 08:00 по 17:00");
    EXPECT_EQ(svc.forDay(1, mar(11)).size(), 1u);

    // Before the day: the end is put at the planned start; a start past it pulls the end back there.
    w.addRegistration();
    w.beginFields()->setValue(mar(11, 6));
    chooseKind(w, overtime_kind::kBefore);
    EXPECT_EQ(w.endFields()->value(), mar(11, 8));
    w.beginFields()->setValue(mar(11, 9));
    w.startChanged();
    EXPECT_EQ(w.endFields()->value(), mar(11, 8));
}

TEST_P(OvertimeWindows, InPlaceEditsOfTheRegisterAreCheckedAndRecorded)
{
    OvertimeService svc(session());
    Overtime o = svc.newOvertime(1, mar(11));
    o.typeOver = overtime_kind::kAfter;
    o.datBeg = mar(11, 17, 30);
    o.datEnd = mar(11, 19);
    svc.save(o);
    tab().exec("delete from TABU_TKEEPING");

    ScriptedInteraction ui;
    TFOvertime w(session(), tree(), ui);
    ASSERT_TRUE(w.browser()->selectDepartment(15));
    ASSERT_TRUE(w.browser()->selectEmployee(1));
    ASSERT_EQ(w.registrations()->rowCount(), 1);

    // A start inside the planned day is clipped by the same save rules as in the window.
    w.registrations()->item(0, 2)->setText("11.03.2024 16:30");
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(svc.find(o.code)->datBeg, mar(11, 17));
    EXPECT_EQ(w.registrations()->item(0, 2)->text(), "11.03.2024 17:00");

    // A day off's kind on a working day is refused, nothing changes.
    w.registrations()->item(0, 1)->setText("работа в выходной");
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Не корректный тип сверхурочных!"));
    EXPECT_EQ(svc.find(o.code)->typeOver, overtime_kind::kAfter);
    EXPECT_EQ(w.registrations()->item(0, 1)->text(), "после окончания рабочего дня");

    w.registrations()->item(0, 4)->setCheckState(Qt::Checked);
    QCoreApplication::processEvents();
    EXPECT_TRUE(svc.find(o.code)->wOrder);
    const std::vector<Record> expected = {
        {22, "Изменение сверхурочных", "Яковлев Иван: после окончания рабочего дня с 11.03.24 17:00 по 11.03.24 19:00", ""},
        {22, "Изменение сверхурочных",
         "Яковлев Иван: после окончания рабочего дня с 11.03.24 17:00 по 11.03.24 19:00 по приказу", ""},
    };
    EXPECT_EQ(records(), expected);
}

TEST_P(OvertimeWindows, WithoutTheRightTheRegisterOnlyShowsAndTheHelpPageIsThere)
{
    session().keeper.rights = QStringLiteral("UL");
    ScriptedInteraction ui;
    TFOvertime w(session(), tree(), ui);
    EXPECT_EQ(w.registrations()->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char *name : {"Добавить сверхурочные", "Удалить сверхурочные"}) {
        auto *b = w.findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
    TFOvertimeEmp e(session(), ui, 1, mar(11));
    EXPECT_FALSE(e.findChild<QPushButton *>("Сохранить")->isEnabled());

    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    for (QWidget *x : std::initializer_list<QWidget *>{&w, &e}) {
        const int context = HelpKey::contextOf(x);
        EXPECT_EQ(context, 131);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, OvertimeWindows, ::testing::Values(db::Engine::SQLite));
