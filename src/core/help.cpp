/*
 * Finds the help folder and the HTML page for a help context, returning either the page's path or
 * a message for the user.
 */
#include "core/help.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::core {

QString helpFolder(const QString &programFolder)
{
    const QString beside = QDir(programFolder).filePath(QStringLiteral("help"));
    if (QFileInfo(beside).isDir())
        return beside;
    // Relative to the program folder: /usr/bin gives /usr/share/tabulon/help after cleanPath.
    const QString installed = QDir(programFolder).filePath(QStringLiteral("../share/tabulon/help"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    // When neither folder exists, the path beside the program is still returned, and findHelpPage
    // then reports the missing folder.
    return beside;
}

HelpPage findHelpPage(const QString &folder, int context)
{
    if (!QFileInfo(folder).isDir())
        return {{}, QStringLiteral("Файл помощи не найден!")};
    // Context 12 opens "12.html"; a negative context such as -3 looks for "-3.html".
    const QString page = context == 0 ? QStringLiteral("index.html") : QString::number(context) + QStringLiteral(".html");
    const QString path = QDir(folder).filePath(page);
    if (!QFileInfo(path).isFile())
        return {{}, context == 0 ? QStringLiteral("Help-файл не доступен!") : QStringLiteral("Топик не найден!")};
    return {path, {}};
}

} // namespace tabu::core
