// The personnel directory and service history on both engines: what a filter lists,
// how searches move, who may change what, a new history row, and dismissal across the
// access-control and timesheet databases.
#include "../core/corefixture.h"

#include "access/procedures.h"
#include "base/errors.h"
#include "demo/demo.h"
#include "demo/demo_personnel.h"
#include "personnel/personnel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

namespace {

// Dismissed user type for this fixture. SetUp makes it the session's dismissal type and the
// CLITYPES kind 'Уволенный', and employee 4 starts with it, so Selection::Dismissed lists only
// employee 4.
constexpr int kFired = 4;

// CoreProgram's enterprise plus the timesheet mirror, cards and user types.
// Employees: 1 in 15 (card 1), 2 in 19 (card 2), 3 in 19 without a card, 4 in 20, dismissed.
class Personnel : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        core::Session &s = p_->session;
        // Each of the last three timekeeper fields is "ALL"; tests that check refusals overwrite
        // keeper.rights on this same session afterwards.
        s.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
        s.params.dismissedUserType = kFired;
        db::Database &v = vorta(), &t = tab();
        // Kinds 1 and 4 with their texts; employee 4's userTypeText reads 'Уволенный' from here.
        v.exec("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (1, 'Сотрудник', '1'), (4, 'Уволенный', '1')");
        v.exec("insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Слесарь'), (8, 'Мастер')");
        // Card 0 means no card (the loop tests e.card > 0), so employee 3 gets no CLITAB row and,
        // when dismissed, no expiry or reload.
        struct E { int id, card, type, dep; const char *f, *tabn; };
        const E emps[] = {{1, 1, 1, 15, "Яковлев", "T-101"}, {2, 2, 1, 19, "Андреева", "102"},
                          {3, 0, 1, 19, "Борисов", "103"}, {4, 4, kFired, 20, "Ёлкин", "104"}};
        for (const E &e : emps) {
            // Each employee goes into the timesheet mirror TABU_PERSONNEL, and the PERSONNEL row
            // on the access-control side gets the same card, type and department, so both
            // databases start in agreement.
            db::Query(t, "insert into TABU_PERSONNEL (USER_ID, CLI_N, CLI_KIND, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME,"
                         " DEPARTMENT_ID, PROFESSION_ID, POL, ITR, VIP, OUT_PERIM)"
                         " values (:id, :n, :k, :t, :t, :f, 'И', 'О', :d, 7, 0, 0, '0', 0)")
                .bind(":id", e.id).bind(":n", e.card).bind(":k", e.type).bind(":t", QString::fromUtf8(e.tabn))
                .bind(":f", QString::fromUtf8(e.f)).bind(":d", e.dep).exec();
            db::Query(v, "update PERSONNEL set CLI_N = :n, CLI_KIND = :k, DEPARTMENT_ID = :d, PROFESSION_ID = 7 where USER_ID = :id")
                .bind(":n", e.card).bind(":k", e.type).bind(":d", e.dep).bind(":id", e.id).exec();
            if (e.card > 0)
                db::Query(v, "insert into CLITAB (N, NUMBER_, CLI_KIND, OFF_KD) values (:n, :num, :k, 5)")
                    .bind(":n", e.card).bind(":num", QString::number(e.card)).bind(":k", e.type).exec();
        }
        // Every history row is left open with profession 7, so adding a row or dismissing has an
        // open row to close.
        db::Query(v, "update PERS_HISTORY set DATE_END = null, PROFESSION_ID = 7").exec();
    }

    db::Database &vorta() { return p_->vorta.db(); }
    db::Database &tab() { return p_->tab.db(); }
    core::Session &session() { return p_->session; }
    // Scalar helpers for single-value queries; count returns the first column as a long long.
    long long count(db::Database &d, const QString &sql) { return db::Query(d, sql).scalar().toLongLong(); }
    QString text(db::Database &d, const QString &sql) { return db::Query(d, sql).scalar().toString(); }

    std::unique_ptr<CoreProgram> p_;
};

