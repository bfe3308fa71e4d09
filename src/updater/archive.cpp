/*
 * Checks and installs update archives in RAR, ZIP or tar format, under any compression filter
 * libarchive supports. testArchive reads every header through EntryChecker and reads all data
 * through, to sort the archive into unopenable, damaged, unsafe or fine. installArchive unpacks
 * everything into a hidden staging folder inside the target. It then moves each staged entry into
 * place through Placement, which first moves any entry it replaces into a hidden backup folder. If
 * a move fails, Placement undoes every step in reverse order. Both temporary folders are removed
 * on return; the backup folder is kept only when an undo fails, and its path is added to the
 * error.
 */
#include "updater/archive.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tabu::updater {

namespace {

// Deleter, so the reader is freed on every return and on exceptions.
struct ArchiveCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr openReader(const QString &path)
{
    ArchivePtr a(archive_read_new());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_all(a.get());
    // Reads in 64 KiB blocks. Any result other than ARCHIVE_OK when opening gives nullptr.
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        return nullptr;
    return a;
}

QString errorOf(archive *a)
{
    const char *s = archive_error_string(a);
    // Fallback text for when libarchive gives no message.
    return s ? QString::fromUtf8(s) : QStringLiteral("неизвестная ошибка");
}

QString entryName(archive_entry *e)
{
    // Takes the UTF-8 name first, then the raw name in the local encoding; it is empty when the
    // entry has neither.
    if (const char *u = archive_entry_pathname_utf8(e))
        return QString::fromUtf8(u);
    if (const char *p = archive_entry_pathname(e))
        return QString::fromLocal8Bit(p);
    return {};
}

// A name of the archive as folder components below the target; nullopt when it is
// absolute or climbs out. Backslashes count as separators: archives made on Windows use them.
std::optional<QStringList> relativeComponents(QString name)
{
    name.replace(u'\\', u'/');
    // Refuses "/x" and any name whose second character is a colon, such as "C:/x".
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return std::nullopt;
    QStringList out;
    // Empty and "." components are dropped, and any ".." refuses the whole name. For example,
    // "./a//b/" gives ["a","b"]; "a/../b" gives nullopt even though it stays inside; "./" gives an
    // empty list, which means the root.
    for (const QString &c : name.split(u'/', Qt::SkipEmptyParts)) {
        if (c == u".")
            continue;
        if (c == u"..")
            return std::nullopt;
        out << c;
    }
    return out;
}

// Decides for every entry whether it may be unpacked; remembers the links of the archive
// so that no later entry is written through one of them.
class EntryChecker {
public:
    // One entry that passed the check, described relative to the root of the unpacking.
    struct Entry {
        enum Type {
            File,
            Folder,
            Link,
            HardLink
        } type = File;
        QString path;       // relative, components joined by "/"
        QString linkTarget; // Link: as stored; HardLink: relative path of the file
        unsigned mode = 0644;
    };

    // Throws UserError naming the entry when it may not be unpacked; nullopt for the root.
    std::optional<Entry> check(archive_entry *e, const QString &archiveName)
    {
        const QString name = entryName(e);
        auto refuse = [&]() -> std::optional<Entry> {
            throw UserError(QStringLiteral("Архив ") + archiveName + QStringLiteral(" содержит недопустимый путь \"")
                            + name + QStringLiteral("\"! Обновление не установлено."));
        };
        const auto parts = relativeComponents(name);
        if (!parts)
            return refuse();
        // An entry naming the root itself, such as "./", is skipped rather than refused.
        if (parts->isEmpty())
            return std::nullopt;
        Entry r;
        r.path = parts->join(u'/');
        // Each proper prefix of the path is compared with the links seen so far. For example, a
        // link "lib" followed by a file "lib/x" is refused, so nothing is written through a link.
        for (qsizetype i = 1; i < parts->size(); ++i)
            if (links_.contains(parts->mid(0, i).join(u'/')))
                return refuse();
        // Only permission bits within rwxr-xr-x are kept. For example, 04777 becomes 0755: setuid
        // and group or other write are dropped.
        r.mode = archive_entry_perm(e) & 0755;
        // A hard link may only point at a file or hard link that came earlier in this archive.
        // This makes link() in the staging folder always find something already written.
        if (const char *hl = archive_entry_hardlink(e)) {
            const auto to = relativeComponents(QString::fromUtf8(hl));
            if (!to || !files_.contains(to->join(u'/')))
                return refuse();
            r.type = Entry::HardLink;
            r.linkTarget = to->join(u'/');
        } else {
            switch (archive_entry_filetype(e)) {
            case AE_IFREG:
                r.type = Entry::File;
                break;
            case AE_IFDIR:
                r.type = Entry::Folder;
                break;
            case AE_IFLNK: {
                r.type = Entry::Link;
                const char *t = archive_entry_symlink_utf8(e);
                if (!t)
                    t = archive_entry_symlink(e);
                r.linkTarget = t ? QString::fromUtf8(t) : QString();
                if (!linkStaysInside(*parts, r.linkTarget))
                    return refuse();
                break;
            }
            default:
                // Device, fifo, socket and other special entries are refused.
                return refuse();
            }
        }
        // Folders go into neither set. Links are recorded so later paths cannot pass through them;
        // files and hard links are recorded so they can serve as hard-link targets.
        if (r.type == Entry::Link)
            links_.insert(r.path);
        else if (r.type != Entry::Folder)
            files_.insert(r.path);
        return r;
    }

private:
    // A relative link whose target, taken from the link's folder, stays below the root.
    static bool linkStaysInside(const QStringList &linkPath, const QString &target)
    {
        if (target.isEmpty() || target.startsWith(u'/') || target.contains(u'\\'))
            return false;
        // The walk starts in the link's own folder. For example, link "a/b/l" with target
        // "../../x" goes ["a"], [], ["x"] and is accepted; "../../../x" fails at the third "..".
        QStringList at = linkPath.mid(0, linkPath.size() - 1);
        for (const QString &c : target.split(u'/', Qt::SkipEmptyParts)) {
            if (c == u".")
                continue;
            if (c == u"..") {
                if (at.isEmpty())
                    return false;
                at.removeLast();
            } else {
                at << c;
            }
        }
        return true;
    }

