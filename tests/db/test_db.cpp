/*
 * Tests the storage layer on every engine from testEngines: moment round trips and reading, nested
 * transactions, migrations and the newer-schema guard, generators, text clipping, read-only
 * connections, bulk inserts and reuse of prepared statements. The Storage fixture makes a scratch
 * database per test and migrates it to the timesheet schema first, so the TABU_ tables are there
 * from the start. Engine-free tests cover connection-string quoting, the ConnectDB flow of asking
 * and writing the INI section, SQLite file modes watched through a spying VFS, and the texts of
 * open errors. The PostgreSQL-only checks run or skip depending on whether pgServerParams gives a
 * host. One test starts separate processes that draw from one generator at the same time.
 */
#include "db/connect.h"
#include "db/database.h"
#include "db/generator.h"
#include "db/migrations.h"
#include "base/scramble.h"
#include "scopedenv.h"
#include "scratchdb.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

using namespace tabu;
using namespace tabu::db;
using tabu::test::ScratchDatabase;

// Parameterised by engine; each test gets its own scratch database.
class Storage : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<ScratchDatabase>(GetParam());
        // Migrated with the system clock before every test; a second migrate is then expected to
        // apply nothing.
        migrate(db(), kTimesheetScope, timesheetMigrations(), SystemClock::instance());
    }
    Database &db() { return scratch_->db(); }
    std::unique_ptr<ScratchDatabase> scratch_;
};

TEST_P(Storage, MomentsSurviveTheRoundTripExactlyEvenInADaylightSavingGap)
{
    // expandDdl turns {datetime} into the engine's column type.
    db().exec(db().dialect().expandDdl("create table T (ID integer, V {datetime})"));
    // The process time zone is switched only for this scope; stored values must not depend on
    // local daylight-saving rules.
    const test::ScopedTimeZone zone("America/New_York");
    const Moment values[] = {
        Moment::dateTime(2024, 3, 10, 2, 30, 0, 123), // does not exist in New York
        Moment::dateTime(2024, 11, 3, 1, 30),         // exists twice there
        Moment::zero() + Duration::hm(8, 30),         // a duration on the zero date
        Moment::dateTime(2024, 12, 31, 23, 59, 59, 999),
    };
    // One statement is rebound for each row; each bind replaces the value from the row before.
    Query ins(db(), "insert into T (ID, V) values (:pID, :pV)");
    for (int i = 0; i < 4; ++i)
        ins.bind(":pID", i).bind(":pV", values[i]).exec();
    // An empty optional binds NULL, which reads back as no value.
    ins.bind(":pID", 9).bind(":pV", std::optional<Moment>()).exec();
    Query sel(db(), "select ID, V from T order by ID");
    sel.exec();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(sel.next());
        EXPECT_EQ(sel.moment(1), values[i]) << values[i].toStorage().toStdString();
    }
    ASSERT_TRUE(sel.next());
    EXPECT_FALSE(sel.moment(1).has_value());
    // Comparisons happen in the database on bound moments.
    Query cnt(db(), "select count(*) from T where V >= :pD1 and V < :pD2");
    // The half-open day 10.03 holds only the 02:30:00.123 value.
    cnt.bind(":pD1", Moment::date(2024, 3, 10)).bind(":pD2", Moment::date(2024, 3, 11));
    EXPECT_EQ(cnt.scalar().toInt(), 1);
}

