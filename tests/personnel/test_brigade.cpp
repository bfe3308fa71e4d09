// Brigades on both engines: the joining rule with its protocol records, editing and
// deleting a membership, searches, lists and rights.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "personnel/brigade.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::personnel;
using tabu::test::CoreProgram;

namespace {

// One membership row as the tests compare it: the brigade as an index into b_ (-1 if the row's
// brigade is not there), the start and an end that is empty when the row is open.
struct Period {
    int brigade; // index into the fixture's brigades
    Moment start;
    std::optional<Moment> end;
    bool operator==(const Period &) const = default;
};

// Lets gtest print a Period in failure messages as "index start-end", with the end blank when
// open.
std::ostream &operator<<(std::ostream &os, const Period &p)
{
    return os << p.brigade << ' ' << p.start.toShortDate().toStdString() << '-'
              << (p.end ? p.end->toShortDate().toStdString() : std::string());
}

// One protocol row of TABU_TKEEPING: event code, event text, object and comment.
struct Record {
    int code;
    QString event, object, comment;
    bool operator==(const Record &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Record &r)
{
    return os << r.code << " | " << r.event.toStdString() << " | " << r.object.toStdString() << " | "
              << r.comment.toStdString();
}

// A date in 2024, in March unless a month is given: d(10) is 10 March, d(1, 2) is 1 February.
Moment d(int day, int month = 3) { return Moment::date(2024, month, day); }

// Three brigades: A and B of department 15, C of department 19. Employees 1 to 3 are
// mirrored into the timesheet database.
class Brigades : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        db::Database &t = tab();
        // Employees 1 and 2 are in department 15 and employee 3 in department 19; personnel
        // numbers 101 to 103 set the Number order used later.
        struct E { int id, dep; const char *f, *s, *m, *tabn; };
        const E emps[] = {{1, 15, "Яковлев", "Иван", "Петрович", "101"},
                          {2, 15, "Андреева", "Мария", "Ивановна", "102"},
                          {3, 19, "Борисов", "Пётр", "Олегович", "103"}};
        for (const E &e : emps)
            db::Query(t, "insert into TABU_PERSONNEL (USER_ID, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME, DEPARTMENT_ID)"
                         " values (:id, :t, :t, :f, :s, :m, :d)")
                .bind(":id", e.id).bind(":t", QString::fromUtf8(e.tabn)).bind(":f", QString::fromUtf8(e.f))
                .bind(":s", QString::fromUtf8(e.s)).bind(":m", QString::fromUtf8(e.m)).bind(":d", e.dep).exec();
        // Created in this order, so b_[0] is A1, b_[1] is B2 and b_[2] is c3; the tests name
        // brigades by these indexes.
        BrigadeService svc(session());
        b_.push_back(svc.create(15, "A1", "Слесари"));
        b_.push_back(svc.create(15, "B2", "Монтажники"));
        b_.push_back(svc.create(19, "c3", "Сварщики"));
    }

    db::Database &tab() { return p_->tab.db(); }
    core::Session &session() { return p_->session; }

    // Writes a membership straight into the table, past BrigadeService, so no protocol record is
    // written; an empty end is stored as null, meaning open.
    void addRow(int user, const Period &p)
    {
        db::Query(tab(), "insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START, DATE_END) values (:b, :u, :s, :e)")
            .bind(":b", b_[p.brigade].code).bind(":u", user).bind(":s", p.start).bind(":e", p.end).exec();
    }

    // A user's rows ordered by start, each brigade code mapped back to its index in b_.
    std::vector<Period> rows(int user)
    {
        db::Query q(tab(), "select COD_BRIG, DATE_START, DATE_END from TABU_CLIINBRIG where USER_ID = :u order by DATE_START");
        q.bind(":u", user).exec();
        std::vector<Period> out;
        while (q.next()) {
            int idx = -1;
            for (size_t i = 0; i < b_.size(); ++i)
                if (b_[i].code == q.integer(0))
                    idx = int(i);
            out.push_back({idx, *q.moment(1), q.moment(2)});
        }
        return out;
    }

