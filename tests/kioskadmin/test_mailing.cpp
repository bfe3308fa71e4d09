// The connection and mailing tests of the mailing window against a mail server on
// 127.0.0.1 (the kiosk tests' sink, started on a free port and stopped with the test).
#include "kioskadmin/kioskadmin.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tabu;
using namespace tabu::kioskadmin;

namespace {

class SmtpSink {
public:
    SmtpSink()
    {
        proc_.setProgram(QStringLiteral(SYSTEM_PYTHON));
        proc_.setArguments({QStringLiteral(SMTP_SINK), dir_.path()});
        proc_.start();
        // If the process does not start within 10 s or prints nothing within 20 s, port_ stays 0,
        // and the tests catch that with ASSERT_GT before using the port.
        if (!proc_.waitForStarted(10000) || !proc_.waitForReadyRead(20000))
            return;
        // The first line the sink prints is taken as its port; a line that is not a number also
        // leaves 0.
        port_ = proc_.readLine().trimmed().toInt();
    }
    ~SmtpSink()
    {
        // Closing the process's input is tried first; only if it has not finished within 10 s is
        // it killed, with another 5 s to end.
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(10000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        const QDir d(dir_.path());
        // Files are read in name order, so got[0] and got[1] in the tests follow the order of the
        // file names. A file that cannot be opened is skipped, and one that is not a JSON object
        // gives an empty object.
        for (const QString &f : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(d.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }

private:
    // Declared before proc_, so the directory exists when the process starts and is removed only
    // after the destructor has stopped the process.
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};

// A loopback port nobody listens on.
int closedPort()
{
    // Binding to port 0 lets the system pick a free loopback port; closing the socket releases it,
    // so nothing listens there unless another program takes it in the meantime.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Loopback settings with the sender and charset that the mailing test later finds in the stored
// message, and a 20 s timeout.
MailServer server(int port)
{
    MailServer m;
    m.host = QStringLiteral("127.0.0.1");
    m.port = port;
    m.from = QStringLiteral("kiosk@factory.test");
    m.charset = QStringLiteral("windows-1251");
    m.timeoutSeconds = 20;
    return m;
}

TEST(MailTests, ConnectionTestReachesTheServerAndReportsAClosedPort)
{
    SmtpSink sink;
    ASSERT_GT(sink.port(), 0);
    // testConnection gives nullopt on success and an error text otherwise; a host with "/x?" in it
    // is not a usable host name and must fail as well.
    EXPECT_EQ(testConnection(server(sink.port())), std::nullopt);
    EXPECT_TRUE(testConnection(server(closedPort())).has_value());
    MailServer bad = server(sink.port());
    bad.host = QStringLiteral("127.0.0.1/x?");
    EXPECT_TRUE(testConnection(bad).has_value());
    // A connection test alone delivers no message.
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST(MailTests, SendTestGoesOnPastABadAddressAndStopsBeforeTheFirstWhenUnreachable)
{
    SmtpSink sink;
    ASSERT_GT(sink.port(), 0);
    // The second address is refused by the sink; the third holds two addresses separated by "; ".
    const QStringList addresses{QStringLiteral("boss@factory.test"), QStringLiteral("nobody@refused.test"),
                                QStringLiteral("a@factory.test; b@factory.test")};
    const QStringList lines = testMailing(server(sink.port()), addresses);
    // Two heading lines (a title and a blank line), then one result line per address in the given
    // order, the failed one included.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "Результаты теста рассылки сообщений:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "boss@factory.test - сообщение отправлено.");
    EXPECT_TRUE(lines[3].startsWith("nobody@refused.test - ОШИБКА! ")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "a@factory.test; b@factory.test - сообщение отправлено.");

    const QList<QJsonObject> got = sink.messages();
    // Only two messages are stored: the refused recipient gets nothing, and the pair goes out as
    // one message with two recipients.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0]["subject"].toString(), "Табулон");
    EXPECT_EQ(got[0]["from_name"].toString(), "СКУД");
    EXPECT_EQ(got[0]["from_addr"].toString(), "kiosk@factory.test");
    EXPECT_EQ(got[0]["charset"].toString(), "windows-1251");
    // CRLF is turned into LF so the comparison does not depend on the line endings of the stored
    // body.
    EXPECT_EQ(got[0]["body"].toString().replace("\r\n", "\n"),
              "Тест рассылки сообщений с мобильных терминалов.\nНастройки SMTP-сервера верны.\n"
              "Кодировка: windows-1251\n");
    QStringList both;
    for (const QJsonValue &v : got[1]["rcpt_tos"].toArray())
        both << v.toString();
    EXPECT_EQ(both, (QStringList{"a@factory.test", "b@factory.test"}));

    try {
        // With the server unreachable, no address is tried; the whole call throws kNoConnection.
        testMailing(server(closedPort()), addresses);
        ADD_FAILURE() << "sent";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoConnection);
    }
    try {
        // An empty list is refused with kNoAddresses even though the server is reachable.
        testMailing(server(sink.port()), {});
        ADD_FAILURE() << "sent";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoAddresses);
    }
    // Still two: neither failing call sent anything.
    EXPECT_EQ(sink.messages().size(), 2);
}

} // namespace