TEST_P(Storage, TransactionsRollBackUnlessCommittedAndNestAsSavepoints)
{
    db().exec("create table T (V integer)");
    auto count = [&] { return Query(db(), "select count(*) from T").scalar().toInt(); };
    {
        // Leaving the scope without commit rolls the insert back.
        Transaction t(db());
        db().exec("insert into T values (1)");
    }
    EXPECT_EQ(count(), 0);
    {
        Transaction outer(db());
        db().exec("insert into T values (1)");
        {
            // An inner transaction without commit rolls back to its savepoint: row 2 goes, rows 1
            // and 3 stay, giving the sum 4.
            Transaction inner(db());
            db().exec("insert into T values (2)");
            // The inner step fails: only its own rows go.
        }
        {
            Transaction inner(db());
            db().exec("insert into T values (3)");
            inner.commit();
        }
        // Both inner levels have ended, and only the outer one is open.
        EXPECT_EQ(db().transactionDepth(), 1);
        outer.commit();
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(Query(db(), "select sum(V) from T").scalar().toInt(), 4);
    // A failing statement inside a transaction surfaces as DbError and nothing stays.
    EXPECT_THROW(
        {
            Transaction t(db());
            db().exec("insert into T values (10)");
            db().exec("insert into NO_SUCH_TABLE values (1)");
            t.commit();
        },
        DbError);
    // Row 10 went with the failed transaction; rows 1 and 3 remain.
    EXPECT_EQ(count(), 2);
    // DoSQL reports failure as false instead of throwing, and leaves no transaction open either
    // way.
    EXPECT_FALSE(DoSQL(db(), "update NO_SUCH_TABLE set X = 1"));
    EXPECT_TRUE(DoSQL(db(), "insert into T values (5)"));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(Storage, MigrationsAreRecordedAndIdempotent)
{
    // The recorded version equals the last step's version.
    EXPECT_EQ(schemaVersion(db(), kTimesheetScope), timesheetMigrations().back().version);
    // Returns the number of steps applied: 0 when already up to date.
    EXPECT_EQ(migrate(db(), kTimesheetScope, timesheetMigrations(), SystemClock::instance()), 0);
    for (const char *t : {"TABU_PARAMS", "TABU_GEN", "TABU_TKEEPERS", "TABU_TKEEPING", "TABU_DEPCH"})
        EXPECT_TRUE(db().tableExists(t)) << t;
    // The table name is matched in lower case too.
    EXPECT_TRUE(db().columnNames("tabu_params").contains("ERRSTATE"));
    // A failing step is rolled back and not recorded.
    const std::vector<Migration> bad = {{1, "ok", {"create table X1 (A integer)"}},
                                        {2, "broken", {"create table X2 (A integer)", "create tabel X3"}}};
    // The clock has milliseconds, so APPLIED must keep the exact moment.
    const FixedClock clock(Moment::dateTime(2024, 3, 10, 2, 30, 0, 5));
    // Step 2's second statement is not valid SQL: the whole step, X2 included, is rolled back
    // while step 1 stays recorded.
    EXPECT_THROW(migrate(db(), "other", bad, clock), DbError);
    EXPECT_EQ(schemaVersion(db(), "other"), 1);
    EXPECT_TRUE(db().tableExists("X1"));
    EXPECT_FALSE(db().tableExists("X2"));
    // A step records when it was applied by the clock it is given.
    Query applied(db(), "select APPLIED from TABULON_SCHEMA where SCOPE = 'other'");
    applied.exec();
    ASSERT_TRUE(applied.next());
    EXPECT_EQ(applied.moment(0), clock.now());
    // Only one row, for step 1.
    EXPECT_FALSE(applied.next());
}

TEST_P(Storage, TheParameterTableHoldsOneRowAndAnOlderDatabaseKeepsItsFirst)
{
    // Fresh schema: a second row is refused by the schema itself.
    db().exec("insert into TABU_PARAMS (LastRelease, LastBuild) values (1, 1)");
    // The second row is refused by a rule from a later migration step.
    EXPECT_THROW(db().exec("insert into TABU_PARAMS (LastRelease, LastBuild) values (2, 2)"), DbError);
    EXPECT_EQ(Query(db(), "select count(*) from TABU_PARAMS").scalar().toInt(), 1);

    // A database made before the rule, with two rows from two first start-ups.
    ScratchDatabase old(GetParam());
    // Only the first step is applied, so the one-row rule is not there yet.
    migrate(old.db(), kTimesheetScope, {timesheetMigrations().front()}, SystemClock::instance());
    old.db().exec("insert into TABU_PARAMS (LastRelease, LastBuild, NmDay) values (3, 7, 'Я')");
    old.db().exec("insert into TABU_PARAMS (LastRelease, LastBuild, NmDay) values (3, 8, 'X')");
    // The remaining steps keep the first row (LastBuild 7, NmDay 'Я') and drop the other.
    EXPECT_GT(migrate(old.db(), kTimesheetScope, timesheetMigrations(), SystemClock::instance()), 0);
    Query q(old.db(), "select LastBuild, NmDay from TABU_PARAMS");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 7);
    EXPECT_EQ(q.text(1), "Я");
    EXPECT_FALSE(q.next());
}

TEST_P(Storage, ANewerSchemaIsRefusedBeforeAnythingIsWritten)
{
    const int known = timesheetMigrations().back().version;
    // Records a version five steps beyond the ones known.
    Query(db(), "insert into TABULON_SCHEMA (SCOPE, VERSION, DESCRIPTION) values ('timesheet', :v, 'newer')")
        .bind(":v", known + 5).exec();
    // The leading '+' turns both capture-less lambdas into function pointers of one type, so they
    // can share an initializer list. Each call must throw UserError naming the found version, "до"
    // the known one, and the database.
    for (auto call : {+[](Database &d) { migrate(d, kTimesheetScope, timesheetMigrations(), SystemClock::instance()); },
                      +[](Database &d) { checkSchemaNotNewer(d, kTimesheetScope, timesheetMigrations()); }}) {
        try {
            call(db());
            ADD_FAILURE() << "a newer schema was accepted";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.text().contains(QString::number(known + 5))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("до %1").arg(known))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(db().description())) << e.text().toStdString();
        }
    }
    // Another scope is judged by its own steps.
    EXPECT_NO_THROW(checkSchemaNotNewer(db(), kAccessScope, {}));
}