    // Finds a row by user and start; the tests never give one user two rows with the same start.
    int rowCode(int user, Moment start)
    {
        return db::Query(tab(), "select CODE from TABU_CLIINBRIG where USER_ID = :u and DATE_START = :s")
            .bind(":u", user).bind(":s", start).scalar().toInt();
    }

    std::vector<Record> records()
    {
        // Ordered by CODE, which the tests take as the order the records were written.
        db::Query q(tab(), "select COD_EVENT, EVENT_, OBJ, COMM from TABU_TKEEPING order by CODE");
        q.exec();
        std::vector<Record> out;
        while (q.next())
            out.push_back({int(q.integer(0)), q.text(1), q.text(2), q.text(3)});
        return out;
    }

    std::unique_ptr<CoreProgram> p_;
    std::vector<Brigade> b_;
};

// The full name of employee 1, written as the object of every protocol record about him.
const QString kIvan = QStringLiteral("Яковлев Иван Петрович");
const QString kJoin = QStringLiteral("Ввод записи о пребывании человека в бригаде");
const QString kChange = QStringLiteral("Изменение записи о пребывании человека в бригаде");
const QString kDelete = QStringLiteral("Удаление записи о пребывании человека в бригаде");

} // namespace

TEST_P(Brigades, JoiningRuleClosesReplacesOrRefuses)
{
    // Brigade indices: 0 "A1 Слесари", 1 "B2 Монтажники" (joined in every case), 2 "c3 Сварщики".
    const QString joined = QStringLiteral("Принят в бригаду \"B2  Монтажники\" с 10.03.2024");
    // Each case sets up user 1's rows, joins him to B2 on 10 March and gives the rows and protocol
    // records expected, or the refusal text.
    struct Case {
        const char *what;
        std::vector<Period> before;
        std::vector<Period> after;   // empty: refused, nothing changes
        std::vector<Record> records; // before the joining record itself
        QString refusal;
    };
    // Rows open on the 10th end on the 9th, whichever brigade they belong to; rows starting on the
    // 10th, open or closed, are deleted with code 21 while earlier ones stay; a closed row
    // reaching the 10th or a row starting after it is refused. The joining text shows B2 with two
    // spaces, the closing text with one.
    const Case cases[] = {
        {"no earlier membership", {}, {{1, d(10), {}}}, {}, {}},
        {"open membership of another brigade ends the day before",
         {{0, d(1), {}}},
         {{0, d(1), d(9)}, {1, d(10), {}}},
         {{20, kChange, kIvan,
           "Завершено пребыв.в бригаде \"A1 Слесари\" в связи с приемом в бригаду \"B2  Монтажники\". Дата завершения: "
           "09.03.2024"}},
         {}},
        {"open membership of the same brigade ends the day before too",
         {{1, d(1), {}}},
         {{1, d(1), d(9)}, {1, d(10), {}}},
         {{20, kChange, kIvan,
           "Завершено пребыв.в бригаде \"B2 Монтажники\" в связи с приемом в бригаду \"B2  Монтажники\". Дата "
           "завершения: 09.03.2024"}},
         {}},
        {"a membership begun the same day is replaced",
         {{0, d(1, 2), d(9)}, {2, d(10), d(20)}},
         {{0, d(1, 2), d(9)}, {1, d(10), {}}},
         {{21, kDelete, kIvan,
           "Удалено: Бригада \"c3 Сварщики\" Период 10.03.2024-20.03.2024 в связи с приемом в бригаду \"B2  "
           "Монтажники\" с той же даты."}},
         {}},
        {"an open one begun the same day is replaced",
         {{2, d(10), {}}},
         {{1, d(10), {}}},
         {{21, kDelete, kIvan,
           "Удалено: Бригада \"c3 Сварщики\" Период 10.03.2024- в связи с приемом в бригаду \"B2  Монтажники\" с той "
           "же даты."}},
         {}},
        {"a closed membership that reaches the day is refused",
         {{0, d(1), d(10)}},
         {},
         {},
         "Сотрудник Яковлев Иван Петрович c 01.03.2024 по 10.03.2024 записан в бригаду \"A1 Слесари\". Человек не "
         "может находиться одновременно в 2-х бригадах. Изменения не принимаются!"},
        {"a later membership is refused, with the open one before it untouched",
         {{0, d(1, 1), {}}, {2, d(20), {}}},
         {},
         {},
         "Сотрудник Яковлев Иван Петрович c 20.03.2024 записан в бригаду \"c3 Сварщики\". Человек не может находиться "
         "одновременно в 2-х бригадах. Изменения не принимаются!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from empty membership and protocol tables.
        tab().exec("delete from TABU_CLIINBRIG");
        tab().exec("delete from TABU_TKEEPING");
        for (const Period &p : c.before)
            addRow(1, p);
        BrigadeService svc(session());
        // A refusal throws UserError with the text and leaves the rows and the protocol as they
        // were.
        if (!c.refusal.isEmpty()) {
            try {
                svc.join(b_[1].code, {1}, d(10));
                ADD_FAILURE() << "accepted";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), c.refusal);
            }
            EXPECT_EQ(rows(1), c.before);
            EXPECT_TRUE(records().empty());
            continue;
        }
        // Joining at 15:00 on 10 March still closes the old row on 9 March and stores the same
        // rows as joining on the date.
        svc.join(b_[1].code, {1}, d(10, 3) + Duration::hours(15)); // the time of day does not count
        EXPECT_EQ(rows(1), c.after);
        std::vector<Record> expected = c.records;
        // The joining record always comes last, after any closing or deleting record.
        expected.push_back({20, kJoin, kIvan, joined});
        EXPECT_EQ(records(), expected);
    }
}

