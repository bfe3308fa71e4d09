/*
 * Copies or downloads an update archive to a local path and writes it through an OutputFile that
 * is committed only once all of the data has been written. A file is copied in 1 MiB blocks, and
 * progress is reported after each block. A download uses libcurl with one Transfer record that the
 * write and progress callbacks share. onData opens the output lazily on the first body block of a
 * 200 answer and cuts the transfer short on any other status or a write exception. downloadUpdate
 * then turns the outcome into FetchResult.detail and commits only when nothing went wrong.
 */
#include "updater/fetch.h"

#include "base/errors.h"
#include "base/files.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace tabu::updater {

namespace {

// Built once, as a function-local static in downloadUpdate, so curl_global_init runs before the
// first easy handle is made and not again after that.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Lives on downloadUpdate's stack for the whole of curl_easy_perform. out stays empty until body
// data of a 200 answer arrives, failure holds a write error, and status holds the non-200 code
// that stopped the transfer.
struct Transfer {
    CURL *curl = nullptr;
    std::optional<OutputFile> out;
    QString destination;
    Progress progress;
    QString failure;
    long status = 0;
};

// Returning anything other than n makes curl_easy_perform end with a write error. That is how a
// wrong status or a failed write stops the download. Exceptions are caught here so that none
// passes back into libcurl.
size_t onData(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    try {
        long code = 0;
        // The code is read for each block, so the decision always concerns the response that is
        // delivering this data.
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
        if (code != 200) {
            t->status = code;
            return 0; // the body of an error page is not wanted
        }
        // Opened only now, so a request that never gets a 200 body leaves no output file.
        if (!t->out)
            t->out.emplace(t->destination, OutputFileOptions{{}, true, std::nullopt});
        // fromRawData wraps curl's buffer without copying it, which is valid only because write()
        // runs before the callback returns.
        t->out->write(QByteArray::fromRawData(data, qsizetype(n)));
    } catch (const std::exception &e) {
        t->failure = failureText(e, QStringLiteral("записи файла"));
        return 0;
    }
    return n;
}

// total is 0 when the size is unknown, and it is passed on as is. Returning 0 means progress never
// aborts the transfer.
int onProgress(void *user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    long code = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
    // Only the archive itself counts, not a redirect or an error page.
    if (t->progress && done > 0 && code == 200)
        t->progress(qint64(done), qint64(total));
    return 0;
}

} // namespace

FetchResult copyUpdateFile(const QString &source, const QString &destination, const Progress &progress)
{
    FetchResult r;
    const QFileInfo fi(source);
    // Only a missing path or an empty path counts as notFound. An existing folder fails at the
    // open below instead.
    if (source.isEmpty() || !fi.exists()) {
        r.notFound = true;
        r.detail = QStringLiteral("нет файла ") + source;
        return r;
    }
    try {
        QFile in(source);
        if (!fi.isFile() || !in.open(QIODevice::ReadOnly)) {
            r.detail = QStringLiteral("не удалось открыть ") + source + QStringLiteral(": ") + in.errorString();
            return r;
        }
        OutputFile out(destination, OutputFileOptions{{}, true, std::nullopt});
        const qint64 total = in.size();
        qint64 done = 0;
        for (;;) {
            // An empty block means either end of file or a read error, and in.error() tells the
            // two apart.
            const QByteArray block = in.read(1 << 20);
            if (block.isEmpty()) {
                if (in.error() != QFileDevice::NoError) {
                    r.detail = QStringLiteral("ошибка чтения ") + source + QStringLiteral(": ") + in.errorString();
                    return r;
                }
                break;
            }
            out.write(block);
            done += block.size();
            if (progress)
                progress(done, total);
        }
        // Reached only when the loop ended at a clean end of file.
        out.commit();
        r.ok = true;
    } catch (const std::exception &e) {
        r.detail = failureText(e, QStringLiteral("копировании файла обновления"));
    }
    return r;
}

FetchResult downloadUpdate(const QString &url, const QString &destination, const HttpOptions &options,
                           const Progress &progress)
{
    static CurlGlobal global;
    FetchResult r;
    // The handle is freed by curl_easy_cleanup on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        r.detail = QStringLiteral("libcurl не запустился");
        return r;
    }
    Transfer t;
    t.curl = curl.get();
    t.destination = destination;
    t.progress = progress;
    // Zero-filled so that an untouched buffer reads as empty when the error is reported below.
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray u = url.toUtf8();
    const QByteArray agent = options.userAgent.toUtf8();
    const QByteArray user = options.userName.toUtf8();
    const QByteArray password = options.password.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    // Limiting both the first request and every redirect to HTTP and HTTPS keeps a redirect from
    // switching to another protocol.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    // Stops libcurl from using signals.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the download instead of hanging it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Without this, libcurl never calls the transfer-info callback.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Credentials are set only when a user name is configured.
    if (!options.userName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode rc = curl_easy_perform(c);
    long code = 0;
    // The code of the last response, after any redirects.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    // The order of these checks matters. A write failure comes first, then an HTTP status, then
    // curl's own error. A 404 with a body makes onData stop the transfer, so rc is a write error,
    // yet the text reports "HTTP 404". A non-200 with no body never reaches onData, and the second
    // part of this check catches it.
    if (!t.failure.isEmpty()) {
        r.detail = t.failure;
    } else if (t.status != 0 || (rc == CURLE_OK && code != 200)) {
        r.detail = QStringLiteral("ответ сервера HTTP %1").arg(t.status ? t.status : code);
    } else if (rc != CURLE_OK) {
        // The buffer's specific message is preferred over the generic text for rc.
        r.detail = QString::fromUtf8(*error ? error : curl_easy_strerror(rc));
    } else {
        try {
            // An empty body still makes a (then damaged) archive.
            if (!t.out)
                t.out.emplace(destination, OutputFileOptions{{}, true, std::nullopt});
            t.out->commit();
            r.ok = true;
        } catch (const std::exception &e) {
            r.detail = failureText(e, QStringLiteral("записи файла"));
        }
    }
    // An unfinished temporary file goes with its writer.
    t.out.reset();
    return r;
}

QString displayAddress(const QString &url)
{
    QUrl u(url);
    if (!u.isValid() || u.password().isEmpty())
        return url;
    u.setPassword(QStringLiteral("***"));
    return u.toString();
}

} // namespace tabu::updater
