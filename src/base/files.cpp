/*
 * Writes the user's output files so that no name ever shows a half-written file. A path is
 * followed through its links to the directory entry it finally names. That entry is refused if it
 * is not a regular file or is a protected file, matched by canonical path or by device and inode.
 * OutputFile then writes into a hidden temporary file in the same folder. Calls go constructor,
 * write (or writing by temporaryPath), then commit, which fsyncs, checks the final name again and
 * renames; the destructor removes whatever was not committed. privateRuntimeFolder separately
 * picks a per-user folder for run-time files.
 */
#include "base/files.h"
#include "base/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabu {

namespace {

QString shown(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

// Every system call here takes paths in Qt's local file-name encoding, and decodeName reverses it.
QByteArray encoded(const QString &p)
{
    return QFile::encodeName(p);
}

// Each write failure in this file ends here, so every message has one form naming the path.
[[noreturn]] void failFor(const QString &path, const QString &reason)
{
    throw UserError(QStringLiteral("Не удалось записать файл \"%1\": %2.").arg(shown(path), reason));
}

// Maps the errno values a write can meet to short reasons, naming the folder where the fault is
// the folder's. Any other code falls back to the system's strerror text in the local encoding.
QString errnoReason(int err, const QString &folder)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папка \"%1\" не найдена").arg(shown(folder));
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в папку \"%1\"").arg(shown(folder));
    case EROFS:
        return QStringLiteral("папка \"%1\" доступна только для чтения").arg(shown(folder));
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("недостаточно места на диске");
    case EFBIG:
        return QStringLiteral("превышен допустимый размер файла");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EISDIR:
        return QStringLiteral("под этим именем уже есть папка");
    case ELOOP:
        return QStringLiteral("слишком много ссылок подряд");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят другой программой");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

// Why an existing directory entry is not a file we write; empty for a regular file.
QString typeRefusal(mode_t mode)
{
    // Callers go on only when the result is empty.
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("под этим именем уже есть папка");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство, а не обычный файл");
    if (S_ISFIFO(mode))
        return QStringLiteral("это именованный канал, а не обычный файл");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет, а не обычный файл");
    return QStringLiteral("это не обычный файл");
}

// Shared by inspect and commit, which both refuse a protected entry with the same words.
const QString kProtectedRefusal = QStringLiteral("это файл открытой базы данных или файл настроек программы");

