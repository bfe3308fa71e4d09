#include "core/startup.h"

#include "base/scramble.h"
#include "base/settings.h"
#include "base/version.h"
#include "core/setup.h"
#include "core/timekeepers.h"
#include "db/generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace tabu::core {

VersionCheck checkVersion(db::Database &tab, int release, int build)
{
    VersionCheck r;
    db::Transaction t(tab);
    db::Query q(tab, QStringLiteral("select LASTRELEASE, LASTBUILD\nfrom TABU_PARAMS"));
    q.exec();
    if (!q.next()) {
        q.finish();
        db::Query ins(tab, QStringLiteral("insert into TABU_PARAMS (LastRelease, LastBuild) values (:pR, :pB)"));
        ins.bind(QStringLiteral(":pR"), release).bind(QStringLiteral(":pB"), build).exec();
        r.stored = true;
        t.commit();
        return r;
    }
    r.databaseRelease = int(q.integer(0));
    r.databaseBuild = int(q.integer(1));
    q.finish();
    const int R = r.databaseRelease, B = r.databaseBuild;
    if (R < release || (R == release && B < build)) {
        db::Query up(tab, QStringLiteral("update TABU_PARAMS set LastRelease = :pR, LastBuild = :pB"));
        up.bind(QStringLiteral(":pR"), release).bind(QStringLiteral(":pB"), build).exec();
        r.stored = true;
    } else if (R > release || B > build) {
        r.kind = VersionCheck::Updater;
    }
    t.commit();
    return r;
}

int drawSessionNumber(db::Database &tab)
{
    const int n = db::GetGenValue(tab, QStringLiteral("TABU_GEN_UID"));
    if (n > 10000000)
        tab.exec(QStringLiteral("update TABU_GEN set\nVGEN=1\nwhere NGEN='TABU_GEN_UID'"));
    return n;
}

void upgradeStructure(db::Database &tab, Interaction &ui)
{
    if (tab.columnNames(QStringLiteral("TABU_PARAMS")).contains(QStringLiteral("ERRSTATE")))
        return;
    if (db::DoSQL(tab, tab.dialect().expandDdl(QStringLiteral("alter table TABU_Params add ErrState {flag}"))))
        db::DoSQL(tab, QStringLiteral("update TABU_Params set ErrState='0'"));
    else
        ui.inform(QStringLiteral("Структура БД устарела! Необходимо добавить поле ErrState в таблицу TABU_PARAMS."));
}

QString findHostName(Interaction &ui)
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        ui.error(QStringLiteral("Не получен HostName компьютера!"));
    return name;
}

void readFullDepartmentNames(Session &s)
{
    try {
        db::Query q(*s.vorta, QStringLiteral("select FULLDEP from OPERFACTORS"));
        s.fullDepartmentNames = q.scalar().toString().trimmed() == u"1";
    } catch (const DbError &) {
        s.fullDepartmentNames = false;
    }
}

void probePlants(Session &s)
{
    try {
        db::Query q(*s.vorta, QStringLiteral("select * from PLANTS"));
        q.exec();
        q.finish();
        s.plantsKnown = true;
    } catch (const DbError &) {
        s.plantsKnown = false;
    }
}

void readReportFolderAndParameters(Session &s)
{
    s.reportFolder = ini::reportFolder(*s.ini);
    s.params = readParameters(*s.timesheet);
}

bool startUpdater(const IniFile &ini, QString *error)
{
    const QString path = ini.readString(QStringLiteral("Обновление"), QStringLiteral("Программа обновления")).trimmed();
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isAbsolute() || !fi.isFile() || !fi.isExecutable()) {
        if (error)
            *error = path.isEmpty() ? QStringLiteral("программа обновления не указана") : path;
        return false;
    }
    // Started directly: the path is never handed to a shell.
    return QProcess::startDetached(fi.absoluteFilePath(), {}, fi.absolutePath());
}

