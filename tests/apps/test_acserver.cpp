// tabu-acserver as a process: a kiosk's link connects to its "vorta_srv" service, the
// registration message shows in its output, and SIGTERM stops it cleanly.
#include "kiosk/registration.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include <unistd.h>

namespace {

// Reads the process's output until a line contains the text (10 s at most); the output so far.
QString waitForLine(QProcess &p, QString &seen, const QString &text)
{
    QElapsedTimer t;
    t.start();
    while (!seen.contains(text) && t.elapsed() < 10000) {
        p.waitForReadyRead(200);
        seen += QString::fromUtf8(p.readAllStandardOutput());
        if (p.state() == QProcess::NotRunning)
            break;
    }
    return seen;
}

} // namespace

TEST(AcServer, LogsTheRegistrationMessageAndStopsOnSigterm)
{
    QProcess server;
    QString out;
    int port = 0;
    std::mt19937 rng(unsigned(::getpid()) * 31u);
    for (int attempt = 0; attempt < 20 && !port; ++attempt) {
        const int p = 20000 + int(rng() % 12000); // below 32768: see RefusesABadPort
        server.start(QStringLiteral(ACSERVER_PATH), {QStringLiteral("--port"), QString::number(p)});
        ASSERT_TRUE(server.waitForStarted(10000));
        out.clear();
        if (waitForLine(server, out, QStringLiteral("ждёт на порту")).contains(QStringLiteral("ждёт на порту")))
            port = p;
        else
            server.waitForFinished(5000); // the port was taken: try another
    }
    ASSERT_NE(port, 0) << out.toStdString();

    tabu::kiosk::PlexorServerLink link;
    ASSERT_GT(link.connect(QStringLiteral("127.0.0.1:%1/vorta_srv").arg(port)), 0);
    QElapsedTimer t;
    t.start();
    int sent = 0;
    while ((sent = link.send(100)) < 1 && t.elapsed() < 10000)
        QThread::msleep(50);
    ASSERT_GT(sent, 0);
    waitForLine(server, out, QStringLiteral("карта 100"));
    EXPECT_TRUE(out.contains(QStringLiteral("подключился клиент zavuvoveri"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("zavuvoveri: регистрация: команда 115, карта 100, значение 1")))
        << out.toStdString();

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    out += QString::fromUtf8(server.readAllStandardOutput());
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("остановка по сигналу SIGTERM"))) << out.toStdString();
}

TEST(AcServer, RefusesABadPort)
{
    // 40000 is a valid TCP port, but the library would put the server on 21300 instead.
    for (const char *bad : {"http", "99", "40000", "65535"}) {
        QProcess server;
        server.start(QStringLiteral(ACSERVER_PATH), {QStringLiteral("--port"), QString::fromLatin1(bad)});
        ASSERT_TRUE(server.waitForFinished(10000)) << bad;
        EXPECT_EQ(server.exitCode(), 2) << bad;
        EXPECT_TRUE(server.readAllStandardError().contains("неверный порт")) << bad;
    }
}