// User ids sorted ascending, so a filter's result can be compared without depending on the order
// load returns them in.
std::vector<int> ids(const std::vector<Employee> &rows)
{
    std::vector<int> out;
    for (const Employee &e : rows)
        out.push_back(e.userId);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_P(Personnel, FiltersListTheRightEmployees)
{
    using M = Filter::Mode;
    struct Case { const char *what; Filter f; std::vector<int> expected; };
    // Filter fields in order: mode, department, subtree flag, employee id, selection. Department
    // 12 holds no one itself, but 15 and 19 lie below it. Employee 4 is not in the 12 subtree, so
    // department 20 is outside it. The last case finds only the dismissed employee 4 and drops him
    // as not working.
    const Case cases[] = {
        {"no filter: positive types", {}, {1, 2, 3, 4}},
        {"department with its subtree", {M::Department, 12, true, 0, Selection::All}, {1, 2, 3}},
        {"department alone", {M::Department, 12, false, 0, Selection::All}, {}},
        {"one department", {M::Department, 19, false, 0, Selection::All}, {2, 3}},
        {"one employee", {M::Employee, 0, true, 3, Selection::All}, {3}},
        {"working", {M::None, 0, true, 0, Selection::Working}, {1, 2, 3}},
        {"dismissed", {M::None, 0, true, 0, Selection::Dismissed}, {4}},
        {"subtree, working", {M::Department, 20, true, 0, Selection::Working}, {}},
    };
    PersonnelDirectory dir(session());
    for (const Case &c : cases)
        EXPECT_EQ(ids(dir.load(c.f)), c.expected) << c.what;

    // Names come from the access-control side; the order is Russian alphabetical.
    const std::vector<Employee> all = dir.load({});
    // The four rows are sorted by surname: Андреева, Борисов, Ёлкин, then Яковлев, so Ё sorts
    // after Б and before Я.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].fName, "Андреева");
    EXPECT_EQ(all[1].fName, "Борисов");
    EXPECT_EQ(all[2].fName, "Ёлкин");
    // Department 19 shows as 'Участок 2' and profession 7 as 'Слесарь', both read from the
    // access-control tables.
    EXPECT_EQ(all[0].departmentName, "Участок 2");
    EXPECT_EQ(all[0].professionName, "Слесарь");
    EXPECT_EQ(all[2].userTypeText, "Уволенный");
}

TEST_P(Personnel, AnEmptyDismissedTypeCountsAsFour)
{
    // TFire is cleared in the stored parameters and reread into the session, so the directory
    // falls back to type 4. The fixture's kFired is also 4, so the Dismissed filter still lists
    // employee 4.
    db::Query(tab(), "update TABU_PARAMS set TFire = null").exec();
    session().params = core::readParameters(tab());
    PersonnelDirectory dir(session());
    EXPECT_EQ(dir.dismissedType(), 4);
    EXPECT_EQ(ids(dir.load({Filter::Mode::None, 0, true, 0, Selection::Dismissed})), std::vector<int>{4});
}

TEST_P(Personnel, ViewingDoesNotGrantChanges)
{
    // With right "V" the directory opens, but canEdit is false and each change throws UserError.
    // The two counts confirm that no end date and no VIP flag reached either database.
    session().keeper.rights = "V";
    PersonnelDirectory dir(session());
    access::SqlProcedures procs(vorta());
    ServiceHistory hist(session(), procs);
    EXPECT_FALSE(dir.canEdit());
    EXPECT_FALSE(hist.canEdit());
    const Employee e = *dir.employee(1);
    HistoryRow row;
    row.userId = 1;
    row.start = Moment::date(2024, 1, 1);
    EXPECT_THROW(dir.saveAttributes(1, Attributes{1, true, true, true}), UserError);
    EXPECT_THROW(dir.setVip(1, true), UserError);
    EXPECT_THROW(hist.add(row), UserError);
    EXPECT_THROW(hist.clearEnd(1), UserError);
    EXPECT_THROW(hist.dismiss(e, Moment::date(2024, 3, 10)), UserError);
    EXPECT_EQ(count(vorta(), "select count(*) from PERS_HISTORY where DATE_END is not null"), 0);
    EXPECT_EQ(count(tab(), "select count(*) from TABU_PERSONNEL where VIP = '1'"), 0);

    // With "K" the directory cannot even be constructed.
    session().keeper.rights = "K";
    EXPECT_THROW(PersonnelDirectory{session()}, UserError);
}

TEST_P(Personnel, AttributesAreSaved)
{
    PersonnelDirectory dir(session());
    try {
        // Sex -1 is refused with the message below. Sex 1 with all three flags set is stored and
        // read back, and setVip then clears only VIP.
        dir.saveAttributes(2, Attributes{-1, true, false, false});
        FAIL() << "a save without the sex was accepted";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Укажите пол сотрудника!");
    }
    dir.saveAttributes(2, Attributes{1, true, true, true});
    const Employee e = *dir.employee(2);
    EXPECT_EQ(e.pol, 1);
    EXPECT_TRUE(e.itr && e.vip && e.outPerim);
    dir.setVip(2, false);
    EXPECT_FALSE(dir.employee(2)->vip);
}

TEST_P(Personnel, ANewHistoryRowClosesTheOpenOne)
{
    access::SqlProcedures procs(vorta());
    ServiceHistory hist(session(), procs);
    HistoryRow row;
    row.userId = 1;
    row.department = 19;
    row.profession = 8;
    // A row starting 2024-02-01 ends the open row the day before, on 2024-01-31, and itself stays
    // open.
    row.start = Moment::date(2024, 2, 1);
    hist.add(row);
    std::vector<HistoryRow> rows = hist.rows(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].end, Moment::date(2024, 1, 31));
    EXPECT_FALSE(rows[1].end);
    EXPECT_EQ(rows[1].departmentName, "Участок 2");

    // A previous row that already ended keeps its end.
    hist.update([&] { HistoryRow r = rows[1]; r.end = Moment::date(2024, 2, 20); return r; }());
    // The second row now has its own end of 2024-02-20. Adding a row from 2024-03-01 must leave
    // that end alone rather than move it to the day before.
    row.start = Moment::date(2024, 3, 1);
    hist.add(row);
    rows = hist.rows(1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].end, Moment::date(2024, 2, 20));

    // Closing the window sees the last row's position differ from the employee's.
    PersonnelDirectory dir(session());
    // Employee 1 is still in department 15, while the last row says 19 with profession 8.
    // applyPosition copies that into the directory, the card's DEPAR text and PERSONNEL.
    const Employee e = *dir.employee(1);
    EXPECT_TRUE(hist.positionDiffers(e, rows));
    hist.applyPosition(e, rows.back());
    EXPECT_EQ(dir.employee(1)->departmentId, 19);
    EXPECT_EQ(text(vorta(), "select DEPAR from CLITAB where N = 1"), "Участок 2");
    EXPECT_EQ(text(vorta(), "select PROFESSION_ID from PERSONNEL where USER_ID = 1"), "8");
}

