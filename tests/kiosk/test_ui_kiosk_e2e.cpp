// The kiosk from the card to the access-control server: the demo enterprise with its
// kiosk on scratch databases, tabu-acserver on loopback, the card reader on a
// pseudo-terminal, and the windows on the offscreen platform.
#include "scratchdb.h"

#include "core/passwords.h"
#include "core/setup.h"
#include "demo/demo.h"
#include "demo/demo_kiosk.h"
#include "demo/demo_personnel.h"
#include "kiosk/kioskstartup.h"
#include "kiosk/ui/tfkioskmain.h"
#include "kiosk/ui/tfoperlogin.h"
#include "kiosk/ui/tfregevent.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tabu;

namespace {

// Pseudo-terminal that stands in for the card reader. The slave path goes into the INI as the
// reader port, and bytes written to the master reach the kiosk as reader input. open returns false
// if posix_openpt, grantpt or unlockpt fails. The destructor closes the master only when it was
// opened.
struct Pty {
    int master = -1;
    QString slave;
    bool open()
    {
        // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        slave = QString::fromLocal8Bit(ptsname(master));
        return true;
    }
    // Returns true only when one write call takes the whole buffer, so a partial write counts as a
    // failure.
    bool write(const QByteArray &b) const { return ::write(master, b.constData(), size_t(b.size())) == b.size(); }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

// A loopback port nobody listens on now. The messaging library takes a server's port
// as a 16-bit signed number, so it stays below 32768.
int freePort()
{
    // Tries up to 200 candidates in 20000..31999. For pid 1000 and i = 0: (7000 + 0) % 12000 =
    // 7000, giving port 27000. For i = 1 the port is 27053. The result 0 means none could be
    // bound, and the test asserts against it.
    for (int i = 0; i < 200; ++i) {
        const int port = 20000 + (getpid() * 7 + i * 53) % 12000;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        // A successful bind shows the port is free at that moment. The socket is closed right away
        // so the server process can bind the same port.
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok)
            return port;
    }
    return 0;
}

// Parameterized over database engines, so the whole scenario runs once per engine.
class KioskEndToEnd : public ::testing::TestWithParam<db::Engine> {};

} // namespace

