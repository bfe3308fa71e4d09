// The brigade windows over a small enterprise: listing brigades and members of a period,
// joining through the membership editor, a refused period edit, and the rights.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "personnel/ui/windows.h"
#include "personnel/brigade.h"
#include "personnel/ui/brigadewindow.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

struct Program {
    CoreProgram p{db::Engine::SQLite};
    std::vector<core::DepartmentNode> tree;
    Program()
    {
        p.logInAsAdmin();
        db::Query(p.tab.db(), "insert into TABU_PERSONNEL (USER_ID, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME)"
                              " values (1, '101', '101', 'Яковлев', 'Иван', 'Петрович')")
            .exec();
        tree = core::buildDepartmentTree(p.vorta.db(), true, {}, false);
    }
};

} // namespace

TEST(BrigadeWindows, MembersJoinThroughTheEditorAndShowInThePeriod)
{
    Program g;
    personnel::BrigadeService svc(g.p.session);
    const int a = svc.create(15, "A1", "Слесари").code;
    const int b = svc.create(15, "B2", "Монтажники").code;
    svc.join(a, {1}, Moment::date(2024, 1, 10));

    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(15);
    ASSERT_EQ(w.brigades()->rowCount(), 2);
    EXPECT_EQ(w.brigades()->item(0, 1)->text(), "Монтажники"); // by name
    w.brigades()->setCurrentCell(1, 0);
    EXPECT_EQ(w.header()->text(), "  Подразделение: Бригада  Бригада: (A1) Слесари");
    EXPECT_EQ(w.members()->rowCount(), 1); // March 2024, the open membership
    // An edited name is kept when the department changes.
    w.brigades()->item(1, 1)->setText("Слесари-ремонтники");
    w.selectDepartment(19);
    EXPECT_EQ(svc.brigade(a)->naim, "Слесари-ремонтники");
    w.selectDepartment(15);
    w.brigades()->setCurrentCell(1, 0);
    EXPECT_EQ(w.countLabel()->text(), "1 чел.   ");

    {
        TFBrigEdit e(g.p.session, 15, b, ui);
        ASSERT_EQ(e.employees()->rowCount(), 1);
        EXPECT_EQ(e.employees()->item(0, 2)->text(), "A1 Слесари-ремонтники");
        e.employees()->setCurrentCell(0, 0);
        e.addCurrent(Moment::date(2024, 3, 1));
        ASSERT_EQ(e.memberships()->rowCount(), 1);
        EXPECT_EQ(e.memberships()->item(0, 2)->text(), "01.03.2024");
        EXPECT_EQ(e.employees()->item(0, 2)->text(), "B2 Монтажники");
        // A start inside the closed January membership is refused; the grid shows what is stored.
        e.memberships()->item(0, 2)->setText("01.02.2024");
        e.saveRow(0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.endsWith("Изменения не принимаются!"));
        EXPECT_EQ(e.memberships()->item(0, 2)->text(), "01.03.2024");
    }
    // A brigade of another department: the tree and the list follow it.
    const int c = svc.create(19, "C3", "Сварщики").code;
    EXPECT_TRUE(w.findBrigade(personnel::BrigadeSearchMode::ByName, "сварщики"));
    EXPECT_EQ(DepTreeWidget::codeOf(w.tree()->selectedNode()), 19);
    EXPECT_EQ(w.currentBrigade(), c);
    EXPECT_FALSE(w.findBrigade(personnel::BrigadeSearchMode::ByCode, "нет"));
    EXPECT_EQ(ui.messages.back().text, "Бригада не найдена.");
    EXPECT_TRUE(w.findBrigade(personnel::BrigadeSearchMode::ByCode, "A1"));
    EXPECT_EQ(w.currentBrigade(), a);

    // Slesari ended on 29 February: not a member in March, a member in January.
    w.setPeriod(3, 2024, 3, 2024);
    EXPECT_EQ(w.members()->rowCount(), 0);
    w.setPeriod(1, 2024, 3, 2024);
    EXPECT_EQ(w.members()->rowCount(), 1);
}

TEST(BrigadeWindows, WithoutRightMTheListIsReadOnly)
{
    Program g;
    personnel::BrigadeService(g.p.session).create(15, "A1", "Слесари");
    g.p.session.keeper.rights = "V";
    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(15);
    EXPECT_EQ(w.brigades()->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char *name : {"Добавить бригаду", "Удалить бригаду", "Изменить состав бригады"}) {
        auto *b = w.findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
    }
}

TEST(BrigadeWindows, HelpPageExistsAndIsLinked)
{
    Program g;
    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    TFBrigEdit e(g.p.session, 15, 0, ui);
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    for (QWidget *x : std::initializer_list<QWidget *>{&w, &e}) {
        const int context = HelpKey::contextOf(x);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
}

TEST(BrigadeWindows, TheMainMenuOpensThem)
{
    Program g;
    registerPersonnelWindows();
    ScriptedInteraction ui;
    TFMain main(g.p.session, ui);
    main.setRights();
    EXPECT_TRUE(main.action(core::Cmd::Brigades)->isEnabled());
    EXPECT_TRUE(registeredWindow(core::Cmd::Brigades));
}
