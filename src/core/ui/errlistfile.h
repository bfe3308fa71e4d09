#pragma once

#include <QString>
#include <QStringList>

// Saving an error list as a text file; no windows involved.
namespace tabu::ui {

// Where the save dialog starts: the caller's suggested name (a name without a folder is
// taken in the program folder), else the program folder + the list's first line + ".txt".
// The first line goes through the file-name cleaning, so that characters such as "/" or
// ":" in it cannot point the name into another folder.
QString errorListSavePath(const QString &suggested, const QString &programFolder, const QString &firstLine);

// A file name typed without an extension gets ".txt"; one with an extension is kept.
QString withTxtExtension(const QString &path);

// Writes every line followed by a line break (UTF-8), creating or replacing the file;
// never one of protectedFiles (the program's open databases and INI file, see
// core::Session::protectedFiles()). On failure the file is unchanged and *error says why.
bool writeErrorList(const QString &path, const QStringList &lines, const QStringList &protectedFiles,
                    QString *error = nullptr);

} // namespace tabu::ui
