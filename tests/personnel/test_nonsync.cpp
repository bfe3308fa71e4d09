// Non-synchronised groups: door masks written to the members' cards and written back
// from their staff positions, and the text import of personnel numbers.
#include "../core/corefixture.h"

#include "access/doormask.h"
#include "base/errors.h"
#include "demo/demo.h"
#include "demo/demo_nonsync.h"
#include "demo/demo_personnel.h"
#include "personnel/nonsync.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

namespace {

class NonSync : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        for (int n : {5, 6, 20})
            db::Query(v(), "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :n, :o)").bind(":n", n).bind(":o", QString("Дверь %1").arg(n)).exec();
        // Employee 1 holds staff position (15, 7) whose mask is door 5; employee 3 has no
        // card; employee 4's position has no STATE row.
        const char *tabns[] = {"101", "102", "103", "Ц-104"};
        for (int id = 1; id <= 4; ++id) {
            db::Query(t(), "insert into TABU_PERSONNEL (USER_ID, CLI_N, TABN, TABN_REAL, F_NAME) values (:id, :n, :t, :t, 'Ф')")
                .bind(":id", id).bind(":n", id == 3 ? 0 : id).bind(":t", QString::fromUtf8(tabns[id - 1])).exec();
            db::Query(v(), "update PERS_HISTORY set PROFESSION_ID = 7 where USER_ID = :id").bind(":id", id).exec();
        }
        db::Query(v(), "update PERSONNEL set CLI_N = 0 where USER_ID = 3").exec();
        db::Query(v(), "insert into STATE (COD_DEP, PROFESSION_ID, DOORS) values (15, 7, :d)").bind(":d", positionMask()).exec();
        db::Query(v(), "insert into CLIDOORACCESS (CLI_N, DOORS) values (1, :d)").bind(":d", QByteArray(16, '\xff')).exec();
    }
    static QByteArray positionMask() { return access::encodeDoorMask({5}, 5, 32); }
    db::Database &v() { return p_->vorta.db(); }
    db::Database &t() { return p_->tab.db(); }
    core::Session &s() { return p_->session; }
    // Every access row of the card, in storage order.
    QList<QByteArray> cardRows(int card)
    {
        QList<QByteArray> out;
        db::Query q(v(), "select DOORS from CLIDOORACCESS where CLI_N = :n");
        q.bind(":n", card).exec();
        while (q.next())
            out << q.value(0).toByteArray();
        return out;
    }
    QSet<int> memberIds(int group)
    {
        QSet<int> out;
        for (const auto &m : NonSyncService(s()).members(group))
            out.insert(m.userId);
        return out;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = p_->dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    std::unique_ptr<CoreProgram> p_;
};

} // namespace

TEST(NumberLines, EncodingsAndLineEnds)
{
    const QStringList want{"Ц-104", "101", "ёлка"};
    const QByteArray utf8 = QStringLiteral("Ц-104\r\n101\r\n\r\nёлка\n").toUtf8();
    const QByteArray cp1251("\xd6-104\r\n101\r\n\r\n\xb8\xeb\xea\xe0");
    EXPECT_EQ(decodeNumberLines(utf8), want);
    EXPECT_EQ(decodeNumberLines(QByteArray("\xEF\xBB\xBF") + utf8), want);
    EXPECT_EQ(decodeNumberLines(cp1251), want);
}

