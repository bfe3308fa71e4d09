/*
 * Drives the kiosk's windows (operator login, the registration event dialog, the main window,
 * settings and search) against a KioskFixture on each engine. ScriptedInteraction records every
 * message a window shows. prepare connects the fixture and fills its session as after a login: the
 * terminal found by host name, its door rules and door list, the logged-in operator and the local
 * settings read from the ini file. Each test then works a window through its public methods
 * (click, tick, start, save, find). It checks the widgets and what the window wrote to the
 * databases or the ini file.
 */
#include "kioskfixture.h"

#include "kiosk/operators.h"
#include "kiosk/registration.h"
#include "kiosk/terminal.h"
#include "kiosk/ui/tfkioskmain.h"
#include "kiosk/ui/tfkiosksearch.h"
#include "kiosk/ui/tfkiosksettings.h"
#include "kiosk/ui/tfoperlogin.h"
#include "kiosk/ui/tfregevent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

using namespace tabu;
using tabu::test::KioskFixture;

namespace {

// Only carries the engine; each test builds its own KioskFixture from it.
class KioskWindows : public ::testing::TestWithParam<db::Engine> {};

// The fixture logged in as "orlova", with the door rules read, and employee Ёлкин's
// card 601 (code 00000259, level 1) that may pass the terminal's door.
void prepare(KioskFixture &f)
{
    f.connect();
    db::Database &v = f.vorta.db();
    v.exec("insert into CLITAB (N, NUMBER_, NUM_KD, LEVEL_KD, CLI_KIND) values (601, '00000259', '00000259', 1, 1)");
    db::Query(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (2, 601, :s, 1)")
        .bind(":s", Moment::date(2023, 1, 1))
        .exec();
    db::Query(v, "insert into CLIDOORACCESS (CLI_N, DOORS) values (601, :d)").bind(":d", QByteArray("\x02", 1)).exec();
    kiosk::KioskSession &s = f.session;
    s.hostName = "kiosk-01";
    // The terminal is looked up by host name. Its door rules are read for 32 levels and copied
    // into terminal.access, which the registration service checks cards against.
    s.terminal = *kiosk::findTerminal(*s.timesheet, s.hostName);
    const kiosk::DoorInfo d = kiosk::readDoors(*s.vorta, s.terminal.door, 32);
    s.doorList = d.doors;
    s.terminal.access = d.access;
    // The operator's card code 0000ABCD is the one the registration window test confirms with.
    s.op = kiosk::OperatorState{2, 1, "orlova", "Орлова Анна Петровна", 501, "0000ABCD"};
    s.local = kiosk::readLocalSettings(s.ini);
}

} // namespace

// The operator box starts at the name stored under Login/TimeKeeper. Each wrong password shows a
// message and keeps the window up, until the third one rejects and hides it with nobody logged in.
TEST_P(KioskWindows, LoginWindowClosesAfterTheThirdWrongPassword)
{
    KioskFixture f(GetParam());
    f.connect();
    f.session.ini.writeString("Login", "TimeKeeper", "orlova");
    ScriptedInteraction ui;
    ui::TFOperLogin w(f.session, ui);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.operators()->currentText(), "orlova");
    EXPECT_EQ(w.password()->maxLength(), 20);
    EXPECT_EQ(w.password()->echoMode(), QLineEdit::Password);
    w.show();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.isVisible()) << i;
        w.password()->setText("nope");
        w.connectButton()->click();
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(ui.texts(), QStringList(3, "Неверный пароль!"));
    EXPECT_FALSE(f.session.op.loggedIn());

    // With nobody to choose, the window says so and stays.
    f.tab.db().exec("delete from TABU_TMOBILE");
    // With TABU_TMOBILE empty there is no operator to pick, so the click only shows a message.
    ScriptedInteraction ui2;
    ui::TFOperLogin empty(f.session, ui2);
    empty.show();
    empty.password()->setText("pass-1");
    empty.connectButton()->click();
    EXPECT_TRUE(empty.isVisible());
    EXPECT_EQ(ui2.texts(), QStringList{"Оператор не выбран!"});
}

