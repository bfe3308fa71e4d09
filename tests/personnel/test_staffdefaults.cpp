// The staff schedule: positions filled from the employees present, from the department
// defaults and from one profession's values.
#include "../core/corefixture.h"

#include "access/doormask.h"
#include "base/errors.h"
#include "personnel/staffdefaults.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

namespace {

class StaffDefaults : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        // Level 4 is what a department run writes into each position's level.
        s().params.newLevel = 4;
        for (int n : {5, 6, 20})
            db::Query(v(), "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :n, 'Дверь')").bind(":n", n).exec();
        v().exec("insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Слесарь'), (8, 'Мастер')");
        // Department 15 has defaults with a contour, 14 without one.
        db::Query(v(), "update DEPARTMENT set COD_KONT = 3, P_IN = 11, R_OUT = 12, MAX_AB = 13, DOORS = :d where CODE = 15")
            .bind(":d", access::encodeDoorMask({6}, 5, 32)).exec();
        // Department 15 gets defaults of contour 3, P_IN 11, R_OUT 12, MAX_AB 13 and door 6. After
        // a run these show up as contour, lateArrival, earlyDeparture, maxAbsence and doors.
        // Department 14 has a P_IN but no contour, and a run refuses it.
        v().exec("update DEPARTMENT set P_IN = 1 where CODE = 14");
    }
    db::Database &v() { return p_->vorta.db(); }
    core::Session &s() { return p_->session; }
    void addState(int dep, int job, int kont)
    {
        // Each position starts at level 1, P_IN 0 and the given contour, so a run's changes stand
        // out against these values.
        db::Query(v(), "insert into STATE (COD_DEP, PROFESSION_ID, LEVEL_KD, P_IN, COD_KONT) values (:d, :j, 1, 0, :k)")
            .bind(":d", dep).bind(":j", job).bind(":k", kont).exec();
    }
    StaffPosition position(int dep, int job)
    {
        // Reads through the service, so the check sees what the service reports. A missing
        // position records a failure and yields a default StaffPosition.
        for (const auto &p : StaffDefaultsService(s()).positions(dep))
            if (p.profession == job)
                return p;
        ADD_FAILURE() << "no position " << dep << "/" << job;
        return {};
    }
    long long protocolCount()
    {
        // Counts protocol rows with COD_EVENT 2; a successful department run adds one.
        return db::Query(p_->tab.db(), "select count(*) from TABU_TKeeping where COD_EVENT = 2").scalar().toLongLong();
    }
    std::unique_ptr<CoreProgram> p_;
};

} // namespace

TEST_P(StaffDefaults, FillFromPersonnelTwice)
{
    struct E { int id; std::optional<int> dep, job; };
    // A null department or profession counts as 0. Two employees share (15, 7) and (19, 8) already
    // exists, so the first fill adds three positions and the second adds none.
    const E emps[] = {{1, 15, 7}, {2, 15, 7}, {3, 19, 8}, {4, {}, 7}, {5, 19, {}}};
    for (const E &e : emps) {
        db::Query q(p_->tab.db(), "insert into TABU_PERSONNEL (USER_ID, TABN, DEPARTMENT_ID, PROFESSION_ID) values (:id, 'x', :d, :j)");
        q.bind(":id", e.id);
        e.dep ? q.bind(":d", *e.dep) : q.bindNull(":d", QMetaType::Int);
        e.job ? q.bind(":j", *e.job) : q.bindNull(":j", QMetaType::Int);
        q.exec();
    }
    addState(19, 8, 1);
    StaffDefaultsService svc(s());
    EXPECT_EQ(svc.fillFromPersonnel(), 3); // (15,7), (0,7), (19,0)
    EXPECT_EQ(svc.fillFromPersonnel(), 0);
    for (auto [dep, job] : {std::pair{15, 7}, {0, 7}, {19, 0}, {19, 8}})
        EXPECT_EQ(db::Query(v(), "select count(*) from STATE where COD_DEP = :d and PROFESSION_ID = :j")
                      .bind(":d", dep).bind(":j", job).scalar().toInt(), 1) << dep << "/" << job;
}