TEST_P(Storage, GeneratorsCountFromOneAndResetOnRequest)
{
    // Draws start at 1, and the generator name is matched in any case.
    EXPECT_EQ(GetGenValue(db(), "TABU_GEN_UID"), 1);
    EXPECT_EQ(GetGenValue(db(), "TABU_GEN_UID"), 2);
    EXPECT_EQ(GetGenValue(db(), "tabu_gen_uid"), 3);
    EXPECT_EQ(GetGenValue(db(), "TABU_GEN_TKeepers"), 1);
    // The reset statement of start-up, as written.
    db().exec("update TABU_GEN set\nVGEN=1\nwhere NGEN='TABU_GEN_UID'");
    EXPECT_EQ(GetGenValue(db(), "TABU_GEN_UID"), 2);
    {
        // Inside a transaction that is rolled back the number is given back too.
        Transaction t(db());
        EXPECT_EQ(GetGenValue(db(), "TABU_GEN_UID"), 3);
    }
    EXPECT_EQ(GetGenValue(db(), "TABU_GEN_UID"), 3);
}

TEST_P(Storage, LongTextsAreClippedToTheirColumn)
{
    Query q(db(), "insert into TABU_TKEEPING (DT, COD_EVENT, COMP, OBJ) values (:pdt, 1, :pcomp, :pobj)");
    // Clipping counts characters: 80 go to 50, and the 8-character prefix plus 300 go to 255 with
    // the prefix kept.
    q.bind(":pdt", Moment::date(2024, 1, 1))
        .bindText(":pcomp", QString(80, u'х'), 50)
        .bindText(":pobj", QStringLiteral("Мар'яна ") + QString(300, u'ї'), 255)
        .exec();
    Query s(db(), "select COMP, OBJ from TABU_TKEEPING");
    s.exec();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text(0), QString(50, u'х'));
    EXPECT_EQ(s.text(1).size(), 255);
    EXPECT_TRUE(s.text(1).startsWith("Мар'яна "));
}

TEST_P(Storage, ASecondReadOnlyConnectionSeesCommittedRowsAndRefusesWrites)
{
    Query(db(), "insert into TABU_TKEEPING (DT, COD_EVENT) values (:pdt, 1)")
        .bind(":pdt", Moment::date(2024, 1, 1))
        .exec();
    // A second, read-only connection to the same database.
    const std::unique_ptr<Database> reader = Database::openReadOnly(db().sameDatabase());
    {
        Transaction open(db());
        Query(db(), "insert into TABU_TKEEPING (DT, COD_EVENT) values (:pdt, 2)")
            .bind(":pdt", Moment::date(2024, 1, 2))
            .exec();
        // The uncommitted row is not seen by the reader.
        EXPECT_EQ(Query(*reader, "select count(*) from TABU_TKEEPING").scalar().toInt(), 1); // not the open one
    }
    // Any write through the reader throws.
    EXPECT_THROW(Query(*reader, "insert into TABU_TKEEPING (DT, COD_EVENT) values (:pdt, 3)")
                     .bind(":pdt", Moment::date(2024, 1, 3))
                     .exec(),
                 DbError);
    // The rollback at the end of the block leaves only the first row.
    EXPECT_EQ(Query(db(), "select count(*) from TABU_TKEEPING").scalar().toInt(), 1);
}

