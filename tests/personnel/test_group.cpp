// Employee groups, the employee pickers and the search over employee lists.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "demo/demo.h"
#include "demo/demo_groups.h"
#include "demo/demo_personnel.h"
#include "personnel/employeesearch.h"
#include "personnel/group.h"
#include "personnel/picker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

// EmployeeRows gives a row count and two accessors by index. The search matches the beginning of
// the surname or tab number, ignoring case.
TEST(EmployeeListSearch, FirstAndNextIgnoringCase)
{
    const QStringList surnames{"Андреева", "Борисов", "андронов", "Яковлев", "Андреев"};
    const QStringList numbers{"101", "2-10", "1012", "77", "10"};
    // The accessors capture the lists by reference, so rows is only usable while surnames and
    // numbers live.
    const EmployeeRows rows{int(surnames.size()), [&](int i) { return surnames[i]; }, [&](int i) { return numbers[i]; }};
    struct Case {
        EmployeeSearchMode mode;
        QString text;
        int first;
        QList<int> next; // successive "Найти далее" from the first, ending with -1
    };
    // "андр" matches 0, 2 and 4. "АНДРЕЕВА" matches only 0, since "Андреев" is shorter. "ков"
    // gives -1 although "Яковлев" contains it. For tab numbers, "10" matches 101, 1012 and 10, but
    // not "2-10".
    const Case cases[] = {
        {EmployeeSearchMode::Surname, "андр", 0, {2, 4, -1}},
        {EmployeeSearchMode::Surname, "АНДРЕЕВА", 0, {-1}},
        {EmployeeSearchMode::Surname, "ков", -1, {}},
        {EmployeeSearchMode::TabNumber, "10", 0, {2, 4, -1}},
        {EmployeeSearchMode::TabNumber, "2-1", 1, {-1}},
    };
    for (const Case &c : cases) {
        EmployeeSearch search;
        // find keeps the mode and the text, so findNext needs only the rows and the current
        // position.
        int at = search.find(rows, c.mode, c.text);
        EXPECT_EQ(at, c.first) << c.text.toStdString();
        for (int want : c.next) {
            const int n = search.findNext(rows, at);
            EXPECT_EQ(n, want) << c.text.toStdString() << " after " << at;
            // The position moves only on a hit, so the later steps would still start from the last
            // match.
            if (n >= 0)
                at = n;
        }
    }
    // As a window runs it: "Найти далее" past the last match stays and says so.
    EmployeeSearch search;
    ScriptedInteraction ui;
    // With no match, apply returns the current row 3 unchanged, and no message is shown.
    EXPECT_EQ(search.apply(rows, {EmployeeSearchMode::Surname, "ков", false}, 3, ui), 3);
    // With the flag false the search starts at the first row, so from row 3 it finds row 0.
    EXPECT_EQ(search.apply(rows, {EmployeeSearchMode::Surname, "андр", false}, 3, ui), 0);
    EXPECT_EQ(search.again(rows, 0, ui), 2);
    // With the flag true the search continues after the current row: from 2 it reaches 4.
    EXPECT_EQ(search.apply(rows, {EmployeeSearchMode::Surname, "андр", true}, 2, ui), 4);
    EXPECT_TRUE(ui.messages.empty());
    // Past the last match, again stays on row 4 and shows "Поиск окончен!" once.
    EXPECT_EQ(search.again(rows, 4, ui), 4);
    EXPECT_EQ(ui.texts(), QStringList{"Поиск окончен!"});
    EXPECT_EQ(emptySearchText(EmployeeSearchMode::Surname), "Укажите фамилию!");
    EXPECT_EQ(emptySearchText(EmployeeSearchMode::TabNumber), "Укажите табельный номер!");
}