TEST_P(Personnel, DismissalAcrossBothDatabases)
{
    struct Case {
        const char *what;
        int user;
        Moment date;
        Moment lastRowEnd;
        bool typeChanges;
    };
    // lastRowEnd is the dismissal date, except when the date falls before the last row's start:
    // dismissing user 2 on 2019-06-01 ends the row on 2020-01-01 instead. typeChanges is false
    // only for the employee who already has kFired.
    const Case cases[] = {
        {"card, working type", 1, Moment::date(2024, 3, 10), Moment::date(2024, 3, 10), true},
        {"no card", 3, Moment::date(2024, 3, 10), Moment::date(2024, 3, 10), true},
        {"date before the last row's start", 2, Moment::date(2019, 6, 1), Moment::date(2020, 1, 1), true},
        {"already of the dismissed type", 4, Moment::date(2024, 3, 10), Moment::date(2024, 3, 10), false},
    };
    // The cases share one fixture with no reset in between, and each works on its own user, so
    // rows left by earlier cases never meet this case's checks.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // CLI_N below is the user id. Users 1, 2 and 4 have cards with those same numbers; user 3
        // has none.
        db::Database &v = vorta(), &t = tab();
        // A stale expiry, timesheet days either side of the date, brigade memberships.
        db::Query(v, "insert into CLI_EXPIRE (CLI_N, EXPDATETIME) values (:n, :d)")
            .bind(":n", c.user).bind(":d", Moment::date(2030, 1, 1)).exec();
        // Days run from one before the date to two after it; COD_TS is made unique as the current
        // maximum plus one. Only the day before and the date itself should survive.
        for (int day : {-1, 0, 1, 2})
            db::Query(t, "insert into TABU_TSHEETDAYS (COD_TS, USER_ID, DAT) "
                         "values ((select coalesce(max(COD_TS), 0) + 1 from TABU_TSHEETDAYS), :u, :d)")
                .bind(":u", c.user).bind(":d", c.date.addDays(day)).exec();
        // Brigade 1 began 30 days before the date, and brigade 2 begins 5 days after it.
        db::Query(t, "insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START) values (1, :u, :s), (2, :u, :l)")
            .bind(":u", c.user).bind(":s", c.date.addDays(-30)).bind(":l", c.date.addDays(5)).exec();

        PersonnelDirectory dir(session());
        access::SqlProcedures procs(v);
        ServiceHistory hist(session(), procs);
        const Employee e = *dir.employee(c.user);
        const QString typeBefore = text(v, QStringLiteral("select CLI_KIND from PERSONNEL where USER_ID = %1").arg(c.user));
        const DismissalResult r = hist.dismiss(e, c.date);

        EXPECT_EQ(r.lastRowEnd, c.lastRowEnd);
        const HistoryRow last = hist.rows(c.user).back();
        EXPECT_EQ(last.end, c.lastRowEnd);
        EXPECT_EQ(last.reason, kReasonDismissal);
        EXPECT_EQ(r.typeChanged, c.typeChanges);
        EXPECT_EQ(dir.employee(c.user)->userType, kFired);
        EXPECT_EQ(text(v, QStringLiteral("select CLI_KIND from PERSONNEL where USER_ID = %1").arg(c.user)),
                  c.typeChanges ? QString::number(kFired) : typeBefore);

        const QString expiry = QStringLiteral("select EXPDATETIME from CLI_EXPIRE where CLI_N = %1").arg(c.user);
        const QString reload = QStringLiteral("select count(*) from DBCMDS where TABN = 3 and ACT = 2 and RECN = %1").arg(c.user);
        if (e.card > 0) {
            db::Query q(v, expiry);
            q.exec();
            ASSERT_TRUE(q.next());
            // The expiry is noon on the day after the last row's end: an end of 2024-03-10 gives
            // 2024-03-11 12:00. Exactly one row remains, so the 2030 expiry was replaced rather
            // than kept beside it.
            EXPECT_EQ(q.moment(0), c.lastRowEnd.addDays(1) + Duration::hours(12));
            EXPECT_FALSE(q.next()) << "the earlier expiry stays";
            // There is one reload command (TABN 3, ACT 2) for the card. The card's type in CLITAB
            // becomes kFired even when the employee already had that type.
            EXPECT_EQ(count(v, reload), 1);
            EXPECT_EQ(text(v, QStringLiteral("select CLI_KIND from CLITAB where N = %1").arg(e.card)),
                      QString::number(kFired));
        } else {
            // Without a card, neither a reload nor an expiry is written for card number 0.
            EXPECT_EQ(count(v, "select count(*) from DBCMDS where RECN = 0"), 0) << "a reload for no card";
            EXPECT_EQ(count(v, QStringLiteral("select count(*) from CLI_EXPIRE where CLI_N = 0")), 0);
        }

        // Days after the date go; the date and earlier stay.
        db::Query days(t, "select DAT from TABU_TSHEETDAYS where USER_ID = :u order by DAT");
        days.bind(":u", c.user).exec();
        std::vector<Moment> left;
        while (days.next())
            left.push_back(*days.moment(0));
        // Timesheet days are cut at the requested date even where the history end moved later, as
        // in the 2019 case.
        EXPECT_EQ(left, (std::vector<Moment>{c.date.addDays(-1), c.date}));

        // The current membership ends on the date; the one that had not begun is gone.
        db::Query brig(t, "select COD_BRIG, DATE_END from TABU_CLIINBRIG where USER_ID = :u order by COD_BRIG");
        brig.bind(":u", c.user).exec();
        ASSERT_TRUE(brig.next());
        EXPECT_EQ(brig.integer(0), 1);
        EXPECT_EQ(brig.moment(1), c.date);
        EXPECT_FALSE(brig.next());
    }
}