TEST_P(Storage, BulkInsertWritesFullAndPartialBatches)
{
    db().exec(db().dialect().expandDdl("create table T (A integer, B {varchar:20}, C {datetime})"));
    // With batches of 64, 1000 rows make 15 full batches (960) and one of 40 left for flush.
    BulkInsert bulk(db(), "T", {"A", "B", "C"}, 64);
    const Moment base = Moment::dateTime(2024, 3, 1, 8, 0);
    for (int i = 0; i < 1000; ++i) {
        // B is null for multiples of 7 from 0 to 994, which is 143 rows, so count(B) is 857.
        bulk.add(i).add(i % 7 ? QVariant(QStringLiteral("Мар'яна %1").arg(i)) : QVariant());
        bulk.add(base + Duration::minutes(i));
        bulk.endRow();
    }
    bulk.flush();
    EXPECT_EQ(bulk.rowsWritten(), 1000);
    Query q(db(), "select count(*), sum(A), count(B), max(C) from T");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1000);
    // The sum of 0..999 is 499500.
    EXPECT_EQ(q.integer(1), 999 * 1000 / 2);
    EXPECT_EQ(q.integer(2), 1000 - 143);
    EXPECT_EQ(q.moment(3), base + Duration::minutes(999));
    // A row with the wrong number of values is refused before anything is sent.
    BulkInsert bad(db(), "T", {"A", "B", "C"});
    bad.add(1);
    // A row with one value of three is refused when the row ends.
    EXPECT_THROW(bad.endRow(), DbError);
}

TEST_P(Storage, StatementsReusedByTextKeepTheirResultsAndValuesApart)
{
    db().exec("create table T (A integer, B varchar(20))");
    const QString ins = QStringLiteral("insert into T (A, B) values (:pA, :pB)");
    // Enough runs of one text for it to be kept prepared; B bound only the first time
    // of each statement object, so a value left from an earlier object would show.
    for (int i = 0; i < 6; ++i) {
        Query q(db(), ins);
        q.bind(":pA", i);
        if (i == 0)
            q.bind(":pB", QStringLiteral("первый"));
        q.exec();
    }
    EXPECT_EQ(Query(db(), "select count(*) from T where B is null").scalar().toInt(), 5);
    // Two live statements of one text read side by side.
    const QString sel = QStringLiteral("select A from T where A >= :pFrom order by A");
    for (int round = 0; round < 3; ++round) {
        // Two open statements of one text must keep separate cursors: a yields 0..5 and b yields
        // 3..5.
        Query a(db(), sel), b(db(), sel);
        a.bind(":pFrom", 0).exec();
        b.bind(":pFrom", 3).exec();
        for (int want = 0; want < 6; ++want) {
            ASSERT_TRUE(a.next());
            EXPECT_EQ(a.integer(0), want);
            if (want + 3 < 6) {
                ASSERT_TRUE(b.next());
                EXPECT_EQ(b.integer(0), want + 3);
            }
        }
        EXPECT_FALSE(a.next());
        EXPECT_FALSE(b.next());
    }
    // A statement kept from before a schema change gives the table as it is now.
    const QString star = QStringLiteral("select * from T where A = :pA");
    // Three runs of one text before the column is added.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Query(db(), star).bind(":pA", 1).exec().columnCount(), 2);
    db().exec("alter table T add column C integer");
    {
        Query after(db(), star);
        after.bind(":pA", 1).exec();
        EXPECT_EQ(after.columnCount(), 3);
        ASSERT_TRUE(after.next());
        // The new column C reads as NULL.
        EXPECT_TRUE(after.isNull(2));
    }
    // ... and so does one whose table another connection changed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Query(db(), star).bind(":pA", 1).exec().columnCount(), 3);
    // A second connection adds D; this connection must see four columns on the next run.
    Database::open(db().sameDatabase())->exec("alter table T add column D integer");
    EXPECT_EQ(Query(db(), star).bind(":pA", 1).exec().columnCount(), 4);
    EXPECT_EQ(Query(db(), star).bind(":pA", 1).exec().columnCount(), 4);
    // A failed transaction leaves the kept statements usable after its rollback.
    {
        // The first insert succeeds, then three values for two columns throw; leaving the scope
        // rolls row 7 back.
        Transaction t(db());
        Query(db(), ins).bind(":pA", 7).bind(":pB", QStringLiteral("x")).exec();
        EXPECT_THROW(Query(db(), "insert into T (A, B) values (:pA, :pB, 1)").bind(":pA", 1).exec(), DbError);
    }
    // scalar gives the first row, so from 5 it is 5.
    EXPECT_EQ(Query(db(), sel).bind(":pFrom", 5).scalar().toInt(), 5);
    Query(db(), ins).bind(":pA", 8).exec();
    // Six rows from the loop plus 8; row 7 was rolled back.
    EXPECT_EQ(Query(db(), "select count(*) from T").scalar().toInt(), 7);
}