    QSet<QString> links_;
    QSet<QString> files_;
};

// The error number is passed in by callers, which save errno before any cleanup call can change
// it.
[[noreturn]] void failSystem(const QString &what, const QString &path, int err)
{
    throw std::runtime_error(
        (what + QStringLiteral(" \"") + path + QStringLiteral("\": ") + QString::fromLocal8Bit(std::strerror(err)))
            .toStdString());
}

// Uses lstat, so a dangling symlink still counts as existing.
bool lexists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Uses lstat, so a symlink to a folder is not taken for a folder.
bool isRealFolder(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void makeFolders(const QString &path)
{
    if (!QDir().mkpath(path))
        failSystem(QStringLiteral("Не удалось создать папку"), path, errno);
}

void removeEntry(const QString &path)
{
    // Removes a file or link standing in the way. A real folder is left, so the following create
    // fails on it.
    if (lexists(path) && !isRealFolder(path) && ::unlink(QFile::encodeName(path).constData()) != 0)
        failSystem(QStringLiteral("Не удалось удалить"), path, errno);
}

void writeEntryData(archive *a, const QString &path, unsigned mode)
{
    removeEntry(path);
    // O_EXCL with O_NOFOLLOW never opens an existing file or follows a link at the path. Owner
    // read and write are added while writing, and the exact mode is set at the end. For example,
    // 0444 is created as 0644, then set back to 0444.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode | 0600);
    if (fd < 0)
        failSystem(QStringLiteral("Не удалось создать файл"), path, errno);
    const void *buf = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int rc;
    // Any result other than ARCHIVE_OK, warnings included, ends the loop. Everything but EOF is
    // then treated as a failure.
    while ((rc = archive_read_data_block(a, &buf, &size, &offset)) == ARCHIVE_OK) {
        const char *p = static_cast<const char *>(buf);
        // Sparse entries give their blocks with offsets; holes stay zero.
        if (::lseek(fd, offset, SEEK_SET) < 0) {
            const int err = errno;
            ::close(fd);
            failSystem(QStringLiteral("Не удалось записать файл"), path, err);
        }
        // Short writes continue from where they stopped, and EINTR retries the same write.
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                const int err = errno;
                ::close(fd);
                failSystem(QStringLiteral("Не удалось записать файл"), path, err);
            }
            p += n;
            size -= size_t(n);
        }
    }
    if (rc != ARCHIVE_EOF) {
        ::close(fd);
        throw std::runtime_error(errorOf(a).toStdString());
    }
    // The data is synced before close, so a file is complete on disk before it is moved into
    // place.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0)
        failSystem(QStringLiteral("Не удалось записать файл"), path, errno);
}

// Moves the staged tree into the target and can undo every step it took.
class Placement {
public:
    Placement(const QString &staging, const QString &target, const QString &backup)
        : staging_(staging), target_(target), backup_(backup)
    {
    }

