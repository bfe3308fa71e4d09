/*
 * Runs the kiosk start-up and its parts against the fixture on each engine from testEngines. The
 * parts covered are finding the host's terminal, the version check, the connection dialog,
 * operator login and cards, door levels, the settings form and the watchdog. The start-up is
 * driven through KioskStartupHooks, which supply the host name, the login, the updater start and
 * the connection dialog. ScriptedInteraction records each message shown, so a test compares the
 * result kind and the shown texts.
 */
#include "kioskfixture.h"
#include "scopedenv.h"

#include "base/scramble.h"
#include "kiosk/kiosksettings.h"
#include "kiosk/kioskstartup.h"
#include "kiosk/operators.h"
#include "kiosk/terminal.h"
#include "kiosk/watchdog.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::kiosk;
using tabu::test::KioskFixture;

namespace {

// Parameterised by database engine; the instantiation at the end of the file runs it on each one.
class Kiosk : public ::testing::TestWithParam<db::Engine> {};

// A start-up that logs the fixture's operator in with the right password.
KioskStartupHooks loggingInHooks(const QString &host = QStringLiteral("KIOSK-01"))
{
    // The host defaults to upper case while the terminal row says kiosk-01, so every start-up
    // through these hooks also exercises the case-insensitive match.
    KioskStartupHooks h;
    h.hostName = [host] { return host; };
    h.login = [](KioskSession &s) {
        // The fixture has one operator, so the first in the list is orlova unless a test adds
        // others.
        const auto ops = listOperators(*s.timesheet);
        OperatorLogin login(s);
        return !ops.isEmpty()
               && login.attempt(&ops.first(), QStringLiteral("pass-1")) == OperatorLogin::Outcome::Success;
    };
    // Returning false reports that no updater could be started.
    h.startUpdater = [](const ProgramCommand &) { return false; };
    return h;
}

QString stored(db::Database &db, const QString &sql)
{
    // Returns the first column of the first row, as text.
    return db::Query(db, sql).scalar().toString();
}

} // namespace

TEST_P(Kiosk, StartsOnTheTerminalOfItsHostInAnyLetterCase)
{
    KioskFixture f(GetParam());
    // A second terminal of the same computer sorts after the first by name; another
    // computer's terminal with a Cyrillic name in other letter case.
    f.tab.db().exec("insert into TABU_TERMINAL (CODE, NAIM, COMP, SNS_N) values (2, 'Холл', 'KIOSK-01', 102)");
    f.tab.db().exec(
        "insert into TABU_TERMINAL (CODE, NAIM, COMP, SNS_N, LEVEL_KD) values (3, 'Склад', 'киоск-склад', 103, 3)");
    struct Case {
        const char *host;
        int code;
    };
    // The match ignores letter case for Latin and Cyrillic alike. A host with no terminal gives no
    // result, counted here as code 0.
    for (const Case c : {Case{"kiosk-01", 1}, Case{"Kiosk-01", 1}, Case{"КИОСК-СКЛАД", 3}, Case{"kiosk-02", 0}}) {
        const auto t = findTerminal(f.tab.db(), QString::fromUtf8(c.host));
        EXPECT_EQ(t ? t->code : 0, c.code) << c.host;
    }

    ScriptedInteraction ui;
    const KioskStartupResult r = runKioskStartup(f.session, ui, loggingInHooks());
    ASSERT_EQ(r.kind, KioskStartupResult::Ready) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(f.session.terminal.name, "Киоск проходной");
    // door is the terminal's reader number 101 from SNS_N; terminalDoorNumber below is 11, the
    // door row that has that reader.
    EXPECT_EQ(f.session.terminal.door, 101);
    EXPECT_EQ(f.session.serverName, "acs-server");
    // The server name from COMPTAB, with the service name appended after a slash.
    EXPECT_EQ(f.session.messagingTarget(), "acs-server/vorta_srv");
    EXPECT_EQ(f.session.op.nick, "orlova");
    EXPECT_EQ(f.session.op.fullName, "Орлова Анна Петровна");
    // Card 501 is the one valid at the fixed moment; card 500 had already ended.
    EXPECT_EQ(f.session.op.card, 501);
    EXPECT_EQ(f.session.op.cardCode, "0000ABCD");
    EXPECT_EQ(f.session.doorList, (QList<int>{10, 11, 12, 13}));
    EXPECT_EQ(f.session.terminal.access.firstDoor, 9);
    EXPECT_EQ(f.session.terminal.access.terminalDoorNumber, 11);
    // Without the 256-level row in VERSIONTAB there are 32 levels. ACC 0b101 of door 11 sets the
    // first and third characters of the mask.
    EXPECT_EQ(f.session.terminal.access.levelCount, 32);
    EXPECT_EQ(f.session.terminal.access.levelMask, QString("101") + QString(29, '0'));
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(f.session.logPath()));
    // Event 7 is written at login, with the operator's nick.
    EXPECT_EQ(stored(f.tab.db(), "select NickName from TABU_TKEEPING where COD_EVENT = 7"), "orlova");

    // An unknown computer ends the start-up with the system's warning.
    KioskFixture g(GetParam());
    ScriptedInteraction ui2;
    // A second fixture is needed because f's session has already started and holds open
    // connections.
    EXPECT_EQ(runKioskStartup(g.session, ui2, loggingInHooks("ws-77")).kind, KioskStartupResult::TerminalNotFound);
    EXPECT_EQ(ui2.texts(), QStringList{"Компьютер ws-77 НЕ найден в справочнике мобильных терминалов!\r"
                                       "Добавьте компьютер в справочник из программы \"Табулон\"."});
    // After this warning no timesheet connection is kept.
    EXPECT_FALSE(g.session.timesheet);
}