TEST_P(Brigades, ARefusalForOneEmployeeChangesNobody)
{
    // User 1 alone could join (his open row would end on 9 March), but user 2's open row from 12
    // March conflicts with a join on the 10th.
    addRow(1, {0, d(1), {}});
    addRow(2, {2, d(12), {}});
    BrigadeService svc(session());
    // The whole call is refused, so user 1's open row is not closed either.
    EXPECT_THROW(svc.join(b_[1].code, {1, 2}, d(10)), UserError);
    EXPECT_EQ(rows(1), (std::vector<Period>{{0, d(1), {}}}));
    EXPECT_EQ(rows(2), (std::vector<Period>{{2, d(12), {}}}));
    EXPECT_TRUE(records().empty());

    // Without the conflict both join, each once even when listed twice.
    tab().exec("delete from TABU_CLIINBRIG where USER_ID = 2");
    // User 1 listed twice still joins once; three records: the closing of his A1 row and one
    // joining record for each user.
    svc.join(b_[1].code, {1, 2, 1}, d(10));
    EXPECT_EQ(rows(1), (std::vector<Period>{{0, d(1), d(9)}, {1, d(10), {}}}));
    EXPECT_EQ(rows(2), (std::vector<Period>{{1, d(10), {}}}));
    EXPECT_EQ(records().size(), 3u);
}

