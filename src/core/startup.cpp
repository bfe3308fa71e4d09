/*
 * Carries the program from its INI file to a logged-in session, and back out again. runStartup
 * calls the single steps in a fixed order: it connects to the access-control and timesheet
 * databases, refuses to write to a database last opened by a newer program, upgrades the schemas,
 * records the version, draws a session number, logs in and then loads program-wide state. Every
 * early exit releases both connections and clears the session's pointers to them. shutDown removes
 * this run's traces by deleting the work-table rows tagged with its session number.
 */
#include "core/startup.h"

#include "base/settings.h"
#include "base/version.h"
#include "core/setup.h"
#include "core/timekeepers.h"
#include "access/schema.h"
#include "db/generator.h"
#include "db/migrations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace tabu::core {

VersionCheck checkVersion(db::Database &tab, int release, int build)
{
    VersionCheck r;
    // The read, the possible insert and the possible update share one transaction, so the
    // comparison and the write concern the same row.
    db::Transaction t(tab);
    db::Query q(tab, QStringLiteral("select LASTRELEASE, LASTBUILD\nfrom TABU_PARAMS"));
    q.exec();
    if (!q.next()) {
        q.finish();
        // Another program starting now may insert the row first: the schema allows one
        // row, this insert then does nothing and the row found is compared instead.
        db::Query ins(tab, QStringLiteral("insert into TABU_PARAMS (LastRelease, LastBuild) values (:pR, :pB) "
                                          "on conflict do nothing"));
        ins.bind(QStringLiteral(":pR"), release).bind(QStringLiteral(":pB"), build).exec();
        // One row inserted means this program created the row and there is nothing to compare;
        // zero means another program got there first, so the select runs again.
        if (ins.rowsAffected() == 1) {
            r.stored = true;
            t.commit();
            return r;
        }
        q.exec();
        if (!q.next())
            throw DbError(QStringLiteral("Строка параметров TABU_PARAMS не найдена"));
    }
    r.databaseRelease = int(q.integer(0));
    r.databaseBuild = int(q.integer(1));
    q.finish();
    const int R = r.databaseRelease, B = r.databaseBuild;
    // Example: a database holding release 5 build 120 meets program 5/130 and is overwritten with
    // 5/130; program 5/110 finds the database newer and gets Updater; 5/120 against 5/120 changes
    // nothing.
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

std::optional<std::pair<int, int>> storedVersion(db::Database &tab)
{
    if (!tab.tableExists(QStringLiteral("TABU_PARAMS")))
        return std::nullopt;
    db::Query q(tab, QStringLiteral("select LASTRELEASE, LASTBUILD\nfrom TABU_PARAMS"));
    q.exec();
    if (!q.next())
        return std::nullopt;
    return std::make_pair(int(q.integer(0)), int(q.integer(1)));
}

namespace {

bool newer(const std::optional<std::pair<int, int>> &stored, int release, int build)
{
    // Strictly newer only: equal numbers, or no stored row, give false.
    return stored && (stored->first > release || (stored->first == release && stored->second > build));
}

} // namespace

void checkNotNewer(db::Database &vorta, db::Database &tab, int release, int build)
{
    const auto stored = storedVersion(tab);
    if (newer(stored, release, build))
        throw UserError(QStringLiteral("БД \"Табулон\" (%1) открывалась более новой версией программы (выпуск %2, "
                                       "сборка %3); эта программа — выпуск %4, сборка %5. Изменения в этой БД "
                                       "запрещены; обновите программу.")
                            .arg(tab.description())
                            .arg(stored->first)
                            .arg(stored->second)
                            .arg(release)
                            .arg(build));
    db::checkSchemaNotNewer(vorta, db::kAccessScope, access::accessMigrations());
    db::checkSchemaNotNewer(tab, db::kTimesheetScope, db::timesheetMigrations());
}

int drawSessionNumber(db::Database &tab)
{
    // This run keeps the drawn value even above the limit; only later draws see the reset
    // generator.
    const int n = db::GetGenValue(tab, QStringLiteral("TABU_GEN_UID"));
    if (n > 10000000)
        tab.exec(QStringLiteral("update TABU_GEN set\nVGEN=1\nwhere NGEN='TABU_GEN_UID'"));
    return n;
}

void upgradeStructure(db::Database &tab, Interaction &ui)
{
    if (tab.columnNames(QStringLiteral("TABU_PARAMS")).contains(QStringLiteral("ERRSTATE")))
        return;
    // The dialect expands {flag} into its flag column type; existing rows get '0' only when the
    // column was really added.
    if (db::DoSQL(tab, tab.dialect().expandDdl(QStringLiteral("alter table TABU_Params add ErrState {flag}"))))
        db::DoSQL(tab, QStringLiteral("update TABU_Params set ErrState='0'"));
    else
        ui.inform(QStringLiteral("Структура БД устарела! Необходимо добавить поле ErrState в таблицу TABU_PARAMS."));
}

QString findHostName(Interaction &ui)
{
    const QString name = QSysInfo::machineHostName();
    // An unknown name is reported, but the start-up goes on with the empty string.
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
        // Only whether the select runs matters: the rows are dropped at once, and any database
        // error is taken as no PLANTS table.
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
    // The path must name an absolute, existing, executable file; otherwise the optional error gets
    // either the not-specified message or the rejected path.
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
        // The logout record is written only for a timekeeper who actually logged in.
        if (s.timesheet && s.keeper.loggedIn())
            Protocol(*s.timesheet, *s.clock)
                .writeOwn(event::kLogout, QStringLiteral("Завершение работы оператора"), loginLabel(s.keeper), s.actor());
        if (s.timesheet && s.timesheet->isOpen()) {
            // Only rows with this run's U_ID are removed, so other running copies keep theirs; a
            // table that does not exist is skipped.
            for (const char *table : {"TABU_BUFER", "TABU_TEMP", "TABU_TABCALC"}) {
                if (!s.timesheet->tableExists(QLatin1String(table)))
                    continue;
                db::Query q(*s.timesheet, QStringLiteral("delete from ") + QLatin1String(table) +
                                              QStringLiteral(" where U_ID=:pUID"));
                q.bind(QStringLiteral(":pUID"), s.sessionId).exec();
            }
        }
        // DepCh is in the access-control database and is cleaned there in the same way.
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
    // Releases both connections and nulls the session's copies, so no pointer outlives its
    // database.
    auto closeAll = [&] {
        p.vorta.reset();
        p.timesheet.reset();
        s.vorta = s.timesheet = nullptr;
    };

    s.ini = &p.ini;
    // A named INI file that is missing, or one that cannot be read as it stands, ends
    // the start-up: running on defaults would open (or look for) other databases.
    if (p.ini.hasError()) {
        ui.error(QStringLiteral("Не удалось прочитать файл настроек ") + p.ini.path() + QStringLiteral(": ") +
                 p.ini.errorText());
        return result(StartupResult::BadIni);
    }
    // A clock already set on the session is kept; otherwise the system clock is used.
    if (!s.clock)
        s.clock = &SystemClock::instance();
    s.programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + u'/' : QString();
    s.versionMajor = version::kMajor;
    s.versionMinor = version::kMinor;
    s.versionRelease = version::kRelease;
    s.versionBuild = version::kBuild;

    const db::ConnectRequest k{ini::kLoginK, ini::connectionDefaults(ini::kLoginK), QStringLiteral("Vorta"),
                               QStringLiteral("Нет соединения с БД \"Ворта\"!  Укажите параметры подключения:"),
                               QStringLiteral("Нет соединения с БД \"Ворта\"!")};
    p.vorta = db::ConnectDB(p.ini, k, hooks.askConnection, ui);
    if (!p.vorta)
        return result(StartupResult::NoAccessDb);
    const db::ConnectRequest u{ini::kLoginU, ini::connectionDefaults(ini::kLoginU), QStringLiteral("Vorta"),
                               QStringLiteral("Нет соединения с БД \"Табулон\"!  Укажите параметры подключения:"),
                               QStringLiteral("Нет соединения с БД \"Табулон\"!")};
    p.timesheet = db::ConnectDB(p.ini, u, hooks.askConnection, ui);
    // The access-control connection that is already open is released too.
    if (!p.timesheet) {
        closeAll();
        return result(StartupResult::NoTimesheetDb);
    }
    s.vorta = p.vorta.get();
    s.timesheet = p.timesheet.get();
    done("connections");
    // Starts the updater, reports when it cannot, and closes everything either way; the result
    // tells which of the two happened.
    auto handOver = [&] {
        const bool started = startUpdater(p.ini);
        if (!started)
            ui.error(QStringLiteral("Не удалось запустить программу обновления версии. Файл Tabupgrade.exe не найден!"));
        closeAll();
        return result(started ? StartupResult::UpdaterStarted : StartupResult::UpdaterMissing);
    };
    // A database of a newer program goes to the updater before anything is written,
    // the schema upgrade included.
    try {
        if (newer(storedVersion(*p.timesheet), s.versionRelease, s.versionBuild))
            return handOver();
    } catch (const std::exception &e) {
        // A failure while reading the stored version is reported as an unusable timesheet
        // database.
        ui.error(failureText(e, QStringLiteral("проверке версии БД")));
        closeAll();
        return result(StartupResult::NoTimesheetDb);
    }
    try {
        // A migration error ends the start-up in the same way, with both connections closed.
        upgradeSchemas(*p.vorta, *p.timesheet, *s.clock);
    } catch (const std::exception &e) {
        ui.error(failureText(e, QStringLiteral("обновлении структуры БД")));
        closeAll();
        return result(StartupResult::NoTimesheetDb);
    }
    done("schema");

    readFullDepartmentNames(s);
    // checkVersion runs after the schema upgrade and is the step that writes this program's
    // numbers; a newer version found only here still hands over.
    const VersionCheck v = checkVersion(*p.timesheet, s.versionRelease, s.versionBuild);
    if (v.kind == VersionCheck::Updater)
        return handOver();
    done("version");
    s.hostName = findHostName(ui);
    // The session number is drawn before login, so the session passed to the login window already
    // carries it.
    s.sessionId = drawSessionNumber(*p.timesheet);
    done("session");

    // A missing login hook counts as a cancelled login.
    if (!hooks.login || !hooks.login(s)) {
        closeAll();
        return result(StartupResult::LoginCancelled);
    }
    // These run only after a successful login; the TABU_PARAMS structure fix is the last step
    // before Ready.
    probePlants(s);
    readReportFolderAndParameters(s);
    upgradeStructure(*p.timesheet, ui);
    done("login");
    return result(StartupResult::Ready);
}

} // namespace tabu::core