TEST_P(Kiosk, VersionCheckRecordsNewerProgramsAndEndsOnANewerDatabase)
{
    KioskFixture f(GetParam());
    db::Database &t = f.tab.db();
    auto row = [&] {
        db::Query q(t, "select LastRelease, LastBuild from TABU_SMTP_PARAM");
        q.exec();
        EXPECT_TRUE(q.next());
        return std::make_pair(int(q.integer(0)), int(q.integer(1)));
    };
    // The first kiosk starts the row with its own numbers.
    KioskVersionCheck v = checkKioskVersion(t, 3, 7);
    EXPECT_EQ(v.kind, KioskVersionCheck::Continue);
    EXPECT_TRUE(v.stored);
    EXPECT_EQ(row(), std::make_pair(3, 7));

    struct Case {
        int r, b;
        const char *doUpdate;
        KioskVersionCheck::Kind kind;
        std::pair<int, int> after;
    };
    // Each case runs against the row left by the one before. An equal or newer version records
    // itself and continues. An older one asks for the updater when DoUpdate is '1' and reports
    // Newer when it is '0' or '2'. The row never goes back, so (3, 9) survives the older kiosks,
    // and release 2 counts as older whatever its build.
    const Case cases[] = {
        {3, 7, "1", KioskVersionCheck::Continue, {3, 7}},
        {3, 9, "1", KioskVersionCheck::Continue, {3, 9}}, // newer build recorded
        {3, 8, "1", KioskVersionCheck::StartUpdater, {3, 9}},
        {2, 99, "0", KioskVersionCheck::Newer, {3, 9}}, // automatic update off
        {3, 8, "2", KioskVersionCheck::Newer, {3, 9}},  // HTTP mode: the updater is started by hand
    };
    for (const Case &c : cases) {
        db::Query(t, "update TABU_SMTP_PARAM set DoUpdate = :d").bind(":d", QString(c.doUpdate)).exec();
        v = checkKioskVersion(t, c.r, c.b);
        EXPECT_EQ(v.kind, c.kind) << c.r << "." << c.b;
        EXPECT_EQ(row(), c.after) << c.r << "." << c.b;
    }
    // Every check works on the one row; none of them adds a second.
    EXPECT_EQ(db::Query(t, "select count(*) from TABU_SMTP_PARAM").scalar().toInt(), 1);

    // The whole start-up: a newer version without automatic update is named before the
    // kiosk ends; with it, the updater is asked for and the kiosk ends too.
    db::Query(t, "update TABU_SMTP_PARAM set LastRelease = 999, DoUpdate = '0'").exec();
    ScriptedInteraction ui;
    int updaterCalls = 0;
    KioskStartupHooks h = loggingInHooks();
    h.startUpdater = [&](const ProgramCommand &) {
        ++updaterCalls;
        return true;
    };
    EXPECT_EQ(runKioskStartup(f.session, ui, h).kind, KioskStartupResult::NewerVersion);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains("выпуск 999")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(updaterCalls, 0);

    db::Query(t, "update TABU_SMTP_PARAM set DoUpdate = '1'").exec();
    ScriptedInteraction ui2;
    // The same session starts again, and DoUpdate '1' now sends it once to the updater hook.
    EXPECT_EQ(runKioskStartup(f.session, ui2, h).kind, KioskStartupResult::UpdaterStarted);
    EXPECT_EQ(updaterCalls, 1);
    h.startUpdater = [](const ProgramCommand &) { return false; };
    ScriptedInteraction ui3;
    // When the hook fails, the result is UpdaterMissing with a single message naming the updater
    // file.
    EXPECT_EQ(runKioskStartup(f.session, ui3, h).kind, KioskStartupResult::UpdaterMissing);
    EXPECT_EQ(ui3.texts(),
              QStringList{"Не удалось запустить программу обновления версии. Файл Tabupdate.exe не найден!"});
}

