/*
 * Builds OLE DB and ODBC connection strings whose values cannot add keywords of their own, and
 * opens the database of an INI section. ConnectDB reads the section's parameters and tries to open
 * them through tryOpen, which turns any exception into error text. On failure it asks once for
 * corrected values, stores them, re-reads the section and tries again. opened passes an opened
 * file's notice to ui.warn before handing the connection back.
 */
#include "db/connect.h"

namespace tabu::db {

namespace {

// Picks the lightest quoting that works: double quotes when the value has none, else single quotes
// when it has none, else double quotes with each inner one doubled. So a"b'c becomes "a""b'c".
QString oledbValue(const QString &v)
{
    const bool needs = v.contains(u';') || v.contains(u'"') || v.contains(u'\'') || v != v.trimmed();
    if (!needs)
        return v;
    if (!v.contains(u'"'))
        return u'"' + v + u'"';
    if (!v.contains(u'\''))
        return u'\'' + v + u'\'';
    QString d = v;
    d.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + d + u'"';
}

// Braces the value and doubles each closing brace, so a}b=c becomes {a}}b=c}; opening braces stay
// single.
QString odbcValue(const QString &v)
{
    const bool needs = v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=') || v != v.trimmed();
    if (!needs)
        return v;
    QString d = v;
    d.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + d + u'}';
}

// Returns nullptr with error set on a DbError or any std::exception; other exception types pass
// through.
std::unique_ptr<Database> tryOpen(const ConnectionParams &p, MissingFile missing, QString &error)
{
    try {
        return Database::open(p, missing);
    } catch (const DbError &e) {
        error = e.text();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return nullptr;
}

// db must not be null.
std::unique_ptr<Database> opened(std::unique_ptr<Database> db, Interaction &ui)
{
    if (!db->notice().isEmpty())
        ui.warn(db->notice());
    return db;
}

} // namespace

QString BuildConnect(int mssql, const QString &serverName, const QString &dsn, const QString &uid, const QString &pwd)
{
    if (mssql == 2005)
        return QStringLiteral("Provider=SQLOLEDB;Data Source=") + oledbValue(serverName) + QStringLiteral(";Initial Catalog=") +
               oledbValue(dsn) + QStringLiteral(";UID=") + oledbValue(uid) + QStringLiteral(";PWD=") + oledbValue(pwd);
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=") + oledbValue(serverName) + QStringLiteral(";Initial Catalog=") +
           oledbValue(dsn) + QStringLiteral(";User ID=") + oledbValue(uid) + QStringLiteral(";Password=") + oledbValue(pwd);
}

QString odbcConnectString(const ConnectionParams &p)
{
    // An unset or empty variable falls back to FreeTDS.
    QString driver = qEnvironmentVariable("TABULON_ODBC_DRIVER");
    if (driver.isEmpty())
        driver = QStringLiteral("FreeTDS");
    return QStringLiteral("DRIVER={") + driver + QStringLiteral("};SERVER=") + odbcValue(p.hostName) +
           QStringLiteral(";DATABASE=") + odbcValue(p.database) + QStringLiteral(";UID=") + odbcValue(p.userName) +
           QStringLiteral(";PWD=") + odbcValue(p.password) + QStringLiteral(";TDS_Version=7.2;");
}

std::unique_ptr<Database> ConnectDB(IniFile &ini, const ConnectRequest &r, const AskConnectionParams &ask,
                                    Interaction &ui, QString *lastError)
{
    QString error, badDriver;
    ConnectionParams p = readConnection(ini, r.section, r.defaults, &badDriver);
    // An unknown kind of database is a failed connection, not a silent fall-back.
    if (!badDriver.isEmpty())
        error = QStringLiteral("Неизвестный тип базы данных \"") + badDriver +
                QStringLiteral("\" (ключ Driver: SQLITE, PSQL или ODBC)");
    else if (auto db = tryOpen(p, r.missingFile, error))
        return opened(std::move(db), ui);
    if (ask) {
        ConnectionParams edited = p;
        if (ask(edited, r.errorLine, error)) {
            writeConnection(ini, r.section, edited);
            ConnectionDefaults again = r.defaults;
            if (!r.reReadDatabase.isEmpty())
                again.database = r.reReadDatabase;
            // The retry uses what the section now holds rather than the edited copy, with
            // reReadDatabase as the default database when given.
            p = readConnection(ini, r.section, again);
            if (auto db = tryOpen(p, r.missingFile, error))
                return opened(std::move(db), ui);
        }
    }
    // When the dialog was cancelled or absent, this is the error of the first attempt.
    if (lastError)
        *lastError = error;
    ui.error(r.finalMessage);
    return nullptr;
}

} // namespace tabu::db