TEST_P(Storage, MomentsReadAsTheyAreStoredWhateverTheColumnHolds)
{
    db().exec(db().dialect().expandDdl("create table T (ID integer, V {datetime}, S {varchar:40})"));
    Query ins(db(), "insert into T (ID, V, S) values (:pID, :pV, :pS)");
    // The text column is read as a moment too: the surrounding spaces are dropped and 07:08 is
    // taken.
    ins.bind(":pID", 1).bind(":pV", Moment::dateTime(2024, 3, 5, 7, 8, 9, 10)).bind(":pS", QStringLiteral(" 2024-03-05 07:08 ")).exec();
    ins.bind(":pID", 2).bind(":pV", Moment::date(2024, 3, 5)).bind(":pS", QStringLiteral("05.03.2024")).exec();
    ins.bind(":pID", 3).bind(":pV", std::optional<Moment>()).bind(":pS", QStringLiteral("")).exec();
    // Trailing words make the text unreadable as a moment.
    ins.bind(":pID", 4).bind(":pV", Moment::date(2024, 3, 5)).bind(":pS", QStringLiteral("2024-03-05 07:08 дня")).exec();
    // Texts of the stored form and near it: a shorter fraction, none, invalid fields.
    const char *texts[] = {"2024-03-05 07:08:09.5", "2024-03-05 07:08:09", "2024-02-30 07:08:09.000",
                           "2024-03-05 24:00:00.000", "2024-03-05 07:08:09.12", "2024-03-05 07:08:0x.000"};
    // IDs 5 to 10 get the six texts in order.
    for (int i = 0; i < 6; ++i)
        ins.bind(":pID", 5 + i).bind(":pV", Moment::date(2024, 3, 5)).bind(":pS", QString::fromUtf8(texts[i])).exec();
    Query q(db(), "select V, S from T order by ID");
    q.exec();
    struct Want {
        std::optional<Moment> v, s;
    };
    // One entry per ID. ".5" reads as 500 ms and ".12" as 120 ms; 30 February, 24:00, "0x",
    // "05.03.2024" and the empty text read as no value.
    const Want want[] = {
        {Moment::dateTime(2024, 3, 5, 7, 8, 9, 10), Moment::dateTime(2024, 3, 5, 7, 8)},
        {Moment::date(2024, 3, 5), std::nullopt},
        {std::nullopt, std::nullopt},
        {Moment::date(2024, 3, 5), std::nullopt},
        {Moment::date(2024, 3, 5), Moment::dateTime(2024, 3, 5, 7, 8, 9, 500)},
        {Moment::date(2024, 3, 5), Moment::dateTime(2024, 3, 5, 7, 8, 9)},
        {Moment::date(2024, 3, 5), std::nullopt},
        {Moment::date(2024, 3, 5), std::nullopt},
        {Moment::date(2024, 3, 5), Moment::dateTime(2024, 3, 5, 7, 8, 9, 120)},
        {Moment::date(2024, 3, 5), std::nullopt},
    };
    for (const Want &w : want) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.moment(0), w.v);
        // Reading by column name gives the same as by index.
        EXPECT_EQ(q.moment("S"), w.s);
        // The same as the generic reading of the value.
        EXPECT_EQ(q.moment(1), Database::fromStorage(q.value(1)));
    }
}

