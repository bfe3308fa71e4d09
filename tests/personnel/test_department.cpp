// Department and position directories, and the department defaults of doors, contour
// and tolerances.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "personnel/departmentdefaults.h"
#include "personnel/departmentdirectory.h"
#include "access/doormask.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

// findDirectoryRow searches from index `from` for a row whose code text (byCode) or name begins
// with the text, ignoring case. It returns the row's index, or -1.
TEST(DirectorySearch, BeginsWithIgnoringCase)
{
    const std::vector<DirectoryRow> rows{{1, "Бухгалтерия", "", "А-7", {}, {}},
                                         {2, "цех литейный", "", "123", {}, {}},
                                         {3, "Цех механический", "", "12", {}, {}}};
    struct Case {
        QString text;
        bool byCode;
        int from, want;
    };
    // "12" from 0 finds "123" at index 1 before the exact "12" at index 2. "ех" gives -1 because
    // only prefixes match. An empty text gives -1, and a start past the last row gives -1.
    const Case cases[] = {
        {"12", true, 0, 1},  {"12", true, 2, 2},  {"а-", true, 0, 0}, {"ЦЕХ", false, 0, 1},
        {"цех м", false, 0, 2}, {"ех", false, 0, -1}, {"", false, 0, -1}, {"12", true, 3, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findDirectoryRow(rows, c.text, c.byCode, c.from), c.want) << c.text.toStdString() << " from " << c.from;
}

namespace {

class Departments : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
        // Twenty-four doors exist, so door numbers up to 20 used in the defaults below are real
        // doors.
        for (int n = 1; n <= 24; ++n)
            db::Query(v(), "insert into DOORSTAB (N, SNSN, OPIS) values (:n, :s, :o)")
                .bind(":n", n).bind(":s", 100 + n).bind(":o", QString("Дверь %1").arg(n)).exec();
        // Contour 7 exists, so defaults naming it can be saved.
        db::Query(v(), "insert into TABU_KONTUR (CODE, NAIM) values (7, 'Проходная')").exec();
    }
    db::Database &v() { return p_->vorta.db(); }
    core::Session &s() { return p_->session; }
    // protocolCount counts the timesheet protocol rows with one COD_EVENT value.
    long long protocolCount(int event)
    {
        return db::Query(p_->tab.db(), "select count(*) from TABU_TKeeping where COD_EVENT = :e").bind(":e", event).scalar().toLongLong();
    }
    std::unique_ptr<CoreProgram> p_;
};

} // namespace

TEST_P(Departments, DirectoryRowsAndTheirRules)
{
    DirectoryService deps(s(), DirectoryKind::Departments);
    ScriptedInteraction ui;
    // Closed history row of 19 still forbids its deletion; 21 has none.
    ui.confirmAnswers = {true, true, false};
    // The lambda turns the thrown error into its text, so the exact message can be compared with
    // kDeleteWithHistory.
    EXPECT_EQ(([&] { try { deps.remove(19, ui); } catch (const UserError &e) { return e.text(); } return QString(); })(),
              kDeleteWithHistory);
    EXPECT_TRUE(deps.remove(21, ui));
    EXPECT_FALSE(deps.remove(20, ui));   // the user said No
    const auto codes = [&] {
        QList<int> c;
        for (const auto &r : deps.list())
            c.append(r.code);
        return c;
    };
    // After 21 is gone, the rest are listed by name, as the trailing names show.
    EXPECT_EQ(codes(), (QList<int>{15, 20, 14, 19, 12})); // Бригада, Склад, Участок 1, Участок 2, Цех

    // A name of blanks only counts as empty and is refused.
    EXPECT_THROW(deps.save({0, "  ", "", "", {}, {}}), UserError);
    // Code 0 asks for a new row, and save returns the code it received.
    const int code = deps.save({0, "Гараж", "", "Г1", Moment::date(2024, 1, 1), {}});
    EXPECT_GT(code, 0);
    const auto rows = deps.list();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const DirectoryRow &r) { return r.code == code; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->fullName, "Гараж");
    EXPECT_EQ(it->dateStart, Moment::date(2024, 1, 1));

    // Positions: the same rules on PROFESSION and its history column.
    DirectoryService jobs(s(), DirectoryKind::Positions);
    // try and FAIL are used so that the exact message can be checked, which EXPECT_THROW would not
    // do.
    try {
        jobs.save({0, "", "", "", {}, {}});
        FAIL();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Краткое наименование должности не может быть пустым!");
    }
    const int job = jobs.save({0, "Токарь", "Токарь 5 разряда", "", {}, {}});
    // A history row of user 3 now references the position, so its removal is refused even after a
    // Yes.
    db::Query(v(), "update PERS_HISTORY set PROFESSION_ID = :j where USER_ID = 3").bind(":j", job).exec();
    ui.confirmAnswers = {true};
    EXPECT_THROW(jobs.remove(job, ui), UserError);

    // The new name goes into the cards of the position's employees.
    db::Query(v(), "insert into CLITAB (N, NUMBER_) values (3, 'A3'), (1, 'A1')").exec();
    db::Query(v(), "update PERSONNEL set PROFESSION_ID = :j where USER_ID = 3").bind(":j", job).exec();
    ui.confirmAnswers = {true};
    EXPECT_EQ(jobs.transferToCards({job, "Токарь", "", "", {}, {}}, ui), 1);
    EXPECT_EQ(db::Query(v(), "select JOB from CLITAB where N = 3").scalar().toString(), "Токарь");
    EXPECT_TRUE(db::Query(v(), "select JOB from CLITAB where N = 1").scalar().isNull());
}

