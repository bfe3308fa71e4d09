// The service-tables clean-up: who seems to be working, what is emptied, and what a
// failure leaves behind.
#include "corefixture.h"

#include "base/errors.h"
#include "core/servicetables.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;
using tabu::test::ScratchDatabase;

// Runs once per database engine. Each test gets a new CoreProgram with a fixed clock and a session
// logged in as the administrator, because the clean-up is refused to anyone else.
class ServiceTablesStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam(), Moment::dateTime(2024, 5, 20, 12, 0));
        p_->logInAsAdmin();
    }

    // Inserts one protocol record with the given time, event code, nick and operator name. In
    // these tests code 7 is a login and code 8 a logout, which is what the working-timekeeper rule
    // reads.
    void add(Moment when, int code, const QString &nick, const QString &oper)
    {
        db::Query(tab(), "insert into TABU_TKEEPING (DT, COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP) "
                         "values (:pdt, :pc, 'e', '', :pop, :pn, '', 'pc')")
            .bind(":pdt", when).bind(":pc", code).bind(":pop", oper).bind(":pn", nick).exec();
    }

    // Scratch rows in every service table present, and two of the tables later parts add.
    void fillServiceTables()
    {
        // Rows are put on both sides, the timesheet tables and the access-control DepCh table, so
        // a test can tell which part of the clean-up took effect.
        tab().exec("insert into TABU_DEPCH values (17, 1)");
        tab().exec("insert into TABU_TEMP (U_ID, USER_ID, PL_FT) values (17, 1, '0')");
        db::Query(tab(), "insert into TABU_BUFER (U_ID, DAT) values (17, :pd)").bind(":pd", Moment::date(2024, 3, 1)).exec();
        vorta().exec("insert into DepCh (U_ID, DEPARTMENT_ID) values (17, 1)");
    }

    int rows(db::Database &db, const char *table)
    {
        // The table name is spliced into the SQL text because a name cannot be a bound parameter;
        // callers pass only literal names.
        return db::Query(db, QStringLiteral("select count(*) from %1").arg(table)).scalar().toInt();
    }
    int cleanupRecords()
    {
        // Code 30 marks a clean-up record in the protocol, so this count shows whether a clean-up
        // was logged.
        return db::Query(tab(), "select count(*) from TABU_TKEEPING where COD_EVENT = 30").scalar().toInt();
    }

    db::Database &tab() { return p_->tab.db(); }
    db::Database &vorta() { return p_->vorta.db(); }
    Session &s() { return p_->session; }
    FixedClock &clock() { return p_->clock; }

    std::unique_ptr<CoreProgram> p_;
};

TEST_P(ServiceTablesStore, WorkingTimekeepersAreThoseWhoseLastRecordIsALogin)
{
    // Ages are counted back from the fixed clock, so the six-hour window ends exactly at its
    // moment: 360 minutes ago is the edge, and 361 falls just outside it.
    const Moment now = clock().now();
    auto ago = [&](int minutes) { return now - Duration::minutes(minutes); };
    // Login, logout, login: working.
    add(ago(300), 7, "petrov", "Петров П. П.");
    add(ago(240), 8, "petrov", "Петров П. П.");
    add(ago(60), 7, "petrov", "Петров П. П.");
    // Login, logout: gone.
    add(ago(200), 7, "sidorova", "Сидорова С. С.");
    add(ago(100), 8, "sidorova", "Сидорова С. С.");
    // Logged in more than six hours ago: not listed, although still working.
    add(ago(361), 7, "ivanov", "Иванов И. И.");
    // Other events do not count; the name is that of the first record in the period.
    add(ago(362), 8, "mar'yana", "Мар'яна (прежнее имя)");
    // The logout at 362 minutes lies outside the window, so this record is the first one in the
    // period and gives the listed name, even though later records carry another.
    add(ago(120), 7, "mar'yana", "Мар'яна О'Коннор");
    add(ago(110), 7, "mar'yana", "Мар'яна Петрівна");
    // Code 10 is neither a login nor a logout, so this nick's last login or logout is still the
    // login 110 minutes ago and it counts as working.
    add(ago(10), 10, "mar'yana", "Мар'яна Петрівна");
    // The copy ended without a logout record: listed.
    add(ago(30), 7, "Абрамов", "Абрамов А. А.");

    QStringList lines;
    for (const auto &k : ServiceTables(s()).workingTimekeepers())
        lines << k.line();
    // By nick, as a Russian reader orders them (Cyrillic before Latin).
    EXPECT_EQ(lines.join(" | "), "Абрамов  (Абрамов А. А.) | mar'yana  (Мар'яна О'Коннор) | petrov  (Петров П. П.)");

    // No login in the last six hours: an empty list, and the clean-up still works.
    clock().advance(Duration::days(1));
    EXPECT_TRUE(ServiceTables(s()).workingTimekeepers().empty());
    ScriptedInteraction ui;
    ui.confirmAnswers = {true};
    // With nobody working, one confirmation is enough and the clean-up succeeds, so an empty list
    // does not block it.
    EXPECT_TRUE(ServiceTables(s()).clean(ui));
}

