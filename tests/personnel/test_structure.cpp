// The enterprise structure: tree display and its depth cut, the editor's moves, the save
// of STRUCTURE (order, POS, rows the display left out, two savers at once), rights.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "personnel/structure.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

namespace {

std::vector<StructureRow> storedRows(db::Database &v)
{
    std::vector<StructureRow> out;
    db::Query q(v, "select CHILD_ID, coalesce(PARENT_ID, 0), POS from STRUCTURE order by POS");
    q.exec();
    while (q.next())
        out.push_back({int(q.integer(0)), int(q.integer(1)), int(q.integer(2))});
    return out;
}

QString shape(const std::vector<core::DepartmentNode> &list)
{
    QString s;
    for (const auto &n : list) {
        if (!s.isEmpty())
            s += u' ';
        s += QString::number(n.code);
        if (!n.children.empty())
            s += u'(' + shape(n.children) + u')';
    }
    return s;
}

void addDepartment(db::Database &v, int code, int parent, int pos)
{
    db::Query(v, "insert into DEPARTMENT (CODE, NAME) values (:c, :n)").bind(":c", code).bind(":n", QString("Отдел %1").arg(code)).exec();
    db::Query(v, "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :pos)")
        .bind(":c", code).bind(":p", parent).bind(":pos", pos).exec();
}

class Structure : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
    }
    db::Database &v() { return p_->vorta.db(); }
    core::Session &s() { return p_->session; }
    std::unique_ptr<CoreProgram> p_;
};

} // namespace

TEST_P(Structure, SaveWritesEveryNodeInDisplayOrderWithItsPositionInTheWholeTree)
{
    StructureService svc(s());
    const StructureView opened = svc.open();
    EXPECT_EQ(shape(opened.roots), "12(14(15) 19) 20(21)");
    // Two top nodes: A = 12 with children 14, 19 (15 dropped), D = 20 without children.
    StructureEditor ed(opened.roots);
    ed.remove({0, 0, 0});
    ed.remove({1, 0});
    svc.save(opened, ed.roots());
    const std::vector<StructureRow> want{{12, 0, 0}, {14, 12, 1}, {19, 12, 2}, {20, 0, 3}};
    EXPECT_EQ(storedRows(v()), want);
}

TEST_P(Structure, WithoutARootTheTreeIsEveryDepartmentFlatByCode)
{
    db::Query(v(), "update STRUCTURE set PARENT_ID = 12 where PARENT_ID = 0 or PARENT_ID is null").exec();
    const StructureView view = StructureService(s()).open();
    EXPECT_TRUE(view.flat);
    EXPECT_EQ(shape(view.roots), "12 14 15 19 20 21");
}

TEST_P(Structure, DeepChainIsCutForDisplayButSavedWhole)
{
    // A chain 30 -> 31 -> ... -> 42 under a root, each link with a second child (level 11
    // and 12 included) so that the cut drops siblings as well as depth.
    db::Query(v(), "delete from STRUCTURE").exec();
    addDepartment(v(), 30, 0, 0);
    int pos = 1;
    for (int code = 31; code <= 42; ++code) {
        addDepartment(v(), code, code - 1, pos++);
        addDepartment(v(), code + 100, code - 1, pos++);
    }
    const QList<int> whole = departmentSubtree(v(), 30);
    StructureService svc(s());
    const StructureView opened = svc.open();
    // Levels 0 to 9 complete; below the level-9 node (39) only its first child (40).
    std::vector<int> depthOf;
    const core::DepartmentNode *n = &opened.roots.at(0);
    int depth = 0;
    while (!n->children.empty()) {
        EXPECT_EQ(n->children.size(), depth < kFullTreeDepth ? 2u : 1u) << "level " << depth;
        n = &n->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, kFullTreeDepth + 1);
    EXPECT_EQ(n->code, 40);
    EXPECT_FALSE(opened.hidden.empty());
    // The list mode stops one level earlier.
    const auto listed = BuildTree(v(), false, "x,31", false);
    ASSERT_EQ(listed.size(), 1u);
    depth = 0;
    for (n = &listed[0]; !n->children.empty(); n = &n->children[0])
        ++depth;
    EXPECT_EQ(depth, kListTreeDepth + 1);

    // Saving what was shown keeps the rows the display left out.
    svc.save(opened, opened.roots);
    EXPECT_EQ(departmentSubtree(v(), 30), whole);
    EXPECT_EQ(storedRows(v()).size(), opened.rows.size());
    // Deleting a shown node takes its hidden descendants with it, and nothing else.
    const StructureView again = svc.open();
    StructureEditor ed(again.roots);
    ed.remove(ed.find(38));
    svc.save(again, ed.roots());
    const QList<int> left = departmentSubtree(v(), 30);
    EXPECT_FALSE(left.contains(38));
    EXPECT_FALSE(left.contains(42));
    EXPECT_TRUE(left.contains(138));
    EXPECT_TRUE(left.contains(37));
}