namespace {

// Answers questions from a script and runs a hook on each one.
struct HookedInteraction : ScriptedInteraction {
    // The hook runs before the scripted answer is taken, so a test can change the database while a
    // question is open.
    std::function<void()> onConfirm;
    bool confirm(const QString &q) override
    {
        if (onConfirm)
            onConfirm();
        return ScriptedInteraction::confirm(q);
    }
};

class Groups : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        // The timesheet copy of the employees.
        const char *names[][3] = {{"Яковлев", "Иван", "101"}, {"Андреева", "Марьяна", "102"},
                                  {"Борисов", "Пётр", "103"}, {"Ёлкин", "Олег", "104"}};
        for (int id = 1; id <= 4; ++id)
            db::Query(t(), "insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL) "
                           "values (:id, :f, :s, 'Н', :n, :n)")
                .bind(":id", id).bind(":f", QString::fromUtf8(names[id - 1][0]))
                .bind(":s", QString::fromUtf8(names[id - 1][1])).bind(":n", QString::fromUtf8(names[id - 1][2])).exec();
        GroupService g(s());
        a_ = g.addGroup("Сменные");
        b_ = g.addGroup("Дневные");
        ScriptedInteraction ui;
        // Setup asks nothing, because neither group has members yet.
        g.setMembers(a_, {picked(1), picked(2)}, ui);
        g.setMembers(b_, {picked(3)}, ui);
        EXPECT_TRUE(ui.questions.isEmpty());
    }
    db::Database &t() { return p_->tab.db(); }
    core::Session &s() { return p_->session; }
    // The returned employee carries the user id, TABN_REAL and the three name parts, in the order
    // the constructor takes them.
    PickedEmployee picked(int id)
    {
        db::Query q(t(), "select TABN_REAL, F_NAME, S_NAME, M_NAME from TABU_PERSONNEL where USER_ID = :id");
        q.bind(":id", id).exec();
        q.next();
        return {id, q.text(0), q.text(1), q.text(2), q.text(3)};
    }
    // user -> group of every membership row, by user.
    QList<QPair<int, int>> memberships()
    {
        QList<QPair<int, int>> out;
        db::Query q(t(), "select USER_ID, COD_GR from TABU_CLIINGR order by USER_ID");
        q.exec();
        while (q.next())
            out.append({int(q.integer(0)), int(q.integer(1))});
        return out;
    }
    std::unique_ptr<CoreProgram> p_;
    int a_ = 0, b_ = 0;
};

} // namespace

TEST_P(Groups, MembershipFollowsTheListAndMovesOnlyAfterYes)
{
    GroupService g(s());
    EXPECT_NE(a_, b_);
    const auto groups = g.groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Дневные"); // by name
    const auto ids = [](const std::vector<PickedEmployee> &l) {
        QList<int> out;
        for (const auto &e : l)
            out.append(e.userId);
        return out;
    };
    // The default order is by surname. PickOrder::TabNumber orders by tab number instead.
    EXPECT_EQ(ids(g.members(a_)), (QList<int>{2, 1}));                      // Андреева, Яковлев
    EXPECT_EQ(ids(g.members(a_, PickOrder::TabNumber)), (QList<int>{1, 2})); // 101, 102
    // The expected question is compared word for word with the text the service asks.
    const QString moveQuestion = "Сотрудник Борисов Пётр Н уже принадежит группе \"Дневные\". Переместить его в новую группу?";
    struct Case {
        const char *what;
        QList<int> list;
        std::deque<bool> answers;
        QStringList questions;
        QList<QPair<int, int>> after;
    };
    // The cases run in sequence on group a_, each starting from the membership the previous one
    // left. Employees left out of the list leave the group. A No keeps 3 in b_ but still saves the
    // rest. A Yes moves him. A duplicate entry is stored once.
    const Case cases[] = {
        {"unchanged list", {1, 2}, {}, {}, {{1, a_}, {2, a_}, {3, b_}}},
        {"one left out", {1}, {}, {}, {{1, a_}, {3, b_}}},
        {"member of another group, No", {1, 3}, {false}, {moveQuestion}, {{1, a_}, {3, b_}}},
        {"member of another group, Yes", {1, 3, 4}, {true}, {moveQuestion}, {{1, a_}, {3, a_}, {4, a_}}},
        {"listed twice", {4, 4}, {}, {}, {{4, a_}}},
    };
    for (const Case &c : cases) {
        std::vector<PickedEmployee> list;
        for (int id : c.list)
            list.push_back(picked(id));
        ScriptedInteraction ui;
        ui.confirmAnswers = c.answers;
        g.setMembers(a_, list, ui);
        EXPECT_EQ(ui.questions, c.questions) << c.what;
        EXPECT_EQ(memberships(), c.after) << c.what;
    }

    ScriptedInteraction ui;
    ui.confirmAnswers = {false, true};
    // The first call gets No and returns false. The second removes 4, the last remaining
    // membership.
    EXPECT_FALSE(g.removeMember(picked(4), "Сменные", ui));
    EXPECT_TRUE(g.removeMember(picked(4), "Сменные", ui));
    EXPECT_EQ(ui.questions.value(0), "Удалить сотрудника Ёлкин Олег Н из группы \"Сменные\"?");
    EXPECT_TRUE(memberships().isEmpty());
}

