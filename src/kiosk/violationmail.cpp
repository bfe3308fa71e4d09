/*
 * Builds and sends the SMTP notice that an employee registered on a terminal without crossing the
 * outer contour. The database helpers read the server row and a terminal's address entries, and
 * mailRecipients turns those entries into a deduplicated list. message assembles the headers and
 * the base64 body in the configured character set. send checks the host and addresses, then hands
 * the bytes to libcurl through readUpload. Failures never throw out of send: logFailure writes two
 * lines to the log sink, worded by whether the curl error counts as a connection failure.
 */
#include "kiosk/violationmail.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <curl/curl.h>
#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace tabu::kiosk {

namespace {

// Twelve spaces that indent the second line of a two-line log entry under the date of the first.
const QString kTwelve = QStringLiteral("            ");

// A header value or an address must not end the header or the SMTP command it goes into.
bool hasControl(const QString &s)
{
    // Any C0 control character counts, including CR, LF, NUL and TAB, and so does DEL; characters
    // from 0x80 up do not.
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The text in the character set, or nothing when iconv does not know it or cannot
// write one of the characters.
std::optional<QByteArray> encode(const QString &text, const QString &charset)
{
    const QByteArray in = text.toUtf8();
    // The charset name reaches iconv as Latin-1 bytes; an unknown name makes iconv_open return
    // (iconv_t)-1.
    iconv_t cd = iconv_open(charset.toLatin1().constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Four bytes per input byte plus 16; for example, 10 UTF-8 bytes get a 56-byte buffer. If the
    // single iconv call still runs out of room it fails, and the result is nothing.
    QByteArray out(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    // One call converts the whole input; any failure (an invalid or unconvertible character, a
    // full buffer) returns (size_t)-1.
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return std::nullopt;
    // dstLeft is the unused tail, so cutting it off leaves exactly the converted bytes.
    out.truncate(out.size() - int(dstLeft));
    return out;
}

// An encoded word of a header: "=?charset?B?...?=".
QByteArray encodedWord(const QByteArray &bytes, const QByteArray &charset)
{
    // The base64 text is never split, so a long subject or sender name gives one long encoded
    // word.
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

// Day and month names come from fixed English tables; dayOfWeek runs 1..7 with Monday = 1, hence
// the index d.dayOfWeek() - 1.
QByteArray rfc2822Date(Moment m)
{
    const QDateTime local = m.toQDateTime();
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The offset is kept in whole minutes with its sign set apart: 10800 s gives 180 and "+0300",
    // and -19800 s gives -330, split by qAbs into 5 and 30, giving "-0530".
    const int off = local.offsetFromUtc() / 60;
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(qAbs(off) / 60, 2, 10, QLatin1Char('0'))
        .arg(qAbs(off) % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// A cursor over the finished message for libcurl's read callback; pos counts the bytes already
// handed out.
struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    // Copies at most the room libcurl offers. A 100-byte message read through a 64-byte buffer
    // yields 64, then 36, then 0, and the 0 ends the upload.
    const size_t n = std::min(size * count, size_t(u->data.size() - u->pos));
    memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

void globalInit()
{
    // curl_global_init must run once per process and is not thread-safe; call_once limits it to
    // the first send from any thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only chooses the wording of the log entry: these codes are reported as no connection to the
// server, and every other code as a mailing error.
bool isConnectError(CURLcode c)
{
    switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_URL_MALFORMAT:
    case CURLE_LOGIN_DENIED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads only the first row. Host, sender and charset are trimmed, while user and password are kept
// as stored. Port and timeouts keep the MailSettings defaults, and a query error is not caught
// here.
std::optional<MailSettings> readMailSettings(db::Database &timesheet)
{
    db::Query q(timesheet, QStringLiteral("select SMTP_HOST, SMTP_USER, SMTP_PASSW, SMTP_FROM, MSG_CHARSET "
                                          "from TABU_SMTP_PARAM"));
    q.exec();
    if (!q.next())
        return std::nullopt;
    MailSettings s;
    s.host = q.text(0).trimmed();
    s.user = q.text(1);
    s.password = q.text(2);
    s.from = q.text(3).trimmed();
    s.charset = q.text(4).trimmed();
    return s;
}

// Entries come back in address order and unprocessed: one entry may hold several addresses or
// repeat another, which mailRecipients resolves.
QStringList readAddressees(db::Database &timesheet, int terminalCode)
{
    db::Query q(timesheet, QStringLiteral("select l.ADDRESS from TABU_LISTCORR l "
                                          "join TABU_CORR_TERM c on c.CORR_ID = l.CORR_ID "
                                          "where c.TERM_ID = :pTerm order by l.ADDRESS"));
    q.bind(QStringLiteral(":pTerm"), terminalCode).exec();
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

// The personnel-number part appears only when tabN is non-empty; the first line is the notice
// moment as day.month.year hours:minutes.
QStringList violationBody(const ViolationNotice &n)
{
    QString who = QStringLiteral("Сотрудник ") + n.shortName + QStringLiteral(" (");
    if (!n.tabN.isEmpty())
        who += QStringLiteral("Таб.номер: ") + n.tabN + QStringLiteral(" ");
    who += QStringLiteral("Подразделение: ") + n.department + QStringLiteral(")");
    return {n.at.toString(u"dd.MM.yyyy hh:mm"), who,
            QStringLiteral("не пересекал внешний контур, но регистрируется на терминале ") + n.terminalName};
}

// Each ';' becomes ',' before splitting. For example, {"a@x; B@x", "b@X"} gives {"a@x", "B@x"}:
// "b@X" has the same lower-case key as "B@x" and is dropped, so the first spelling and the order
// of first appearance are kept.
QStringList mailRecipients(const QStringList &addresses)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &entry : addresses) {
        QString e = entry;
        e.replace(u';', u',');
        for (const QString &part : e.split(u',', Qt::SkipEmptyParts)) {
            const QString a = part.trimmed();
            if (a.isEmpty())
                continue;
            const QString key = a.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out << a;
        }
    }
    return out;
}

// The clock is held by reference, so the Clock must outlive the mailer; settings and log are moved
// in.
ViolationMailer::ViolationMailer(MailSettings settings, const Clock &clock, LogSink log)
    : s_(std::move(settings)), clock_(clock), log_(std::move(log))
{
}

QByteArray ViolationMailer::message(const QStringList &recipients, const ViolationNotice &notice) const
{
    QString charset = s_.charset.isEmpty() ? QStringLiteral("UTF-8") : s_.charset;
    const QString body = violationBody(notice).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    auto bodyBytes = encode(body, charset);
    auto subject = encode(kMailSubject, charset);
    auto sender = encode(kMailSenderName, charset);
    // All three parts fall back together, so the charset named in the headers matches every
    // encoded byte.
    if (!bodyBytes || !subject || !sender) {
        // A character set nobody can write the text in: the text goes out in UTF-8.
        charset = QStringLiteral("UTF-8");
        bodyBytes = body.toUtf8();
        subject = kMailSubject.toUtf8();
        sender = kMailSenderName.toUtf8();
    }
    const QByteArray cs = charset.toLatin1();
    QByteArray m;
    m += "Date: " + rfc2822Date(clock_.now()) + "\r\n";
    // The display name is an encoded word; the address itself goes in unencoded between angle
    // brackets.
    m += "From: " + encodedWord(*sender, cs) + " <" + s_.from.toUtf8() + ">\r\n";
    QByteArrayList to;
    for (const QString &r : recipients)
        to << "<" + r.toUtf8() + ">";
    m += "To: " + to.join(", ") + "\r\n";
    m += "Subject: " + encodedWord(*subject, cs) + "\r\n";
    // A fresh random UUID on each call, so two messages built for the same notice differ in this
    // header.
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@tabkiosk>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=" + cs + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    // The body's base64 is broken into lines of 76 characters; a 100-byte body gives 136
    // characters, written as a line of 76 and a line of 60.
    const QByteArray b64 = bodyBytes->toBase64();
    for (qsizetype i = 0; i < b64.size(); i += 76)
        m += b64.mid(i, 76) + "\r\n";
    return m;
}

// Does nothing without a log sink. Each failure gives two lines: a heading stamped with the
// clock's time, then the error text indented by kTwelve.
void ViolationMailer::logFailure(bool connecting, const QString &error) const
{
    if (!log_)
        return;
    QString text = error;
    // A server may quote what it was sent; the password never reaches the log.
    if (!s_.password.isEmpty())
        text.replace(s_.password, QStringLiteral("***"));
    const QString now = clock_.now().toString(u"dd.MM.yyyy hh:mm");
    if (connecting) {
        log_(now + QStringLiteral(" нет соединения с smtp-сервером"));
        log_(kTwelve + QStringLiteral("ошибка: ") + text);
    } else {
        log_(now + QStringLiteral(" Ошибка рассылки: "));
        log_(kTwelve + text);
    }
}

bool ViolationMailer::send(const QStringList &addresses, const ViolationNotice &notice)
{
    const QStringList recipients = mailRecipients(addresses);
    // No recipients counts as success, without touching the network or the log.
    if (recipients.isEmpty())
        return true;
    // The host goes into a URL: a name or an address, nothing that would change the URL.
    static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9._\\-]+$"));
    if (!hostRe.match(s_.host).hasMatch()) {
        logFailure(true, QStringLiteral("неверное имя сервера \"%1\"").arg(s_.host));
        return false;
    }
    // The sender is checked along with the recipients. A '<' or '>' would close the angle brackets
    // each address is wrapped in, and a control character would split the SMTP command line.
    for (const QString &r : recipients + QStringList{s_.from})
        if (hasControl(r) || r.contains(u'<') || r.contains(u'>')) {
            logFailure(
                false,
                QStringLiteral("недопустимый адрес \"%1\"").arg(QString(r).replace(u'\r', u' ').replace(u'\n', u' ')));
            return false;
        }

    globalInit();
    CURL *curl = curl_easy_init();
    if (!curl) {
        logFailure(true, QStringLiteral("libcurl не инициализирован"));
        return false;
    }
    // up, errbuf, rcpt and the byte arrays below all live until the function returns, which covers
    // the whole of curl_easy_perform.
    Upload up{message(recipients, notice)};
    // Zeroed so that an empty buffer after a failure means libcurl wrote no detail.
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray url = "smtp://" + s_.host.toLatin1() + ":" + QByteArray::number(s_.port);
    const QByteArray from = "<" + s_.from.toUtf8() + ">";
    const QByteArray user = s_.user.toUtf8();
    const QByteArray password = s_.password.toUtf8();
    curl_slist *rcpt = nullptr;
    for (const QString &r : recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r.toUtf8() + ">").constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its timeouts, as libcurl asks of multi-threaded
    // programs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // STARTTLS when the server offers it, otherwise the conversation continues unencrypted.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(s_.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(s_.timeoutSeconds));
    // Without a user name no login is attempted, even when a password is stored.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    // The recipient list and the handle are freed after perform, on success and failure alike.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK)
        return true;
    // Prefers libcurl's detailed message and falls back to the generic text of the code.
    QString error = QString::fromUtf8(errbuf).trimmed();
    if (error.isEmpty())
        error = QString::fromUtf8(curl_easy_strerror(rc));
    logFailure(isConnectError(rc), error);
    return false;
}

// Checks the recipients first, so a terminal without addressees builds no mailer and writes
// nothing; send repeats the split itself. Database errors from readAddressees propagate to the
// caller.
bool mailViolation(db::Database &timesheet, int terminalCode, const MailSettings &settings, const Clock &clock,
                   const LogSink &log, const ViolationNotice &notice)
{
    const QStringList addresses = readAddressees(timesheet, terminalCode);
    if (mailRecipients(addresses).isEmpty())
        return true;
    return ViolationMailer(settings, clock, log).send(addresses, notice);
}

} // namespace tabu::kiosk
