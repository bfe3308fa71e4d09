/*
 * Exercises the start-up path piece by piece. It covers the version check against TABU_PARAMS, the
 * refusal of a newer database or schema, drawing session numbers, the structure upgrade, reading
 * parameters and shut-down. It then runs runStartup as a whole, which goes through connections,
 * schema, version, session and login and reports how it stopped. The engine-parameterised tests
 * work on a ScratchDatabase or a CoreProgram. The StartupSequence tests use SqliteProgram, an INI
 * naming two SQLite files, and drive the dialogs through StartupHooks callbacks that record or
 * refuse what they are asked. The help-page lookup is checked last.
 */
#include "corefixture.h"

#include "base/settings.h"
#include "base/version.h"
#include "core/help.h"
#include "core/startup.h"
#include "core/timekeepers.h"
#include "db/migrations.h"

#include "access/schema.h"

#include <QDir>
#include <QFile>

#include <barrier>
#include <thread>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;
using tabu::test::ScratchDatabase;

class Startup : public ::testing::TestWithParam<db::Engine> {};

TEST_P(Startup, VersionCheckStoresOlderAndHandsNewerToTheUpdater)
{
    ScratchDatabase tab(GetParam());
    db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
    // Returns the stored release, the stored build and whether FNight is null; a null FNight shows
    // that checkVersion wrote only the version columns.
    auto stored = [&] {
        db::Query q(tab.db(), "select LASTRELEASE, LASTBUILD, FNight from TABU_PARAMS");
        q.exec();
        EXPECT_TRUE(q.next());
        return std::make_tuple(int(q.integer(0)), int(q.integer(1)), q.isNull(2));
    };
    // No row: one is inserted holding only release and build; flags read as off.
    VersionCheck v = checkVersion(tab.db(), 5, 20);
    EXPECT_EQ(v.kind, VersionCheck::Continue);
    EXPECT_TRUE(v.stored);
    EXPECT_EQ(stored(), std::make_tuple(5, 20, true));
    EXPECT_FALSE(readParameters(tab.db()).nightOn);
    EXPECT_EQ(readParameters(tab.db()).dismissedUserType, 4);

    // Each case runs on the row the previous case left. After 6.1 is stored, 6.0 and 5.99 are
    // older programs and hand over to the updater without writing, so the row stays at 6.1.
    struct Case { int r, b; VersionCheck::Kind kind; bool stored; int afterR, afterB; };
    const Case cases[] = {
        {5, 20, VersionCheck::Continue, false, 5, 20}, // equal: nothing written
        {5, 21, VersionCheck::Continue, true, 5, 21},  // newer build of this release
        {6, 1, VersionCheck::Continue, true, 6, 1},    // newer release, lower build
        {6, 0, VersionCheck::Updater, false, 6, 1},    // the database's build is one higher
        {5, 99, VersionCheck::Updater, false, 6, 1},   // the database's release is higher
    };
    for (const Case &c : cases) {
        v = checkVersion(tab.db(), c.r, c.b);
        EXPECT_EQ(v.kind, c.kind) << c.r << "." << c.b;
        EXPECT_EQ(v.stored, c.stored) << c.r << "." << c.b;
        EXPECT_EQ(stored(), std::make_tuple(c.afterR, c.afterB, true));
    }
    // However many cases ran, the table still holds one row.
    EXPECT_EQ(db::Query(tab.db(), "select count(*) from TABU_PARAMS").scalar().toInt(), 1);
}

