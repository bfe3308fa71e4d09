/*
 * Runs the external synchronisation program named in the INI file and reports how it went through
 * Interaction: the path is read, checked, started without arguments in its own folder and waited
 * for. Each failure is shown as an error and gives false.
 */
#include "personnel/sync.h"

#include "base/errors.h"

#include <QFileInfo>
#include <QProcess>

namespace tabu::personnel {

QString synchronisationProgram(const IniFile &ini)
{
    return ini.readString(kSyncSection, kSyncProgramKey).trimmed();
}

bool runSynchronisation(core::Session &s, Interaction &ui)
{
    if (!s.keeper.hasRight(u'K'))
        throw UserError(QStringLiteral("Недостаточно прав для синхронизации!"));
    // A session without an INI file gives an empty path, reported as not found.
    const QString path = s.ini ? synchronisationProgram(*s.ini) : QString();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isAbsolute() || !fi.isFile() || !fi.isExecutable()) {
        ui.error(QStringLiteral("Файл \"") + (path.isEmpty() ? QStringLiteral("программы синхронизации") : path) +
                 QStringLiteral("\" не найден!"));
        return false;
    }
    QProcess p;
    p.setProgram(fi.absoluteFilePath());
    p.setWorkingDirectory(fi.absolutePath());
    // The program's output goes straight to this program's own output channels.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    // -1 waits without a time limit, so the caller is blocked until the program ends.
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        ui.error(QStringLiteral("Не удалось запустить программу синхронизации: ") + p.errorString());
        return false;
    }
    // Status comes before the exit code, since a crashed process has no meaningful code.
    if (p.exitStatus() != QProcess::NormalExit) {
        ui.error(QStringLiteral("Программа синхронизации завершилась аварийно!"));
        return false;
    }
    if (p.exitCode() != 0) {
        ui.error(QStringLiteral("Программа синхронизации завершилась с ошибкой (код %1)!").arg(p.exitCode()));
        return false;
    }
    ui.inform(QStringLiteral("Синхронизация завершена."));
    return true;
}

} // namespace tabu::personnel