TEST_P(Brigades, ChangingAPeriod)
{
    BrigadeService svc(session());
    // End only, no overlap: one record with the old and the new period.
    addRow(1, {0, d(1), {}});
    // Only the end changes, from open to 31 March, and no other row overlaps.
    svc.changePeriod(rowCode(1, d(1)), d(1), d(31));
    EXPECT_EQ(rows(1), (std::vector<Period>{{0, d(1), d(31)}}));
    EXPECT_EQ(records(), (std::vector<Record>{{20, kChange, kIvan,
                                               "Бригада \"A1 Слесари\" Период: был 01.03.2024-, стал "
                                               "01.03.2024-31.03.2024"}}));

    // Unchanged dates write nothing.
    svc.changePeriod(rowCode(1, d(1)), d(1), d(31));
    // The same dates again add no protocol record.
    EXPECT_EQ(records().size(), 1u);

    // A later open row starting before the new start is ended the day before it.
    tab().exec("delete from TABU_TKEEPING");
    // User 1 now has A1 from 1 to 31 March, c3 open from 1 April and B2 from 1 to 31 May.
    addRow(1, {2, d(1, 4), {}});
    addRow(1, {1, d(1, 5), d(31, 5)});
    // Moving the May row's start to 10 May with an open end closes the April row on 9 May; two
    // records: that closing and the change of the May row.
    svc.changePeriod(rowCode(1, d(1, 5)), d(10, 5), {});
    EXPECT_EQ(rows(1), (std::vector<Period>{{0, d(1), d(31)}, {2, d(1, 4), d(9, 5)}, {1, d(10, 5), {}}}));
    ASSERT_EQ(records().size(), 2u);
    // This closing text spells the word in full, unlike the one written when joining.
    EXPECT_EQ(records()[0].comment, "Завершено пребывание в бригаде \"c3 Сварщики\" в связи с приемом в бригаду "
                                    "\"B2 Монтажники\". Дата завершения: 09.05.2024");

    // An open end overlaps every later row; the refusal changes nothing.
    tab().exec("delete from TABU_TKEEPING");
    // A1 1–31 March, c3 1 April–9 May, B2 open from 10 May.
    const std::vector<Period> before = rows(1);
    struct Refusal { const char *what; Moment start; std::optional<Moment> end; };
    // Each refusal changes the March row of A1: an open end overlaps both later rows, an end on 2
    // April overlaps c3 from 1 April, and an end on 15 May overlaps c3 and the open B2 from 10
    // May.
    const Refusal refusals[] = {
        {"an open end reaches the later rows", d(1), {}},
        {"the end reaches into a later closed row", d(1), d(2, 4)},
        {"the end reaches a later open row", d(1), d(15, 5)},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_THROW(svc.changePeriod(rowCode(1, d(1)), r.start, r.end), UserError);
        EXPECT_EQ(rows(1), before);
        EXPECT_TRUE(records().empty());
    }
    // An end before the start is refused too.
    EXPECT_THROW(svc.changePeriod(rowCode(1, d(1)), d(10), d(9)), UserError);
}

TEST_P(Brigades, DeletingAskedFirst)
{
    BrigadeService svc(session());
    addRow(1, {0, d(1), d(5)});
    addRow(2, {0, d(1), {}});
    // no has no answers, so its questions get No; yes answers the two confirmations below.
    ScriptedInteraction no, yes;
    yes.confirmAnswers = {true, true};
    // The refused deletion still asks first, returns false and keeps the row.
    EXPECT_FALSE(svc.removeMembership(rowCode(1, d(1)), no));
    EXPECT_EQ(no.questions, QStringList{"Удалить запись о пребывании сотрудника Яковлев Иван Петрович в бригаде?"});
    EXPECT_EQ(rows(1).size(), 1u);
    EXPECT_TRUE(svc.removeMembership(rowCode(1, d(1)), yes));
    EXPECT_TRUE(rows(1).empty());
    // Deleting writes a code 21 record with the brigade and the period.
    EXPECT_EQ(records(), (std::vector<Record>{{21, kDelete, kIvan,
                                               "Удалено: Бригада \"A1 Слесари\" Период 01.03.2024-05.03.2024"}}));

    // A brigade goes with its memberships.
    EXPECT_FALSE(svc.remove(b_[0].code, no));
    EXPECT_EQ(no.questions.back(), "Удалить бригаду?");
    EXPECT_TRUE(svc.brigade(b_[0].code));
    EXPECT_TRUE(svc.remove(b_[0].code, yes));
    EXPECT_FALSE(svc.brigade(b_[0].code));
    // Removing A1 also removed user 2's open membership in it.
    EXPECT_TRUE(rows(2).empty());
}

