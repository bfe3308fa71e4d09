/*
 * Builds the start path for saving an error list, completes a typed name with ".txt", and writes
 * the lines as UTF-8 through the shared output-file writer, turning its UserError into a false
 * result and a message.
 */
#include "core/ui/errlistfile.h"

#include "base/files.h"
#include "base/helpers.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::ui {

QString errorListSavePath(const QString &suggested, const QString &programFolder, const QString &firstLine)
{
    if (!suggested.isEmpty())
        return QDir::isAbsolutePath(suggested) ? suggested : QDir(programFolder).filePath(suggested);
    return QDir(programFolder).filePath(SafeFileName(firstLine) + QStringLiteral(".txt"));
}

QString withTxtExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // A path ending in a folder separator has no file name and is returned as it stands.
    if (name.isEmpty())
        return path;
    // Only the last dot counts, and a leading dot marks a hidden name rather than an extension:
    // "report.log" is kept, ".profile" becomes ".profile.txt", "report." becomes "report.txt".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && dot < name.size() - 1)
        return path;
    // "name." has an empty extension: complete it rather than doubling the dot.
    return path + (dot == name.size() - 1 && dot > 0 ? QStringLiteral("txt") : QStringLiteral(".txt"));
}

bool writeErrorList(const QString &path, const QStringList &lines, const QStringList &protectedFiles, QString *error)
{
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += '\n';
    }
    OutputFileOptions options;
    options.protectedFiles = protectedFiles;
    options.replace = true; // the save dialog has asked
    options.mode = 0644;
    try {
        writeOutputFile(path, data, options);
        return true;
    } catch (const UserError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace tabu::ui