TEST_P(Startup, ProgramsStartingTogetherInsertOneParameterRow)
{
    ScratchDatabase tab(GetParam());
    db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
    const ConnectionParams params = tab.params();
    // Six threads each open their own connection and meet at the barrier, so their checkVersion
    // calls start together on an empty table; even threads pass build 20 and odd threads build 21.
    const int kPrograms = 6;
    for (int round = 0; round < 5; ++round) {
        // The table is emptied each round, so every round races again on inserting the first row.
        tab.db().exec("delete from TABU_PARAMS");
        std::barrier start(kPrograms);
        std::vector<std::thread> programs;
        std::vector<QString> errors(kPrograms);
        for (int i = 0; i < kPrograms; ++i)
            programs.emplace_back([&, i] {
                // Exceptions are caught inside each thread, because one escaping a std::thread
                // function would terminate the process; the test checks the collected texts
                // afterwards.
                try {
                    auto db = db::Database::open(params);
                    start.arrive_and_wait();
                    checkVersion(*db, 5, 20 + i % 2);
                } catch (const std::exception &e) {
                    errors[size_t(i)] = QString::fromUtf8(e.what());
                }
            });
        for (auto &t : programs)
            t.join();
        for (const QString &e : errors)
            EXPECT_TRUE(e.isEmpty()) << e.toStdString();
        // Exactly one row must exist after the race, whichever program inserted it.
        EXPECT_EQ(db::Query(tab.db(), "select count(*) from TABU_PARAMS").scalar().toInt(), 1) << "round " << round;
    }
}

TEST_P(Startup, ADatabaseOfANewerProgramOrSchemaIsRefusedNamingBothVersions)
{
    CoreProgram p(GetParam());
    db::Database &tab = p.tab.db();
    // The database claims release 5, build 20. A program is refused when its release is lower, or
    // when its release is equal and its build lower.
    tab.exec("update TABU_PARAMS set LastRelease = 5, LastBuild = 20");
    auto refusal = [&](int release, int build) {
        try {
            checkNotNewer(p.vorta.db(), tab, release, build);
        } catch (const UserError &e) {
            return e.text();
        }
        return QString();
    };
    EXPECT_EQ(refusal(5, 20), "");
    EXPECT_EQ(refusal(6, 0), "");
    const QString release = refusal(4, 99), build = refusal(5, 19);
    // Each refusal must name both the database's version and the program's version.
    EXPECT_TRUE(release.contains("выпуск 5, сборка 20") && release.contains("выпуск 4, сборка 99")) << release.toStdString();
    EXPECT_TRUE(build.contains("выпуск 5, сборка 20") && build.contains("выпуск 5, сборка 19")) << build.toStdString();

    // An access-schema version one above the highest migration this program knows makes the
    // database newer even though the release matches. The refusal names both numbers and the
    // access-control database.
    const int accessKnown = access::accessMigrations().back().version;
    db::Query(p.vorta.db(), "insert into TABULON_SCHEMA (SCOPE, VERSION) values ('access', :v)").bind(":v", accessKnown + 1).exec();
    const QString schema = refusal(5, 20);
    EXPECT_TRUE(schema.contains(QString::number(accessKnown + 1)) && schema.contains(QString::number(accessKnown)))
        << schema.toStdString();
    EXPECT_TRUE(schema.contains("\"Ворта\"")) << schema.toStdString();
}

TEST_P(Startup, SessionNumberAboveTenMillionIsKeptAndTheGeneratorReset)
{
    ScratchDatabase tab(GetParam());
    db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
    EXPECT_EQ(drawSessionNumber(tab.db()), 1);
    // With the generator at 10000000, the next draw, 10000001, is still returned, and the
    // generator is reset so that the draw after it gives 2.
    tab.db().exec("update TABU_GEN set VGEN = 10000000 where NGEN = 'TABU_GEN_UID'");
    EXPECT_EQ(drawSessionNumber(tab.db()), 10000001);
    EXPECT_EQ(drawSessionNumber(tab.db()), 2);
}