TEST_P(Groups, DeletingAGroupTakesItsMembershipAlong)
{
    GroupService g(s());
    ScriptedInteraction ui;
    ui.confirmAnswers = {false, true};
    EXPECT_FALSE(g.removeGroup(a_, ui));
    EXPECT_EQ(g.groups().size(), 2u);
    EXPECT_TRUE(g.removeGroup(a_, ui));
    EXPECT_EQ(ui.questions, (QStringList{"Удалить группу?", "Удалить группу?"}));
    ASSERT_EQ(g.groups().size(), 1u);
    // Deleting a_ also deleted its membership rows, leaving only 3 in b_.
    EXPECT_EQ(memberships(), (QList<QPair<int, int>>{{3, b_}}));
    // Former members can join another group without a question.
    g.setMembers(b_, {picked(1), picked(3)}, ui);
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(memberships(), (QList<QPair<int, int>>{{1, b_}, {3, b_}}));
    g.renameGroup(b_, "Ночные");
    EXPECT_EQ(g.groups()[0].name, "Ночные");
}

TEST_P(Groups, FailedAddingLeavesNothingAndAsksOutsideTheTransaction)
{
    GroupService g(s());
    HookedInteraction ui;
    ui.confirmAnswers = {true};
    // While the question is open: a mark of this moment, and the group table pulled away
    // so that the writing that follows fails half-way.
    ui.onConfirm = [&] {
        db::Query(t(), "insert into TABU_DEPCH (U_ID, DEPARTMENT_ID) values (5, 5)").exec();
        db::Query(t(), "drop table TABU_CLIGROUP").exec();
    };
    try {
        g.setMembers(a_, {picked(3)}, ui);
        ADD_FAILURE() << "no error";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.text().startsWith("Не удалось добавить сотрудников в группу. Ошибка:\n")) << e.text().toStdString();
    }
    // The question was asked exactly once before the failure.
    EXPECT_EQ(ui.questions.size(), 1);
    // The move of 3 out of b_ was rolled back together with the failed insert.
    EXPECT_EQ(memberships(), (QList<QPair<int, int>>{{1, a_}, {2, a_}, {3, b_}}));
    // The marker written during the question survives. Had the question been asked inside the
    // transaction, the rollback would have removed it too.
    EXPECT_EQ(db::Query(t(), "select count(*) from TABU_DEPCH where U_ID = 5").scalar().toInt(), 1);
}

TEST_P(Groups, WithoutTheRightGroupsAreReadOnly)
{
    struct Case {
        const char *rights;
        bool edit;
    };
    // "ALL" and "UZ" allow editing, while "UKLV" and an empty string do not. Reading works in all
    // four cases.
    const Case cases[] = {{"ALL", true}, {"UZ", true}, {"UKLV", false}, {"", false}};
    for (const Case &c : cases) {
        s().keeper = core::Timekeeper{2, "tk", "Табельщик", c.rights, "ALL", "ALL"};
        GroupService g(s());
        EXPECT_EQ(g.canEdit(), c.edit) << c.rights;
        EXPECT_EQ(g.groups().size(), 2u);
        EXPECT_EQ(g.members(a_).size(), 2u);
        if (c.edit)
            continue;
        ScriptedInteraction ui;
        ui.confirmAnswers = {true, true, true};
        // Every change must fail with the same message before any question is asked, and leave the
        // membership and the names as they were.
        const std::function<void()> changes[] = {
            [&] { g.addGroup("Новая"); }, [&] { g.renameGroup(a_, "Другая"); }, [&] { g.removeGroup(a_, ui); },
            [&] { g.removeMember(picked(1), "Сменные", ui); }, [&] { g.setMembers(a_, {picked(4)}, ui); }};
        for (const auto &change : changes) {
            try {
                change();
                ADD_FAILURE() << "allowed with " << c.rights;
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), "Недостаточно прав для изменения групп сотрудников!");
            }
        }
        EXPECT_TRUE(ui.questions.isEmpty());
        EXPECT_EQ(memberships(), (QList<QPair<int, int>>{{1, a_}, {2, a_}, {3, b_}}));
        EXPECT_EQ(g.groups()[1].name, "Сменные");
    }
}