TEST_P(Departments, ViewingDoesNotGrantEditing)
{
    // With rights "P", listing still works while every change is refused.
    s().keeper.rights = "P";
    DirectoryService deps(s(), DirectoryKind::Departments);
    DepartmentDefaultsService defaults(s());
    ScriptedInteraction ui;
    // Answers are ready, yet no question may be asked: each refusal must come before any
    // confirmation.
    ui.confirmAnswers = {true, true};
    EXPECT_FALSE(deps.canEdit());
    EXPECT_FALSE(defaults.canEdit());
    EXPECT_FALSE(deps.list().empty());
    EXPECT_THROW(deps.save({12, "Новое имя", "", "", {}, {}}), UserError);
    EXPECT_THROW(deps.remove(21, ui), UserError);
    EXPECT_THROW(deps.transferToCards({12, "Цех", "", "", {}, {}}, ui), UserError);
    DepartmentDefaults d;
    d.contour = 7;
    EXPECT_THROW(defaults.save(12, d), UserError);
    EXPECT_THROW(defaults.applyToChildren(12, d), UserError);
    EXPECT_EQ(db::Query(v(), "select NAME from DEPARTMENT where CODE = 12").scalar().toString(), "Цех");
    EXPECT_TRUE(ui.questions.isEmpty());
}

TEST_P(Departments, DefaultsRoundTripAndApplyToTheRealSubtree)
{
    DepartmentDefaultsService svc(s());
    // An empty row gives the documented starting values.
    EXPECT_EQ(svc.load(12), DepartmentDefaults{});
    DepartmentDefaults d;
    d.doors = {5, 6, 20};
    d.lateArrival = 3;
    d.earlyDeparture = 4;
    d.maxAbsence = 45;
    // Without a contour the whole save is refused, and DOORS stays null, so nothing is written
    // half-way.
    EXPECT_THROW(svc.save(12, d), UserError);   // no contour: nothing written
    EXPECT_TRUE(db::Query(v(), "select DOORS from DEPARTMENT where CODE = 12").scalar().isNull());
    d.contour = 7;
    svc.save(12, d);
    EXPECT_EQ(svc.load(12), d);
    const QByteArray stored = db::Query(v(), "select DOORS from DEPARTMENT where CODE = 12").scalar().toByteArray();
    // The doors are stored as the byte mask access::encodeDoorMask builds for them with the
    // arguments 1 and 32.
    EXPECT_EQ(stored, access::encodeDoorMask({5, 6, 20}, 1, 32));
    // The one successful save writes one protocol row with COD_EVENT 1.
    EXPECT_EQ(protocolCount(1), 1);

    // Children: 14, 15 and 19 below 12; 12 itself and the other root stay.
    DepartmentDefaults other = d;
    other.doors = {1};
    other.maxAbsence = 60;
    // The values go to the three departments below 12 (14, 15 and 19), not to 12 itself, and the
    // call returns that count.
    EXPECT_EQ(svc.applyToChildren(12, other), 3);
    for (int c : {14, 15, 19})
        EXPECT_EQ(svc.load(c), other) << c;
    EXPECT_EQ(svc.load(12), d);
    EXPECT_EQ(svc.load(20), DepartmentDefaults{});
    // Each child written adds one protocol row: 1 + 3 = 4.
    EXPECT_EQ(protocolCount(1), 4);
    // A leaf has no children: nothing is written.
    EXPECT_EQ(svc.applyToChildren(15, d), 0);
    EXPECT_EQ(svc.load(15), other);
}

INSTANTIATE_TEST_SUITE_P(Engines, Departments, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
