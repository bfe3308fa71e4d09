/*
 * Brings the kiosk from its settings file to a logged-in operator. runKioskStartup opens the
 * access-control and timesheet databases through openKioskDatabase and refuses schemas made by a
 * newer program. It then compares this program's version with the one recorded through
 * checkKioskVersion. After that it finds the terminal by host name, links to the server, logs the
 * operator in and reads the doors. Hooks supply the dialogs, the messaging link, the updater start
 * and the host name. Every stop drops both connections, so only Ready leaves the session
 * connected.
 */
#include "kiosk/kioskstartup.h"

#include "access/schema.h"
#include "base/version.h"
#include "db/migrations.h"
#include "kiosk/operators.h"
#include "kiosk/terminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

namespace tabu::kiosk {

KioskVersionCheck checkKioskVersion(db::Database &tab, int release, int build)
{
    KioskVersionCheck r;
    // The read, the insert and the update share one transaction, so the row that is compared is
    // the row that is changed.
    db::Transaction t(tab);
    db::Query q(tab, QStringLiteral("select LastRelease, LastBuild, DoUpdate from TABU_SMTP_PARAM"));
    q.exec();
    if (!q.next()) {
        // The select is finished before the insert runs on the same connection.
        q.finish();
        db::Query ins(tab, QStringLiteral("insert into TABU_SMTP_PARAM (LastRelease, LastBuild) values (:pR, :pB) "
                                          "on conflict do nothing"));
        ins.bind(QStringLiteral(":pR"), release).bind(QStringLiteral(":pB"), build).exec();
        // One affected row means this call created the row: the numbers are stored and nothing is
        // compared. Zero rows means another kiosk inserted the row first, so it is read again.
        if (ins.rowsAffected() == 1) {
            r.stored = true;
            t.commit();
            return r;
        }
        q.exec();
        if (!q.next())
            throw DbError(QStringLiteral("Строка настроек TABU_SMTP_PARAM не найдена"));
    }
    r.databaseRelease = int(q.integer(0));
    r.databaseBuild = int(q.integer(1));
    const bool autoUpdate = q.text(2).trimmed() == u"1";
    q.finish();
    const int R = r.databaseRelease, B = r.databaseBuild;
    // Compared as the pair (release, build). Database 5/12 against program 5/10 is newer. Database
    // 4/99 against program 5/1 is older and is raised. Equal numbers change nothing and give
    // Continue.
    if (R < release || (R == release && B < build)) {
        db::Query up(tab, QStringLiteral("update TABU_SMTP_PARAM set LastRelease = :pR, LastBuild = :pB"));
        up.bind(QStringLiteral(":pR"), release).bind(QStringLiteral(":pB"), build).exec();
        r.stored = true;
    } else if (R > release || (R == release && B > build)) {
        // Only a DoUpdate of exactly "1" after trimming starts the updater; any other value
        // reports Newer.
        r.kind = autoUpdate ? KioskVersionCheck::StartUpdater : KioskVersionCheck::Newer;
    }
    t.commit();
    return r;
}

QString newerVersionText(const KioskVersionCheck &v, int release, int build)
{
    return QStringLiteral("В БД \"Табулон\" записана более новая версия мобильного терминала (выпуск %1, сборка %2); "
                          "эта программа — выпуск %3, сборка %4. Автоматическое обновление выключено: "
                          "обновите программу.")
        .arg(v.databaseRelease)
        .arg(v.databaseBuild)
        .arg(release)
        .arg(build);
}

std::unique_ptr<db::Database> openKioskDatabase(IniFile &ini, const QString &section,
                                                const db::AskConnectionParams &ask, Interaction &ui)
{
    const ConnectionDefaults d = connectionDefaults(section);
    const ConnectionParams p = readConnection(ini, section, d);
    const QString text = QStringLiteral("Нет соединения с БД ") + p.database + u'!';
    const db::ConnectRequest r{section, d, QString(), text, text};
    return db::ConnectDB(ini, r, ask, ui);
}

std::unique_ptr<db::Database> reopenKioskDatabase(const IniFile &ini, const QString &section)
{
    QString badDriver;
    const ConnectionParams p = readConnection(ini, section, connectionDefaults(section), &badDriver);
    // readConnection names an unrecognised driver in badDriver, and that name becomes the error
    // text.
    if (!badDriver.isEmpty())
        throw DbError(QStringLiteral("Неизвестный тип базы данных \"") + badDriver + u'"');
    return db::Database::open(p, db::MissingFile::Refuse);
}

KioskStartupResult runKioskStartup(KioskSession &s, Interaction &ui, const KioskStartupHooks &hooks)
{
    using R = KioskStartupResult;
    KioskStartupResult result;
    // Each early return goes through stop, which releases both databases before the result is
    // returned.
    auto stop = [&](R::Kind k) {
        s.vorta.reset();
        s.timesheet.reset();
        result.kind = k;
        return result;
    };
    // The settings file is checked before any connection is tried.
    if (s.ini.hasError()) {
        ui.error(QStringLiteral("Не удалось прочитать файл настроек ") + s.ini.path() + QStringLiteral(": ")
                 + s.ini.errorText());
        return stop(R::BadIni);
    }
    // A clock or folder set before the call is kept; only missing ones get the defaults.
    if (!s.clock)
        s.clock = &SystemClock::instance();
    if (s.programFolder.isEmpty() && QCoreApplication::instance())
        s.programFolder = QCoreApplication::applicationDirPath() + u'/';
    s.versionMajor = version::kMajor;
    s.versionMinor = version::kMinor;
    s.versionRelease = version::kRelease;
    s.versionBuild = version::kBuild;

    // With NoDBParam set, an empty ask means no connection dialog is offered for either database.
    const db::AskConnectionParams ask = noDbParam(s.ini) ? db::AskConnectionParams() : hooks.askConnection;
    s.vorta = openKioskDatabase(s.ini, tabu::ini::kLoginK, ask, ui);
    if (!s.vorta)
        return stop(R::NoAccessDb);
    s.timesheet = openKioskDatabase(s.ini, tabu::ini::kLoginU, ask, ui);
    if (!s.timesheet)
        return stop(R::NoTimesheetDb);

    try {
        // The kiosk never writes into a database whose schema a newer program made.
        db::checkSchemaNotNewer(*s.vorta, db::kAccessScope, access::accessMigrations());
        db::checkSchemaNotNewer(*s.timesheet, db::kTimesheetScope, db::timesheetMigrations());

        const KioskVersionCheck v = checkKioskVersion(*s.timesheet, s.versionRelease, s.versionBuild);
        if (v.kind == KioskVersionCheck::StartUpdater) {
            const ProgramCommand c = updaterCommand(s.ini, s.programFolder);
            // The hook, when set, replaces the detached start, in the same way the hostName hook
            // replaces the system's name.
            const bool started = hooks.startUpdater ? hooks.startUpdater(c) : startDetached(c);
            if (!started)
                ui.error(
                    QStringLiteral("Не удалось запустить программу обновления версии. Файл Tabupdate.exe не найден!"));
            return stop(started ? R::UpdaterStarted : R::UpdaterMissing);
        }
        if (v.kind == KioskVersionCheck::Newer) {
            ui.error(newerVersionText(v, s.versionRelease, s.versionBuild));
            return stop(R::NewerVersion);
        }

        s.serverName = readServerName(*s.vorta);
        // An unknown server is reported, but start-up continues.
        if (s.serverName.isEmpty())
            ui.error(QStringLiteral("Не определено имя сервера!"));

        s.hostName = hooks.hostName ? hooks.hostName() : QSysInfo::machineHostName();
        // An empty host name only warns; findTerminal then decides whether start-up goes on.
        if (s.hostName.isEmpty())
            ui.warn(QStringLiteral("Не получен HostName компьютера!"));

        const auto t = findTerminal(*s.timesheet, s.hostName);
        if (!t) {
            ui.warn(terminalNotFoundText(s.hostName));
            return stop(R::TerminalNotFound);
        }
        s.terminal = *t;
        s.local = readLocalSettings(s.ini);
        // The list starts hidden whatever was saved; the button shows it.
        s.local.listShown = false;

        const int link = hooks.connectMessaging ? hooks.connectMessaging(s) : 0;
        // A missing link matters only for a terminal whose level is above 0. It is reported, and
        // start-up still continues.
        if (s.terminal.level > 0 && link < 1)
            ui.error(QStringLiteral("Связь с контроллерами HE установлена!\n\rОбратитесь в службу поддержки."));

        // Without a login hook, start-up always ends as LoginCancelled.
        if (!hooks.login || !hooks.login(s))
            return stop(R::LoginCancelled);
        result.operatorCardWarning = checkOperatorCard(s);
        if (!result.operatorCardWarning.isEmpty())
            ui.warn(result.operatorCardWarning);

        // Without mail settings, the contour is reset to 0 after its doors are read. contourDoors
        // stays filled while terminal.contour becomes 0.
        if (s.terminal.contour != 0) {
            s.contourDoors = readContourDoors(*s.vorta, s.terminal.contour);
            if (!hasMailSettings(*s.timesheet))
                s.terminal.contour = 0;
        }

        // The log exists from the start, so that whoever looks for it finds it.
        s.touchLog();

        // The terminal's door and the level count decide the access rules copied into
        // terminal.access.
        const DoorInfo doors = readDoors(*s.vorta, s.terminal.door, readLevelCount(*s.vorta));
        s.doorList = doors.doors;
        s.terminal.access = doors.access;
    } catch (const std::exception &e) {
        ui.error(failureText(e, QStringLiteral("запуске программы")));
        return stop(R::DatabaseFailure);
    }
    result.kind = R::Ready;
    return result;
}

} // namespace tabu::kiosk
