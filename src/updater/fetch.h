#pragma once

#include <QString>

#include <functional>

namespace tabu::updater {

// Bytes received so far and the expected total (0 when the server does not say).
using Progress = std::function<void(qint64 done, qint64 total)>;

struct FetchResult {
    bool ok = false;
    bool notFound = false; // file mode: no file under the given path
    QString detail;        // why it failed, for the log of a scripted run; never holds a password
};

// Copies the update file to destination (replacing it). The copy is written beside the
// destination and takes its name only when complete.
FetchResult copyUpdateFile(const QString &source, const QString &destination, const Progress &progress = {});

struct HttpOptions {
    QString userName; // HTTP authentication; empty: none (or as given in the address)
    QString password;
    QString userAgent = QStringLiteral("tabupdate");
};

// Downloads url to destination over HTTP or HTTPS: redirects are followed (to HTTP and
// HTTPS only), certificates are verified, the final answer must be 200 and the body
// complete; otherwise nothing is left under destination or beside it.
FetchResult downloadUpdate(const QString &url, const QString &destination, const HttpOptions &options,
                           const Progress &progress = {});

// The address as it may be shown or logged: a password inside it is replaced by "***".
QString displayAddress(const QString &url);

} // namespace tabu::updater
