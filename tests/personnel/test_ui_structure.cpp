// The structure windows open from the main menu on the demo enterprise, follow the rights,
// and a saved structure shows in the main window's tree.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "demo/demo.h"
#include "access/doormask.h"
#include "personnel/ui/contourwindow.h"
#include "personnel/ui/departmentwindow.h"
#include "personnel/ui/structurewindow.h"
#include "personnel/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// DemoProgram replaces the fixture data with a 40-employee demo dated today and gives the keeper
// ALL rights. Unlike the personnel fixture, count queries the access database.
struct DemoProgram {
    CoreProgram p{db::Engine::SQLite};
    DemoProgram()
    {
        demo::Options o;
        o.employees = 40;
        o.today = p.clock.today();
        o.replace = true;
        demo::generate(p.vorta.db(), o);
        p.session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
    }
    long long count(const QString &sql) { return db::Query(p.vorta.db(), sql).scalar().toLongLong(); }
};

} // namespace

TEST(StructureWindows, OpenFromTheMainMenuOnTheDemoEnterprise)
{
    DemoProgram d;
    registerPersonnelWindows();
    ScriptedInteraction ui;
    TFMain main(d.p.session, ui);
    // setRights enables main-menu actions from the keeper's rights, and all five structure
    // commands must be on under ALL.
    main.setRights();
    for (core::Cmd c : {core::Cmd::Structure, core::Cmd::Departments, core::Cmd::Positions, core::Cmd::Contours,
                        core::Cmd::DepartmentDefaults})
        EXPECT_TRUE(main.action(c)->isEnabled()) << int(c);

    TFDepartments deps(d.p.session, personnel::DirectoryKind::Departments, ui);
    // Each directory grid shows one row per table row: departments from DEPARTMENT, positions from
    // PROFESSION.
    EXPECT_EQ(deps.grid()->rowCount(), d.count("select count(*) from DEPARTMENT"));
    TFDepartments jobs(d.p.session, personnel::DirectoryKind::Positions, ui);
    EXPECT_EQ(jobs.grid()->rowCount(), d.count("select count(*) from PROFESSION"));
    EXPECT_EQ(jobs.windowTitle(), "Справочник должностей");

    TFKontur kontur(d.p.session, ui);
    EXPECT_EQ(kontur.contours()->count(), d.count("select count(*) from TABU_KONTUR"));
    ASSERT_GT(kontur.contours()->count(), 0);
    // The door list shows only the doors linked to the current contour.
    EXPECT_EQ(kontur.doors()->count(),
              db::Query(d.p.vorta.db(), "select count(*) from TABU_D_IN_KONT where COD_KONT = :k")
                  .bind(":k", kontur.currentContour()).scalar().toLongLong());

    // Leaving a contour keeps the name typed for it.
    if (kontur.contours()->count() > 1) {
        const int code = kontur.currentContour();
        kontur.nameEdit()->setText("Периметр (изменён)");
        // setModified is needed because setText alone leaves the field unmarked.
        kontur.nameEdit()->setModified(true);
        // Moving to row 1 must store the typed name under the old code.
        kontur.contours()->setCurrentRow(1);
        EXPECT_EQ(db::Query(d.p.vorta.db(), "select NAIM from TABU_KONTUR where CODE = :k").bind(":k", code).scalar().toString(),
                  "Периметр (изменён)");
    }

    // The defaults window ticks the doors of the first department's stored mask.
    TFDepDefaults defaults(d.p.session, main.departments(), ui);
    // The defaults window opens on the first department, and codeOf gives its code.
    const int dep = DepTreeWidget::codeOf(defaults.tree()->currentItem());
    const QByteArray mask = db::Query(d.p.vorta.db(), "select DOORS from DEPARTMENT where CODE = :c").bind(":c", dep).scalar().toByteArray();
    // The smallest door number is the base used to decode the stored mask.
    const int n0 = int(d.count("select min(N) from DOORSTAB"));
    int ticked = 0;
    for (QCheckBox *b : defaults.doorBoxes())
        ticked += b->isChecked();
    // The ticked boxes must match the doors decoded from the mask, and there must be at least one.
    EXPECT_EQ(ticked, access::decodeDoorMask(mask, n0).size());
    EXPECT_GT(ticked, 0);
    EXPECT_FALSE(defaults.contourBox()->currentText().isEmpty());
    // Loading a department must not mark the window as changed.
    EXPECT_FALSE(defaults.dirty());
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join("; ").toStdString();
}