TEST_P(NonSync, GroupMaskAppliedAndRestored)
{
    NonSyncService svc(s());
    ScriptedInteraction ui;
    const int g = svc.saveGroup(0, "Охрана", {6, 20});
    const int empty = svc.saveGroup(0, "Пустая", {});
    db::Query(t(), "update TABU_NSGROUP set DOORS = null where CODE = :c").bind(":c", empty).exec();
    EXPECT_EQ(svc.groupDoors(g), (QSet<int>{6, 20}));
    EXPECT_TRUE(svc.groupDoors(empty).isEmpty());
    QByteArray stored(16, '\0');
    stored[0] = '\x02';
    stored[1] = '\x80';
    EXPECT_EQ(db::Query(t(), "select DOORS from TABU_NSGROUP where CODE = :c").bind(":c", g).scalar().toByteArray(), stored);

    for (int id : {1, 3})
        svc.addMember(g, id);

    // No: nothing is written and nothing reported.
    EXPECT_EQ(svc.applyMask(g, {20}, ui), -1);
    EXPECT_EQ(cardRows(1), (QList<QByteArray>{QByteArray(16, '\xff')}));
    EXPECT_TRUE(ui.messages.empty());

    // Yes: the unsaved ticks replace the card's single access row; the card without a
    // number is skipped; the stored group mask stays.
    ui.confirmAnswers = {true};
    EXPECT_EQ(svc.applyMask(g, {20}, ui), 1);
    EXPECT_EQ(ui.questions.back(), "Обновить группе \"Охрана\" маску проходов?");
    EXPECT_EQ(ui.texts(), QStringList{kUpdateDone});
    EXPECT_EQ(cardRows(1), (QList<QByteArray>{access::encodeDoorMask({20}, 5, 16)}));
    EXPECT_TRUE(cardRows(3).isEmpty());
    EXPECT_EQ(db::Query(v(), "select count(*) from DBCMDS where TABN = 3 and RECN = 1 and ACT = 2").scalar().toInt(), 1);
    EXPECT_EQ(svc.groupDoors(g), (QSet<int>{6, 20}));

    // Removing the member writes the staff-position mask back.
    ui.confirmAnswers = {false, true};
    EXPECT_FALSE(svc.removeMember(g, 1, ui));
    EXPECT_EQ(memberIds(g), (QSet<int>{1, 3}));
    EXPECT_TRUE(svc.removeMember(g, 1, ui));
    EXPECT_EQ(memberIds(g), (QSet<int>{3}));
    EXPECT_EQ(cardRows(1), (QList<QByteArray>{positionMask()}));

    // Deleting the group restores its members too; employee 4 has no position row and
    // keeps the group mask.
    svc.addMember(g, 1);
    svc.addMember(g, 4);
    ui.confirmAnswers = {true, true};
    EXPECT_EQ(svc.applyMask(g, {6}, ui), 2);
    EXPECT_TRUE(svc.removeGroup(g, ui));
    EXPECT_EQ(cardRows(1), (QList<QByteArray>{positionMask()}));
    EXPECT_EQ(cardRows(4), (QList<QByteArray>{access::encodeDoorMask({6}, 5, 16)}));
    EXPECT_EQ(db::Query(t(), "select count(*) from TABU_NSCLI where COD_GR = :c").bind(":c", g).scalar().toInt(), 0);
    EXPECT_EQ(db::Query(t(), "select count(*) from TABU_NSGROUP where CODE = :c").bind(":c", g).scalar().toInt(), 0);
}

TEST_P(NonSync, ReplacedMemberGetsHisPositionMaskBackAndTheUpdateCountsMembers)
{
    NonSyncService svc(s());
    ScriptedInteraction ui;
    const int g = svc.saveGroup(0, "Охрана", {6});
    for (int id : {1, 3})
        svc.addMember(g, id);
    QList<QPair<int, int>> heard;
    ui.confirmAnswers = {true};
    EXPECT_EQ(svc.applyMask(g, {6}, ui, [&](int done, int total) { heard.append({done, total}); }), 1);
    // Every member is a step, the one without a card too.
    EXPECT_EQ(heard, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(cardRows(1), (QList<QByteArray>{access::encodeDoorMask({6}, 5, 16)}));

    // Employee 2 takes employee 1's place: 1 is out of the group with his position's
    // doors, 2's card is not touched until the next update.
    svc.replaceMember(g, 1, 2);
    EXPECT_EQ(memberIds(g), (QSet<int>{2, 3}));
    EXPECT_EQ(cardRows(1), (QList<QByteArray>{positionMask()}));
    EXPECT_TRUE(cardRows(2).isEmpty());

    p_->session.keeper.rights = "K";
    EXPECT_THROW(svc.replaceMember(g, 2, 1), UserError);
    EXPECT_EQ(memberIds(g), (QSet<int>{2, 3}));
}

TEST_P(NonSync, FailedReloadChangesNothing)
{
    NonSyncService svc(s());
    ScriptedInteraction ui;
    const int g = svc.saveGroup(0, "Охрана", {6});
    svc.addMember(g, 1);
    svc.addMember(g, 2);

    ui.confirmAnswers = {true};
    EXPECT_EQ(svc.applyMask(g, {20}, ui), 2);
    ui.messages.clear();

    // The server's reload command cannot be queued: the error reaches the caller, every
    // card keeps its access row, and no success is reported.
    v().exec("drop table DBCMDS");
    ui.confirmAnswers = {true};
    EXPECT_ANY_THROW(svc.applyMask(g, {5}, ui));
    EXPECT_TRUE(ui.messages.empty());
    for (int card : {1, 2})
        EXPECT_EQ(cardRows(card), (QList<QByteArray>{access::encodeDoorMask({20}, 5, 16)})) << card;
    ui.confirmAnswers = {true};
    EXPECT_ANY_THROW(svc.removeMember(g, 1, ui));
    EXPECT_EQ(memberIds(g), (QSet<int>{1, 2}));

    // Without right "N" nothing changes.
    s().keeper.rights = "P";
    EXPECT_THROW(svc.saveGroup(0, "Ещё", {}), UserError);
    EXPECT_THROW(svc.applyMask(g, {}, ui), UserError);
}

TEST_P(NonSync, ImportOfPersonnelNumbers)
{
    NonSyncService svc(s());
    ScriptedInteraction ui;
    const int a = svc.saveGroup(0, "Первая", {});
    const int b = svc.saveGroup(0, "Вторая", {});
    svc.addMember(b, 2);

    // Windows-1251, CR LF, a duplicate, an unknown number, a member of another group kept there.
    const QString cp = writeFile("list.txt", QByteArray("101\r\n\xd6-104\r\n101\r\n999\r\n102\r\n"));
    const ImportResult r = svc.importNumbers(a, cp, ui);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.errors, QStringList{"Сотрудник с табельным номером 999 не найден в системе!"});
    EXPECT_EQ(ui.questions, QStringList{"Сотрудник с табельным номером \"102 уже входит в группу \"Вторая\". "
                                        "Перевести его в группу \"Первая\"?"});
    EXPECT_EQ(ui.texts(), QStringList{kLoadDone});
    EXPECT_EQ(memberIds(a), (QSet<int>{1, 4}));
    EXPECT_EQ(memberIds(b), (QSet<int>{2}));
    EXPECT_EQ(db::Query(t(), "select count(*) from TABU_NSCLI where COD_GR = :c").bind(":c", a).scalar().toInt(), 2);

    // The same again in UTF-8 with a Yes: the employee moves, members already here stay once.
    ui.confirmAnswers = {true};
    const ImportResult again = svc.importNumbers(a, writeFile("list8.txt", QStringLiteral("Ц-104\n102\n").toUtf8()), ui);
    EXPECT_EQ(again.added, 1);
    EXPECT_TRUE(again.errors.isEmpty());
    EXPECT_EQ(memberIds(a), (QSet<int>{1, 2, 4}));
    EXPECT_TRUE(memberIds(b).isEmpty());

    try {
        svc.importNumbers(a, p_->dir.filePath("none.txt"), ui);
        FAIL();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kFileNotFound);
    }
}