TEST_P(Startup, StructureUpgradeAddsErrStateOrSaysTheStructureIsOld)
{
    ScratchDatabase tab(GetParam());
    // A bare TABU_PARAMS without ErrState: upgradeStructure adds the column without a message, and
    // the existing row reads 0 in it.
    tab.db().exec("create table TABU_PARAMS (FNight varchar(1), TFire integer)");
    tab.db().exec("insert into TABU_PARAMS (FNight, TFire) values ('1', null)");
    ScriptedInteraction ui;
    upgradeStructure(tab.db(), ui);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(db::Query(tab.db(), "select ErrState from TABU_PARAMS").scalar().toString(), "0");
    upgradeStructure(tab.db(), ui); // present: nothing happens
    EXPECT_TRUE(ui.messages.empty());

    ScratchDatabase view(GetParam());
    // A view cannot take a new column, so the upgrade fails and the only effect is a message
    // asking for the field.
    view.db().exec("create view TABU_PARAMS as select 1 as X");
    upgradeStructure(view.db(), ui);
    EXPECT_EQ(ui.texts(), QStringList{"Структура БД устарела! Необходимо добавить поле ErrState в таблицу TABU_PARAMS."});
}

TEST_P(Startup, ParametersFollowTheirFlags)
{
    CoreProgram p(GetParam());
    db::Database &tab = p.tab.db();
    // FNight is off, so the night begin and length read as zero durations. A null TFire reads as
    // 4. Evening times are stored as times on the zero date and come back as 18 and 4 hours.
    tab.exec("update TABU_PARAMS set FNight = '0', TFire = null, FEven = '1', EBeg = '1899-12-30 18:00:00.000', "
             "EAll = '1899-12-30 04:00:00.000', EName = 'Вечер', NmWEnd = 'В'");
    const Parameters par = readParameters(tab);
    EXPECT_FALSE(par.nightOn);
    EXPECT_EQ(par.nightBegin, Duration());
    EXPECT_EQ(par.nightLength, Duration());
    EXPECT_EQ(par.dismissedUserType, 4);
    EXPECT_TRUE(par.eveningOn);
    EXPECT_EQ(par.eveningBegin, Duration::hours(18));
    EXPECT_EQ(par.eveningLength, Duration::hours(4));
    EXPECT_EQ(par.eveningName, "Вечер");
    EXPECT_EQ(par.weekendCode, "В");
}