// A folder as the system knows it: absolute, without links. Empty when it is missing.
QString canonicalFolder(const QString &folder, int *err)
{
    // realpath with a null buffer returns allocated memory, hence the free after decoding. On
    // failure errno, e.g. ENOENT for a missing folder, goes out through *err.
    char *real = ::realpath(encoded(folder).constData(), nullptr);
    if (!real) {
        *err = errno;
        return {};
    }
    const QString out = QFile::decodeName(real);
    std::free(real);
    struct stat st {};
    // realpath also succeeds for a file, so the result must be a folder; ENOTDIR then makes
    // errnoReason say the folder was not found.
    if (::stat(encoded(out).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *err = ENOTDIR;
        return {};
    }
    return out;
}

QString joinPath(const QString &folder, const QString &name)
{
    // The root "/" already ends with a slash; without this check "/" and "x" would join to "//x".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The directory entry a path finally names: links followed (a link to nothing refused),
// the folder made canonical. *st gets what is there when *exists.
QString resolveEntry(const QString &path, struct stat *st, bool *exists)
{
    // A path such as "dir/" has an empty file name and names no file to write.
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        throw UserError(QStringLiteral("Не задано имя файла."));
    // cleanPath removes "." and ".." segments as text, before any link is read.
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    *exists = false;
    // Each pass looks at one name, and a link replaces p with its target and loops again, so a
    // chain a -> b -> c ends on the third pass.
    for (int hops = 0;; ++hops) {
        // More than 40 links in a row is treated as a loop and reported with the ELOOP reason.
        if (hops > 40)
            failFor(path, errnoReason(ELOOP, {}));
        const QString name = QFileInfo(p).fileName();
        // A target ending in "/", "." or ".." names a folder, not a file; cleanPath("/") has an
        // empty file name.
        if (name.isEmpty() || name == u"." || name == u"..")
            failFor(path, QStringLiteral("под этим именем уже есть папка"));
        if (::lstat(encoded(p).constData(), st) == 0) {
            if (S_ISLNK(st->st_mode)) {
                // readlink adds no terminator and returns the length, so the buffer is cut to n
                // bytes below.
                QByteArray target(4096, Qt::Uninitialized);
                const ssize_t n = ::readlink(encoded(p).constData(), target.data(), size_t(target.size()));
                if (n < 0)
                    failFor(path, errnoReason(errno, QFileInfo(p).absolutePath()));
                target.truncate(n);
                const QString t = QFile::decodeName(target);
                // A relative target is taken from the link's own folder, not the working
                // directory: a link /a/out -> ../b/x becomes /b/x.
                p = QDir::cleanPath(QDir::isAbsolutePath(t) ? t : QFileInfo(p).absolutePath() + u'/' + t);
                continue;
            }
            *exists = true;
        } else if (errno != ENOENT) {
            failFor(path, errnoReason(errno, QFileInfo(p).absolutePath()));
        } else if (hops > 0) {
            // Only a missing first name is a free name to create. Missing after a hop means the
            // link leads nowhere, and that is refused rather than creating its target.
            failFor(path, QStringLiteral("ссылка ведет к несуществующему файлу \"%1\"").arg(shown(p)));
        }
        int err = 0;
        // Only the folder is made canonical, so the returned entry keeps the last name as it is:
        // the entry the rename will replace.
        const QString folder = canonicalFolder(QFileInfo(p).absolutePath(), &err);
        if (folder.isEmpty())
            failFor(path, errnoReason(err, QFileInfo(p).absolutePath()));
        return joinPath(folder, name);
    }
}

// The protected files as entries to compare with: canonical paths and identities.
struct Protected {
    // For each protected file, its canonical path when it exists, plus its path with only the
    // folder made canonical.
    QStringList paths;
    // Device and inode of each protected file that exists, so a hard link or any second name still
    // matches.
    std::vector<std::pair<dev_t, ino_t>> ids;

    explicit Protected(const QStringList &files)
    {
        for (const QString &f : files) {
            if (f.isEmpty())
                continue;
            const QString abs = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
            struct stat st {};
            // stat follows links, so the identity is that of the file a link leads to.
            if (::stat(encoded(abs).constData(), &st) == 0)
                ids.emplace_back(st.st_dev, st.st_ino);
            const QString canonical = QFileInfo(abs).canonicalFilePath();
            if (!canonical.isEmpty())
                paths << canonical;
            int err = 0;
            const QString folder = canonicalFolder(QFileInfo(abs).absolutePath(), &err);
            // For a protected file that does not exist yet, such as a journal, this path is the
            // only one that can match.
            paths << (folder.isEmpty() ? abs : joinPath(folder, QFileInfo(abs).fileName()));
        }
    }

    // First an exact, case-sensitive path match, then identity when st is given. Callers pass st
    // only for an existing entry, since a free name has no identity.
    bool covers(const QString &entry, const struct stat *st) const
    {
        if (paths.contains(entry))
            return true;
        if (st)
            for (const auto &[dev, ino] : ids)
                if (st->st_dev == dev && st->st_ino == ino)
                    return true;
        return false;
    }
};

// Checks the entry a path leads to; returns it with what is there.
OutputTarget inspect(const QString &path, const Protected &prot, struct stat *st)
{
    OutputTarget t;
    // resolveEntry fills *st by lstat of the final entry, which is never a link once resolved.
    t.path = resolveEntry(path, st, &t.exists);
    if (t.exists) {
        const QString refusal = typeRefusal(st->st_mode);
        if (!refusal.isEmpty())
            failFor(path, refusal);
    }
    // For a free name st holds nothing meaningful, so only the path comparison applies.
    if (prot.covers(t.path, t.exists ? st : nullptr))
        failFor(path, kProtectedRefusal);
    return t;
}

// Renames without replacing anything under the new name (EEXIST when something is there).
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    // RENAME_NOREPLACE makes the rename fail with EEXIST when the name is taken. EINVAL or ENOSYS
    // mean the flag or call is unsupported, and the link fallback is tried.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A file system without that flag: a second link fails when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    // Once the second link exists the final name already holds the file, so the temporary name is
    // dropped without checking the result.
    return 0;
}

} // namespace