    // An existing real folder is reused and recorded as no step. A file or link at that path is
    // moved aside and replaced by a folder; if mkdir then fails, the moved entry is renamed back.
    void placeFolder(const QString &rel)
    {
        const QString to = target_ + u'/' + rel;
        if (isRealFolder(to))
            return;
        Step s{Step::CreatedFolder, to, QString()};
        if (lexists(to)) {
            s.backup = saveAside(rel);
            s.kind = Step::FolderOverFile;
        }
        if (::mkdir(QFile::encodeName(to).constData(), 0755) != 0) {
            const int err = errno;
            if (!s.backup.isEmpty())
                ::rename(QFile::encodeName(s.backup).constData(), QFile::encodeName(to).constData());
            failSystem(QStringLiteral("Не удалось создать папку"), to, err);
        }
        steps_.push_back(s);
    }

    // A real folder at the file's place is refused rather than replaced. An existing file or link
    // is moved aside before the staged file is renamed over its path.
    void placeFile(const QString &rel)
    {
        const QString from = staging_ + u'/' + rel;
        const QString to = target_ + u'/' + rel;
        if (isRealFolder(to))
            throw std::runtime_error(
                (QStringLiteral("на месте файла \"") + to + QStringLiteral("\" находится папка")).toStdString());
        Step s{Step::Placed, to, QString()};
        if (lexists(to))
            s.backup = saveAside(rel);
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            const int err = errno;
            if (!s.backup.isEmpty())
                ::rename(QFile::encodeName(s.backup).constData(), QFile::encodeName(to).constData());
            failSystem(QStringLiteral("Не удалось заменить файл"), to, err);
        }
        steps_.push_back(s);
    }

    // Puts back what was there before; false when some step could not be undone.
    bool undo() noexcept
    {
        // Steps are undone newest first, so files are gone before their new folders are removed.
        // Every step is tried even after a failure, and ok records whether any failed. Clearing
        // steps_ makes a second call do nothing.
        bool ok = true;
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            const QByteArray to = QFile::encodeName(it->path);
            switch (it->kind) {
            case Step::CreatedFolder:
                ok = ::rmdir(to.constData()) == 0 && ok;
                break;
            case Step::FolderOverFile:
                ok = ::rmdir(to.constData()) == 0 && ok;
                ok = ::rename(QFile::encodeName(it->backup).constData(), to.constData()) == 0 && ok;
                break;
            case Step::Placed:
                ok = ::unlink(to.constData()) == 0 && ok;
                if (!it->backup.isEmpty())
                    ok = ::rename(QFile::encodeName(it->backup).constData(), to.constData()) == 0 && ok;
                break;
            }
        }
        steps_.clear();
        return ok;
    }

private:
    // path is the place in the target; backup is where the entry it replaced now lies, empty when
    // nothing was there.
    struct Step {
        enum Kind {
            CreatedFolder,
            FolderOverFile,
            Placed
        } kind;
        QString path;
        QString backup;
    };

    // Mirrors the relative path under the backup folder, creating its folders first, so that undo
    // can rename the entry straight back.
    QString saveAside(const QString &rel)
    {
        const QString to = target_ + u'/' + rel;
        const QString aside = backup_ + u'/' + rel;
        makeFolders(QFileInfo(aside).path());
        if (::rename(QFile::encodeName(to).constData(), QFile::encodeName(aside).constData()) != 0)
            failSystem(QStringLiteral("Не удалось переместить файл"), to, errno);
        return aside;
    }

    QString staging_, target_, backup_;
    std::vector<Step> steps_;
};

// Every entry below folder (relative names), folders before their contents; links are
// not followed.
void listStaged(const QString &root, const QString &rel, QStringList &folders, QStringList &files, QStringList &order)
{
    // Hidden entries are included, sorted by name. Each folder is listed before its contents,
    // which placement needs so that parents exist before children move. A staged link to a folder
    // is listed as a file and moved as the link itself.
    const QDir dir(rel.isEmpty() ? root : root + u'/' + rel);
    const auto names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &n : names) {
        const QString r = rel.isEmpty() ? n : rel + u'/' + n;
        order << r;
        if (isRealFolder(root + u'/' + r)) {
            folders << r;
            listStaged(root, r, folders, files, order);
        } else {
            files << r;
        }
    }
}

} // namespace