TEST_P(Structure, TheSecondOfTwoSaversIsToldTheStructureChanged)
{
    StructureService first(s()), second(s());
    const StructureView a = first.open();
    const StructureView b = second.open();
    StructureEditor ea(a.roots), eb(b.roots);
    ea.move({1}, -1);          // 20 first
    eb.remove({0, 1});         // 19 gone
    first.save(a, ea.roots());
    const auto afterFirst = storedRows(v());
    try {
        second.save(b, eb.roots());
        FAIL() << "the second save went through";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kStructureChanged);
    }
    EXPECT_EQ(storedRows(v()), afterFirst);
    EXPECT_EQ(afterFirst.front().child, 20);

    // A change made by another program, without the version, is noticed too.
    const StructureView c = first.open();
    db::Query(v(), "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (19, 20, 99)").exec();
    EXPECT_THROW(first.save(c, c.roots), UserError);
    const StructureView d = first.open();
    EXPECT_NO_THROW(first.save(d, d.roots));
}

TEST_P(Structure, ASaverWaitingForAnotherOneIsRefusedWhenThatOneCommits)
{
    StructureService svc(s());
    const StructureView opened = svc.open();
    // Another program's save is under way on its own connection: version raised, a row
    // gone, not yet committed.
    auto other = p_->vorta.connectAgain();
    auto tx = std::make_unique<db::Transaction>(*other);
    db::Query(*other, "update TABU_STRUCT_VER set VER = VER + 1").exec();
    db::Query(*other, "delete from STRUCTURE where CHILD_ID = 21").exec();
    QString outcome;
    std::thread saver([&] {
        auto mine = p_->vorta.connectAgain();
        core::Session s2 = s();
        s2.vorta = mine.get();
        try {
            StructureService(s2).save(opened, opened.roots);
            outcome = "saved";
        } catch (const UserError &e) {
            outcome = e.text();
        } catch (const DbError &e) {
            outcome = "database: " + e.text();
        }
    });
    tx->commit();
    saver.join();
    // Whether the saver waited or came after, it must not write over the other save. A
    // server tells it the structure changed; SQLite may also stop it as busy.
    if (GetParam() == db::Engine::PostgreSQL)
        EXPECT_EQ(outcome, kStructureChanged);
    else
        EXPECT_NE(outcome, "saved");
    EXPECT_EQ(db::Query(v(), "select count(*) from STRUCTURE where CHILD_ID = 21").scalar().toInt(), 0);
    EXPECT_EQ(storedRows(v()).size(), opened.rows.size() - 1);
}

TEST_P(Structure, SavingNeedsTheDirectoryRight)
{
    s().keeper.rights = "PN";
    StructureService svc(s());
    EXPECT_FALSE(svc.canEdit());
    const StructureView opened = svc.open();
    const auto before = storedRows(v());
    EXPECT_THROW(svc.save(opened, {}), UserError);
    EXPECT_EQ(storedRows(v()), before);
}

TEST_P(Structure, SubtreeListsOfTheSession)
{
    FindDepChildAll(s(), 12, true, false);
    FindDepChildAll(s(), 20, false, true);
    auto list = [](db::Database &db, const char *table) {
        QList<int> out;
        db::Query q(db, QString("select DEPARTMENT_ID from %1 where U_ID = 77").arg(table));
        q.exec();
        while (q.next())
            out.append(int(q.integer(0)));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(list(p_->tab.db(), "TABU_DEPCH"), (QList<int>{12, 14, 15, 19}));
    EXPECT_EQ(list(v(), "DepCh"), (QList<int>{20, 21}));
    FindDepChildAll(s(), 14, true, false);
    EXPECT_EQ(list(p_->tab.db(), "TABU_DEPCH"), (QList<int>{14, 15}));
    EXPECT_EQ(FindDepChild(v(), 12), "12,14,15,19");
}

INSTANTIATE_TEST_SUITE_P(Engines, Structure, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

// ---- the editor, in memory

namespace {
std::vector<core::DepartmentNode> sample()
{
    // 1(2(3) 4) 5(6)
    return {{1, "Завод", {{2, "Цех", {{3, "Участок", {}}}}, {4, "Склад", {}}}}, {5, "Офис", {{6, "Бухгалтерия", {}}}}};
}
QString refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const UserError &e) {
        return e.text();
    }
    return {};
}
} // namespace

