#pragma once

#include "base/inifile.h"
#include "base/interaction.h"
#include "base/settings.h"
#include "db/database.h"

#include <functional>
#include <memory>

namespace tabu::db {

// The connection string of a Microsoft SQL Server database reached through OLE DB:
// generation 2005 gives "Provider=SQLOLEDB;Data Source=H;Initial Catalog=D;UID=U;PWD=P",
// any other "Provider=SQLOLEDB.1;Data Source=H;Initial Catalog=D;User ID=U;Password=P".
// A value that holds ";", a quote or surrounding spaces is quoted so that it cannot
// add keywords of its own; ordinary values appear as they are.
QString BuildConnect(int mssql, const QString &serverName, const QString &dsn, const QString &uid, const QString &pwd);

// The ODBC form used on Linux (FreeTDS), values braced where needed.
QString odbcConnectString(const ConnectionParams &p);

// Asks the user to correct the parameters of a connection that failed: the window
// gets the values just read and the error line; true (with the corrected values) for
// OK, false for Cancel.
using AskConnectionParams = std::function<bool(ConnectionParams &params, const QString &errorLine, const QString &detail)>;

struct ConnectRequest {
    QString section;               // INI section, e.g. "LoginK"
    ConnectionDefaults defaults;   // defaults of the first read
    QString reReadDatabase;        // default database name on the re-read after the dialog
    QString errorLine;             // shown in the parameters window
    QString finalMessage;          // shown when the connection still fails
    // Only the set-up of the databases creates a missing SQLite file; everything else
    // fails with a message naming it.
    MissingFile missingFile = MissingFile::Refuse;
};

// Opens the database of an INI section. When that fails, asks once for corrected
// parameters (when ask is given), writes them into the section (password scrambled)
// and tries again with a fresh read. Returns nullptr after showing the final message
// through ui when there is still no connection; a cancelled dialog writes nothing.
// What the user should know about an opened file (Database::notice) goes to ui.warn.
std::unique_ptr<Database> ConnectDB(IniFile &ini, const ConnectRequest &request, const AskConnectionParams &ask,
                                    Interaction &ui, QString *lastError = nullptr);

} // namespace tabu::db
