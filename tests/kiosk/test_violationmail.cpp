// The contour violation mail: the message as a mail server on 127.0.0.1 receives it
// (Debian's aiosmtpd, started by the test on a free port and stopped with it), the
// kiosk log lines of failures, and the safe forms of the headers and recipients.
#include "db/migrations.h"
#include "kiosk/violationmail.h"
#include "scratchdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tabu;
using namespace tabu::kiosk;

namespace {

// Runs the sink script under SYSTEM_PYTHON with a temporary directory and reads the port from its
// first output line. The port stays 0 if the process does not start within 10 s or print within 20
// s, and every fixture asserts against that. Each accepted message is read back as a JSON file
// from the directory.
class SmtpSink {
public:
    SmtpSink()
    {
        proc_.setProgram(QStringLiteral(SYSTEM_PYTHON));
        proc_.setArguments({QStringLiteral(SMTP_SINK), dir_.path()});
        proc_.start();
        if (!proc_.waitForStarted(10000) || !proc_.waitForReadyRead(20000))
            return;
        // toInt yields 0 for a line that is not a number, which again fails the fixtures' port
        // check.
        port_ = proc_.readLine().trimmed().toInt();
    }
    ~SmtpSink()
    {
        // The destructor first closes the script's standard input and waits 10 s. Only if the
        // process is still running does it kill it.
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(10000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    // readAllStandardError is non-const, hence the const_cast. Reading drains the buffer, so a
    // later call returns only newer output.
    QString error() const { return QString::fromLocal8Bit(const_cast<QProcess &>(proc_).readAllStandardError()); }

    // The messages taken so far.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        const QDir d(dir_.path());
        for (const QString &f : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(d.filePath(f));
            // An unreadable file is skipped, and a file that is not valid JSON becomes an empty
            // object.
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};

// A value that is not an array gives an empty list, and non-string elements become empty strings.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

// A loopback port nobody listens on.
int closedPort()
{
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reports. The
    // socket is then closed, so connecting to that port finds no listener.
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

// The default personnel number is "0042". Passing an empty string drops the number from the body's
// second line.
ViolationNotice notice(const QString &tabN = QStringLiteral("0042"))
{
    return {Moment::dateTime(2024, 3, 14, 8, 55), QStringLiteral("Иванов И.П."), tabN, QStringLiteral("Цех №1"),
            QStringLiteral("Проходная 1")};
}

// Each test gets its own sink, because the member is built before SetUp runs. SetUp fails the test
// when the sink did not start, then points the settings at the sink. The password set here is
// checked never to appear in headers or log lines.
class ViolationMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(sink.port(), 0) << "the loopback mail server did not start: " << sink.error().toStdString();
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = sink.port();
        settings.from = QStringLiteral("kiosk@factory.test");
        settings.user = QStringLiteral("kiosk");
        settings.password = QStringLiteral("S3cret-pass");
    }

    ViolationMailer mailer()
    {
        // A fresh mailer is built from the current settings on each call, so a test that changes
        // settings sees the change on its next mailer(). Log lines land in logLines.
        return ViolationMailer(settings, clock, [this](const QString &l) { logLines << l; });
    }

    SmtpSink sink;
    MailSettings settings;
    // Log lines carry the clock's time to the minute, "14.03.2024 08:56". The body carries the
    // notice's own time, 08:55.
    FixedClock clock{Moment::dateTime(2024, 3, 14, 8, 56, 30)};
    QStringList logLines;
};

} // namespace

TEST(ViolationBody, ThreeLinesAndThePersonnelNumberOnlyWhenThereIsOne)
{
    // The body is three lines: event time, person with personnel number and department, and the
    // terminal. With an empty number only "Подразделение" stays inside the brackets.
    EXPECT_EQ(violationBody(notice()),
              (QStringList{QStringLiteral("14.03.2024 08:55"),
                           QStringLiteral("Сотрудник Иванов И.П. (Таб.номер: 0042 Подразделение: Цех №1)"),
                           QStringLiteral("не пересекал внешний контур, но регистрируется на терминале Проходная 1")}));
    EXPECT_EQ(violationBody(notice(QString()))[1], QStringLiteral("Сотрудник Иванов И.П. (Подразделение: Цех №1)"));
}

TEST(ViolationBody, RecipientsOnceEachWhateverTheirCase)
{
    EXPECT_EQ(
        mailRecipients({QStringLiteral("boss@factory.test"), QStringLiteral(" Boss@Factory.test; guard@factory.test;"),
                        QStringLiteral("guard@factory.test"), QStringLiteral(""), QStringLiteral("hr@factory.test, ")}),
        (QStringList{QStringLiteral("boss@factory.test"), QStringLiteral("guard@factory.test"),
                     QStringLiteral("hr@factory.test")}));
}

TEST_F(ViolationMail, TheServerReceivesTheNoticeInTheChosenCharacterSet)
{
    for (const QString &charset : {QStringLiteral("windows-1251"), QString()}) {
        settings.charset = charset;
        EXPECT_TRUE(mailer().send(
            {QStringLiteral("boss@factory.test"), QStringLiteral("BOSS@factory.test;guard@factory.test")}, notice()));
    }
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join('\n').toStdString();
    const auto msgs = sink.messages();
    ASSERT_EQ(msgs.size(), 2);
    const QString body = QStringLiteral("14.03.2024 08:55\n"
                                        "Сотрудник Иванов И.П. (Таб.номер: 0042 Подразделение: Цех №1)\n"
                                        "не пересекал внешний контур, но регистрируется на терминале Проходная 1\n");
    for (const QJsonObject &m : msgs) {
        EXPECT_EQ(m["subject"].toString(), QStringLiteral("Табулон"));
        EXPECT_EQ(m["from_name"].toString(), QStringLiteral("СКУД"));
        EXPECT_EQ(m["from_addr"].toString(), QStringLiteral("kiosk@factory.test"));
        EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("kiosk@factory.test"));
        EXPECT_EQ(strings(m["rcpt_tos"]),
                  (QStringList{QStringLiteral("boss@factory.test"), QStringLiteral("guard@factory.test")}));
        // Line endings are normalised to "\n" before comparing, and the expected body ends with a
        // newline after its third line.
        EXPECT_EQ(m["body"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), body);
        EXPECT_FALSE(m["raw_headers"].toString().contains(QStringLiteral("S3cret-pass")));
    }
    EXPECT_EQ(msgs[0]["charset"].toString(), QStringLiteral("windows-1251"));
    EXPECT_EQ(msgs[1]["charset"].toString(), QStringLiteral("utf-8"));
}

TEST_F(ViolationMail, NobodyToTellSendsNothingAndLogsNothing)
{
    // An empty list and a list whose only entry splits into nothing both count as success with no
    // log line. The 100 ms pause gives the sink time to store any message that did arrive.
    EXPECT_TRUE(mailer().send({}, notice()));
    EXPECT_TRUE(mailer().send({QStringLiteral(" ; ")}, notice()));
    EXPECT_TRUE(logLines.isEmpty());
    QThread::msleep(100);
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(ViolationMail, AServerThatCannotBeReachedGivesTheTwoLogLines)
{
    // The second log line starts with 12 spaces plus "ошибка: ", which is 20 characters. A size
    // above 20 means some error text follows.
    settings.port = closedPort();
    EXPECT_FALSE(mailer().send({QStringLiteral("boss@factory.test")}, notice()));
    ASSERT_EQ(logLines.size(), 2);
    EXPECT_EQ(logLines[0], QStringLiteral("14.03.2024 08:56 нет соединения с smtp-сервером"));
    EXPECT_TRUE(logLines[1].startsWith(QStringLiteral("            ошибка: "))) << logLines[1].toStdString();
    EXPECT_GT(logLines[1].size(), 20);
    EXPECT_FALSE(logLines.join('\n').contains(settings.password));

    // A host that is not a host name is refused before anything goes out.
    logLines.clear();
    // The slash, ".." and "@" make this no host name. It fails with the same first log line as an
    // unreachable server.
    settings.host = QStringLiteral("smtp.factory.test/../x@evil");
    EXPECT_FALSE(mailer().send({QStringLiteral("boss@factory.test")}, notice()));
    ASSERT_EQ(logLines.size(), 2);
    EXPECT_EQ(logLines[0], QStringLiteral("14.03.2024 08:56 нет соединения с smtp-сервером"));
}

TEST_F(ViolationMail, ARefusedMessageIsLoggedAsAFailedMailing)
{
    // The sink is expected to reject this recipient. The mailing-error line then has nothing after
    // its colon, the reason goes on the indented second line, and nothing is stored.
    EXPECT_FALSE(mailer().send({QStringLiteral("nobody@refused.test")}, notice()));
    ASSERT_EQ(logLines.size(), 2);
    EXPECT_EQ(logLines[0], QStringLiteral("14.03.2024 08:56 Ошибка рассылки: "));
    EXPECT_TRUE(logLines[1].startsWith(QStringLiteral("            "))) << logLines[1].toStdString();
    EXPECT_FALSE(logLines[1].trimmed().isEmpty());
    EXPECT_FALSE(logLines.join('\n').contains(settings.password));
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(ViolationMail, LineBreaksInAddressesAreRefused)
{
    struct Case {
        QString from;
        QString to;
    };
    // Three injections: a CRLF adding a Bcc header to the sender, a CRLF adding an SMTP command to
    // the recipient, and a '>' closing the sender's angle brackets early. Each is refused and
    // logged as a failed mailing. The second log line never carries CR or LF, so the injected text
    // cannot split the log.
    const Case cases[] = {
        {QStringLiteral("kiosk@factory.test\r\nBcc: spy@evil.test"), QStringLiteral("boss@factory.test")},
        {QStringLiteral("kiosk@factory.test"), QStringLiteral("boss@factory.test\r\nRCPT TO:<spy@evil.test>")},
        {QStringLiteral("kiosk@factory.test>"), QStringLiteral("boss@factory.test")},
    };
    for (const Case &c : cases) {
        logLines.clear();
        settings.from = c.from;
        EXPECT_FALSE(mailer().send({c.to}, notice()));
        ASSERT_EQ(logLines.size(), 2);
        EXPECT_EQ(logLines[0], QStringLiteral("14.03.2024 08:56 Ошибка рассылки: "));
        EXPECT_FALSE(logLines[1].contains(u'\r') || logLines[1].contains(u'\n'));
    }
    QThread::msleep(100);
    EXPECT_TRUE(sink.messages().isEmpty());
}

namespace {

// Fixture combining a sink with a scratch database of the engine under test. Members are built in
// declaration order, so clock exists before SetUp hands it to the timesheet migration.
class TerminalMail : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        ASSERT_GT(sink.port(), 0) << sink.error().toStdString();
        db::migrate(tab.db(), db::kTimesheetScope, db::timesheetMigrations(), clock);
    }
    void exec(const char *sql) { db::Query(tab.db(), QString::fromUtf8(sql)).exec(); }

    SmtpSink sink;
    FixedClock clock{Moment::dateTime(2024, 3, 14, 8, 56, 30)};
    tabu::test::ScratchDatabase tab{GetParam()};
};

} // namespace

TEST_P(TerminalMail, TheTerminalsAddresseesGetTheNoticeOnce)
{
    // With no row in TABU_SMTP_PARAM the reader returns nothing. Once a row exists, the absent
    // port falls back to 25 and is then pointed at the sink.
    EXPECT_FALSE(readMailSettings(tab.db()));
    exec("insert into TABU_SMTP_PARAM (SMTP_HOST, SMTP_USER, SMTP_PASSW, SMTP_FROM, MSG_CHARSET) "
         "values ('127.0.0.1', 'kiosk', 'pw', 'kiosk@factory.test', 'KOI8-R')");
    auto settings = readMailSettings(tab.db());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings->from, QStringLiteral("kiosk@factory.test"));
    EXPECT_EQ(settings->charset, QStringLiteral("KOI8-R"));
    EXPECT_EQ(settings->port, 25);
    settings->port = sink.port();

