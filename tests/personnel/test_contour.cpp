// Input contours: the editor's rules, the door list consumers read, and the contour of
// an employee through the staff position, the department and the fall-back.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "personnel/contour.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

namespace {

// Each test runs once for every engine that tabu::test::testEngines() returns, with the engine
// passed to CoreProgram.
class Contours : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        // A new CoreProgram is built for every test, so doors, contours and log rows written by
        // one test are not seen by the next.
        p_ = std::make_unique<CoreProgram>(GetParam());
        // The keeper starts with "ALL" in every rights field, so edits succeed until a test
        // narrows keeper.rights on this same session.
        p_->session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
        // Doors N 1..4 get SNSN 101..104 and OPIS "Дверь n". The contour calls below take the SNSN
        // values, so door 103 describes itself as "Дверь 3".
        for (int n = 1; n <= 4; ++n)
            db::Query(v(), "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :s, :o)")
                .bind(":n", n).bind(":s", 100 + n).bind(":o", QString("Дверь %1").arg(n)).exec();
    }
    db::Database &v() { return p_->vorta.db(); }
    core::Session &s() { return p_->session; }
    std::unique_ptr<CoreProgram> p_;
};

} // namespace

TEST_P(Contours, EditorRulesAndDoorLists)
{
    ContourService svc(s());
    const int gate = svc.create("Проходная");
    const int shop = svc.create("Вход в цех");
    const int empty = svc.create("Без дверей");
    // The list is expected in name order: "Без дверей" comes before "Вход в цех" and "Проходная".
    EXPECT_EQ(svc.list().front().name, "Без дверей");
    svc.addDoor(gate, 101);
    svc.addDoor(gate, 103);
    svc.addDoor(shop, 103);   // one door in two contours
    // A door already in this contour is refused, although the same door in another contour was
    // accepted just above.
    EXPECT_THROW(svc.addDoor(gate, 103), UserError);
    EXPECT_EQ(contourDoors(v(), gate), (QList<int>{101, 103}));
    EXPECT_EQ(contourDoors(v(), shop), (QList<int>{103}));
    EXPECT_TRUE(contourDoors(v(), empty).isEmpty());
    // The second door of gate is 103, and its description is read from DOORSTAB, where SNSN 103
    // belongs to N 3.
    EXPECT_EQ(svc.doors(gate).at(1).opis, "Дверь 3");
    svc.replaceDoor(shop, 103, 104);
    // The replacement is refused because gate already holds 103.
    EXPECT_THROW(svc.replaceDoor(gate, 101, 103), UserError);
    EXPECT_EQ(contourDoors(v(), shop), (QList<int>{104}));
    svc.replaceDoor(shop, 104, 103);
    // The three rows are the addDoor and the two replaceDoor calls on shop. The refused calls on
    // gate do not count here, because the OBJ filter names only shop.
    EXPECT_EQ(db::Query(p_->tab.db(), "select count(*) from TABU_TKeeping where COD_EVENT = 3 and EVENT_ = 'Изменение входного контура'"
                                      " and OBJ = 'Вх.контур: Вход в цех'").scalar().toInt(), 3);

    // The door list as a sub-select restricts the event log by reader.
    db::Query(v(), "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N) values ('2024-03-01 08:00:00.000', 1, 101, 5), "
                   "('2024-03-01 08:01:00.000', 1, 102, 5), ('2024-03-01 08:02:00.000', 1, 103, 5)").exec();
    // The sub-select takes the contour through :pKont, so the caller binds only that one value.
    const auto passes = [&](int kont) {
        return db::Query(v(), "select count(*) from LOGTAB where POBJ_N in (" + kContourDoorsSubselect + ")")
            .bind(":pKont", kont).scalar().toInt();
    };
    // Gate holds 101 and 103, so the 08:00 and 08:02 rows match and the 102 row does not: 2.
    EXPECT_EQ(passes(gate), 2);
    // A contour without doors matches no rows at all, rather than leaving the log unfiltered.
    EXPECT_EQ(passes(empty), 0);

    // Deleting a contour still named by a department or a staff position is refused.
    ScriptedInteraction ui;
    // Gate is now referenced by department 14 and shop by a STATE row of department 19.
    db::Query(v(), "update DEPARTMENT set COD_KONT = :k where CODE = 14").bind(":k", gate).exec();
    db::Query(v(), "insert into STATE (COD_DEP, PROFESSION_ID, COD_KONT) values (19, 1, :k)").bind(":k", shop).exec();
    for (int k : {gate, shop}) {
        // Each removal gets a Yes, so the UserError comes from the reference check and not from
        // the user's answer.
        ui.confirmAnswers = {true};
        EXPECT_THROW(svc.remove(k, ui), UserError);
    }
    EXPECT_EQ(contourDoors(v(), gate).size(), 2);
    // With No, remove returns false and the contour stays. The following Yes deletes it.
    ui.confirmAnswers = {false, true};
    EXPECT_FALSE(svc.remove(empty, ui));
    EXPECT_TRUE(svc.remove(empty, ui));
    EXPECT_EQ(svc.list().size(), 2u);
    EXPECT_EQ(db::Query(p_->tab.db(), "select OBJ from TABU_TKeeping where EVENT_ = 'Удаление входного контура'").scalar().toString(),
              "Вх.контур: Без дверей");

    // Without right "N" nothing changes.
    s().keeper.rights = "O";
    // svc was built while the keeper had "ALL", so the rights are read from the session at each
    // call, not at construction.
    EXPECT_FALSE(svc.canEdit());
    EXPECT_THROW(svc.create("Ещё"), UserError);
    EXPECT_THROW(svc.addDoor(gate, 102), UserError);
    ui.confirmAnswers = {true};
    EXPECT_THROW(svc.removeDoor(gate, 101, ui), UserError);
    EXPECT_EQ(contourDoors(v(), gate).size(), 2);
}

TEST_P(Contours, EmployeeContourThroughPositionDepartmentAndFallback)
{
    // Position rows of department 14: job 1 has its own contour 9, job 2 has -1 and job 3 has
    // null. Job 4 has no row.
    db::Query(v(), "insert into STATE (COD_DEP, PROFESSION_ID, COD_KONT) values (14, 1, 9), (14, 2, -1), (14, 3, null)").exec();
    struct Case {
        int job, want;
    };
    // Only job 1 yields its own contour. For -1, for null and for a missing row, the result is the
    // last argument, 5.
    const Case cases[] = {{1, 9}, {2, 5}, {3, 5}, {4, 5}};   // own contour; -1; empty; no position row
    for (const Case &c : cases)
        EXPECT_EQ(employeeContour(v(), 14, c.job, 5), c.want) << "job " << c.job;
}

// The name generator puts the engine name into every test name.
INSTANTIATE_TEST_SUITE_P(Engines, Contours, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
