/*
 * Places and writes the kiosk's text log: logPath puts "log.txt" in the settings file's folder,
 * both writers open it through openLog, and logTime formats the time that the log lines carry.
 */
#include "kiosk/kiosksession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tabu::kiosk {

QString KioskSession::logPath() const
{
    // An INI without a path falls back to programFolder; with "C:/Tabu/kiosk.ini" the log is
    // "C:/Tabu/log.txt".
    const QString folder = ini.path().isEmpty() ? programFolder : QFileInfo(ini.path()).absolutePath();
    return QDir(folder).filePath(QStringLiteral("log.txt"));
}

namespace {

bool openLog(QFile &f)
{
    // Appended to a regular file only: the log never follows into a device or a pipe.
    const QFileInfo fi(f.fileName());
    // A missing name passes this test, and the Append open below creates the file.
    if (fi.exists() && !fi.isFile())
        return false;
    return f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

} // namespace

void KioskSession::touchLog() const
{
    QFile f(logPath());
    openLog(f);
}

void KioskSession::appendLog(const QString &line) const
{
    QFile f(logPath());
    if (!openLog(f))
        return;
    f.write(line.toUtf8());
    f.write("\n");
}

QString logTime(Moment m)
{
    // Every field is zero-padded, so hour 9 becomes "09" and year 987 becomes "0987".
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(m.day(), 2, 10, QLatin1Char('0'))
        .arg(m.month(), 2, 10, QLatin1Char('0'))
        .arg(m.year(), 4, 10, QLatin1Char('0'))
        .arg(m.hour(), 2, 10, QLatin1Char('0'))
        .arg(m.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace tabu::kiosk