    exec("insert into TABU_LISTCORR (CORR_ID, ADDRESS) values (1, 'boss@factory.test'), (2, 'guard@factory.test'), "
         "(3, 'other@factory.test')");
    // Terminal 5: two addresses, one of them linked twice. Terminal 6: another one. Terminal 7: none.
    exec("insert into TABU_CORR_TERM (CODE, CORR_ID, TERM_ID) values (1, 1, 5), (2, 2, 5), (3, 1, 5), (4, 3, 6)");
    QStringList log;
    const LogSink sinkLog = [&](const QString &l) { log << l; };
    ViolationNotice n = notice();
    // "Цех 1" without "№" fits KOI8-R, so this message goes out as koi8-r.
    n.department = QStringLiteral("Цех 1");
    EXPECT_TRUE(mailViolation(tab.db(), 7, *settings, clock, sinkLog, n));
    EXPECT_TRUE(mailViolation(tab.db(), 5, *settings, clock, sinkLog, n));
    // "№" has no place in KOI8-R: that message goes out whole, in UTF-8.
    EXPECT_TRUE(mailViolation(tab.db(), 6, *settings, clock, sinkLog, notice()));
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();

    const auto msgs = sink.messages();
    // Only two messages: terminal 5's and terminal 6's, since terminal 7 sent nothing.
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(strings(msgs[0]["rcpt_tos"]),
              (QStringList{QStringLiteral("boss@factory.test"), QStringLiteral("guard@factory.test")}));
    EXPECT_EQ(msgs[0]["charset"].toString(), QStringLiteral("koi8-r"));
    EXPECT_EQ(msgs[0]["body"].toString().split(QStringLiteral("\r\n"))[1],
              QStringLiteral("Сотрудник Иванов И.П. (Таб.номер: 0042 Подразделение: Цех 1)"));
    EXPECT_EQ(msgs[0]["subject"].toString(), QStringLiteral("Табулон"));
    EXPECT_EQ(strings(msgs[1]["rcpt_tos"]), QStringList{QStringLiteral("other@factory.test")});
    EXPECT_EQ(msgs[1]["charset"].toString(), QStringLiteral("utf-8"));
    EXPECT_TRUE(msgs[1]["body"].toString().contains(QStringLiteral("Подразделение: Цех №1)")));
}

INSTANTIATE_TEST_SUITE_P(Engines, TerminalMail, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
