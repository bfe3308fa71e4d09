/*
 * Tests, on each test engine, the access module's department-tree queries and its SqlProcedures
 * against a scratch database migrated to the access scope. The dept helper inserts a DEPARTMENT
 * row and a STRUCTURE link, so every test builds its own tree before querying it. The tests cover
 * listing a subtree in POS order, walking up to the root, trees that contain cycles, generator
 * keys, a position's state defaults with the contour fallback, and the pass cards a user held in a
 * period.
 */
#include "access/departments.h"
#include "access/procedures.h"
#include "access/schema.h"
#include "db/migrations.h"
#include "scratchdb.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::access;
using tabu::test::ScratchDatabase;

class Access : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<ScratchDatabase>(GetParam());
        db::migrate(db(), db::kAccessScope, accessMigrations(), SystemClock::instance());
    }
    db::Database &db() { return scratch_->db(); }
    // Adds a department named after its code with one STRUCTURE link; an absent parent is stored
    // as SQL null, which the parent walk reads as the root 0.
    void dept(int code, std::optional<int> parent, int pos)
    {
        db::Query(db(), "insert into DEPARTMENT (CODE, NAME) values (:c, :n)")
            .bind(":c", code)
            .bind(":n", QStringLiteral("Отдел %1").arg(code))
            .exec();
        db::Query q(db(), "insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (:c, :p, :pos)");
        q.bind(":c", code).bind(":pos", pos);
        if (parent)
            q.bind(":p", *parent);
        else
            q.bindNull(":p");
        q.exec();
    }
    std::unique_ptr<ScratchDatabase> scratch_;
};

TEST_P(Access, DepartmentListsWalkTheWholeTreeInPosOrder)
{
    // 12 -> {19 (pos 2), 14 (pos 1) -> 15}; a root with a null parent; a chain deeper
    // than nine levels under 30.
    dept(12, 0, 1);
    dept(19, 12, 2);
    dept(14, 12, 1);
    dept(15, 14, 1);
    dept(20, std::nullopt, 2);
    for (int i = 0; i < 12; ++i)
        dept(30 + i, i == 0 ? 20 : 29 + i, 1);
    // A child without a DEPARTMENT row is skipped by this list.
    db().exec("insert into STRUCTURE (CHILD_ID, PARENT_ID, POS) values (99, 12, 3)");

    // Subtree in preorder with siblings by POS: 12, then 14 (pos 1) with its child 15, then 19
    // (pos 2); the orphan 99 is absent.
    EXPECT_EQ(FindDepChild(db(), 12), "12,14,15,19");
    EXPECT_EQ(FindDepChild(db(), 15), "15");
    QStringList deep{"20"};
    for (int i = 0; i < 12; ++i)
        deep << QString::number(30 + i);
    // The twelve-level chain 30..41 under 20 must be listed in full.
    EXPECT_EQ(FindDepChild(db(), 20), deep.join(','));

    // Parents run from the nearest up to the root 0; the root itself, 0 and an unknown code give
    // empty or "0" as shown.
    EXPECT_EQ(FindDepParents(db(), 15), "14,12,0");
    EXPECT_EQ(FindDepParents(db(), 31), "30,20,0"); // the null parent reads as the root
    EXPECT_EQ(FindDepParents(db(), 12), "0");
    EXPECT_EQ(FindDepParents(db(), 0), "");
    EXPECT_EQ(FindDepParents(db(), 777), "");
}

TEST_P(Access, CyclesInTheStructureDoNotHang)
{
    dept(1, 3, 1);
    dept(2, 1, 1);
    dept(3, 2, 1);
    dept(4, 4, 1); // its own parent
    // Along the cycle 1 -> 2 -> 3 -> 1 each department appears once and the walk stops.
    EXPECT_EQ(FindDepChild(db(), 1), "1,2,3");
    EXPECT_EQ(FindDepParents(db(), 1), "3,2,1");
    EXPECT_EQ(FindDepChild(db(), 4), "4");
    EXPECT_EQ(FindDepParents(db(), 4), "4");
}

TEST_P(Access, ProceduresGiveKeysDefaultsAndCards)
{
    SqlProcedures p(db());
    dept(40, 0, 1);
    // The key after the existing department 40 is 41; the generator name is matched without regard
    // to case, so "gen_dep" continues the same sequence.
    EXPECT_EQ(p.GetIdObject("GEN_DEP"), 41);
    EXPECT_EQ(p.GetIdObject("gen_dep"), 42);
    EXPECT_EQ(p.GetIdObject("TABU_GEN_KONT"), 1);
    EXPECT_EQ(p.GetIdObject("GEN_HISTORY"), 1);

    db().exec("insert into STATE (COD_DEP, PROFESSION_ID, COD_KONT, P_IN, R_OUT, MAX_AB) values (40, 7, 5, 10, null, 60)");
    db().exec("insert into STATE (COD_DEP, PROFESSION_ID, COD_KONT) values (40, 8, -1)");
    // The row for profession 7 gives the defaults; a null R_OUT stays unset, and a missing row
    // leaves cdKont unset.
    const DefState s = p.FindDefState(40, 7);
    EXPECT_EQ(s.cdKont, 5);
    EXPECT_EQ(s.pIn, 10);
    EXPECT_FALSE(s.rOut.has_value());
    EXPECT_EQ(s.maxAb, 60);
    EXPECT_FALSE(p.FindDefState(40, 9).cdKont.has_value());
    // The position's own contour wins; -1, null or no row fall back to the department's.
    EXPECT_EQ(FindKontur(p, 40, 7, 3), 5);
    EXPECT_EQ(FindKontur(p, 40, 8, 3), 3);
    EXPECT_EQ(FindKontur(p, 40, 9, 3), 3);

    // Card 100 valid until 10 March, blocked card 101 from 5 to 9 March, card 102 from 11 March.
    db::Query ins(db(), "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) values (7, :n, :s, :e, :st)");
    ins.bind(":n", 100).bind(":s", Moment::date(2024, 1, 1)).bind(":e", Moment::date(2024, 3, 10)).bind(":st", 1).exec();
    ins.bind(":n", 101).bind(":s", Moment::date(2024, 3, 5)).bind(":e", Moment::date(2024, 3, 9)).bind(":st", 2).exec();
    ins.bind(":n", 102).bind(":s", Moment::date(2024, 3, 11)).bindNull(":e").bind(":st", 1).exec();
    // 23:59 plus 59059 ms is 23:59:59.059, so each day(d) covers that whole calendar day.
    const Duration endOfDay = Duration::hm(23, 59) + Duration::ms(59059);
    auto day = [&](int d) { return p.FindUserCard(Moment::date(2024, 3, d), Moment::date(2024, 3, d) + endOfDay, 7); };
    EXPECT_EQ(day(1).card1, 100);
    EXPECT_EQ(day(1).card2, 0);
    EXPECT_EQ(day(1).bCard, 0);
    EXPECT_EQ(day(6).card1, 100);
    // On 6 March the blocked card 101 overlaps the day, so bCard is set while card1 stays 100.
    EXPECT_GT(day(6).bCard, 0);
    EXPECT_EQ(day(20).card1, 102);
    // A month spanning both cards gives the earlier one as card1 and the later as card2.
    const UserCards month = p.FindUserCard(Moment::date(2024, 3, 1), Moment::date(2024, 3, 31), 7);
    EXPECT_EQ(month.card1, 100);
    EXPECT_EQ(month.card2, 102);
    EXPECT_EQ(p.FindUserCard(Moment::date(2024, 3, 1), Moment::date(2024, 3, 2), 8).card1, 0);
}

// Each engine gets its own instance, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, Access, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
