#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabu {

class Interaction;

// ---- Output files ----
//
// Every file the system writes for the user (reports, workbooks, lists, settings) goes
// through OutputFile: only regular files are written; a folder, device, FIFO, socket or a
// link to nothing under the name is refused, and so are the files the running program
// has open (its databases with their journal files, its INI file), whatever link or
// second name leads to them. An existing file is replaced only when the caller says the
// user agreed, and keeps its permissions. The data goes to a temporary file in the same
// folder, is flushed to disk and takes the final name in one rename, so a file under the
// final name is always complete.

struct OutputFileOptions {
    // Files never written over: compared after links are resolved and, for files that
    // exist, by identity (a hard link to a database is the database). The caller knows
    // what it has open; see core::Session::protectedFiles().
    QStringList protectedFiles;
    // An existing file may be replaced (the user confirmed it: --force, a question).
    bool replace = false;
    // Permissions of the written file. Unset: a new file gets 0666 less the umask, a
    // replaced file keeps its own.
    std::optional<unsigned> mode;
};

// Refusal because the file exists and replacing it was not allowed.
class FileExistsError : public UserError {
public:
    explicit FileExistsError(const QString &path);
    const QString &path() const { return path_; }

private:
    QString path_;
};

// What is at the place an output file would go.
struct OutputTarget {
    QString path;        // absolute, links resolved: the directory entry that will be written
    bool exists = false; // a regular file is there now
};

// Checks a path as OutputFile does before writing. Throws UserError (naming the file)
// for anything but a regular file or a free name in an existing folder, and for a
// protected file; says whether a file would be replaced.
OutputTarget checkOutputFile(const QString &path, const QStringList &protectedFiles);

// The question a window asks before replacing: "Файл "…" уже существует. Заменить его?"
QString replaceFileQuestion(const QString &path);

// Whether an output file may be written at path: true when no file is there or
// options.replace is already set; otherwise the user is asked replaceFileQuestion, and
// agreeing sets options.replace. Throws as checkOutputFile does.
bool mayWriteOutputFile(const QString &path, OutputFileOptions &options, Interaction &ui);

class OutputFile {
public:
    // Checks the path (throws UserError, FileExistsError when it exists and may not be
    // replaced) and creates the temporary file beside the destination.
    OutputFile(const QString &path, const OutputFileOptions &options);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The destination, links resolved.
    const QString &path() const { return final_; }
    // The temporary file's name, for libraries that write a file by name (it exists,
    // empty, and may be truncated and rewritten in place).
    const QByteArray &temporaryPath() const { return temp_; }

    void write(const QByteArray &data);
    // Flushes to disk, checks the destination again, and puts the file under its name.
    void commit();

    // Throws UserError "Не удалось записать файл "<path>": <reason>."
    [[noreturn]] void fail(const QString &reason) const;
    // The reason of a failed system call, as the user is told it.
    QString reasonOf(int err) const;

private:
    QString final_;
    QString folder_;
    QByteArray temp_;
    OutputFileOptions options_;
    int fd_ = -1;
};

// Throws UserError "Не удалось записать файл "<path>": <reason>."
[[noreturn]] void failWritingFile(const QString &path, const QString &reason);
// The reason of a failed system call on a file in `folder`, as the user is told it.
QString fileErrorReason(int err, const QString &folder);

// Writes data as one output file (see above).
void writeOutputFile(const QString &path, const QByteArray &data, const OutputFileOptions &options);

// The name that means the standard output for commands that write a file.
inline constexpr char16_t kStandardOutputName[] = u"-";
// Writes everything to the standard output; false when it could not be written.
bool writeStandardOutput(const QByteArray &data);

// Writes data through OutputFile, replacing an existing file, with the given mode. On
// failure nothing changes under path and *error (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, unsigned mode, QString *error = nullptr);

// ---- Run-time files ----

// The user's private folder for run-time files (a single-instance lock, a local socket):
// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may write to, else
// appName inside the user's cache folder ($XDG_CACHE_HOME, else ~/.cache; this user's,
// not writable by all), made 0700. Never a folder such as /tmp where another user could
// create the file first. Empty when there is no such folder.
QString privateRuntimeFolder(const QString &appName);

} // namespace tabu