TEST_P(Brigades, WithoutRightMNothingChanges)
{
    addRow(1, {0, d(1), {}});
    // A rights string without M: canEdit is false.
    session().keeper.rights = "VK";
    BrigadeService svc(session());
    EXPECT_FALSE(svc.canEdit());
    ScriptedInteraction yes;
    yes.confirmAnswers = {true, true};
    // Every changing method, including the two that ask for confirmation first.
    const std::function<void()> changes[] = {
        [&] { svc.create(15, "X", "Новая"); },
        [&] { svc.update({b_[0].code, "Z", "Другая", 15}); },
        [&] { svc.remove(b_[0].code, yes); },
        [&] { svc.join(b_[1].code, {1}, d(10)); },
        [&] { svc.changePeriod(rowCode(1, d(1)), d(2), {}); },
        [&] { svc.removeMembership(rowCode(1, d(1)), yes); },
    };
    for (const auto &change : changes) {
        try {
            change();
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), "Недостаточно прав для изменения бригад!");
        }
    }
    // Nothing was asked, so the rights check comes before any confirmation.
    EXPECT_TRUE(yes.questions.isEmpty());
    EXPECT_EQ(rows(1), (std::vector<Period>{{0, d(1), {}}}));
    // The refused create left department 15 with A1 and B2 only.
    EXPECT_EQ(svc.brigades(15).size(), 2u);
    session().keeper.rights = "M";
    EXPECT_TRUE(BrigadeService(session()).canEdit());
}

TEST_P(Brigades, SearchLooksInTheDepartmentFirst)
{
    BrigadeService svc(session());
    // A second A1, in department 19, whose name also begins with "Слесар", so the order in which
    // departments are searched matters.
    svc.create(19, "A1", "Слесарная"); // same code elsewhere
    using M = BrigadeSearchMode;
    struct Case { const char *what; M mode; const char *text; int department; const char *expectedNaim; };
    // By code, the department's own brigade matches whatever the case, others only exactly; by
    // name, the department's own matches by its beginning, others only by the whole name whatever
    // the case or by a pattern with % and _; a quote in the text matches nothing.
    const Case cases[] = {
        {"code in the department, case not counted", M::ByCode, "a1", 15, "Слесари"},
        {"code elsewhere, exactly", M::ByCode, "c3", 15, "Сварщики"},
        {"code elsewhere in another case is not found", M::ByCode, "C3", 15, nullptr},
        {"name beginning in the department", M::ByName, "слес", 15, "Слесари"},
        {"name beginning elsewhere is not enough", M::ByName, "свар", 15, nullptr},
        {"whole name elsewhere, case not counted", M::ByName, "сварщики", 15, "Сварщики"},
        {"wildcards elsewhere", M::ByName, "%арщ_ки", 15, "Сварщики"},
        {"the department's own first", M::ByName, "Слесар", 19, "Слесарная"},
        {"quotes are only text", M::ByName, "x' or '1'='1", 15, nullptr},
    };
    for (const Case &c : cases) {
        const auto found = svc.find(c.mode, QString::fromUtf8(c.text), c.department);
        // No result compares as the empty name.
        EXPECT_EQ(found ? found->naim : QString(), QString::fromUtf8(c.expectedNaim ? c.expectedNaim : ""))
            << c.what;
    }
    try {
        // Empty text is refused, with a message for each mode.
        svc.find(M::ByCode, {}, 15);
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Укажите код бригады");
    }
    try {
        svc.find(M::ByName, {}, 15);
        ADD_FAILURE();
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Укажите наименование бригады");
    }
}