TEST_P(ServiceTablesStore, CleanupEmptiesEveryTablePresentAndSkipsTheOthers)
{
    fillServiceTables();
    // The table is dropped so the clean-up meets a missing service table; it has to skip it and
    // still succeed.
    tab().exec("drop table TABU_TABCALC");
    ASSERT_FALSE(tab().tableExists("TABU_TABCALC"));
    ServiceTables svc(s());

    ScriptedInteraction no;
    no.confirmAnswers = {false};
    // Answering No returns false before anything is touched: the scratch row is still in TABU_TEMP
    // and no code-30 record was written.
    EXPECT_FALSE(svc.clean(no));
    EXPECT_EQ(no.questions, QStringList{"Выполнить очистку?"});
    EXPECT_EQ(rows(tab(), "TABU_TEMP"), 1);
    EXPECT_EQ(cleanupRecords(), 0);

    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    EXPECT_TRUE(svc.clean(yes));
    for (const char *t : {"TABU_DEPCH", "TABU_TEMP", "TABU_BUFER"})
        EXPECT_EQ(rows(tab(), t), 0) << t;
    EXPECT_EQ(rows(vorta(), "DepCh"), 0);
    EXPECT_EQ(yes.texts(), QStringList{"Очистка выполнена!"});
    // There must be exactly one clean-up record, naming the administrator as operator and the
    // fixture's workstation name in COMP.
    db::Query q(tab(), "select EVENT_, OBJ, OPERATOR, NickName, COMP from TABU_TKEEPING where COD_EVENT = 30");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "Очистка служебных таблиц");
    EXPECT_EQ(q.text(1), "Старший табельщик (admin)");
    EXPECT_EQ(q.text(2), "Старший табельщик");
    EXPECT_EQ(q.text(3), "admin");
    EXPECT_EQ(q.text(4), "ws-01");
    EXPECT_FALSE(q.next());
    q.finish();

    // Only administrators; the question is not even asked otherwise.
    s().keeper = Timekeeper{5, "boss", "Петров П. П.", "ALL", "ALL", "ALL"};
    ScriptedInteraction other;
    other.confirmAnswers = {true};
    EXPECT_THROW(svc.clean(other), UserError);
    EXPECT_TRUE(other.questions.isEmpty());
}

TEST_P(ServiceTablesStore, AFailedAccessControlDeletionKeepsTheTimesheetDeletionsAndWritesNoRecord)
{
    fillServiceTables();
    db::Database &v = vorta();
    // The guard is written per engine because SQLite raises from the trigger body, while
    // PostgreSQL needs a plpgsql function. Either way, any delete from DepCh fails with the given
    // text.
    if (GetParam() == db::Engine::SQLite) {
        v.exec("create trigger depch_guard before delete on DepCh begin select raise(abort, 'удаление запрещено'); end");
    } else {
        v.exec("create function depch_guard() returns trigger language plpgsql as "
               "$$ begin raise exception 'удаление запрещено'; end $$");
        v.exec("create trigger depch_guard before delete on DepCh for each statement execute function depch_guard()");
    }
    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    try {
        ServiceTables(s()).clean(yes);
        ADD_FAILURE() << "the clean-up reported success";
    } catch (const UserError &e) {
        // The failure must come as a UserError whose text starts with the fixed prefix and a line
        // break and also carries the database's own message.
        EXPECT_TRUE(e.text().startsWith("Ошибка при очистке служебных таблиц: \n")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("удаление запрещено")) << e.text().toStdString();
    }
    // After the failure no success text is shown and no transaction is left open on the timesheet
    // connection.
    EXPECT_TRUE(yes.texts().isEmpty());
    EXPECT_EQ(tab().transactionDepth(), 0);
    // Seen from another connection: the timesheet tables are emptied and committed.
    auto other = p_->tab.connectAgain();
    for (const char *t : {"TABU_DEPCH", "TABU_TEMP", "TABU_BUFER"})
        EXPECT_EQ(rows(*other, t), 0) << t;
    EXPECT_EQ(rows(v, "DepCh"), 1);
    EXPECT_EQ(cleanupRecords(), 0);
}

TEST_P(ServiceTablesStore, BothConnectionsOnOneDatabaseStillClean)
{
    // An INI whose two sections name one SQLite file (or one server database).
    ScratchDatabase one(GetParam());
    // connectAgain opens a second connection to the same database, and setUpDatabases creates both
    // schemas in it, so the access-control and timesheet handles reach one store.
    auto vorta = one.connectAgain();
    setUpDatabases(*vorta, one.db(), "secret12", SystemClock::instance());
    // The session's two pointers are replaced, so the clean-up runs against this shared database
    // and not the fixture's pair.
    s().vorta = vorta.get();
    s().timesheet = &one.db();
    one.db().exec("insert into TABU_TEMP (U_ID, USER_ID, PL_FT) values (17, 1, '0')");
    one.db().exec("insert into TABU_DEPCH values (17, 1)");
    vorta->exec("insert into DepCh (U_ID, DEPARTMENT_ID) values (17, 1)");
    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    ASSERT_TRUE(ServiceTables(s()).clean(yes));
    EXPECT_EQ(yes.texts(), QStringList{"Очистка выполнена!"});
    // All three tables, from both sides, now live in the one database. They must be empty, and
    // exactly one clean-up record must have been written.
    for (const char *t : {"TABU_DEPCH", "TABU_TEMP", "DepCh"})
        EXPECT_EQ(rows(one.db(), t), 0) << t;
    EXPECT_EQ(db::Query(one.db(), "select count(*) from TABU_TKEEPING where COD_EVENT = 30").scalar().toInt(), 1);
}

// testEngines decides which engines each test runs on, and the suffix built by engineName puts the
// engine into each test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ServiceTablesStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
