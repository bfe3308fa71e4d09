// Output files: only regular files are written, never a device, FIFO, socket, folder or a
// protected file behind any name; an existing file only when allowed, keeping its mode.
// And the private folder for run-time files.
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tabu;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file fails any
// comparison with non-empty content.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT inside this void helper only returns from the helper, so the calling test goes on
// after a failed open.
void put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// lstat reports the link itself rather than its target. Only the type bits are returned, and 0
// means the path does not exist.
mode_t typeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Lists hidden and system entries too, leaving out only . and .., so a leftover temporary file or
// a created -wal file would show up.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Tries to write "report". Returns the UserError's text, or an empty string when the write
// succeeded, which then fails the caller's startsWith check.
QString refusalOf(const QString &path, const OutputFileOptions &o)
{
    try {
        writeOutputFile(path, "report", o);
    } catch (const UserError &e) {
        return e.text();
    }
    return {};
}

// Restores an environment variable when it goes.
struct EnvVar {
    // The old value and whether the variable was set are captured before the change. A null value
    // unsets the variable instead of setting it empty.
    QByteArray name, old;
    bool had;
    EnvVar(const char *n, const QByteArray &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    // Puts the old value back, even an empty one, or unsets the variable when it was not set
    // before.
    ~EnvVar()
    {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

TEST(OutputFile, RefusesEverythingButARegularFileAndTheProtectedFiles)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("tabulon.sqlite");
    const QString ini = dir.filePath("Tabulon.INI");
    put(db, "SQLite format 3");
    put(ini, "[LoginU]");
    OutputFileOptions o;
    o.replace = true; // even a confirmed replacement may not touch these
    // The -wal and -shm names are protected too, though they do not exist yet.
    o.protectedFiles = {db, db + "-wal", db + "-shm", ini};

    // Each special entry below triggers one kind of refusal: a FIFO, a folder, a bound socket,
    // links to /dev/null and to the database, a hard link and a dangling link.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(dir.filePath("sock"));
    // The path plus its terminating zero must fit sun_path. Since addr is zero-initialised, the
    // memcpy leaves the terminator in place.
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    // bind creates the socket's file at sockPath, which is what the "sock" case writes to.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("to-null")));
    ASSERT_TRUE(QFile::link(db, dir.filePath("to-db.xlsx")));
    // The relative target is resolved against the link's own folder, which is dir.
    ASSERT_TRUE(QFile::link("tabulon.sqlite", dir.filePath("relative-to-db")));
    ASSERT_TRUE(QFile::link(dir.filePath("to-db.xlsx"), dir.filePath("link-to-link-to-db")));
    // The hard link shares the database's inode under another name, so the file itself has to be
    // recognised, not its name.
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(dir.filePath("hard-db")).constData()), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("nothing-here"), dir.filePath("dangling")));
    QDir(dir.path()).mkdir("sub");

    struct Case {
        QString name;
        const char *says;
    };
    // Each case pairs a name with a fragment of its refusal message. "sub/../tabulon.sqlite" must
    // be recognised after the .. is resolved.
    const Case cases[] = {
        {"fifo", "именованный канал"},
        {"folder", "папка"},
        {"sock", "сокет"},
        {"to-null", "устройство"},
        {"tabulon.sqlite", "открытой базы данных"},
        {"sub/../tabulon.sqlite", "открытой базы данных"},
        {"tabulon.sqlite-wal", "открытой базы данных"}, // not there yet, still the database's
        {"Tabulon.INI", "файл настроек"},
        {"to-db.xlsx", "открытой базы данных"},
        {"relative-to-db", "открытой базы данных"},
        {"link-to-link-to-db", "открытой базы данных"},
        {"hard-db", "открытой базы данных"},
        {"dangling", "несуществующему файлу"},
        {"no-folder/report.xlsx", "не найдена"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString text = refusalOf(dir.filePath(c.name), o);
        // Every refusal begins with the same "could not write the file" prefix.
        EXPECT_TRUE(text.startsWith("Не удалось записать файл \"")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    }
    ::close(sock);
    // Nothing was replaced or created, and no temporary file is left.
    EXPECT_EQ(typeOf(dir.filePath("fifo")), mode_t(S_IFIFO));
    // After the loop, each special file keeps its type and the link to the database is still a
    // link.
    EXPECT_EQ(typeOf(dir.filePath("sock")), mode_t(S_IFSOCK));
    EXPECT_EQ(typeOf("/dev/null"), mode_t(S_IFCHR));
    EXPECT_EQ(typeOf(dir.filePath("to-db.xlsx")), mode_t(S_IFLNK));
    EXPECT_EQ(contents(db), "SQLite format 3");
    EXPECT_EQ(contents(ini), "[LoginU]");
    // The folder must hold exactly the entries made above. A temporary file or a file created
    // through a refused name would break this comparison.
    QStringList left = entries(dir.path());
    QStringList expected{"dangling", "fifo", "folder", "hard-db", "link-to-link-to-db", "relative-to-db", "sock",
                         "sub", "to-db.xlsx", "to-null", "tabulon.sqlite", "Tabulon.INI"};
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(QFileInfo::exists(db + "-wal"));
}

TEST(OutputFile, AnExistingFileIsReplacedOnlyWhenAllowedAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Отчет.xlsx");
    put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    // checkOutputFile only reports that the file exists; nothing is written.
    EXPECT_TRUE(checkOutputFile(path, {}).exists);
    try {
        // Without replace, writing to an existing file throws FileExistsError. ADD_FAILURE is
        // reached only if nothing was thrown.
        writeOutputFile(path, "new", {});
        ADD_FAILURE() << "replaced without being allowed";
    } catch (const FileExistsError &e) {
        EXPECT_EQ(e.text(), "Файл \"" + path + "\" уже существует.");
    }
    EXPECT_EQ(contents(path), "old");

    OutputFileOptions replace;
    replace.replace = true;
    writeOutputFile(path, "new", replace);
    EXPECT_EQ(contents(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The replaced file keeps its 0640 mode instead of getting the new-file default.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList{"Отчет.xlsx"});

    // Through a link the file behind it is written and the link stays.
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.xlsx")));
    // checkOutputFile resolves the link to the canonical path of its target.
    EXPECT_EQ(checkOutputFile(dir.filePath("link.xlsx"), {}).path, QFileInfo(path).canonicalFilePath());
    writeOutputFile(dir.filePath("link.xlsx"), "via link", replace);
    EXPECT_EQ(typeOf(dir.filePath("link.xlsx")), mode_t(S_IFLNK));
    EXPECT_EQ(contents(path), "via link");

    // A new file: 0666 less the umask; a forced mode is kept as given (the INI file).
    const mode_t old = ::umask(022);
    writeOutputFile(dir.filePath("new.txt"), "x", {});
    ::umask(old);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("new.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    QString error;
    // An explicit 0600 applies even though new.txt already exists with 0644. A failure returns
    // false and sets error.
    EXPECT_TRUE(writeFileAtomically(dir.filePath("new.txt"), "secret", 0600, &error)) << error.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("new.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(writeFileAtomically(dir.filePath("absent/x.ini"), "x", 0600, &error));
    EXPECT_TRUE(error.contains("не найдена")) << error.toStdString();
}

TEST(OutputFile, ANameTakenWhileWritingIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xlsx");
    // The OutputFile is created while the name is still free. Another writer then takes the name
    // before commit, so commit throws FileExistsError and leaves the other content alone.
    OutputFile f(path, {});
    f.write("mine");
    put(path, "someone else's");
    EXPECT_THROW(f.commit(), FileExistsError);
    EXPECT_EQ(contents(path), "someone else's");
}

TEST(RuntimeFolder, NeverAFolderOthersMayWriteTo)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QDir().mkpath(home);
    const QString own = dir.filePath("run-own");
    QDir().mkpath(own);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    const QString open = dir.filePath("run-open");
    QDir().mkpath(open);
    // own is owner-only (0700). open is world-writable with the sticky bit (01777), the same mode
    // /tmp has.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 01777), 0);

    // XDG_CACHE_HOME is unset and HOME points into the temporary folder, so the fallback is
    // home/.cache/tabulon.
    EnvVar cache("XDG_CACHE_HOME", QByteArray());
    EnvVar homeVar("HOME", QFile::encodeName(home));
    {
        EnvVar run("XDG_RUNTIME_DIR", QFile::encodeName(own));
        // An owner-only runtime folder is returned as it stands, without a subfolder added.
        EXPECT_EQ(privateRuntimeFolder("tabulon"), own);
    }
    const QString fallback = home + "/.cache/tabulon";
    // A world-writable folder, /tmp, a relative path and an empty value all lead to the fallback.
    for (const QByteArray &bad : {QFile::encodeName(open), QByteArray("/tmp"), QByteArray("relative"), QByteArray()}) {
        SCOPED_TRACE(bad.toStdString());
        EnvVar run("XDG_RUNTIME_DIR", bad);
        EXPECT_EQ(privateRuntimeFolder("tabulon"), fallback);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fallback).constData(), &st), 0);
    // The fallback folder is created owner-only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A cache folder anybody may write to is no place either.
    EnvVar run("XDG_RUNTIME_DIR", QByteArray());
    EnvVar openCache("XDG_CACHE_HOME", QFile::encodeName(open));
    // With no runtime folder and a world-writable cache folder, no folder is returned and nothing
    // is created under the cache folder.
    EXPECT_EQ(privateRuntimeFolder("tabulon"), QString());
    EXPECT_FALSE(QFileInfo::exists(open + "/tabulon"));
}