TEST_P(Kiosk, NoDBParamNeverOffersTheConnectionDialog)
{
    for (const bool suppressed : {false, true}) {
        KioskFixture f(GetParam());
        // The timesheet section names a database that does not exist.
        ConnectionParams bad = f.tab.params();
        // SQLite takes a file path in the temporary folder and the other engine a database name;
        // either way nothing exists there.
        bad.database = GetParam() == db::Engine::SQLite ? f.dir.filePath("nowhere.sqlite")
                                                        : QStringLiteral("tabu_no_such_db");
        writeConnection(f.session.ini, "LoginU", bad);
        if (suppressed)
            f.session.ini.writeInteger("Login", "NoDBParam", 1);
        int asked = 0;
        KioskStartupHooks h = loggingInHooks();
        // Returning false declines the dialog, so the start-up gives up on the timesheet database.
        h.askConnection = [&](ConnectionParams &, const QString &line, const QString &) {
            ++asked;
            EXPECT_EQ(line, "Нет соединения с БД " + bad.database + "!");
            return false;
        };
        ScriptedInteraction ui;
        EXPECT_EQ(runKioskStartup(f.session, ui, h).kind, KioskStartupResult::NoTimesheetDb);
        // NoDBParam 1 skips the dialog, yet both runs show the same single message.
        EXPECT_EQ(asked, suppressed ? 0 : 1);
        EXPECT_EQ(ui.texts(), QStringList{"Нет соединения с БД " + bad.database + "!"});
    }
}

TEST_P(Kiosk, OperatorLoginAllowsThreeTriesAndReplacesAnOldPassword)
{
    KioskFixture f(GetParam());
    f.addOperator(3, 2, "elkin", XorEncode("старый-1")); // the old scrambled form
    f.addOperator(4, 3, "belov", QString());             // no password at all
    // listOperators and the logins below need the session's own connections.
    f.connect();
    const auto ops = listOperators(*f.session.timesheet);
    // Ordered by surname in Russian order: Белов, Ёлкин, Орлова.
    ASSERT_EQ(ops.size(), 3);
    EXPECT_EQ(ops[0].nick, "belov");
    EXPECT_EQ(ops[1].nick, "elkin");
    EXPECT_EQ(ops[2].fullName, "Орлова Анна Петровна");
    // Returns the list index of the nick, here 2, and 0 for a nick not in the list.
    EXPECT_EQ(preselectedOperator(ops, "orlova"), 2);
    EXPECT_EQ(preselectedOperator(ops, "gone"), 0);

    using O = OperatorLogin::Outcome;
    {
        // One OperatorLogin object counts the tries. Two wrong ones still leave the third, which
        // succeeds and makes code 2 the session's operator.
        OperatorLogin login(f.session);
        EXPECT_EQ(login.attempt(nullptr, "x"), O::NoOperator);
        EXPECT_EQ(login.attempt(&ops[2], "wrong"), O::WrongPassword);
        EXPECT_EQ(login.attempt(&ops[2], ""), O::WrongPassword);
        EXPECT_EQ(login.attempt(&ops[2], "pass-1"), O::Success) << "the third try still counts";
        EXPECT_EQ(f.session.op.code, 2);
    }
    {
        OperatorLogin login(f.session);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(login.attempt(&ops[1], "pass-1"), O::WrongPassword);
        // The third wrong try gives Cancelled instead of WrongPassword.
        EXPECT_EQ(login.attempt(&ops[1], "pass-1"), O::Cancelled);
        EXPECT_EQ(f.session.op.code, 2) << "a cancelled login keeps the operator before";
    }
    // An operator without a password is never let in, not even with an empty one.
    OperatorLogin empty(f.session);
    EXPECT_EQ(empty.attempt(&ops[0], ""), O::WrongPassword);

    // The old form is accepted once and replaced by a hash; the next login checks the hash.
    OperatorLogin old(f.session);
    // Success also switches the session to elkin and records his nick as TimeKeeper in the INI.
    EXPECT_EQ(old.attempt(&ops[1], "старый-1"), O::Success);
    const QString now = stored(*f.session.timesheet, "select PASSW from TABU_TMOBILE where CODE = 3");
    EXPECT_TRUE(core::isPasswordHash(now)) << now.toStdString();
    EXPECT_TRUE(checkOperatorPassword(*f.session.timesheet, 3, "старый-1"));
    // The stored hash is of the plain password, so the scrambled text no longer matches.
    EXPECT_FALSE(checkOperatorPassword(*f.session.timesheet, 3, XorEncode("старый-1")));
    EXPECT_EQ(f.session.ini.readString("Login", "TimeKeeper"), "elkin");
    // The change of operator wrote the end of the first and the start of the second.
    db::Query q(*f.session.timesheet,
                "select COD_EVENT, NickName, OBJ from TABU_TKEEPING where COD_EVENT in (7, 8) order by CODE");
    q.exec();
    QStringList events;
    while (q.next())
        events << q.text(0) + ":" + q.text(1) + ":" + q.text(2);
    // The first 7 comes from the successful login in the first block; the failed and cancelled
    // tries wrote no events.
    EXPECT_EQ(events, (QStringList{"7:orlova:Орлова Анна Петровна (orlova)", "8:orlova:Орлова Анна Петровна (orlova)",
                                   "7:elkin:Ёлкин Олег Ильич (elkin)"}));
}