// Each tick takes a card from the buffer and treats it as the confirming card for the form.
TEST_P(KioskWindows, RegistrationIsNotMadeWhenTheDatabaseIsLostAtTheOperatorsCard)
{
    KioskFixture f(GetParam());
    prepare(f);
    kiosk::KioskSession &s = f.session;
    kiosk::RegistrationService svc(*s.vorta, *s.timesheet, f.clock, s.terminal);
    svc.setOperatorCardCode(s.op.cardCode);
    const kiosk::CardCheck check = svc.checkCard("00000259");
    ASSERT_EQ(check.outcome, kiosk::CardOutcome::Ready) << check.statusText.toStdString();
    const kiosk::RegistrationForm form = svc.prepare(check, false);
    ASSERT_TRUE(form.refusal.isEmpty()) << form.refusal.toStdString();

    kiosk::CardBuffer buffer;
    ScriptedInteraction ui;
    ui::TFRegEvent w(s, svc, buffer, form, ui);
    w.show();
    // Start is preselected because card 601's holder has no open row.
    EXPECT_TRUE(w.startButton()->isChecked());
    EXPECT_TRUE(w.dateTimeField()->isReadOnly()) << "the registered time is never edited";
    EXPECT_EQ(w.statusPanel()->text(), "Ждем подтверждения оператора");

    // The employee's own card again: not the operator's.
    buffer.put("00000259");
    w.tick();
    EXPECT_EQ(w.statusPanel()->text(), "Это не карта оператора");
    EXPECT_TRUE(w.isVisible());

    // Both buttons up: no event chosen, the card waits.
    w.startButton()->setChecked(false);
    // After the tick peek still returns the code, so the card was not taken from the buffer.
    buffer.put("0000ABCD");
    w.tick();
    EXPECT_EQ(w.statusPanel()->text(), "Событие не выбрано");
    EXPECT_EQ(buffer.peek(), "0000ABCD");

    // The timesheet database goes away just as the operator confirms.
    w.startButton()->setChecked(true);
    // Closing the timesheet makes confirm fail. The window shows the lost-connection text, sets
    // connectionLost and closes Rejected, and neither database gets a row.
    s.timesheet->close();
    w.tick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(w.connectionLost());
    EXPECT_EQ(ui.texts(),
              QStringList{"Потеряна связь с БД! Повторите регистрацию сотрудника после восстановления связи."});
    EXPECT_EQ(db::Query(f.tab.db(), "select count(*) from TABU_IN_TERMINAL").scalar().toInt(), 0);
    EXPECT_EQ(db::Query(f.vorta.db(), "select count(*) from LOGTAB where CLI_N = 601").scalar().toInt(), 0);
}

// Without a reader port the window neither reads nor polls and shows an alarm status. The list of
// open registrations shows only rows at the terminal's door.
TEST_P(KioskWindows, MainWindowWithoutPortAsksForSettingsAndShowsTheList)
{
    KioskFixture f(GetParam());
    prepare(f);
    // Door 101 is the terminal's door, so this row is listed. The row at door 999 below is not,
    // which leaves one row.
    db::Query(f.tab.db(), "insert into TABU_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID, POBJ_N) values (2, :d, 1, 101)")
        .bind(":d", Moment::dateTime(2024, 3, 14, 8, 5))
        .exec();
    db::Query(f.tab.db(), "insert into TABU_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID, POBJ_N) values (3, :d, 2, 999)")
        .bind(":d", Moment::dateTime(2024, 3, 14, 8, 1))
        .exec();
    ScriptedInteraction ui;
    ui::TFKioskMain w(f.session, ui, nullptr);
    w.show();
    w.start();
    EXPECT_FALSE(w.isReading());
    EXPECT_FALSE(w.isPolling());
    EXPECT_EQ(w.statusLine()->text().toStdString(), "   Программа не готова к работе!  Выполните настройки");
    EXPECT_TRUE(w.statusLine()->property("alarm").toBool());
    w.startReading(); // as after the settings window
    EXPECT_EQ(w.statusLine()->text().toStdString(), "   Порт считывателя не определен!  Выполните настройки");
    EXPECT_FALSE(w.isPolling());
    EXPECT_EQ(w.operatorLabel()->text(), "  Оператор: orlova");
    EXPECT_EQ(w.terminalLabel()->text(), "Киоск проходной");
    EXPECT_EQ(w.versionLabel()->text(), "Версия " + f.session.versionText());
    EXPECT_FALSE(w.list()->isVisible());

    w.toggleList();
    EXPECT_TRUE(w.list()->isVisible());
    EXPECT_TRUE(w.listButton()->isChecked());
    ASSERT_EQ(w.listModel()->rowCount(), 1); // only this terminal's door
    auto cell = [&](int c) { return w.listModel()->data(w.listModel()->index(0, c), Qt::DisplayRole).toString(); };
    EXPECT_EQ(cell(0), "14.03.24 08:05");
    EXPECT_EQ(cell(1), "Ёлкин Олег Ильич");
    EXPECT_EQ(cell(2), "702");
    EXPECT_EQ(cell(3), "Проходная");
    EXPECT_EQ(w.terminalLabel()->text(), "Киоск проходной   Кол-во сотрудников: 1");
    // locate finds user 2 in the list but not user 3, whose row is at another door.
    EXPECT_TRUE(w.locate(2));
    EXPECT_FALSE(w.locate(3));
    w.toggleList();
    EXPECT_FALSE(w.list()->isVisible());
    EXPECT_FALSE(w.listButton()->isChecked());

    // Closing ends the operator's work in the protocol and remembers the list.
    w.toggleList();
    // close writes an event with COD_EVENT 8 into TABU_TKEEPING and stores the list's visibility,
    // which is shown at this point, in the ini file.
    w.close();
    EXPECT_EQ(db::Query(f.tab.db(), "select count(*) from TABU_TKEEPING where COD_EVENT = 8").scalar().toInt(), 1);
    EXPECT_TRUE(IniFile(f.iniPath).readBool("Параметры", "Список", false));
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('\n').toStdString();
}