TEST_P(Storage, ConcurrentProcessesNeverDrawTheSameNumber)
{
    // The worker receives driver, host, database, user and draw count in that order.
    const ConnectionParams p = scratch_->params();
    const QString worker = QStringLiteral(GEN_WORKER_PATH);
    std::vector<std::unique_ptr<QProcess>> procs;
    // 4 processes × 150 draws = 600 numbers.
    const int kProcs = 4, kDraws = 150;
    for (int i = 0; i < kProcs; ++i) {
        auto pr = std::make_unique<QProcess>();
        pr->start(worker, {driverName(p.driver), p.hostName, p.database, p.userName, QString::number(kDraws)});
        procs.push_back(std::move(pr));
    }
    QSet<int> seen;
    int total = 0;
    for (auto &pr : procs) {
        // Waits up to 120 s for each process.
        ASSERT_TRUE(pr->waitForFinished(120000));
        ASSERT_EQ(pr->exitCode(), 0) << pr->readAllStandardError().toStdString();
        for (const QByteArray &line : pr->readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            ++total;
            seen.insert(line.toInt());
        }
    }
    EXPECT_EQ(total, kProcs * kDraws);
    // No number may repeat across processes.
    EXPECT_EQ(seen.size(), total) << "a number was handed out twice";
    // The fresh generator gave 1..600, so the next draw is 601.
    EXPECT_EQ(GetGenValue(db(), "TABU_GEN_TSINWORK"), total + 1);
}

// Each engine becomes one instance, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, Storage, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

TEST(Connect, ConnectionStringFormsQuoteOnlyWhatNeedsIt)
{
    // The two versions shown differ in provider name and in the user/password keywords.
    EXPECT_EQ(BuildConnect(2005, "srv\\inst", "vorta_ms", "sa", "pw"),
              "Provider=SQLOLEDB;Data Source=srv\\inst;Initial Catalog=vorta_ms;UID=sa;PWD=pw");
    EXPECT_EQ(BuildConnect(2000, "(local)", "vorta_ms", "", ""),
              "Provider=SQLOLEDB.1;Data Source=(local);Initial Catalog=vorta_ms;User ID=;Password=");
    // A password cannot add a keyword of its own.
    EXPECT_EQ(BuildConnect(2000, "h", "d", "u", "x;Integrated Security=SSPI"),
              "Provider=SQLOLEDB.1;Data Source=h;Initial Catalog=d;User ID=u;Password=\"x;Integrated Security=SSPI\"");
    // In the ODBC form a value with ';' or '}' goes in braces with each '}' doubled: a;b} becomes
    // {a;b}}}.
    ConnectionParams p;
    p.hostName = "srv";
    p.database = "db";
    p.userName = "u";
    p.password = "a;b}";
    EXPECT_TRUE(odbcConnectString(p).contains("PWD={a;b}}};"));
}

TEST(Connect, AsksOnceWritesTheSectionAndReReadsWithTheSecondDefault)
{
    QTemporaryDir dir;
    // Redirected before sqliteFilePath is called below.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    IniFile ini(dir.filePath("t.ini"));
    // A PostgreSQL server that does not answer: the first attempt fails.
    ini.writeString("LoginU", "Driver", "PSQL");
    // Port 1 gives no answer, so the first attempt fails and ask is called.
    ini.writeString("LoginU", "HostName", "127.0.0.1:1");
    ScriptedInteraction ui;
    // The Vorta file exists, so choosing SQLite with an empty database field can open it.
    Database::openSqlite(sqliteFilePath("Vorta"), MissingFile::Create);
    ConnectRequest r{"LoginU", {}, "Vorta", "line", "Нет соединения с БД \"Табулон\"!"};
    int asked = 0;
    QString shownLine;
    // Gets the parameters to edit; returning true makes ConnectDB try them.
    auto ask = [&](ConnectionParams &p, const QString &line, const QString &) {
        ++asked;
        shownLine = line;
        EXPECT_EQ(p.database, "vorta_ms");
        p.driver = DbDriver::SQLite;
        p.database = ""; // confirmed with an empty database field
        p.password = "пароль";
        return true;
    };
    auto db = ConnectDB(ini, r, ask, ui);
    ASSERT_TRUE(db);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shownLine, "line");
    // An empty database field opens the default SQLite file for "Vorta".
    EXPECT_EQ(db->description(), sqliteFilePath("Vorta"));
    // The password reaches the section in its XorEncode form.
    EXPECT_EQ(IniFile(ini.path()).readString("LoginU", "Password"), XorEncode("пароль"));
    EXPECT_TRUE(ui.messages.empty());

    // Cancelled: nothing written, the final message shown.
    ini.writeString("LoginK", "Driver", "PSQL");
    ini.writeString("LoginK", "HostName", "127.0.0.1:1");
    // Snapshot of the file, to show that cancelling writes nothing.
    const QString before = IniFile(ini.path()).text();
    ConnectRequest rk{"LoginK", {}, "Vorta", "line", "Нет соединения с БД \"Ворта\"!"};
    // A refusal from ask makes ConnectDB return nothing and show the request's final message once.
    EXPECT_FALSE(ConnectDB(ini, rk, [](ConnectionParams &, const QString &, const QString &) { return false; }, ui));
    EXPECT_EQ(IniFile(ini.path()).text(), before);
    ASSERT_EQ(ui.texts(), QStringList{"Нет соединения с БД \"Ворта\"!"});

    // An unknown kind of database fails (and asks) instead of opening some SQLite file.
    ini.writeString("LoginK", "Driver", "ORACLE");
    QString shownDetail;
    EXPECT_FALSE(ConnectDB(ini, rk, [&](ConnectionParams &, const QString &, const QString &detail) {
        shownDetail = detail;
        return false;
    }, ui));
    // The detail given to ask names the unknown driver.
    EXPECT_TRUE(shownDetail.contains("ORACLE"));
}