// Lets other files build messages of the same form as OutputFile.
void failWritingFile(const QString &path, const QString &reason)
{
    failFor(path, reason);
}

QString fileErrorReason(int err, const QString &folder)
{
    return errnoReason(err, folder);
}

FileExistsError::FileExistsError(const QString &path)
    : UserError(QStringLiteral("Файл \"%1\" уже существует.").arg(shown(path))), path_(path)
{
}

QString replaceFileQuestion(const QString &path)
{
    return QStringLiteral("Файл \"%1\" уже существует. Заменить его?").arg(shown(path));
}

// checkOutputFile runs only while replace is unset, and it throws for a refused target, so a
// protected or non-regular name fails before any question.
bool mayWriteOutputFile(const QString &path, OutputFileOptions &options, Interaction &ui)
{
    if (options.replace || !checkOutputFile(path, options.protectedFiles).exists)
        return true;
    if (!ui.confirm(replaceFileQuestion(path)))
        return false;
    // Setting replace in the caller's options lets the later OutputFile accept the existing file
    // without asking again.
    options.replace = true;
    return true;
}

OutputTarget checkOutputFile(const QString &path, const QStringList &protectedFiles)
{
    struct stat st {};
    return inspect(path, Protected(protectedFiles), &st);
}

OutputFile::OutputFile(const QString &path, const OutputFileOptions &options) : options_(options)
{
    struct stat st {};
    const OutputTarget t = inspect(path, Protected(options_.protectedFiles), &st);
    final_ = t.path;
    folder_ = QFileInfo(final_).absolutePath();
    // Checked here and again in commit, since a file may appear at the name between the two.
    if (t.exists && !options_.replace)
        throw FileExistsError(final_);

    auto *rng = QRandomGenerator::global();
    // Only the permission bits of a given mode are used. Without one, open gets 0666 and the umask
    // narrows it.
    const mode_t mode = options_.mode ? mode_t(*options_.mode & 0777) : mode_t(0666);
    // Only a name collision (EEXIST) tries another name; any other error ends at once, and after
    // 100 collisions the check below fails.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Short and hidden whatever the final name: a long name still fits, and the
        // half-written file shows in no listing.
        const QString name = QStringLiteral(".~%1.tmp").arg(QString::number(rng->generate64(), 36));
        // A 64-bit number in base 36 has at most 13 digits, so the name has at most 19 characters
        // whatever the final name's length.
        temp_ = encoded(joinPath(folder_, name));
        // O_EXCL never opens a file someone else made under that name, and O_NOFOLLOW refuses a
        // link there. O_CLOEXEC keeps the descriptor from child processes.
        fd_ = ::open(temp_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST) {
            const int err = errno;
            // Clearing temp_ first keeps the destructor from unlinking a file this object did not
            // create.
            temp_.clear();
            fail(reasonOf(err));
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        fail(QStringLiteral("не удалось создать временный файл в папке \"%1\"").arg(shown(folder_)));
    }
    // open's mode is narrowed by the umask; fchmod sets exactly the bits asked for.
    if (options_.mode)
        ::fchmod(fd_, mode);
}

// After commit fd_ is -1 and temp_ is empty, so a committed file is left alone.
OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
}

void OutputFile::fail(const QString &reason) const
{
    failFor(final_, reason);
}

QString OutputFile::reasonOf(int err) const
{
    return errnoReason(err, folder_);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and EINTR
// retries the same bytes. Any other error throws, leaving the temporary file to the destructor.
void OutputFile::write(const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(reasonOf(errno));
        }
        p += n;
        left -= n;
    }
}