void shutDown(Session &s)
{
    try {
        if (s.timesheet && s.keeper.loggedIn())
            Protocol(*s.timesheet, *s.clock)
                .writeOwn(event::kLogout, QStringLiteral("Завершение работы оператора"), loginLabel(s.keeper), s.actor());
        if (s.timesheet && s.timesheet->isOpen()) {
            for (const char *table : {"TABU_BUFER", "TABU_TEMP"}) {
                if (!s.timesheet->tableExists(QLatin1String(table)))
                    continue;
                db::Query q(*s.timesheet, QStringLiteral("delete from ") + QLatin1String(table) +
                                              QStringLiteral(" where U_ID=:pUID"));
                q.bind(QStringLiteral(":pUID"), s.sessionId).exec();
            }
        }
        if (s.vorta && s.vorta->isOpen()) {
            db::Query q(*s.vorta, QStringLiteral("delete from DepCh\nwhere U_ID=:pUID"));
            q.bind(QStringLiteral(":pUID"), s.sessionId).exec();
        }
    } catch (...) {
        // Nothing more can be done on the way out.
    }
}

StartupResult runStartup(Program &p, Interaction &ui, const StartupHooks &hooks)
{
    Session &s = p.session;
    auto done = [&](const char *step) {
        if (hooks.stepDone)
            hooks.stepDone(QString::fromLatin1(step));
    };
    auto result = [](StartupResult::Kind k) { return StartupResult{k}; };
    auto closeAll = [&] {
        p.vorta.reset();
        p.timesheet.reset();
        s.vorta = s.timesheet = nullptr;
    };

    s.ini = &p.ini;
    if (!s.clock)
        s.clock = &SystemClock::instance();
    s.programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + u'/' : QString();
    s.versionMajor = version::kMajor;
    s.versionMinor = version::kMinor;
    s.versionRelease = version::kRelease;
    s.versionBuild = version::kBuild;
    const QString key = p.ini.readString(ini::kSecurity, ini::kScrambleKey);
    if (!key.isEmpty() && !setScrambleKey(key))
        ui.warn(QStringLiteral("Ключ ScrambleKey в файле настроек должен состоять ровно из 13 латинских букв; "
                               "используется ключ по умолчанию."));

    const db::ConnectRequest k{ini::kLoginK, {}, QStringLiteral("Vorta"),
                               QStringLiteral("Нет соединения с БД \"Ворта\"!  Укажите параметры подключения:"),
                               QStringLiteral("Нет соединения с БД \"Ворта\"!")};
    p.vorta = db::ConnectDB(p.ini, k, hooks.askConnection, ui);
    if (!p.vorta)
        return result(StartupResult::NoAccessDb);
    const db::ConnectRequest u{ini::kLoginU, {}, QStringLiteral("Vorta"),
                               QStringLiteral("Нет соединения с БД \"Табулон\"!  Укажите параметры подключения:"),
                               QStringLiteral("Нет соединения с БД \"Табулон\"!")};
    p.timesheet = db::ConnectDB(p.ini, u, hooks.askConnection, ui);
    if (!p.timesheet) {
        closeAll();
        return result(StartupResult::NoTimesheetDb);
    }
    s.vorta = p.vorta.get();
    s.timesheet = p.timesheet.get();
    done("connections");
    try {
        upgradeSchemas(*p.vorta, *p.timesheet, *s.clock);
    } catch (const std::exception &e) {
        ui.error(db::operationError(QStringLiteral("обновлении структуры БД"), e));
        closeAll();
        return result(StartupResult::NoTimesheetDb);
    }
    done("schema");

    readFullDepartmentNames(s);
    const VersionCheck v = checkVersion(*p.timesheet, s.versionRelease, s.versionBuild);
    if (v.kind == VersionCheck::Updater) {
        const bool started = startUpdater(p.ini);
        if (!started)
            ui.error(QStringLiteral("Не удалось запустить программу обновления версии. Файл Tabupgrade.exe не найден!"));
        closeAll();
        return result(started ? StartupResult::UpdaterStarted : StartupResult::UpdaterMissing);
    }
    done("version");
    s.hostName = findHostName(ui);
    s.sessionId = drawSessionNumber(*p.timesheet);
    done("session");

    if (!hooks.login || !hooks.login(s)) {
        closeAll();
        return result(StartupResult::LoginCancelled);
    }
    probePlants(s);
    readReportFolderAndParameters(s);
    upgradeStructure(*p.timesheet, ui);
    done("login");
    return result(StartupResult::Ready);
}

} // namespace tabu::core