TEST_P(Personnel, ASecondDatabaseFailureIsReported)
{
    // A timesheet table the cleanup cannot work on: the access-control side is already committed.
    tab().exec("drop table TABU_TSHEETDAYS");
    tab().exec("create table TABU_TSHEETDAYS (USER_ID integer)");
    PersonnelDirectory dir(session());
    access::SqlProcedures procs(vorta());
    ServiceHistory hist(session(), procs);
    const Employee e = *dir.employee(1);
    try {
        hist.dismiss(e, Moment::date(2024, 3, 10));
        FAIL() << "the failure was not reported";
    } catch (const UserError &err) {
        EXPECT_TRUE(err.text().startsWith("Увольнение записано в базе данных \"ВОРТА\", но не в базе данных табельного учета: "))
            << err.text().toStdString();
    }
    // The access-control side keeps its dismissal row and its reload command, while the directory
    // still reports type 1.
    EXPECT_EQ(hist.rows(1).back().reason, kReasonDismissal);
    EXPECT_EQ(count(vorta(), "select count(*) from DBCMDS where RECN = 1"), 1);
    // The timesheet transaction rolled back whole, the type change with it.
    EXPECT_EQ(dir.employee(1)->userType, 1);
}

TEST_P(Personnel, TheDemoMirrorsEveryEmployeeConsistently)
{
    demo::Options o;
    o.employees = 40;
    o.today = p_->clock.today();
    o.replace = true;
    demo::generate(vorta(), o);
    const long long n = demo::mirrorPersonnel(vorta(), tab(), o.seed);
    // mirrorPersonnel returns the number of rows it mirrored, which equals the PERSONNEL count,
    // and the unfiltered load returns every one of them.
    EXPECT_EQ(n, count(vorta(), "select count(*) from PERSONNEL"));
    PersonnelDirectory dir(session());
    const std::vector<Employee> all = dir.load({Filter::Mode::None, 0, true, 0, Selection::All});
    ASSERT_EQ(static_cast<long long>(all.size()), n);
    int women = 0;
    for (const Employee &e : all) {
        // The mirror agrees with the access-control side on type, card and position.
        db::Query q(vorta(), "select CLI_KIND, CLI_N, DEPARTMENT_ID from PERSONNEL where USER_ID = :id");
        q.bind(":id", e.userId).exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), e.userType);
        EXPECT_EQ(q.integer(1), e.card);
        EXPECT_EQ(q.integer(2), e.departmentId);
        EXPECT_FALSE(e.departmentName.isEmpty());
        // Both sexes must occur: at least one woman and at least one other among the n employees.
        women += e.pol == 1;
    }
    EXPECT_GT(women, 0);
    EXPECT_LT(women, int(n));
    // The same seed gives the same attributes.
    std::vector<int> vips;
    for (const Employee &e : all)
        if (e.vip || e.outPerim)
            vips.push_back(e.userId);
    // A second mirror with the same seed must flag the same employees, in the same load order, as
    // VIP or outside the perimeter.
    demo::mirrorPersonnel(vorta(), tab(), o.seed);
    std::vector<int> again;
    for (const Employee &e : dir.load({Filter::Mode::None, 0, true, 0, Selection::All}))
        if (e.vip || e.outPerim)
            again.push_back(e.userId);
    EXPECT_EQ(vips, again);
}