TEST_P(NonSync, DemoGroupsAreRepeatableAndBelievable)
{
    demo::Options o;
    o.employees = 80;
    o.today = p_->clock.today();
    o.replace = true;
    demo::generate(v(), o);
    demo::mirrorPersonnel(v(), t(), o.seed);
    // Everything the window shows, per group by name: doors ticked, members' numbers.
    const auto snapshot = [&] {
        NonSyncService svc(s());
        QStringList out;
        for (const NonSyncGroup &g : svc.groups()) {
            EXPECT_EQ(g.doors.size(), kGroupDoorMaskLength) << g.name.toStdString();
            QList<int> doors = svc.groupDoors(g.code).values();
            std::sort(doors.begin(), doors.end());
            QStringList numbers;
            for (const NonSyncMember &m : svc.members(g.code)) {
                EXPECT_FALSE(m.fio.isEmpty()) << m.userId; // a real employee of PERSONNEL
                numbers << m.tabn;
            }
            EXPECT_FALSE(doors.isEmpty()) << g.name.toStdString();
            EXPECT_GE(numbers.size(), 3) << g.name.toStdString();
            out << g.name + u':' + QString::number(doors.size()) + u':' + numbers.join(u',');
        }
        return out;
    };
    const long long n = demo::writeNonSyncGroups(v(), t(), o.seed, false);
    const QStringList first = snapshot();
    EXPECT_EQ(first.size(), 2);
    EXPECT_EQ(db::Query(t(), "select count(distinct USER_ID) from TABU_NSCLI").scalar().toLongLong(), n);
    EXPECT_EQ(db::Query(t(), "select count(*) from TABU_NSCLI").scalar().toLongLong(), n); // nobody in both
    // The guards pass every door, the duty engineers fewer.
    const int doors = db::Query(v(), "select count(*) from DOORSTAB").scalar().toInt();
    EXPECT_NE(first[0].section(u':', 1, 1).toInt(), first[1].section(u':', 1, 1).toInt());
    EXPECT_TRUE(first.join(u'|').contains(QStringLiteral(":%1:").arg(doors)));
    // Kept without --replace; the same again with it.
    EXPECT_EQ(demo::writeNonSyncGroups(v(), t(), o.seed, false), 0);
    EXPECT_EQ(demo::writeNonSyncGroups(v(), t(), o.seed, true), n);
    EXPECT_EQ(snapshot(), first);
}

INSTANTIATE_TEST_SUITE_P(Engines, NonSync, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