TEST(StructureEditor, AddingALevelOrSublevel)
{
    StructureEditor ed(sample());
    // A department that already has a node with children: that node and its sub-tree go.
    EXPECT_EQ(ed.addLevel({1, 0}, 2, "Цех"), (NodePath{1, 1}));
    EXPECT_EQ(shape(ed.roots()), "1(4) 5(6 2)");
    EXPECT_EQ(refusal([&] { ed.addLevel({1, 0}, 6, "Бухгалтерия"); }), "Подразделение уже есть в дереве!");
    EXPECT_EQ(refusal([&] { ed.addLevel({1, 0}, 5, "Офис"); }),
              "Подразделение \"Офис\" является родителем подразделения \"Бухгалтерия\". Невозможно добавить его как уровень!");
    EXPECT_EQ(shape(ed.roots()), "1(4) 5(6 2)");
    EXPECT_EQ(ed.addLevel({}, 7, "Новый"), (NodePath{2}));

    StructureEditor sub(sample());
    struct Case {
        NodePath parent;
        int dep;
        QString name, message;
    };
    const Case refused[] = {
        {{0, 0, 0}, 1, "Завод", "Подразделение \"Завод\" является родителем подразделения \"Участок\". Невозможно добавить его как подуровень!"},
        {{0}, 4, "Склад", "Подразделение \"Завод\" уже является родителем подразделения \"Склад\"!"},
        {{1}, 2, "Цех", "Подразделение \"Цех\" имеет дочерние подразделения. При добавлении его подуровнем в \"Офис\" эти связи "
                        "пропадут. Установите на него курсор и воспользуйтесь опцией \"Переподчинить подразделение со всеми вложенными\"."},
        {{}, 9, "Новый", "Родительское подразделение не выбрано!"},
    };
    EXPECT_THROW(sub.addSublevel({1}, 2, "Цех"), StructureWarning);
    for (const Case &c : refused) {
        EXPECT_EQ(refusal([&] { sub.addSublevel(c.parent, c.dep, c.name); }), c.message);
        EXPECT_EQ(shape(sub.roots()), "1(2(3) 4) 5(6)");
    }
    // A leaf elsewhere moves under the new parent.
    EXPECT_EQ(sub.addSublevel({1, 0}, 3, "Участок"), (NodePath{1, 0, 0}));
    EXPECT_EQ(shape(sub.roots()), "1(2 4) 5(6(3))");
}

TEST(StructureEditor, ReparentAndMove)
{
    StructureEditor ed(sample());
    EXPECT_EQ(ed.reparent({0, 0}, 6), (NodePath{1, 0, 0}));
    EXPECT_EQ(shape(ed.roots()), "1(4) 5(6(2(3)))");
    // Into its own sub-tree, or to a department without a node: nothing changes.
    EXPECT_EQ(ed.reparent({1}, 3), (NodePath{1}));
    EXPECT_EQ(ed.reparent({1}, 99), (NodePath{1}));
    EXPECT_EQ(shape(ed.roots()), "1(4) 5(6(2(3)))");
    EXPECT_EQ(ed.move({1}, -1), (NodePath{0}));
    EXPECT_EQ(ed.move({0}, -1), (NodePath{0}));
    EXPECT_EQ(shape(ed.roots()), "5(6(2(3))) 1(4)");
    EXPECT_EQ(refusal([&] { ed.move({}, 1); }), "Подразделение не выбрано!");
    const std::vector<StructureRow> want{{5, 0, 0}, {6, 5, 1}, {2, 6, 2}, {3, 2, 3}, {1, 0, 4}, {4, 1, 5}};
    EXPECT_EQ(structureRows(ed.roots()), want);
}
