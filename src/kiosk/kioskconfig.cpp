/*
 * Reads and writes the kiosk's own INI keys and resolves the outside programs the kiosk starts.
 * The settings window's values are read with defaults and written in a single save. resolveCommand
 * turns a command line into an absolute executable and its arguments without a shell;
 * keyboardCommand feeds it, updaterCommand checks an absolute path itself, and startDetached runs
 * either result.
 */
#include "kiosk/kioskconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tabu::kiosk {

LocalSettings readLocalSettings(const IniFile &f)
{
    LocalSettings s;
    s.reader.port = f.readString(ini::kReader, ini::kPort).trimmed();
    s.reader.hid = f.readBool(ini::kReader, ini::kHid, false);
    s.reader.timeoutMs = f.readInteger(ini::kReader, ini::kTimeout, 1000);
    s.reader.delayMs = f.readInteger(ini::kReader, ini::kDelay, 10000);
    s.showPhoto = f.readBool(ini::kParams, ini::kPhoto, true);
    s.listShown = f.readBool(ini::kParams, ini::kList, false);
    return s;
}

bool writeLocalSettings(IniFile &f, const LocalSettings &s)
{
    // With autosave off the writes reach the disk in one save; autosave is turned on again
    // whatever save returned.
    f.setAutoSave(false);
    if (!s.reader.port.isEmpty())
        f.writeString(ini::kReader, ini::kPort, s.reader.port);
    f.writeInteger(ini::kReader, ini::kTimeout, s.reader.timeoutMs);
    f.writeInteger(ini::kReader, ini::kDelay, s.reader.delayMs);
    f.writeBool(ini::kReader, ini::kHid, s.reader.hid);
    f.writeBool(ini::kParams, ini::kPhoto, s.showPhoto);
    f.writeBool(ini::kParams, ini::kList, s.listShown);
    const bool ok = f.save();
    f.setAutoSave(true);
    return ok;
}

int holdIntervalMs(int delayMs)
{
    // 86,400,000 ms is one day: 10000 stays 10000, while -1 or 90,000,000 give 20,000.
    return delayMs < 0 || delayMs >= 86'400'000 ? 20'000 : delayMs;
}

bool noDbParam(const IniFile &f)
{
    return f.readInteger(ini::kLogin, ini::kNoDBParam, 0) != 0;
}

ConnectionDefaults connectionDefaults(const QString &section)
{
    // Starts from the shared defaults, so the SQLite file names stay those of the main program
    // unless set below.
    ConnectionDefaults d = tabu::ini::connectionDefaults(section);
    d.mssql = 2005;
    // The kLoginU section gets "dor_ms" and, only when the shared defaults name no SQLite file,
    // "tabulon"; every other section gets "vorta_ms".
    if (section.compare(tabu::ini::kLoginU, Qt::CaseInsensitive) == 0) {
        d.database = QStringLiteral("dor_ms");
        if (d.sqliteDatabase.isEmpty())
            d.sqliteDatabase = QStringLiteral("tabulon");
    } else {
        d.database = QStringLiteral("vorta_ms");
    }
    return d;
}

ProgramCommand resolveCommand(const QString &commandLine)
{
    ProgramCommand c;
    // Example: "onboard -l Small" gives the name "onboard", looked up in PATH, and the arguments
    // "-l" and "Small".
    const QStringList parts = QProcess::splitCommand(commandLine.trimmed());
    if (parts.isEmpty())
        return c;
    const QString &name = parts.first();
    QString path;
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo fi(name);
        if (fi.isFile() && fi.isExecutable())
            path = fi.absoluteFilePath();
    } else if (!name.contains(u'/')) {
        path = QStandardPaths::findExecutable(name);
    }
    if (path.isEmpty())
        return c;
    c.program = path;
    c.arguments = parts.mid(1);
    return c;
}

ProgramCommand keyboardCommand(const IniFile &f)
{
    return resolveCommand(f.readString(ini::kParams, ini::kKeyboard, kDefaultKeyboard));
}

ProgramCommand updaterCommand(const IniFile &f, const QString &programFolder)
{
    const QString configured = f.readString(ini::kUpdate, ini::kUpdater).trimmed();
    if (!configured.isEmpty()) {
        // Only an absolute path: the updater replaces the kiosk program, so it is never
        // looked up in PATH or the working folder.
        const QFileInfo fi(configured);
        if (!fi.isAbsolute() || !fi.isFile() || !fi.isExecutable())
            return {};
        return {fi.absoluteFilePath(), {}};
    }
    if (programFolder.isEmpty())
        return {};
    // The default updater is looked for only in programFolder; a relative programFolder fails
    // isAbsolute and gives an empty command.
    const QFileInfo fi(QDir(programFolder).filePath(QStringLiteral("tabupdate")));
    if (!fi.isAbsolute() || !fi.isFile() || !fi.isExecutable())
        return {};
    return {fi.absoluteFilePath(), {}};
}

bool startDetached(const ProgramCommand &c)
{
    if (c.program.isEmpty())
        return false;
    // The program starts with its own folder as working directory.
    return QProcess::startDetached(c.program, c.arguments, QFileInfo(c.program).absolutePath());
}

} // namespace tabu::kiosk