TEST_P(Startup, ShutDownRecordsTheEndAndRemovesOnlyThisSessionsRows)
{
    CoreProgram p(GetParam());
    Session &s = p.session;
    // The keeper is filled in by hand, without a login, so that shutDown has an identity for its
    // end record.
    s.keeper.code = 1;
    s.keeper.nick = "admin";
    s.keeper.fullName = "Старший табельщик";
    // Two rows share U_ID 77 and one has 78. Afterwards only one row may remain, so both rows for
    // 77 must go while the row for 78 stays.
    p.vorta.db().exec("insert into DepCh (U_ID, DEPARTMENT_ID) values (77, 12), (77, 14), (78, 12)");
    shutDown(s);
    EXPECT_EQ(db::Query(p.vorta.db(), "select count(*) from DepCh").scalar().toInt(), 1);
    db::Query q(p.tab.db(), "select COD_EVENT, EVENT_, OBJ, COMP from TABU_TKEEPING");
    q.exec();
    ASSERT_TRUE(q.next());
    // Code 8 is the end-of-work record, naming the keeper as full name with the nick and the
    // fixture's workstation.
    EXPECT_EQ(q.integer(0), 8);
    EXPECT_EQ(q.text(1), "Завершение работы оператора");
    EXPECT_EQ(q.text(2), "Старший табельщик (admin)");
    EXPECT_EQ(q.text(3), "ws-01");
    q.finish();
    // The timesheet connection is gone: the record fails, the rest is skipped, no throw.
    p.vorta.db().exec("insert into DepCh (U_ID, DEPARTMENT_ID) values (77, 12)");
    p.tab.db().close();
    shutDown(s);
    // The re-inserted row for U_ID 77 is still there, which shows the DepCh delete was not reached
    // after the failed record.
    EXPECT_EQ(db::Query(p.vorta.db(), "select count(*) from DepCh where U_ID = 77").scalar().toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Startup, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

namespace {

// An INI naming two SQLite files in a temporary folder; the files exist (empty), as
// tabulon-cli init leaves them.
struct SqliteProgram {
    // Writes the LoginK section for the access-control file and the LoginU section for the
    // timesheet file. It reuses one ConnectionParams with only the path changed, and opening each
    // with MissingFile::Create leaves an empty file behind.
    SqliteProgram()
    {
        p.ini = IniFile(dir.filePath("Tabulon.INI"));
        ConnectionParams c;
        c.database = dir.filePath("vorta.sqlite");
        writeConnection(p.ini, ini::kLoginK, c);
        db::Database::open(c, db::MissingFile::Create);
        c.database = dir.filePath("tab.sqlite");
        writeConnection(p.ini, ini::kLoginU, c);
        db::Database::open(c, db::MissingFile::Create);
    }
    // dir is declared before p, so p, whose INI and databases live in that folder, is destroyed
    // before the folder is removed.
    QTemporaryDir dir;
    Program p;
};

} // namespace

TEST(StartupSequence, ConnectsUpgradesChecksVersionDrawsSessionAndLogsIn)
{
    SqliteProgram sp;
    FixedClock clock(Moment::dateTime(2024, 3, 14, 9, 0));
    // The session's clock pointer is set before start-up; the login hook later hands it to
    // setUpDatabases.
    sp.p.session.clock = &clock;
    ScriptedInteraction ui;
    QStringList steps;
    StartupHooks hooks;
    hooks.stepDone = [&](const QString &s) { steps << s; };
    // The login hook is where the fresh databases get their senior timekeeper. setUpDatabases
    // creates it with a known password, and then a real LoginService logs in as code 1 with that
    // password.
    hooks.login = [&](Session &s) {
        // A fresh database has its senior timekeeper once set up.
        setUpDatabases(*s.vorta, *s.timesheet, "secret12", *s.clock);
        ScriptedInteraction loginUi;
        LoginService login(s, loginUi);
        login.open();
        return login.connect(1, "secret12") == LoginService::Outcome::LoggedIn;
    };
    // Both files exist and open, so a connection dialog must never be asked for.
    hooks.askConnection = [](ConnectionParams &, const QString &, const QString &) {
        ADD_FAILURE() << "no dialog expected";
        return false;
    };
    const StartupResult r = runStartup(sp.p, ui, hooks);
    ASSERT_EQ(r.kind, StartupResult::Ready) << ui.texts().join(';').toStdString();
    const Session &s = sp.p.session;
    // The first session number drawn from a new generator is 1, and logging in as code 1 gives the
    // administrator's nick.
    EXPECT_EQ(s.sessionId, 1);
    EXPECT_EQ(s.keeper.nick, "admin");
    EXPECT_TRUE(s.plantsKnown);
    EXPECT_FALSE(s.fullDepartmentNames);
    // The version check found no parameter row and inserted one holding only the
    // version: every flag reads as off.
    EXPECT_FALSE(s.params.nightOn);
    EXPECT_EQ(s.params.dismissedUserType, 4);
    EXPECT_EQ(s.versionText(), QString::fromLatin1(version::kText));
    EXPECT_FALSE(s.hostName.isEmpty());
    // The step hook must have been called once per stage, in this order, with login last.
    EXPECT_EQ(steps, (QStringList{"connections", "schema", "version", "session", "login"}));
    // The version check stored this program's build in the row it inserted.
    EXPECT_EQ(db::Query(*s.timesheet, "select LASTBUILD from TABU_PARAMS").scalar().toInt(), version::kBuild);
}

TEST(StartupSequence, FailuresEndWithTheirMessage)
{
    {
        // A newer database and no updater configured.
        SqliteProgram sp;
        {
            ConnectionParams c;
            c.database = sp.dir.filePath("tab.sqlite");
            auto db = db::Database::open(c);
            db::migrate(*db, db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
            // The stored release is one above this program's, so the check hands over to the
            // updater. No updater is configured, so runStartup stops with UpdaterMissing before
            // login.
            db->exec(QStringLiteral("insert into TABU_PARAMS (LastRelease, LastBuild) values (%1, 0)").arg(version::kRelease + 1));
        }
        ScriptedInteraction ui;
        StartupHooks hooks;
        hooks.login = [](Session &) { ADD_FAILURE() << "no login expected"; return false; };
        EXPECT_EQ(runStartup(sp.p, ui, hooks).kind, StartupResult::UpdaterMissing);
        EXPECT_EQ(ui.texts(), QStringList{"Не удалось запустить программу обновления версии. Файл Tabupgrade.exe не найден!"});
        // On this way out both connections are closed and the program's pointers cleared.
        EXPECT_EQ(sp.p.vorta, nullptr);
        EXPECT_EQ(sp.p.timesheet, nullptr);
    }
    {
        // The access-control server does not answer; the dialog corrects it once.
        SqliteProgram sp;
        // PostgreSQL on port 1 of the local host refuses the connection, so the dialog hook is
        // called. It switches the parameters to the SQLite file and returns true, and start-up
        // goes on to login.
        sp.p.ini.writeString("LoginK", "Driver", "PSQL");
        sp.p.ini.writeString("LoginK", "HostName", "127.0.0.1:1");
        ScriptedInteraction ui;
        StartupHooks hooks;
        int asked = 0;
        const QString good = sp.dir.filePath("vorta.sqlite");
        hooks.askConnection = [&](ConnectionParams &c, const QString &line, const QString &) {
            ++asked;
            EXPECT_EQ(line, "Нет соединения с БД \"Ворта\"!  Укажите параметры подключения:");
            c.driver = DbDriver::SQLite;
            c.database = good;
            return true;
        };
        // The login hook returns false, so start-up ends with LoginCancelled after a single dialog
        // and without any message.
        hooks.login = [](Session &) { return false; };
        EXPECT_EQ(runStartup(sp.p, ui, hooks).kind, StartupResult::LoginCancelled);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(sp.p.vorta, nullptr); // closed after the cancelled login
    }
    {
        SqliteProgram sp;
        // The same unreachable server is set for the timesheet database. The hook declines the
        // dialog, so start-up gives up with NoTimesheetDb and shows the fixed line.
        sp.p.ini.writeString("LoginU", "Driver", "PSQL");
        sp.p.ini.writeString("LoginU", "HostName", "127.0.0.1:1");
        ScriptedInteraction ui;
        StartupHooks hooks;
        hooks.askConnection = [](ConnectionParams &, const QString &, const QString &) { return false; };
        EXPECT_EQ(runStartup(sp.p, ui, hooks).kind, StartupResult::NoTimesheetDb);
        EXPECT_EQ(ui.texts(), QStringList{"Нет соединения с БД \"Табулон\"!"});
    }
}

TEST(StartupSequence, ANewerSchemaStopsTheStartBeforeAnythingIsWritten)
{
    SqliteProgram sp;
    {
        ConnectionParams c;
        c.database = sp.dir.filePath("tab.sqlite");
        auto db = db::Database::open(c);
        db::migrate(*db, db::kTimesheetScope, db::timesheetMigrations(), SystemClock::instance());
        // The stored version is one build older than this program, so a version check would write
        // the new build; the timesheet schema version 999 must stop the start before that.
        db->exec(QStringLiteral("insert into TABU_PARAMS (LastRelease, LastBuild) values (%1, %2)")
                     .arg(version::kRelease).arg(version::kBuild - 1));
        db->exec(QStringLiteral("insert into TABULON_SCHEMA (SCOPE, VERSION) values ('timesheet', 999)"));
    }
    ScriptedInteraction ui;
    StartupHooks hooks;
    hooks.login = [](Session &) { ADD_FAILURE() << "no login expected"; return false; };
    // A schema newer than the program ends the start as NoTimesheetDb with a single message naming
    // 999.
    EXPECT_EQ(runStartup(sp.p, ui, hooks).kind, StartupResult::NoTimesheetDb);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.texts().front().contains("999")) << ui.texts().front().toStdString();
    ConnectionParams c;
    c.database = sp.dir.filePath("tab.sqlite");
    auto db = db::Database::open(c);
    // LastBuild still holds the older build, so nothing was written before the refusal.
    EXPECT_EQ(db::Query(*db, "select LastBuild from TABU_PARAMS").scalar().toInt(), version::kBuild - 1);

    // When the program is older too, the updater takes over as before.
    db->exec(QStringLiteral("update TABU_PARAMS set LastRelease = %1").arg(version::kRelease + 1));
    ScriptedInteraction ui2;
    // With the stored release now ahead as well, the version route wins over the schema refusal
    // and start-up reports UpdaterMissing.
    EXPECT_EQ(runStartup(sp.p, ui2, hooks).kind, StartupResult::UpdaterMissing);
    EXPECT_EQ(ui2.texts(), QStringList{"Не удалось запустить программу обновления версии. Файл Tabupgrade.exe не найден!"});
}

TEST(StartupSequence, AMissingIniOrDatabaseFileIsAnErrorAndNothingIsCreated)
{
    QTemporaryDir dir;
    StartupHooks hooks;
    hooks.login = [](Session &) { ADD_FAILURE() << "no login expected"; return false; };
    {
        // A named INI file that is not there.
        Program p;
        // Opened with the extra true argument, the absent file is an error: start-up ends with
        // BadIni and the message names the path.
        p.ini = IniFile(dir.filePath("named.ini"), true);
        ScriptedInteraction ui;
        EXPECT_EQ(runStartup(p, ui, hooks).kind, StartupResult::BadIni);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.texts().front().contains(dir.filePath("named.ini"))) << ui.texts().front().toStdString();
    }
    {
        // An INI naming database files that do not exist: the dialog hears which one.
        Program p;
        // Only the LoginK section is written, naming a file that does not exist. The dialog hook
        // receives a detail text with that path and declines, so start-up ends with NoAccessDb.
        p.ini = IniFile(dir.filePath("Tabulon.INI"));
        ConnectionParams c;
        c.database = dir.filePath("vorta.sqlite");
        writeConnection(p.ini, ini::kLoginK, c);
        QString detail;
        hooks.askConnection = [&](ConnectionParams &, const QString &, const QString &d) {
            detail = d;
            return false;
        };
        ScriptedInteraction ui;
        EXPECT_EQ(runStartup(p, ui, hooks).kind, StartupResult::NoAccessDb);
        EXPECT_TRUE(detail.contains(dir.filePath("vorta.sqlite"))) << detail.toStdString();
        EXPECT_EQ(ui.texts(), QStringList{"Нет соединения с БД \"Ворта\"!"});
    }
    // The folder holds only the INI written above, so start-up created no database file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tabulon.INI"});
}

TEST(Help, PagesByContextWithTheMessagesForWhatIsMissing)
{
    QTemporaryDir dir;
    // While the help folder is missing, every lookup reports the file as not found.
    EXPECT_EQ(findHelpPage(dir.filePath("help"), 100).message, "Файл помощи не найден!");
    QDir(dir.path()).mkdir("help");
    // Once the folder exists, a context with no page reports the topic as missing, and context 0
    // reports help as unavailable.
    EXPECT_EQ(findHelpPage(dir.filePath("help"), 100).message, "Топик не найден!");
    EXPECT_EQ(findHelpPage(dir.filePath("help"), 0).message, "Help-файл не доступен!");
    QFile f(dir.filePath("help/100.html"));
    f.open(QIODevice::WriteOnly);
    f.write("<html></html>");
    f.close();
    // A page named after the context number inside the folder is found and returned by its path.
    EXPECT_EQ(findHelpPage(dir.filePath("help"), 100).path, dir.filePath("help/100.html"));
    // helpFolder appends the help folder to a program folder given with a trailing slash.
    EXPECT_EQ(helpFolder(dir.path() + "/"), dir.filePath("help"));
}