// The ini's connection section names a database that does not exist, so every reconnect fails.
// checkConnDB returns false after five tries and calls the wait hook with 1 to 5 while the status
// line shows the loss message.
TEST_P(KioskWindows, MainWindowEndsWhenTheWatchdogGivesUp)
{
    KioskFixture f(GetParam());
    prepare(f);
    // The access-control section names a database that is not there any more.
    ConnectionParams gone = f.vorta.params();
    gone.database = GetParam() == db::Engine::SQLite ? f.dir.filePath("gone.sqlite") : QStringLiteral("tabu_gone_db");
    writeConnection(f.session.ini, "LoginK", gone);
    f.session.vorta->close();
    ScriptedInteraction ui;
    ui::TFKioskMain w(f.session, ui, nullptr);
    QList<int> attempts;
    w.setWatchdogWait([&](int n) {
        attempts << n;
        EXPECT_TRUE(w.statusLine()->text().startsWith(
            "   Потеря связи с базой данных! ЖДИТЕ, идет попытка восстановления... "));
    });
    // The signal is emitted once on giving up. The window then hides and writes the line to the
    // session log file.
    QSignalSpy ended(&w, &ui::TFKioskMain::connectionGivenUp);
    w.show();
    EXPECT_FALSE(w.checkConnDB());
    EXPECT_EQ(attempts, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(w.gaveUp());
    EXPECT_FALSE(w.isVisible());
    QFile log(f.session.logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("потеря связи с БД, восстановить не удалось"));
}

// save refuses when the password and its confirmation differ, and then nothing is written to the
// ini. When they match it writes the port and photo flag, closes Accepted and stores the password
// for user 2.
TEST_P(KioskWindows, SettingsWindowRefusesAPasswordThatIsNotConfirmed)
{
    KioskFixture f(GetParam());
    prepare(f);
    ScriptedInteraction ui;
    ui::TFKioskSettings w(f.session, ui);
    w.show();
    EXPECT_TRUE(w.password()->text().isEmpty());
    EXPECT_EQ(w.timeout()->value(), 1000);
    EXPECT_EQ(w.delay()->value(), 10000);
    EXPECT_FALSE(w.noPhoto()->isChecked());
    w.port()->setEditText("/dev/ttyS7");
    w.password()->setText("один");
    w.confirmation()->setText("два");
    w.save();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.texts(), QStringList{"Пароль не подтверждён! Сохранение невозможно."});
    EXPECT_TRUE(IniFile(f.iniPath).readString("Считыватель", "Порт").isEmpty());

    w.confirmation()->setText("один");
    w.noPhoto()->setChecked(true);
    w.save();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const IniFile again(f.iniPath);
    EXPECT_EQ(again.readString("Считыватель", "Порт"), "/dev/ttyS7");
    EXPECT_FALSE(again.readBool("Параметры", "Фото", true));
    EXPECT_TRUE(kiosk::checkOperatorPassword(*f.session.timesheet, 2, "один"));
}

// find with nobody chosen asks for a choice. Otherwise it reports whether the chosen person has an
// open row.
TEST_P(KioskWindows, SearchTellsWhetherThePersonIsRegisteredHere)
{
    KioskFixture f(GetParam());
    prepare(f);
    db::Query(f.tab.db(), "insert into TABU_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID, POBJ_N) values (2, :d, 1, 101)")
        .bind(":d", Moment::dateTime(2024, 3, 14, 8, 5)).exec();
    ScriptedInteraction ui;
    // An empty locator means no list is shown, so find always answers with a message.
    ui::TFKioskSearch w(f.session, ui, {});
    // Everyone of the access-control database, by surname in Russian order.
    QStringList names;
    for (int i = 0; i < w.persons()->count(); ++i)
        names << w.persons()->itemText(i);
    EXPECT_EQ(names, (QStringList{"Белов Юрий", "Ёлкин Олег Ильич", "Орлова Анна Петровна"}));
    w.find();
    // Index 1 is user 2, who has the open row inserted above; index 2 has none.
    w.persons()->setCurrentIndex(1);
    w.find();
    w.persons()->setCurrentIndex(2);
    w.find();
    EXPECT_EQ(ui.texts(), (QStringList{"Выберите сотрудника!", "Сотрудник зарегистрирован.",
                                       "В данный момент сотрудник НЕ зарегистрирован."}));

    // With the list shown, the list is moved to the person instead.
    QList<int> located;
    ScriptedInteraction ui2;
    // The locator stands for a shown list. When it returns true, find shows nothing; when it
    // returns false, the not-registered message follows.
    ui::TFKioskSearch shown(f.session, ui2, [&](int userId) {
        located << userId;
        return userId == 2;
    });
    shown.persons()->setCurrentIndex(1);
    shown.find();
    shown.persons()->setCurrentIndex(0);
    shown.find();
    // Indexes 1 and 0 reach the locator as users 2 and 3; only user 3's false answer produced a
    // message.
    EXPECT_EQ(located, (QList<int>{2, 3}));
    EXPECT_EQ(ui2.texts(), QStringList{"В данный момент сотрудник НЕ зарегистрирован."});
}

// Each instance is named by engineName, as in the registration tests.
INSTANTIATE_TEST_SUITE_P(Engines, KioskWindows, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
