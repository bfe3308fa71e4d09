// The window of non-synchronised groups: ticks follow the stored mask, the mask update
// writes what is ticked on the screen, and the commands open from the main menu.
#include "../core/corefixture.h"

#include "access/doormask.h"
#include "core/help.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "personnel/ui/nonsyncwindow.h"
#include "personnel/ui/staffdefaultswindow.h"
#include "personnel/ui/windows.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

TEST(NonSyncWindow, TicksFollowTheGroupAndTheUpdateWritesThem)
{
    CoreProgram p(db::Engine::SQLite);
    p.logInAsAdmin();
    db::Database &v = p.vorta.db();
    // Doors 5, 6 and 20 are inserted, so the door list shows them in that order.
    for (int n : {5, 6, 20})
        db::Query(v, "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :n, :o)").bind(":n", n).bind(":o", QString("Дверь %1").arg(n)).exec();
    db::Query(p.tab.db(), "insert into TABU_PERSONNEL (USER_ID, CLI_N, TABN, TABN_REAL) values (1, 1, '101', '101')").exec();
    // Group 1's mask holds door 6, encoded with 5 and 16 as the other arguments. Group 2 has a
    // null mask. User 1 is the only member of group 1.
    db::Query(p.tab.db(), "insert into TABU_NSGROUP (CODE, NAME, DOORS) values (1, 'Охрана', :d), (2, 'Пустая', null)")
        .bind(":d", access::encodeDoorMask({6}, 5, 16)).exec();
    db::Query(p.tab.db(), "insert into TABU_NSCLI (COD_GR, USER_ID) values (1, 1)").exec();

    registerPersonnelWindows();
    ScriptedInteraction ui;
    TFMain main(p.session, ui);
    main.setRights();
    // Both non-synchronised commands must be enabled under admin rights.
    for (core::Cmd c : {core::Cmd::NonSyncGroups, core::Cmd::Synchronisation})
        EXPECT_TRUE(main.action(c)->isEnabled()) << int(c);

    TFNSGroup w(p.session, ui);
    ASSERT_EQ(w.groups()->count(), 2);
    // Ticks come from group 1's stored mask: only door 6.
    EXPECT_EQ(w.tickedDoors(), QSet<int>{6});
    ASSERT_EQ(w.members()->rowCount(), 1);
    EXPECT_EQ(w.members()->item(0, 0)->text(), "101");
    EXPECT_EQ(w.members()->item(0, 1)->text(), "Яковлев Иван");
    w.groups()->setCurrentRow(1);
    // A null mask shows no ticks, and the empty group lists no members.
    EXPECT_TRUE(w.tickedDoors().isEmpty());
    EXPECT_EQ(w.members()->rowCount(), 0);

    w.groups()->setCurrentRow(0);
    // Item 2 is door 20, ticked on screen only.
    w.doors()->item(2)->setCheckState(Qt::Checked); // door 20, not saved
    // One "yes" is queued for the question that applyMask asks before writing.
    ui.confirmAnswers = {true};
    w.applyMask();
    EXPECT_EQ(ui.texts(), QStringList{"Обновление завершено!"});
    // The update writes what is on screen, {6, 20}, to member 1's access row rather than the
    // stored {6}. It uses the same encoding arguments.
    EXPECT_EQ(db::Query(v, "select DOORS from CLIDOORACCESS where CLI_N = 1").scalar().toByteArray(),
              access::encodeDoorMask({6, 20}, 5, 16));

    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const int context = HelpKey::contextOf(&w);
    // The non-synchronised window must carry help context 110, linked from the index.
    EXPECT_EQ(context, 110);
    EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains("href=\"110.html\""));
}

TEST(StaffDefaultsWindow, LeavingAChangedPositionStoresIt)
{
    CoreProgram p(db::Engine::SQLite);
    p.logInAsAdmin();
    db::Database &v = p.vorta.db();
    for (int n : {5, 6, 20})
        db::Query(v, "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :n, 'Дверь')").bind(":n", n).exec();
    // Department 12 gets two positions, 7 (Слесарь) and 8 (Мастер).
    v.exec("insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Слесарь'), (8, 'Мастер')");
    v.exec("insert into STATE (COD_DEP, PROFESSION_ID, LEVEL_KD) values (12, 7, 1), (12, 8, 1)");

    registerPersonnelWindows();
    ScriptedInteraction ui;
    TFMain main(p.session, ui);
    main.setRights();
    EXPECT_TRUE(main.action(core::Cmd::StaffDefaults)->isEnabled());

    TFStaffDefaults w(p.session, main.departments(), ui);
    // The window opens on department 12 with both positions, Слесарь first.
    ASSERT_EQ(w.department(), 12);
    ASSERT_EQ(w.positions()->rowCount(), 2);
    EXPECT_EQ(w.positions()->item(0, 0)->text(), "Слесарь");
    // Box 2 is door 20, and ticking it marks the window changed.
    w.doorBoxes()[2]->setChecked(true); // door 20, no contour chosen
    EXPECT_TRUE(w.dirty());
    w.save();
    // Without a contour, save is refused with one message and position 7's DOORS stays empty.
    EXPECT_EQ(ui.texts().size(), 1); // the contour is required by the button
    EXPECT_TRUE(db::Query(v, "select DOORS from STATE where PROFESSION_ID = 7").scalar().toByteArray().isEmpty());
    // Moving to position 8 still stores position 7's ticks. That mask is encoded with 32 as the
    // last argument, not the 16 used for groups.
    w.positions()->setCurrentCell(1, 0);
    EXPECT_EQ(db::Query(v, "select DOORS from STATE where PROFESSION_ID = 7").scalar().toByteArray(),
              access::encodeDoorMask({20}, 5, 32));
    // Position 8 has no stored doors, so every box is cleared.
    for (QCheckBox *b : w.doorBoxes())
        EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(HelpKey::contextOf(&w), 107);
    EXPECT_FALSE(core::findHelpPage(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help"), 107).path.isEmpty());
}