TEST_P(KioskEndToEnd, CardOpensTheRegistrationAndTheOperatorsCardConfirmsIt)
{
    // Two scratch databases of the engine under test, passed to setUpDatabases as the first
    // (vorta) and second (tab) database. The order is set up, then generate 30 demo employees
    // dated today, then mirror the personnel from vorta into tab with the same seed.
    test::ScratchDatabase vorta(GetParam()), tab(GetParam());
    const Moment today = SystemClock::instance().today();
    core::setUpDatabases(vorta.db(), tab.db(), QStringLiteral("secret12"), SystemClock::instance());
    demo::Options o;
    o.employees = 30;
    o.today = today;
    demo::generate(vorta.db(), o);
    demo::mirrorPersonnel(vorta.db(), tab.db(), o.seed);

    // The stand-in of the access-control server.
    const int port = freePort();
    ASSERT_GT(port, 0);
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(ACSERVER_PATH), {QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(server.waitForStarted(5000));
    QString serverLog;
    // readAll drains the process output, so the lambda keeps everything read so far in serverLog.
    // Each check then searches the whole log, not just the newest chunk.
    auto readServer = [&] {
        serverLog += QString::fromUtf8(server.readAll());
        return serverLog;
    };
    // Waits up to 10 s for the server to print "vorta_srv" before anything tries to connect to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readServer().contains(QStringLiteral("vorta_srv")); }, 10000))
        << serverLog.toStdString();

    // The returned KioskDemo carries the operator nick, both card codes, the door and the employee
    // name that the checks below compare against. The kiosk's messaging target is the loopback
    // port chosen above.
    const demo::KioskDemo k = demo::writeKiosk(vorta.db(), tab.db(), QStringLiteral("kiosk-e2e"),
                                               core::hashPassword(QStringLiteral("pw-e2e")),
                                               QStringLiteral("127.0.0.1:%1").arg(port), today);
    Pty pty;
    ASSERT_TRUE(pty.open());
    QTemporaryDir dir;
    const QString iniPath = dir.filePath(QStringLiteral("Tabkiosk.INI"));
    {
        IniFile ini(iniPath);
        writeConnection(ini, QStringLiteral("LoginK"), vorta.params());
        writeConnection(ini, QStringLiteral("LoginU"), tab.params());
        ini.writeString(QStringLiteral("Считыватель"), QStringLiteral("Порт"), pty.slave);
        ini.writeInteger(QStringLiteral("Считыватель"), QStringLiteral("Тайм аут"), 100);
        ini.writeBool(QStringLiteral("Параметры"), QStringLiteral("Фото"), false);
    }

    kiosk::KioskSession s;
    s.ini = IniFile(iniPath);
    s.clock = &SystemClock::instance();
    s.programFolder = dir.path() + u'/';
    ScriptedInteraction ui;
    kiosk::PlexorServerLink link;
    kiosk::KioskStartupHooks hooks;
    hooks.hostName = [] { return QStringLiteral("KIOSK-E2E"); };
    hooks.connectMessaging = [&](kiosk::KioskSession &ks) { return link.connect(ks.messagingTarget()); };
    // The operator logs in through the login window: a wrong password first, then his own.
    hooks.login = [&](kiosk::KioskSession &ks) {
        int tries = 0;
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, [&] {
            auto *w = qobject_cast<ui::TFOperLogin *>(QApplication::activeModalWidget());
            if (!w)
                return;
            EXPECT_EQ(w->operators()->currentText(), k.operatorNick);
            w->password()->setText(tries++ == 0 ? QStringLiteral("wrong") : QStringLiteral("pw-e2e"));
            w->connectButton()->click();
        });
        typing.start(20);
        return ui::TFOperLogin::run(ks, ui);
    };
    // On failure the assertion prints every text the scripted interaction was shown.
    const kiosk::KioskStartupResult r = kiosk::runKioskStartup(s, ui, hooks);
    ASSERT_EQ(r.kind, kiosk::KioskStartupResult::Ready) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Неверный пароль!")});
    EXPECT_EQ(s.op.nick, k.operatorNick);
    EXPECT_EQ(s.op.cardCode, k.operatorCardCode);
    // Startup alone must already have made the server log a client connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readServer().contains(QStringLiteral("подключился клиент")); }, 10000))
        << serverLog.toStdString();

    ui::TFKioskMain w(s, ui, &link);
    w.show();
    w.start();
    ASSERT_TRUE(w.isReading()) << w.statusLine()->text().toStdString();
    EXPECT_EQ(w.statusLine()->text(), QStringLiteral("   Включен режим считывания"));

    // While the registration window waits, the operator presents his card.
    bool opened = false;
    QString preselected, shownName;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto *reg = qobject_cast<ui::TFRegEvent *>(QApplication::activeModalWidget());
        if (!reg || opened)
            return;
        opened = true;
        // Records which radio button the window preselected: "start", "end" or "none". The test
        // expects "start".
        preselected = reg->startButton()->isChecked() ? "start" : reg->endButton()->isChecked() ? "end" : "none";
        EXPECT_TRUE(reg->dateTimeField()->isReadOnly());
        // The operator's card uses the same framing as the employee's: a leading "\n", the code,
        // then "\r".
        pty.write("\n" + k.operatorCardCode.toLatin1() + "\r");
    });
    operatorHand.start(20);
    // The employee's card opens the registration window. The wait ends only when the timer has
    // seen that window and no modal widget remains, allowing up to 20 s.
    ASSERT_TRUE(pty.write("\n" + k.employeeCardCode.toLatin1() + "\r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened && !QApplication::activeModalWidget(); }, 20000))
        << w.statusLine()->text().toStdString() << ui.texts().join('\n').toStdString();
    operatorHand.stop();
    EXPECT_EQ(preselected, "start");
    EXPECT_TRUE(w.statusLine()->text().startsWith(QStringLiteral("   Зарегистрировано: ")))
        << w.statusLine()->text().toStdString();
    // Nothing was shown beyond the wrong-password message from login.
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Неверный пароль!")});

    // The registration is in both databases, and the server heard of the card.
    db::Query row(tab.db(), "select TERM_ID, POBJ_N from TABU_IN_TERMINAL");
    row.exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.integer(1), k.door);
    row.finish();
    // Event 7 at the kiosk's door in vorta's LOGTAB gives the card number that the server log must
    // mention.
    db::Query ev(vorta.db(), "select CLI_N from LOGTAB where EV_N = 7 and POBJ_N = :d");
    ev.bind(":d", k.door).exec();
    ASSERT_TRUE(ev.next());
    const QString card = ev.text(0);
    ev.finish();
    // The trailing comma stops a longer card number that starts with the same digits from
    // matching.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readServer().contains(QStringLiteral("карта ") + card + u','); }, 10000))
        << serverLog.toStdString();

    // The list shows him.
    w.toggleList();
    // After toggleList the list holds only the registered employee, and the terminal label ends
    // with a count of 1.
    ASSERT_EQ(w.listModel()->rowCount(), 1);
    EXPECT_EQ(w.listModel()->rows()[0].fullName, k.employeeName);
    EXPECT_TRUE(w.terminalLabel()->text().endsWith(QStringLiteral("   Кол-во сотрудников: 1")));

    w.close();
    // The server is asked to stop and then given up to 5 s to exit.
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(5000));
}

// engineName turns the parameter into the test name suffix, so each engine's run shows up
// separately.
INSTANTIATE_TEST_SUITE_P(Engines, KioskEndToEnd, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