TEST_P(Brigades, ListsOfAPeriodAndOfToday)
{
    BrigadeService svc(session());
    // Department 15 lists its brigades by name.
    const std::vector<Brigade> list = svc.brigades(15);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].display(), "B2  Монтажники");
    EXPECT_EQ(list[1].display(), "A1  Слесари");

    // User 1 is in A1 in January and from 1 March on, user 2 in February and user 3, of department
    // 19, from 1 April on.
    addRow(1, {0, d(1, 1), d(31, 1)});
    addRow(1, {0, d(1, 3), {}});
    addRow(2, {0, d(1, 2), d(29, 2)});
    addRow(3, {0, d(1, 4), {}});
    struct Case { const char *what; Moment from, to; MemberOrder order; std::vector<int> users; };
    // Order Name gives Андреева (2) before Яковлев (1) and Борисов (3) before Яковлев; order
    // Number follows personnel numbers 101 and 102.
    const Case cases[] = {
        {"January", d(1, 1), d(31, 1), MemberOrder::Name, {1}},
        {"first quarter, by name, once each", d(1, 1), d(31), MemberOrder::Name, {2, 1}},
        {"first quarter, by number", d(1, 1), d(31), MemberOrder::Number, {1, 2}},
        {"open end reaches any later month", d(1, 12), d(31, 12), MemberOrder::Name, {3, 1}},
    };
    for (const Case &c : cases) {
        std::vector<int> got;
        // Each user appears once even when two of his rows fall in the range.
        for (const BrigadeEmployee &e : svc.members(b_[0].code, c.from, c.to, c.order))
            got.push_back(e.userId);
        EXPECT_EQ(got, c.users) << c.what;
    }
    // From 1900 the range covers all four rows, ordered by full name and then start: Андреева,
    // Борисов, then user 1's January and March rows.
    const std::vector<Membership> ms = svc.memberships(b_[0].code, Moment::date(1900, 1, 1), d(31, 12));
    ASSERT_EQ(ms.size(), 4u);
    EXPECT_EQ(ms[0].fullName, "Андреева Мария Ивановна");
    EXPECT_EQ(ms[2].start, d(1, 1));
    EXPECT_EQ(ms[3].start, d(1, 3));

    // Department 15 today (14 March 2024): employee 1 with his brigade.
    const std::vector<BrigadeEmployee> today = svc.departmentEmployees(15, MemberOrder::Name);
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].userId, 1);
    EXPECT_EQ(today[0].brigadeToday, "A1 Слесари");
}

// Runs every Brigades test once for each engine that testEngines() gives.
INSTANTIATE_TEST_SUITE_P(Engines, Brigades, ::testing::ValuesIn(tabu::test::testEngines()));

#include "demo/demo.h"
#include "demo/demo_brigades.h"
#include "demo/demo_personnel.h"

TEST(DemoBrigades, BelievableAndRepeatable)
{
    CoreProgram p(db::Engine::SQLite);
    demo::Options o;
    // Demo data for 80 employees dated by the fixture's clock and replacing what is there;
    // personnel is then mirrored into the timesheet database with the same seed.
    o.employees = 80;
    o.today = p.clock.today();
    o.replace = true;
    demo::generate(p.vorta.db(), o);
    demo::mirrorPersonnel(p.vorta.db(), p.tab.db(), o.seed);
    db::Database &t = p.tab.db();
    // Every membership with its brigade as one text line, ordered by user and start, so two runs
    // can be compared.
    auto snapshot = [&] {
        QStringList out;
        db::Query q(t, "select b.KOD, b.NAIM, b.DEPARTMENT_ID, c.USER_ID, c.DATE_START, c.DATE_END from TABU_CLIINBRIG c"
                       " join TABU_BRIGTAB b on b.CODE = c.COD_BRIG order by c.USER_ID, c.DATE_START");
        q.exec();
        while (q.next())
            out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)}.join(u'|');
        return out;
    };
    // The call gives the number of rows it wrote; false keeps any brigades already there.
    const long long n = demo::writeBrigades(p.vorta.db(), t, o.seed, o.today, false);
    EXPECT_GT(n, 10);
    const QStringList first = snapshot();
    // One snapshot line for each written row.
    EXPECT_EQ(first.size(), n);
    // No employee is in two brigades on any day.
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_CLIINBRIG a, TABU_CLIINBRIG b where a.USER_ID = b.USER_ID"
                           " and a.CODE <> b.CODE and a.DATE_START <= coalesce(b.DATE_END, '9999-12-31')"
                           " and b.DATE_START <= coalesce(a.DATE_END, '9999-12-31')")
                  .scalar().toInt(), 0);
    // Kept unless replaced; replaced with the same seed, the same brigades.
    EXPECT_EQ(demo::writeBrigades(p.vorta.db(), t, o.seed, o.today, false), 0);
    // With replace on, the same seed writes the same number of rows and the snapshot below shows
    // identical rows.
    EXPECT_EQ(demo::writeBrigades(p.vorta.db(), t, o.seed, o.today, true), n);
    EXPECT_EQ(snapshot(), first);
}