void OutputFile::commit()
{
    // The temporary file must still be the one made here (a library that wrote it by
    // name rewrote it in place).
    struct stat mine {}, there {};
    // The file behind fd_ and the file now under the temporary name must have the same device and
    // inode; otherwise the renamed file would not be the one written through fd_.
    if (::fstat(fd_, &mine) != 0 || ::lstat(temp_.constData(), &there) != 0 || mine.st_dev != there.st_dev
        || mine.st_ino != there.st_ino)
        fail(QStringLiteral("временный файл подменен"));
    // Flushed before the rename, so the final name never points at data not yet on disk.
    if (::fsync(fd_) != 0)
        fail(reasonOf(errno));

    // What is under the final name now decides how it is replaced.
    struct stat st {};
    bool exists = false;
    // lstat does not follow a link: since the constructor the name may have become a link, another
    // type or a protected file.
    if (::lstat(encoded(final_).constData(), &st) == 0) {
        exists = true;
        const QString refusal = S_ISLNK(st.st_mode) ? QStringLiteral("имя файла заменено ссылкой")
                                                    : typeRefusal(st.st_mode);
        if (!refusal.isEmpty())
            fail(refusal);
        if (Protected(options_.protectedFiles).covers(final_, &st))
            fail(kProtectedRefusal);
        // A file that appeared after the constructor is not overwritten while replace is off.
        if (!options_.replace)
            throw FileExistsError(final_);
        // With no mode asked for, a replaced file's permission bits go to the new file before it
        // takes the name.
        if (!options_.mode && ::fchmod(fd_, st.st_mode & 0777) != 0)
            fail(reasonOf(errno));
    } else if (errno != ENOENT) {
        fail(reasonOf(errno));
    }
    // fd_ is reset before the check so the destructor never closes it twice. An error reported by
    // close still fails the commit.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail(reasonOf(errno));

    if (exists) {
        // rename replaces the existing file in one step, so readers see either the old content or
        // the new.
        if (::rename(temp_.constData(), encoded(final_).constData()) != 0)
            fail(reasonOf(errno));
    } else if (const int err = renameNoReplace(temp_, encoded(final_)); err != 0) {
        if (err == EEXIST && !options_.replace)
            throw FileExistsError(final_);
        fail(reasonOf(err));
    }
    // The temporary name is gone now, so the destructor must not unlink it.
    temp_.clear();
    // Make the new directory entry durable too; a failure here loses nothing written.
    const int dirFd = ::open(encoded(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// The OutputFile destructor runs on every throw, so a failed write removes its temporary file.
void writeOutputFile(const QString &path, const QByteArray &data, const OutputFileOptions &options)
{
    OutputFile f(path, options);
    f.write(data);
    f.commit();
}

bool writeStandardOutput(const QByteArray &data)
{
    // Text already buffered by stdio goes out first, so it precedes these bytes written straight
    // to the descriptor.
    std::fflush(stdout);
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Only UserError is caught. Since mode is set, the written file gets those bits whether or not one
// existed.
bool writeFileAtomically(const QString &path, const QByteArray &data, unsigned mode, QString *error)
{
    try {
        OutputFileOptions o;
        o.replace = true;
        o.mode = mode;
        writeOutputFile(path, data, o);
        return true;
    } catch (const UserError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

// ---- Run-time files ----

namespace {

// A folder (not a link) of this user that no one outside `allowed` may write to.
bool isOwnFolder(const QString &folder, mode_t forbidden)
{
    struct stat st {};
    // lstat, not stat: a link to a folder is refused even when the folder would pass.
    if (folder.isEmpty() || ::lstat(encoded(folder).constData(), &st) != 0)
        return false;
    // forbidden holds bits nobody else may have: 022 refuses write for group and others, 002 only
    // for others, 077 any group or other access.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & forbidden) == 0;
}

} // namespace

QString privateRuntimeFolder(const QString &appName)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder must be absolute and writable by this user alone.
    if (QDir::isAbsolutePath(runtime) && isOwnFolder(runtime, 022))
        return QDir::cleanPath(runtime);

    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return {};
        cache = home + QStringLiteral("/.cache");
    }
    // mkdir's result is not checked; the ownership test after it decides whether the folder, new
    // or already there, is usable.
    cache = QDir::cleanPath(cache);
    ::mkdir(encoded(cache).constData(), 0700);
    // The cache folder may be group-writable (a user's private group), never writable by all.
    if (!isOwnFolder(cache, 002))
        return {};
    const QString own = cache + u'/' + appName;
    ::mkdir(encoded(own).constData(), 0700);
    if (!isOwnFolder(own, 002))
        return {};
    ::chmod(encoded(own).constData(), 0700);
    return isOwnFolder(own, 077) ? own : QString();
}

} // namespace tabu
