// The connection and mailing tests of the mailing window, over libcurl's SMTP client.
#include "kioskadmin/kioskadmin.h"

#include "base/errors.h"

#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>
#include <iconv.h>

#include <cstring>
#include <mutex>

namespace tabu::kioskadmin {

namespace {

// Both texts reach the message only through testMessage, which places them as base64 encoded-words
// in the From display name and the Subject header, in the message's character set.
const QString kSenderName = QStringLiteral("СКУД");
const QString kSubject = QStringLiteral("Табулон");

void globalInit()
{
    // call_once runs curl_global_init once per process, even when tests start on more than one
    // thread. converse calls this before each curl_easy_init.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Converts UTF-8 text into the named character set with iconv. It returns nullopt when iconv does
// not know the name or the conversion fails, for example on a character the set cannot hold. The
// output buffer gets four bytes per input byte plus 16, so 10 UTF-8 bytes get a 56-byte buffer.
std::optional<QByteArray> encode(const QString &text, const QString &charset)
{
    const QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open(charset.toLatin1().constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return std::nullopt;
    // dstLeft is the unused tail of the buffer, so the size minus dstLeft is what iconv wrote. For
    // example, 56 bytes with 40 left over keeps 16.
    out.truncate(out.size() - qsizetype(dstLeft));
    return out;
}

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

// This is libcurl's read callback for the upload. Each call copies up to size*count bytes of the
// message, starting at pos, and advances pos. Once pos reaches the end it returns 0, which ends
// the upload.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->data.size() - u->pos));
    memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

// Neither a recipient nor the sender may end the SMTP command or the header it goes into.
bool unsafeAddress(const QString &a)
{
    // The check covers control characters, which include CR and LF, plus DEL. It also rejects
    // angle brackets, because every address is later wrapped in <...>.
    for (const QChar c : a)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'<' || c == u'>')
            return true;
    return false;
}

// One SMTP conversation: the login and, with `recipients`, one message; the error text or nothing.
std::optional<QString> converse(const MailServer &m, const QStringList &recipients, const QByteArray &message)
{
    // The host goes into a URL: a name or an address, nothing that would change the URL.
    static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9._\\-]+$"));
    // The whole host must match, so an empty host or one holding ':', '/' or '@' is reported
    // before libcurl is touched.
    if (!hostRe.match(m.host).hasMatch())
        return QStringLiteral("неверное имя сервера \"%1\"").arg(m.host);
    globalInit();
    CURL *curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("libcurl не инициализирован");
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray url = "smtp://" + m.host.toLatin1() + ":" + QByteArray::number(m.port);
    const QByteArray user = m.user.toUtf8();
    const QByteArray password = m.password.toUtf8();
    const QByteArray from = "<" + m.from.toUtf8() + ">";
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // libcurl is kept from using signals for its timeouts, which matters in a threaded Qt program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // CURLUSESSL_TRY upgrades to TLS when the server offers STARTTLS and carries on in plain text
    // otherwise.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m.timeoutSeconds));
    // Credentials are only set when a user name is given, so a password without a user is never
    // sent.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_slist *rcpt = nullptr;
    Upload up{message};
    // With no recipients, the conversation is the connection test, and no message or MAIL FROM is
    // sent.
    if (recipients.isEmpty()) {
        // Greeting, login, a NOOP and QUIT.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        for (const QString &r : recipients)
            rcpt = curl_slist_append(rcpt, ("<" + r.toUtf8() + ">").constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &up);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    }
    const CURLcode rc = curl_easy_perform(curl);
    // The list and the handle are freed before the result is looked at, so both are released on
    // success and on failure alike.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK)
        return std::nullopt;
    // The detailed error buffer is preferred. When libcurl left it empty, the generic text for the
    // code is used.
    QString error = QString::fromUtf8(errbuf).trimmed();
    if (error.isEmpty())
        error = QString::fromUtf8(curl_easy_strerror(rc));
    // A server may quote what it was sent; the password never reaches the user.
    if (!m.password.isEmpty())
        error.replace(m.password, QStringLiteral("***"));
    return error;
}

// Builds the whole test message: the From, To, Subject and Message-ID headers, the MIME headers
// and a base64 body. An empty charset means UTF-8 for the encoding, but testBody still receives
// the charset as configured.
QByteArray testMessage(const MailServer &m, const QStringList &recipients)
{
    QString charset = m.charset.isEmpty() ? QStringLiteral("UTF-8") : m.charset;
    const QString body = testBody(m.charset).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    auto bodyBytes = encode(body, charset);
    auto subject = encode(kSubject, charset);
    auto sender = encode(kSenderName, charset);
    // If any one of the three texts fails to encode, all three fall back to UTF-8 together, so the
    // headers and the body name a single charset.
    if (!bodyBytes || !subject || !sender) {
        // A character set nobody can write the text in: the text goes out in UTF-8.
        charset = QStringLiteral("UTF-8");
        bodyBytes = body.toUtf8();
        subject = kSubject.toUtf8();
        sender = kSenderName.toUtf8();
    }
    const QByteArray cs = charset.toLatin1();
    QByteArray out;
    out += "From: =?" + cs + "?B?" + sender->toBase64() + "?= <" + m.from.toUtf8() + ">\r\n";
    QByteArrayList to;
    for (const QString &r : recipients)
        to << "<" + r.toUtf8() + ">";
    out += "To: " + to.join(", ") + "\r\n";
    out += "Subject: =?" + cs + "?B?" + subject->toBase64() + "?=\r\n";
    // A fresh UUID makes each test message's Message-ID unique.
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@tabulon>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=" + cs + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray b64 = bodyBytes->toBase64();
    // The base64 body is cut into 76-character lines, so a 200-character body gives lines of 76,
    // 76 and 48.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

std::optional<QString> testConnection(const MailServer &server)
{
    // Passing no recipients selects converse's NOOP path: greeting, login when a user is set, NOOP
    // and QUIT.
    return converse(server, {}, {});
}

QStringList testMailing(const MailServer &server, const QStringList &addresses)
{
    // The order matters. An empty list is refused first, then an unreachable server, and only then
    // does the report get its heading.
    if (addresses.isEmpty())
        throw UserError(kNoAddresses);
    if (testConnection(server))
        throw UserError(kNoConnection);
    QStringList lines{QStringLiteral("Результаты теста рассылки сообщений:"), QString()};
    for (const QString &address : addresses) {
        // One entry of the list may hold several addresses.
        QString entry = address;
        // ';' is first treated as ',' and blank parts are dropped, so "a@x; b@y," gives the two
        // recipients a@x and b@y.
        entry.replace(u';', u',');
        QStringList recipients;
        for (const QString &part : entry.split(u',', Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                recipients << part.trimmed();
        std::optional<QString> error;
        // The sender is checked again for each entry. A single bad recipient marks the whole
        // entry, and no conversation takes place for it.
        if (recipients.isEmpty())
            error = QStringLiteral("пустой адрес");
        else if (unsafeAddress(server.from))
            error = QStringLiteral("недопустимый адрес отправителя");
        else
            for (const QString &r : recipients)
                if (unsafeAddress(r))
                    error = QStringLiteral("недопустимый адрес");
        // Every valid entry gets its own conversation and its own message. A failure is written to
        // the report line, and the loop goes on with the next entry.
        if (!error)
            error = converse(server, recipients, testMessage(server, recipients));
        lines << (error ? address + QStringLiteral(" - ОШИБКА! ") + *error
                        : address + QStringLiteral(" - сообщение отправлено."));
    }
    return lines;
}

} // namespace tabu::kioskadmin
