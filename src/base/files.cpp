#include "base/files.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabu {

bool writeFileAtomically(const QString &path, const QByteArray &data, unsigned mode, QString *error)
{
    auto fail = [&](const QString &what, int err) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
        return false;
    };
    QByteArray tmpl = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return fail(QStringLiteral("Не удалось создать файл ") + path, errno);
    ::fchmod(fd, mode);
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(tmpl.constData());
            return fail(QStringLiteral("Не удалось записать файл ") + path, err);
        }
        p += n;
        left -= n;
    }
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmpl.constData());
        return fail(QStringLiteral("Не удалось записать файл ") + path, err);
    }
    if (::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(QStringLiteral("Не удалось записать файл ") + path, err);
    }
    return true;
}

} // namespace tabu