TEST_P(Kiosk, OperatorCardIsCheckedAgainstTheCardsOfTheDay)
{
    KioskFixture f(GetParam());
    f.connect();
    f.addOperator(3, 2, "elkin", core::hashPassword("x-1"));
    // Ёлкин's card 600 is blocked; Белов's card 700 is valid but not in CLITAB.
    db::Query(f.vorta.db(), "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (2, 600, :s, 0)")
        .bind(":s", Moment::date(2023, 1, 1))
        .exec();
    db::Query(f.vorta.db(), "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (3, 700, :s, 1)")
        .bind(":s", Moment::date(2023, 1, 1))
        .exec();
    // Card 501 starts later than the earlier moment, so there the ended card 500 is in force.
    // Ёлкин's only card has status 0 and gives 0.
    EXPECT_EQ(findOperatorCard(*f.session.vorta, 1, f.clock.now()), 501);
    EXPECT_EQ(findOperatorCard(*f.session.vorta, 1, Moment::date(2022, 6, 1)), 500);
    EXPECT_EQ(findOperatorCard(*f.session.vorta, 2, f.clock.now()), 0);

    // With card 0 the operator has no card for the day, and the message says so.
    f.session.op = OperatorState{3, 2, "elkin", "Ёлкин Олег Ильич", 0, {}};
    EXPECT_EQ(
        checkOperatorCard(f.session),
        "Оператор elkin, на сегодняшний день в Картовед вам не выдана карта! Вы не сможете подтверждать "
        "регистрацию других сотрудников.\rОбратитесь к администратору программы, возможно ваша карта заблокирована.");
    // Card 700 is valid in HIST_PCARD but has no CLITAB row, so the check reports that and clears
    // the card to 0.
    f.session.op = OperatorState{5, 3, "belov", "Белов Юрий", 700, {}};
    EXPECT_EQ(checkOperatorCard(f.session),
              "Оператор belov, ваша карта не найдена в системе Ворта! Вы не сможете подтверждать регистрацию "
              "других сотрудников.\rОбратитесь к администратору программы.");
    EXPECT_EQ(f.session.op.card, 0);
}

TEST(KioskUnit, HoldIntervalFallsBackToTwentySeconds)
{
    // A plain value is kept as given; -1 and 86,400,000 both fall back to 20,000 ms.
    EXPECT_EQ(holdIntervalMs(5000), 5000);
    EXPECT_EQ(holdIntervalMs(-1), 20000);
    EXPECT_EQ(holdIntervalMs(86'400'000), 20000);
}