TEST_P(Groups, PickerSources)
{
    const auto ids = [](const std::vector<PickedEmployee> &l) {
        QList<int> out;
        for (const auto &e : l)
            out.append(e.userId);
        return out;
    };
    {
        EmployeePicker picker(s());
        // The trailing comment gives the expected result: only the active employees, ordered by
        // surname.
        EXPECT_EQ(ids(picker.alphabetical()), (QList<int>{2, 3, 1})); // the active ones by surname
        // Today's sub-tree of 12: only employee 1 (in 15) still works there.
        EXPECT_EQ(ids(picker.ofDepartment(12)), (QList<int>{1}));
        EXPECT_EQ(ids(picker.ofDepartment(19)), (QList<int>{}));
        EXPECT_EQ(ids(picker.ofDepartment(20, PickOrder::TabNumber)), (QList<int>{4}));
        QStringList names;
        for (const auto &d : picker.departments())
            names << picker.departmentLabel(d);
        EXPECT_TRUE(names.contains("Цех")) << names.join(',').toStdString();
        // The switch is read through the session on the existing picker, and the labels change to
        // the form starting "Полное:".
        s().fullDepartmentNames = true;
        EXPECT_EQ(picker.departmentLabel(picker.departments().value(0)).left(7), "Полное:");
    }
    // The picker takes its rows of the sub-tree away with it.
    EXPECT_EQ(db::Query(p_->vorta.db(), "select count(*) from DepCh where U_ID = 77").scalar().toInt(), 0);

    std::vector<PickedEmployee> list;
    EXPECT_TRUE(addPicked(list, picked(1)));
    EXPECT_TRUE(addPicked(list, picked(2)));
    PickedEmployee same = picked(3);
    same.tabnReal = "101";
    // The entry is refused because its TABN_REAL matches employee 1's, although its user id is 3.
    EXPECT_FALSE(addPicked(list, same));
    EXPECT_EQ(ids(list), (QList<int>{1, 2}));
}

TEST_P(Groups, NamesAreInRussianOrderOnEveryEngine)
{
    // Ё counted as Е, case not counted: the databases order by code points (Ё before А,
    // small letters after capitals) or by their own collation instead.
    GroupService g(s());
    ScriptedInteraction ui;
    // A lower-case surname checks that ordering ignores case.
    db::Query(t(), "update TABU_PERSONNEL set F_NAME = 'ельцов' where USER_ID = 3").exec();
    // Employee 3 is still in b_, so one Yes is needed to move him.
    ui.confirmAnswers = {true}; // he moves here from the other group
    g.setMembers(a_, {picked(1), picked(2), picked(3), picked(4)}, ui);
    QStringList surnames;
    for (const auto &e : g.members(a_))
        surnames << e.fName;
    // Ё counts as Е here: "Ёлкин" and "ельцов" agree on "ел", and к sorts before ь, so "Ёлкин"
    // comes first.
    EXPECT_EQ(surnames, (QStringList{"Андреева", "Ёлкин", "ельцов", "Яковлев"}));
    const int c = g.addGroup("ёлочные");
    g.renameGroup(a_, "Жёлтые");
    QStringList names;
    for (const auto &x : g.groups())
        names << x.name;
    // "ёлочные" sorts as "елочные", which places it between "Дневные" and "Жёлтые".
    EXPECT_EQ(names, (QStringList{"Дневные", "ёлочные", "Жёлтые"}));
    EXPECT_GT(c, 0);
}

TEST_P(Groups, DemoGroupsAreRepeatableAndBelievable)
{
    demo::Options o;
    o.employees = 60;
    o.today = p_->clock.today();
    o.replace = true;
    demo::generate(p_->vorta.db(), o);
    // mirrorPersonnel returns how many employees it copied into the timesheet database.
    const long long mirrored = demo::mirrorPersonnel(p_->vorta.db(), t(), o.seed);
    const auto membership = [&] {
        QList<QPair<int, QString>> out; // user, group name
        db::Query q(t(), "select i.USER_ID, g.NAIM from TABU_CLIINGR i inner join TABU_CLIGROUP g on i.COD_GR = g.CODE "
                         "order by i.USER_ID");
        q.exec();
        while (q.next())
            out.append({int(q.integer(0)), q.text(1)});
        return out;
    };
    const long long n = demo::writeEmployeeGroups(t(), o.seed);
    const auto first = membership();
    // The inner join drops memberships without a group, so equal sizes mean every membership
    // points to an existing group.
    EXPECT_EQ(first.size(), n); // no membership in a group that is not there
    EXPECT_GT(n, 0);
    // Fewer memberships than mirrored employees means not everyone is put into a group.
    EXPECT_LT(n, mirrored);
    QSet<QString> used;
    for (const auto &m : first)
        used.insert(m.second);
    EXPECT_GT(used.size(), 1);
    // Written again with the same seed: the same groups hold the same people, none twice.
    EXPECT_EQ(demo::writeEmployeeGroups(t(), o.seed), n);
    EXPECT_EQ(membership(), first);
    // After the demo write, five groups exist in total.
    EXPECT_EQ(GroupService(s()).groups().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Engines, Groups, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