namespace {

// Permission bits of the file, or 0 if stat fails.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

// Watches SQLite open files: the mode each database or journal file has at the very
// moment SQLite has opened it (a file created readable by others and narrowed later can
// be opened by someone else in between, and stays open for him).
struct OpenSpy {
    OpenSpy()
    {
        // Copies the default VFS and replaces only xOpen, which records the mode right after the
        // real open.
        real = sqlite3_vfs_find(nullptr);
        spy = *real;
        spy.zName = "tabu_open_spy";
        // The lambda captures nothing, so it can serve as a C function pointer; that is why `real`
        // is static.
        spy.xOpen = [](sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags) {
            const int rc = real->xOpen(real, name, file, flags, outFlags);
            struct stat st {};
            // name can be null for files SQLite opens without a name.
            if (rc == SQLITE_OK && name && ::stat(name, &st) == 0)
                modes().push_back(st.st_mode & 0777);
            return rc;
        };
        // Registered as the default VFS, so every later open passes through it until destruction.
        sqlite3_vfs_register(&spy, 1);
        modes().clear();
    }
    ~OpenSpy() { sqlite3_vfs_unregister(&spy); }
    static std::vector<mode_t> &modes()
    {
        static std::vector<mode_t> m;
        return m;
    }
    // Static, since the capture-less xOpen can reach only static members.
    static inline sqlite3_vfs *real = nullptr;
    sqlite3_vfs spy{};
};

TEST(SqliteFiles, CreatedOwnerOnlyAndSomeoneElsesFileKeepsItsModeWithOneNotice)
{
    QTemporaryDir dir;
    // With umask 022 a plain create would give 0644; every open must still see 0600, so the mode
    // is set at creation.
    const mode_t oldMask = ::umask(022);
    const QString path = dir.filePath("sub/new.sqlite");
    {
        OpenSpy spy;
        auto db = Database::openSqlite(path, MissingFile::Create);
        EXPECT_TRUE(db->createdFile());
        EXPECT_TRUE(db->notice().isEmpty());
        db->exec("create table T (A integer)");
        EXPECT_EQ(modeOf(path), 0600u);
        // The table write left a -wal file, and it too is owner-only.
        EXPECT_EQ(modeOf(path + "-wal"), 0600u);
        ASSERT_FALSE(OpenSpy::modes().empty());
        for (mode_t m : OpenSpy::modes())
            EXPECT_EQ(m, 0600u) << std::oct << m;
    }
    ::umask(oldMask);

    // A file someone else made readable by others: its mode stays, the user is told once.
    const QString shared = dir.filePath("shared.sqlite");
    // Created, then widened to 0644.
    Database::openSqlite(shared, MissingFile::Create);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
    {
        auto first = Database::openSqlite(shared, MissingFile::Refuse);
        EXPECT_FALSE(first->createdFile());
        // The first open names the path and the mode; a second open in the same run gets no
        // notice.
        EXPECT_TRUE(first->notice().contains(shared)) << first->notice().toStdString();
        EXPECT_TRUE(first->notice().contains("0644")) << first->notice().toStdString();
        auto second = Database::openSqlite(shared, MissingFile::Refuse);
        EXPECT_TRUE(second->notice().isEmpty());
    }
    EXPECT_EQ(modeOf(shared), 0644u);

    // Through ConnectDB the notice reaches the user as a warning.
    const QString other = dir.filePath("other.sqlite");
    Database::openSqlite(other, MissingFile::Create);
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0640), 0);
    IniFile ini(dir.filePath("t.ini"));
    ini.writeString("LoginK", "Database", other);
    ScriptedInteraction ui;
    // No ask function and no driver key. The notice of the 0640 file arrives as the one message.
    ASSERT_TRUE(ConnectDB(ini, ConnectRequest{"LoginK", {}, {}, {}, "x"}, nullptr, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.texts().front().contains(other));
}