TEST_P(Kiosk, With256LevelsTheMaskComesFromLevels)
{
    KioskFixture f(GetParam());
    // This VERSIONTAB row switches to 256 levels, and the mask then comes from the door's LEVELS
    // bytes instead of ACC.
    f.vorta.db().exec("insert into VERSIONTAB (SOFTNAME, VERFIELD2) values ('Vorta', 'use256')");
    db::Query(f.vorta.db(), "update DOORSTAB set LEVELS = :l where N = 11")
        .bind(":l", QByteArray("\x00\x00\x04", 3))
        .exec();
    ASSERT_EQ(readLevelCount(f.vorta.db()), 256);
    const DoorInfo d = readDoors(f.vorta.db(), 101, 256);
    EXPECT_EQ(d.access.levelMask.size(), 256);
    EXPECT_EQ(d.access.levelMask.indexOf('1'), 18);
    EXPECT_EQ(d.access.levelMask.count('1'), 1);
    // A reader number that no door has gives an empty mask.
    EXPECT_TRUE(readDoors(f.vorta.db(), 555, 256).access.levelMask.isEmpty());
}

TEST_P(Kiosk, SavingSettingsKeepsWhatTheWindowDoesNotShow)
{
    KioskFixture f(GetParam());
    f.connect();
    f.session.op = OperatorState{2, 1, "orlova", "Орлова Анна Петровна", 501, "0000ABCD"};
    // Keys the settings window does not show; the save must leave them in place.
    f.session.ini.writeString("Параметры", "Клавиатура", "/usr/bin/onboard");
    f.session.ini.writeString("Считыватель", "Порт", "/dev/ttyUSB0");
    db::Database &t = *f.session.timesheet;
    t.exec("insert into TABU_SMTP_PARAM (SMTP_HOST, SMTP_USER, DoUpdate, NewVersionPass, LastRelease) "
           "values ('mail.local', 'kiosk', '2', 'http://updates.local/Tabkiosk.rar', 4)");
    const QString hashBefore = stored(t, "select PASSW from TABU_TMOBILE where CODE = 2");

    // DoUpdate '2' shows as automatic update off, and the path comes from NewVersionPass.
    SettingsForm form = loadSettingsForm(f.session);
    EXPECT_FALSE(form.autoUpdate);
    EXPECT_EQ(form.updatePath, "http://updates.local/Tabkiosk.rar");
    EXPECT_TRUE(form.password.isEmpty()) << "the current password is never shown";
    form.local.reader.port.clear(); // no port chosen: the configured one stays
    form.local.reader.timeoutMs = 500;
    form.local.showPhoto = false;
    saveSettings(f.session, form);

    const IniFile again(f.iniPath);
    EXPECT_EQ(again.readString("Параметры", "Клавиатура"), "/usr/bin/onboard");
    EXPECT_EQ(again.readString("Считыватель", "Порт"), "/dev/ttyUSB0");
    EXPECT_EQ(again.readInteger("Считыватель", "Тайм аут"), 500);
    EXPECT_FALSE(again.readBool("Параметры", "Фото", true));
    // The timesheet section still names the scratch database after the save.
    EXPECT_EQ(readConnection(again, "LoginU", kiosk::connectionDefaults("LoginU")).database, f.tab.params().database);
    db::Query q(t, "select SMTP_HOST, SMTP_USER, DoUpdate, NewVersionPass, LastRelease from TABU_SMTP_PARAM");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "mail.local");
    EXPECT_EQ(q.text(1), "kiosk");
    EXPECT_EQ(q.text(2), "2");
    EXPECT_EQ(q.text(3), "http://updates.local/Tabkiosk.rar");
    EXPECT_EQ(q.integer(4), 4);
    q.finish();
    // An empty password field leaves the stored hash as it was.
    EXPECT_EQ(stored(t, "select PASSW from TABU_TMOBILE where CODE = 2"), hashBefore);

    // Automatic update on, and a new password: both stored.
    form.autoUpdate = true;
    form.updatePath = "/srv/share/Tabkiosk.rar";
    form.password = form.confirmation = "new-pass";
    saveSettings(f.session, form);
    // Automatic update on is stored as DoUpdate '1'.
    EXPECT_EQ(stored(t, "select DoUpdate from TABU_SMTP_PARAM"), "1");
    EXPECT_EQ(stored(t, "select NewVersionPass from TABU_SMTP_PARAM"), "/srv/share/Tabkiosk.rar");
    EXPECT_TRUE(checkOperatorPassword(t, 2, "new-pass"));

    // A confirmation that differs saves nothing at all.
    form.password = "другой";
    form.confirmation = "другои";
    form.local.reader.timeoutMs = 900;
    try {
        // The confirmation check comes before any write, so the INI keeps 500 rather than 900 and
        // the password stays new-pass.
        saveSettings(f.session, form);
        ADD_FAILURE() << "saved";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Пароль не подтверждён! Сохранение невозможно.");
    }
    EXPECT_EQ(IniFile(f.iniPath).readInteger("Считыватель", "Тайм аут"), 500);
    EXPECT_TRUE(checkOperatorPassword(t, 2, "new-pass"));
}