TEST(PersonnelSearch, FindAndFindNext)
{
    auto emp = [](int id, const char *f, const char *tabn, int dep) {
        Employee e;
        e.userId = id;
        e.fName = QString::fromUtf8(f);
        e.tabnReal = QString::fromUtf8(tabn);
        e.departmentId = dep;
        return e;
    };
    const std::vector<Employee> rows = {emp(1, "Андреев", "a-1", 5), emp(2, "Борисов", "A-1", 6),
                                        emp(3, "андронов", "7", 5), emp(4, "Волков", "8", 6)};
    struct Case { SearchMode mode; const char *value; int first; int nextFromFirst; };
    // Surname search ignores case, so row 2 'андронов' matches 'анд'. findNext returns -1 when no
    // later row matches, and it also returns -1 when started from -1. Searching 'a-1' gives no
    // next, because row 1's 'A-1' differs in case.
    const Case cases[] = {
        {SearchMode::Surname, "анд", 0, 2},
        {SearchMode::Surname, "Бор", 1, -1},
        {SearchMode::TabNumber, "A-1", 0, 1},   // the first ignores case, the next does not
        {SearchMode::TabNumber, "a-1", 0, -1},
        {SearchMode::Department, "6", 1, 3},
        {SearchMode::Surname, "Я", -1, -1},
    };
    for (const Case &c : cases) {
        const int first = findFirst(rows, c.mode, QString::fromUtf8(c.value));
        EXPECT_EQ(first, c.first) << c.value;
        EXPECT_EQ(findNext(rows, c.mode, QString::fromUtf8(c.value), first), c.nextFromFirst) << c.value;
    }
    // quickSearch trims the text and ignores case. An empty text gives row 0, and no match gives
    // -1.
    EXPECT_EQ(quickSearch(rows, "  бор "), 1);
    EXPECT_EQ(quickSearch(rows, ""), 0);
    EXPECT_EQ(quickSearch(rows, "Ю"), -1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Personnel, ::testing::ValuesIn(tabu::test::testEngines()));

TEST(PersonnelSort, RussianOrderWithCodesBeforeNames)
{
    auto emp = [](int id, const char *f, const char *s, int dep, const char *tabn) {
        Employee e;
        e.userId = id;
        e.fName = QString::fromUtf8(f);
        e.sName = QString::fromUtf8(s);
        e.departmentId = dep;
        e.tabnReal = QString::fromUtf8(tabn);
        return e;
    };
    const std::vector<Employee> base = {emp(1, "Ёлкин", "Олег", 2, "10"), emp(2, "Елисеев", "Иван", 1, "2"),
                                        emp(3, "ежов", "Пётр", 2, "1"), emp(4, "Ежов", "Антон", 1, "3"),
                                        emp(5, "Жуков", "Лев", 1, "20")};
    struct Case { SortColumn order; std::vector<int> expected; };
    // FullName compares surnames without regard to case and breaks the Ежов tie by first name,
    // Антон before Пётр. Department orders by code, then by name. TabNumber is numeric (1, 2, 3,
    // 10, 20), not the string order that would put 10 before 2.
    const Case cases[] = {
        {SortColumn::FullName, {4, 3, 2, 1, 5}},
        {SortColumn::Department, {4, 2, 5, 3, 1}},
        {SortColumn::TabNumber, {3, 2, 4, 1, 5}},
    };
    for (const Case &c : cases) {
        std::vector<Employee> rows = base;
        sortEmployees(rows, c.order);
        std::vector<int> got;
        for (const Employee &e : rows)
            got.push_back(e.userId);
        EXPECT_EQ(got, c.expected) << int(c.order);
    }
}