TEST_P(StaffDefaults, DepartmentRuns)
{
    addState(15, 7, 1);
    addState(15, 8, 1);
    addState(14, 7, 1);
    addState(19, 7, 1);
    StaffDefaultsService svc(s());
    ScriptedInteraction ui;

    // With no scripted Yes, the run is declined: it returns false and leaves contour 1.
    EXPECT_FALSE(svc.applyDepartment(15, ui));
    EXPECT_EQ(position(15, 7).contour, 1);
    // With Yes answers, department 14 fails on its missing contour with a message naming 'Участок
    // 1'. Department 15 then takes every default and records one protocol row, while 14's position
    // keeps level 1.
    ui.confirmAnswers = {true, true};
    try {
        svc.applyDepartment(14, ui);
        FAIL();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "В настройках по умолчанию не указан входной контур для подразделения Участок 1!");
    }
    const long long before = protocolCount();
    EXPECT_TRUE(svc.applyDepartment(15, ui));
    EXPECT_EQ(protocolCount(), before + 1);
    for (int job : {7, 8}) {
        const StaffPosition p = position(15, job);
        EXPECT_EQ(p.contour, 3);
        EXPECT_EQ(p.level, 4);
        EXPECT_EQ(p.lateArrival, 11);
        EXPECT_EQ(p.earlyDeparture, 12);
        EXPECT_EQ(p.maxAbsence, 13);
        EXPECT_EQ(p.doors, QSet<int>{6});
    }
    EXPECT_EQ(position(14, 7).level, 1);

    // The all-departments run covers the timekeeper's tree only, and skips departments
    // without a contour silently.
    db::Query(v(), "update DEPARTMENT set COD_KONT = 5 where CODE = 19").exec();
    v().exec("update STATE set COD_KONT = 1, LEVEL_KD = 1");
    // Scope 14 reaches 15 below it but not 19. Department 14 has no contour and is skipped without
    // an error, so one department is updated. With ALL, both 15 and 19 are updated, 19 with its
    // new contour 5.
    s().keeper.departments = "14";
    ui.confirmAnswers = {true};
    EXPECT_EQ(svc.applyAllDepartments(ui), 1);
    EXPECT_EQ(position(15, 7).contour, 3);
    EXPECT_EQ(position(14, 7).contour, 1);
    EXPECT_EQ(position(19, 7).contour, 1);
    s().keeper.departments = "ALL";
    ui.confirmAnswers = {true};
    EXPECT_EQ(svc.applyAllDepartments(ui), 2);
    EXPECT_EQ(position(19, 7).contour, 5);

    // A run that fails at its end (here the protocol record) leaves every position as it was.
    v().exec("update STATE set COD_KONT = 1");
    // With the protocol table gone, the run fails at its end and both positions keep contour 1, so
    // nothing from the run remains.
    p_->tab.db().exec("drop table TABU_TKeeping");
    ui.confirmAnswers = {true};
    EXPECT_ANY_THROW(svc.applyAllDepartments(ui));
    for (int dep : {15, 19})
        EXPECT_EQ(position(dep, 7).contour, 1) << dep;
}

TEST_P(StaffDefaults, ProfessionRunAndPositionSave)
{
    addState(15, 7, 1);
    addState(19, 7, 2);
    addState(15, 8, 1);
    StaffDefaultsService svc(s());
    ScriptedInteraction ui;

    // Scope "14" (with 15 below it): the position in 19 is not touched; no contour keeps theirs.
    s().keeper.departments = "14";
    ProfessionDefaults d;
    d.profession = 7;
    d.doors = {5, 20};
    d.level = 9;
    // Under scope 14 only the profession 7 position in 15 is updated, so the run returns 1. The
    // defaults set no contour, so the position keeps contour 1 while its level and doors change.
    EXPECT_EQ(svc.applyProfession(d, ui), 1);
    EXPECT_EQ(ui.texts(), QStringList{"Обновление завершено!"});
    StaffPosition p = position(15, 7);
    EXPECT_EQ(p.contour, 1);
    EXPECT_EQ(p.level, 9);
    EXPECT_EQ(p.maxAbsence, 10);
    EXPECT_EQ(p.doors, (QSet<int>{5, 20}));
    EXPECT_EQ(position(19, 7).level, 1);
    EXPECT_EQ(position(15, 8).level, 1);
    s().keeper.departments = "ALL";
    d.contour = 6;
    // With ALL and contour 6, both profession 7 positions change; profession 0 is refused.
    EXPECT_EQ(svc.applyProfession(d, ui), 2);
    EXPECT_EQ(position(19, 7).contour, 6);
    d.profession = 0;
    EXPECT_THROW(svc.applyProfession(d, ui), UserError);

    // A position save checks the contour unless the row is left through the navigator.
    p = position(15, 8);
    p.contour.reset();
    p.doors = {20};
    try {
        // Without a contour the save fails with kChooseContour and stores nothing. Passing false
        // skips that check, and the doors are saved as a 32-byte mask.
        svc.savePosition(15, p);
        FAIL();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kChooseContour);
    }
    EXPECT_TRUE(position(15, 8).doors.isEmpty());
    svc.savePosition(15, p, false);
    EXPECT_EQ(position(15, 8).doors, QSet<int>{20});
    EXPECT_EQ(db::Query(v(), "select DOORS from STATE where COD_DEP = 15 and PROFESSION_ID = 8").scalar().toByteArray().size(), 32);

    // Rights "P" are refused for both the fill and the all-departments run.
    s().keeper.rights = "P";
    EXPECT_THROW(svc.fillFromPersonnel(), UserError);
    EXPECT_THROW(svc.applyAllDepartments(ui), UserError);
}

// Each engine's name becomes the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, StaffDefaults, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