TEST_P(Kiosk, WatchdogReconnectsToTheConfiguredDatabases)
{
    KioskFixture f(GetParam());
    const bool sqlite = GetParam() == db::Engine::SQLite;
    // Points the data folder into the temporary folder, so the kiosk's default SQLite file is
    // looked for there.
    tabu::test::ScopedEnv data("XDG_DATA_HOME", f.dir.filePath("data").toUtf8().constData());
    QString timesheetFile;
    if (sqlite) {
        // The timesheet section without "Database": the start-up and every reconnect use
        // the kiosk's default file in the data folder.
        QDir().mkpath(f.dir.filePath("data/tabulon"));
        timesheetFile = sqliteFilePath(kiosk::connectionDefaults("LoginU").sqliteDatabase);
        // Folds the write-ahead log into the main file, so the copy holds every row.
        f.tab.db().exec("pragma wal_checkpoint(truncate)");
        ASSERT_TRUE(QFile::copy(f.tab.params().database, timesheetFile));
        // With no Database key, the kiosk falls back to its default file, which is the copy made
        // above.
        f.session.ini.deleteKey("LoginU", "Database");
    }
    ScriptedInteraction ui;
    ASSERT_EQ(runKioskStartup(f.session, ui, loggingInHooks()).kind, KioskStartupResult::Ready)
        << ui.texts().join('\n').toStdString();
    if (sqlite) {
        EXPECT_EQ(f.session.timesheet->filePath(), QFileInfo(timesheetFile).absoluteFilePath());
    }
    // Called with an empty callback while the connections work; Answered means nothing needed
    // restoring.
    EXPECT_EQ(Watchdog::check(f.session, {}), Watchdog::Result::Answered);

    // The connection is lost, and the database cannot be reached for two attempts.
    f.session.timesheet->close();
    const QString hidden = timesheetFile + ".away";
    auto makeUnreachable = [&](bool away) {
        if (sqlite)
            ASSERT_TRUE(away ? QFile::rename(timesheetFile, hidden) : QFile::rename(hidden, timesheetFile));
        else
            f.vorta.db().exec(QStringLiteral("alter database \"%1\" with allow_connections %2")
                                  .arg(f.tab.params().database, away ? "false" : "true"));
    };
    makeUnreachable(true);
    QList<int> attempts;
    // The callback gets the number of each reconnect attempt. Letting the database back in at
    // attempt 3 ends the loop there with Restored.
    const auto r = Watchdog::check(f.session, [&](int n) {
        attempts << n;
        if (n == 3)
            makeUnreachable(false);
    });
    EXPECT_EQ(r, Watchdog::Result::Restored);
    EXPECT_EQ(attempts, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(databasesAnswer(f.session));
    EXPECT_EQ(stored(*f.session.timesheet, "select NAIM from TABU_TERMINAL where CODE = 1"), "Киоск проходной");

    // Five failures: the log line and the end.
    f.session.timesheet->close();
    makeUnreachable(true);
    attempts.clear();
    // All five attempts fail, then the check gives up and writes one line to the log.
    EXPECT_EQ(Watchdog::check(f.session, [&](int n) { attempts << n; }), Watchdog::Result::GaveUp);
    makeUnreachable(false);
    EXPECT_EQ(attempts, (QList<int>{1, 2, 3, 4, 5}));
    QFile log(f.session.logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The line carries the fixed clock's moment, not the real time.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).trimmed(),
              "14.03.2024 09:00 потеря связи с БД, восстановить не удалось");
}

// Runs every TEST_P above once per engine, with each run named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, Kiosk, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
