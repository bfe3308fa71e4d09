// The window of non-synchronised groups as it is edited: ticks and names held as an edit
// until kept or dropped, and the member navigator.
#include "../core/corefixture.h"

#include "personnel/nonsync.h"
#include "personnel/ui/nonsyncwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

TEST(NonSyncWindow, TicksPutTheGroupIntoEditingUntilKeptOrDropped)
{
    CoreProgram p(db::Engine::SQLite);
    p.logInAsAdmin();
    for (int n : {5, 6, 20})
        db::Query(p.vorta.db(), "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :n, :o)").bind(":n", n).bind(":o", QString("Дверь %1").arg(n)).exec();
    for (int id : {1, 2})
        db::Query(p.tab.db(), "insert into TABU_PERSONNEL (USER_ID, CLI_N, TABN, TABN_REAL) values (:id, :id, :t, :t)")
            .bind(":id", id).bind(":t", QString::number(100 + id)).exec();
    personnel::NonSyncService svc(p.session);
    const int a = svc.saveGroup(0, "Охрана", {6});
    const int b = svc.saveGroup(0, "Склад", {20});
    svc.addMember(a, 1);

    ScriptedInteraction ui;
    TFNSGroup w(p.session, ui);
    auto click = [&](const QString &name) { w.findChild<QAbstractButton *>(name)->click(); };
    ASSERT_EQ(w.currentGroup(), a);
    EXPECT_FALSE(w.editing());
    // A tick is an edit; "cancel" shows the stored mask again.
    w.doors()->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w.editing());
    click("Отменить изменения");
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(w.tickedDoors(), QSet<int>{6});
    EXPECT_EQ(svc.groupDoors(a), QSet<int>{6});
    // Moving to the next group stores the ticks and the name of the one left.
    w.doors()->item(2)->setCheckState(Qt::Checked);
    w.nameEdit()->setText("Охрана-1");
    click("Следующая запись");
    EXPECT_EQ(w.currentGroup(), b);
    EXPECT_EQ(w.tickedDoors(), QSet<int>{20});
    EXPECT_EQ(svc.groupDoors(a), (QSet<int>{6, 20}));
    EXPECT_EQ(w.groups()->item(0)->text(), "Охрана-1");
    click("Первая запись");
    EXPECT_EQ(w.currentGroup(), a);
    EXPECT_FALSE(w.editing());

    // The member navigator's edit puts another employee in the current member's place.
    ASSERT_EQ(w.members()->rowCount(), 1);
    w.members()->setCurrentCell(0, 0);
    click("members/Изменить запись");
    EXPECT_EQ(w.memberChoice()->currentText(), "101");
    w.memberChoice()->setCurrentText("102");
    click("members/Сохранить изменения");
    ASSERT_EQ(w.members()->rowCount(), 1);
    EXPECT_EQ(w.members()->item(0, 0)->text(), "102");
    // Without an edit, "post" adds the chosen employee.
    w.memberChoice()->setCurrentText("101");
    click("members/Сохранить изменения");
    EXPECT_EQ(w.members()->rowCount(), 2);
    EXPECT_TRUE(ui.messages.empty());
}
