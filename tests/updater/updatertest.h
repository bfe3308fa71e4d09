/*
 * Builds inputs for the updater's tests and checks what it leaves behind. writeArchive packs a
 * list of ArchiveItem into a zip or tar file through libarchive. rarArchive assembles RAR bytes of
 * either generation by hand from crc32Of, le, vint and the two block helpers. tree flattens a
 * folder into an ordered map, so two folders compare with ==, and writeFile puts one file in
 * place. HttpServer runs a helper script as a child process for as long as the object lives, and
 * learns the script's port from the first line it prints.
 */
#pragma once

// Archives written with libarchive for the updater's tests, the file tree of a folder
// as a comparable map, and the loopback HTTP server.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace tabu::test {

// One entry to write. For Folder the mode field is ignored and 0755 is used. For HardLink, data
// names the target, no contents are written and the entry's size is zero.
struct ArchiveItem {
    enum Type {
        File,
        Folder,
        Link,
        HardLink
    } type = File;
    QString name;
    QByteArray data; // File: contents; Link, HardLink: the target
    unsigned mode = 0644;
};

enum class ArchiveFormat {
    Zip,
    Tar
};

// Writes the items in vector order, each as a header followed by its data when it is a non-empty
// file. A failed open or header makes ASSERT_EQ mark the test failed and return from this helper,
// so later items are not written.
inline void writeArchive(const QString &path, const std::vector<ArchiveItem> &items,
                         ArchiveFormat format = ArchiveFormat::Zip)
{
    archive *a = archive_write_new();
    if (format == ArchiveFormat::Zip) {
        archive_write_set_format_zip(a);
        // Stored, so that a changed byte of the data is a changed byte of the file.
        archive_write_set_options(a, "zip:compression=store");
    } else {
        archive_write_set_format_pax_restricted(a);
    }
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ArchiveItem &it : items) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, it.name.toUtf8().constData());
        switch (it.type) {
        case ArchiveItem::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, it.data.size());
            break;
        case ArchiveItem::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            break;
        case ArchiveItem::Link:
            archive_entry_set_filetype(e, AE_IFLNK);
            // The target is the bytes of data, which QByteArray keeps NUL-terminated.
            archive_entry_set_symlink_utf8(e, it.data.constData());
            break;
        case ArchiveItem::HardLink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink_utf8(e, it.data.constData());
            archive_entry_set_size(e, 0);
            break;
        }
        // Folders always get 0755, whatever their mode says; every other type takes its mode.
        archive_entry_set_perm(e, it.type == ArchiveItem::Folder ? 0755 : it.mode);
        ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
        // The header already gives size 0 for an empty file, so no data follows it.
        if (it.type == ArchiveItem::File && !it.data.isEmpty())
            archive_write_data(a, it.data.constData(), size_t(it.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// RAR archives with stored (uncompressed) files, written by hand: no RAR packer is at hand,
// and the stored method is enough to check that both generations are read and tested.
inline quint32 crc32Of(const QByteArray &data)
{
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320, a start value of all ones and a
    // final inversion. 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so
    // the polynomial is XORed in only on odd values, without a branch.
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Writes exactly `bytes` bytes, lowest first, and drops higher bytes: le(0x0102, 2) is 02 01, and
// le(0x1FF, 1) is FF.
inline QByteArray le(quint64 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// Seven bits per byte, lowest group first, with the top bit set on every byte but the last: 300
// gives 0xAC 0x02. For 0 the do-while still runs once and gives one zero byte.
inline QByteArray vint(quint64 v)
{
    QByteArray out;
    do {
        quint8 b = v & 0x7F;
        v >>= 7;
        out.append(char(v ? (b | 0x80) : b));
    } while (v);
    return out;
}

inline QByteArray rar5Block(const QByteArray &body)
{
    // The CRC covers the size field and the body together, and is written in front of both as 4
    // bytes.
    const QByteArray size = vint(quint64(body.size()));
    return le(crc32Of(size + body), 4) + size + body;
}

inline QByteArray rar4Block(int type, int flags, const QByteArray &rest)
{
    // The size field counts the 7 fixed bytes (2 of CRC, 1 of type, 2 of flags, 2 of size) plus
    // rest. Only the low 16 bits of the CRC over type onwards are kept.
    const QByteArray body = le(quint64(type), 1) + le(quint64(flags), 2) + le(quint64(7 + rest.size()), 2) + rest;
    return le(crc32Of(body) & 0xFFFF, 2) + body;
}

// files: name -> contents, each stored as a Unix file of mode 0755.
inline QByteArray rarArchive(int generation, const std::vector<std::pair<QString, QByteArray>> &files)
{
    QByteArray out;
    // Both generations write a signature, a leading block, one header block per file followed
    // directly by that file's raw contents, and a closing block.
    if (generation == 5) {
        out = QByteArray("Rar!\x1a\x07\x01\x00", 8);
        out += rar5Block(vint(1) + vint(0) + vint(0));
        for (const auto &[name, data] : files) {
            const QByteArray n = name.toUtf8();
            // data.size() goes into two fields; because the contents are stored unchanged, the
            // bytes appended after this block have that same length.
            const QByteArray body = vint(2) + vint(0x02) + vint(quint64(data.size())) + vint(0x04)
                                    + vint(quint64(data.size())) + vint(0100755) + le(crc32Of(data), 4) + vint(0)
                                    + vint(1) + vint(quint64(n.size())) + n;
            out += rar5Block(body) + data;
        }
        out += rar5Block(vint(5) + vint(0) + vint(0));
    } else {
        out = QByteArray("Rar!\x1a\x07\x00", 7);
        out += rar4Block(0x73, 0, le(0, 2) + le(0, 4));
        for (const auto &[name, data] : files) {
            const QByteArray n = name.toUtf8();
            const QByteArray rest = le(quint64(data.size()), 4) + le(quint64(data.size()), 4) + le(3, 1)
                                    + le(crc32Of(data), 4) + le(0x21, 4) + le(20, 1) + le(0x30, 1)
                                    + le(quint64(n.size()), 2) + le(0100755, 4) + n;
            out += rar4Block(0x74, 0x8000, rest) + data;
        }
        out += rar4Block(0x7B, 0x4000, QByteArray());
    }
    return out;
}

// Every entry below root: "name" -> contents for files, "-> target" for links, "/" for folders.
inline QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> m;
    // Hidden and system entries are included, so dot files and broken links show up in the
    // comparison too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        // Keys are paths relative to root, so trees of two different folders compare equal when
        // their contents match.
        const QString rel = QDir(root).relativeFilePath(p);
        // Checked before isDir, so a link to a folder is recorded as a link. Without
        // FollowSymlinks the iterator does not descend into it.
        if (fi.isSymLink())
            m[rel] = "-> " + QFile::encodeName(fi.symLinkTarget());
        else if (fi.isDir())
            m[rel] = "/";
        else {
            QFile f(p);
            // A file that cannot be opened reads as empty, just like an empty file.
            f.open(QIODevice::ReadOnly);
            m[rel] = f.readAll();
        }
    }
    return m;
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    // Creates the missing parent folders first, and truncates any existing file.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The server of httpserve.py on a free port of 127.0.0.1, serving root.
class HttpServer {
public:
    explicit HttpServer(const QString &root)
    {
        p_.setProgram(QStringLiteral(SYSTEM_PYTHON));
        p_.setArguments({QStringLiteral(HTTP_SERVE), root});
        p_.start();
        // port_ stays 0 if the process does not start within 10 s or prints nothing within 20 s. A
        // first line that is not a number also yields 0 from toInt.
        if (p_.waitForStarted(10000) && p_.waitForReadyRead(20000))
            port_ = QString::fromLatin1(p_.readLine()).trimmed().toInt();
    }
    ~HttpServer()
    {
        // Standard input is closed first. If the child has not exited 10 s later, it is killed and
        // given 5 s more.
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path); }

private:
    QProcess p_;
    int port_ = 0;
};

} // namespace tabu::test