ArchiveTest testArchive(const QString &archivePath)
{
    ArchiveTest t;
    ArchivePtr a = openReader(archivePath);
    if (!a) {
        t.kind = ArchiveTest::CannotOpen;
        return t;
    }
    EntryChecker checker;
    archive_entry *e = nullptr;
    int count = 0;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF)
            break;
        // Headers with warnings are accepted. A failed first header counts as unopenable; a
        // failure after that counts as damage.
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
            t.kind = count == 0 ? ArchiveTest::CannotOpen : ArchiveTest::Damaged;
            t.detail = errorOf(a.get());
            return t;
        }
        ++count;
        try {
            // The result is discarded, but the checker still records links and files so that later
            // entries are judged against earlier ones.
            checker.check(e, archivePath);
        } catch (const UserError &u) {
            t.kind = ArchiveTest::Unsafe;
            t.detail = u.text();
            return t;
        }
        if (archive_entry_is_encrypted(e)) {
            t.kind = ArchiveTest::Damaged;
            t.detail = QStringLiteral("файл зашифрован");
            return t;
        }
        const void *buf;
        size_t size;
        la_int64_t offset;
        int drc;
        // A warning while reading data is a checksum that does not match.
        while ((drc = archive_read_data_block(a.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
        }
        if (drc != ARCHIVE_EOF) {
            t.kind = ArchiveTest::Damaged;
            t.detail = errorOf(a.get());
            return t;
        }
    }
    // An archive without entries counts as unopenable.
    if (count == 0)
        t.kind = ArchiveTest::CannotOpen;
    t.entries = count;
    return t;
}

void installArchive(const QString &archivePath, const QString &targetFolder)
{
    // The canonical path resolves links and is empty for a missing folder.
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isDir())
        throw std::runtime_error((QStringLiteral("нет папки ") + targetFolder).toStdString());
    // Both temporary folders lie inside the target and are removed automatically when this
    // function returns.
    QTemporaryDir staging(target + QStringLiteral("/.tabupdate-new-XXXXXX"));
    QTemporaryDir backup(target + QStringLiteral("/.tabupdate-old-XXXXXX"));
    if (!staging.isValid() || !backup.isValid())
        throw std::runtime_error((QStringLiteral("не удалось создать временную папку в ") + target).toStdString());

    // Everything into the staging folder first.
    ArchivePtr a = openReader(archivePath);
    if (!a)
        throw std::runtime_error(QStringLiteral("архив не открывается").toStdString());
    EntryChecker checker;
    archive_entry *e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            throw std::runtime_error(errorOf(a.get()).toStdString());
        // A refused entry throws before anything reaches the target; only the staging folder has
        // been written to.
        const auto entry = checker.check(e, archivePath);
        if (!entry)
            continue;
        const QString path = staging.path() + u'/' + entry->path;
        if (entry->type == EntryChecker::Entry::Folder) {
            makeFolders(path);
            continue;
        }
        // Parent folders are created here too, because the archive may list a folder entry late or
        // not at all.
        makeFolders(QFileInfo(path).path());
        switch (entry->type) {
        case EntryChecker::Entry::File:
            writeEntryData(a.get(), path, entry->mode);
            break;
        case EntryChecker::Entry::Link:
            removeEntry(path);
            // The link target is written exactly as stored in the archive, after EntryChecker has
            // accepted it.
            if (::symlink(entry->linkTarget.toUtf8().constData(), QFile::encodeName(path).constData()) != 0)
                failSystem(QStringLiteral("Не удалось создать ссылку"), path, errno);
            break;
        case EntryChecker::Entry::HardLink:
            removeEntry(path);
            if (::link(QFile::encodeName(staging.path() + u'/' + entry->linkTarget).constData(),
                       QFile::encodeName(path).constData())
                != 0)
                failSystem(QStringLiteral("Не удалось создать ссылку"), path, errno);
            break;
        case EntryChecker::Entry::Folder:
            break;
        }
    }
    // The reader is closed before the placement starts.
    a.reset();

    // Then into place, with the way back kept until the last file has moved.
    QStringList folders, files, order;
    // Placement follows the staged tree, not the archive. If an entry appears twice, the later one
    // has already replaced the earlier one in staging through removeEntry.
    listStaged(staging.path(), QString(), folders, files, order);
    const QSet<QString> folderSet(folders.begin(), folders.end());
    Placement placement(staging.path(), target, backup.path());
    try {
        for (const QString &rel : order) {
            if (folderSet.contains(rel))
                placement.placeFolder(rel);
            else
                placement.placeFile(rel);
        }
    } catch (const std::exception &ex) {
        // If the undo succeeds, the original error is rethrown and the backup folder is removed.
        // Otherwise the backup folder is kept and its path is added to the message.
        if (!placement.undo()) {
            backup.setAutoRemove(false);
            throw std::runtime_error(std::string(ex.what()) + "; "
                                     + (QStringLiteral("прежние файлы сохранены в ") + backup.path()).toStdString());
        }
        throw;
    }
}

} // namespace tabu::updater