TEST(SqliteFiles, OpenErrorsNameTheFileOrServerAndTheCauseAndCreateNothing)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // A folder named like a database file.
    QDir(dir.path()).mkdir("folder.sqlite");
    auto sqlite = [&](const QString &name) {
        ConnectionParams p;
        p.database = dir.filePath(name);
        return p;
    };
    auto pg = [](const QString &host, const QString &database) {
        ConnectionParams p;
        p.driver = DbDriver::PostgreSQL;
        p.hostName = host;
        p.database = database;
        p.userName = "postgres";
        return p;
    };
    struct Case { ConnectionParams params; QStringList says; };
    std::vector<Case> cases = {
        {sqlite("missing.sqlite"), {dir.filePath("missing.sqlite"), "не найден", "init"}},
        {sqlite("folder.sqlite"), {dir.filePath("folder.sqlite"), "не обычный файл"}},
        {sqlite("junk.sqlite"), {dir.filePath("junk.sqlite"), "not a database"}},
        {sqlite("no/such/folder/x.sqlite"), {dir.filePath("no/such/folder/x.sqlite"), "не найден"}},
        {pg("127.0.0.1:1", "tabu_db"), {"tabu_db", "127.0.0.1:1", "refused"}},
        {pg("127.0.0.1:port", "tabu_db"), {"tabu_db", "127.0.0.1:port", "порт"}},
        {pg("(local):1", "tabu_db"), {"tabu_db", "(local):1", "\"localhost\""}},   // the old platform's name
    };
    // The missing-database case is added only when a server is configured.
    const ConnectionParams server = tabu::test::pgServerParams();
    if (!server.hostName.isEmpty())
        cases.push_back({pg(server.hostName, "tabu_no_such_db"), {"tabu_no_such_db", server.hostName, "does not exist"}});
    for (const Case &c : cases) {
        try {
            Database::open(c.params, MissingFile::Refuse);
            ADD_FAILURE() << "opened " << c.params.database.toStdString();
        } catch (const DbError &e) {
            for (const QString &w : c.says)
                EXPECT_TRUE(e.text().contains(w)) << e.text().toStdString() << " lacks " << w.toStdString();
        }
    }
    // With Refuse nothing is created, neither file nor folder, and the junk file is untouched.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.sqlite")));
    EXPECT_FALSE(QFile::exists(dir.filePath("no")));
    EXPECT_EQ(junk.size(), 4096);
}

TEST(Postgres, ConnectionsUseKeepalivesAndAUserTimeout)
{
    const ConnectionParams server = tabu::test::pgServerParams();
    // Skipped when no server is configured.
    if (server.hostName.isEmpty())
        GTEST_SKIP() << "no PostgreSQL cluster";
    auto db = Database::open(server);
    std::map<QString, QString> used = db->connectionOptions();
    // Keepalives are switched on with every tuning value set, and a positive TCP user timeout.
    EXPECT_EQ(used["keepalives"], "1");
    EXPECT_FALSE(used["keepalives_idle"].isEmpty());
    EXPECT_FALSE(used["keepalives_interval"].isEmpty());
    EXPECT_FALSE(used["keepalives_count"].isEmpty());
    EXPECT_GT(used["tcp_user_timeout"].toInt(), 0);
}