TEST(StructureWindows, SavedStructureShowsInTheMainTree)
{
    DemoProgram d;
    registerPersonnelWindows();
    ScriptedInteraction ui;
    TFMain main(d.p.session, ui);
    main.setRights();
    QTreeWidgetItem *root = main.departmentTree()->topLevelItem(0);
    ASSERT_TRUE(root);
    // The swap check needs at least two children under the top node.
    ASSERT_GE(root->childCount(), 2);
    const QString first = root->child(0)->text(0), second = root->child(1)->text(0);
    const long long rows = d.count("select count(*) from STRUCTURE");

    // The structure window, opened the way the main menu opens it: move the first child
    // of the top node down and save.
    bool ran = false;
    // The zero-delay shot runs inside the modal loop started by the opener. It finds the structure
    // window as the active modal widget, moves, saves and rejects, which ends the loop so the
    // opener returns. ran proves the lambda found the window.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TFStructure *>(QApplication::activeModalWidget());
        if (!w)
            return;
        ran = true;
        w->tree()->selectNode(w->tree()->topLevelItem(0)->child(0));
        w->moveDown();
        w->save();
        w->reject();
    });
    const WindowOpener *open = registeredWindow(core::Cmd::Structure);
    ASSERT_TRUE(open);
    (*open)(d.p.session, ui, &main);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ui.texts(), QStringList{"Сохранение выполнено."});
    // Saving reorders nodes without adding or dropping STRUCTURE rows.
    EXPECT_EQ(d.count("select count(*) from STRUCTURE"), rows);
    // The root is read again after the save. Its first two children must now be swapped.
    root = main.departmentTree()->topLevelItem(0);
    EXPECT_EQ(root->child(0)->text(0), second);
    EXPECT_EQ(root->child(1)->text(0), first);
}

TEST(StructureWindows, WithoutTheRightTheWindowsOnlyShow)
{
    DemoProgram d;
    // With only "P", editing actions are off but expanding still works. The contour window's
    // delete widget is disabled too.
    d.p.session.keeper.rights = "P";
    ScriptedInteraction ui;
    TFStructure s(d.p.session, ui);
    EXPECT_GT(s.tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(s.action("Сохранить")->isEnabled());
    EXPECT_FALSE(s.action("Добавить уровень")->isEnabled());
    EXPECT_TRUE(s.action("Развернуть")->isEnabled());
    TFKontur k(d.p.session, ui);
    EXPECT_FALSE(k.findChild<QWidget *>("Удалить")->isEnabled());
}

TEST(StructureWindows, HelpPagesOfTheWindowsExistAndAreLinked)
{
    DemoProgram d;
    ScriptedInteraction ui;
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    TFStructure s(d.p.session, ui);
    TFDepartments deps(d.p.session, personnel::DirectoryKind::Departments, ui);
    TFDepartments jobs(d.p.session, personnel::DirectoryKind::Positions, ui);
    TFDepDefaults defaults(d.p.session, {}, ui);
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    QList<int> seen;
    for (QWidget *w : std::initializer_list<QWidget *>{&s, &deps, &jobs, &defaults}) {
        // The help contexts are expected in window order: structure, departments, positions,
        // defaults.
        const int context = HelpKey::contextOf(w);
        seen << context;
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
    EXPECT_EQ(seen, (QList<int>{121, 119, 120, 106}));
}

TEST(StructureWindows, DirectorySearchAndFindNext)
{
    // This test uses the plain fixture, not the demo, where department names include "Участок 1"
    // and "Участок 2".
    CoreProgram p(db::Engine::SQLite);
    p.session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
    ScriptedInteraction ui;
    TFDepartments w(p.session, personnel::DirectoryKind::Departments, ui);
    const auto current = [&] { return w.grid()->item(w.grid()->currentRow(), 0)->text(); };
    // A failed search returns false and records "Позиция не найдена!".
    EXPECT_FALSE(w.find("я", false));
    EXPECT_EQ(ui.texts(), QStringList{"Позиция не найдена!"});
    // The lower-case "участок" matches "Участок 1", so the search ignores case.
    ASSERT_TRUE(w.find("участок", false));
    EXPECT_EQ(current(), "Участок 1");
    w.findNext();
    EXPECT_EQ(current(), "Участок 2");
    // Past the last match, findNext leaves the last row current and records "Поиск окончен!".
    w.findNext();
    EXPECT_EQ(w.grid()->currentRow(), w.grid()->rowCount() - 1);
    EXPECT_EQ(ui.texts().last(), "Поиск окончен!");
    // Until the next successful find, F3 does nothing.
    w.grid()->setCurrentCell(0, 0);
    // After that end, findNext stays put until a new successful find. The message count stays at
    // 2.
    w.findNext();
    EXPECT_EQ(w.grid()->currentRow(), 0);
    EXPECT_EQ(ui.messages.size(), 2u);
}
