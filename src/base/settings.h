#pragma once

#include "base/inifile.h"

#include <QString>

namespace tabu {

// Where a program's INI file lies: the --ini path when given; else the environment
// variable (TABULON_INI, TABKIOSK_INI); else the file beside the executable when it
// exists (portable installation); else $XDG_CONFIG_HOME/tabulon/<fileName>.
QString locateIniFile(const QString &explicitPath, const char *envVar, const QString &fileName);

// Locates and reads the INI file. A file the user named (the --ini path or the
// environment variable) must exist and be a regular file: otherwise the result has
// hasError() set instead of falling back to an empty configuration.
IniFile openIniFile(const QString &explicitPath, const char *envVar, const QString &fileName);

// Folder of the embedded databases: $XDG_DATA_HOME/tabulon (default ~/.local/share/tabulon).
QString dataFolder();

// ---- The main program's keys and their defaults ----
namespace ini {

inline const QString kLoginK = QStringLiteral("LoginK");  // access-control database
inline const QString kLoginU = QStringLiteral("LoginU");  // timesheet database
inline const QString kLogin = QStringLiteral("Login");
inline const QString kTimeKeeper = QStringLiteral("TimeKeeper");
inline const QString kReports = QStringLiteral("Отчеты");
inline const QString kReportPath = QStringLiteral("Путь к отчетам");
inline const QString kViewInterval = QStringLiteral("Интервал просмотра");
inline const QString kProtocolFilter = QStringLiteral("Фильтр протокола работы");

enum class Type { Text, Integer, Bool };

struct KeyInfo {
    QString section;
    QString key;
    Type type;
    QString def;   // what a read returns when the key is missing
};

// Every section and key of the main program's INI file with its default.
const std::vector<KeyInfo> &mainCatalogue();
// The catalogue entry, or nullptr for a key outside it.
const KeyInfo *findKey(const QString &section, const QString &key);

// Reads with the catalogue's default (the key must be in the catalogue).
QString readText(const IniFile &f, const QString &section, const QString &key);
int readInt(const IniFile &f, const QString &section, const QString &key);
bool readFlag(const IniFile &f, const QString &section, const QString &key);

// "Путь к отчетам" with the folder separator at the end when not empty.
QString reportFolder(const IniFile &f);

} // namespace ini

// ---- Connection sections ----

enum class DbDriver { SQLite, PostgreSQL, ODBC };

QString driverName(DbDriver d);                // "SQLITE", "PSQL", "ODBC"
bool parseDriverName(const QString &s, DbDriver &out);

struct ConnectionParams {
    DbDriver driver = DbDriver::SQLite;
    int mssql = 2000;       // server generation for ODBC connections: 2005 or other
    QString hostName;       // PSQL: "host" or "host:port"; ODBC: server instance
    QString database;       // SQLITE: file name; others: database name
    QString userName;
    QString password;       // plain; scrambled in the INI
};

struct ConnectionDefaults {
    int mssql = 2000;
    QString hostName = QStringLiteral("(local)");
    QString database = QStringLiteral("vorta_ms");
    QString userName;
    // "Database" of an SQLITE section without the key, when it differs from database:
    // the two sections of the main program must not share one file by default.
    QString sqliteDatabase;
};

namespace ini {
// The defaults of the main program's connection sections: both name "vorta_ms" on a
// server, but as SQLite files "LoginK" is vorta_ms.sqlite and "LoginU" tabulon.sqlite.
ConnectionDefaults connectionDefaults(const QString &section);
} // namespace ini

// Reads the section's "Driver", "MSSQL", "HostName", "Database", "UserName" and
// "Password" (unscrambled). An unknown "Driver" value sets *badDriver (the value is
// then SQLITE).
ConnectionParams readConnection(const IniFile &f, const QString &section, const ConnectionDefaults &defaults,
                                QString *badDriver = nullptr);
// Writes the six keys; the password scrambled.
bool writeConnection(IniFile &f, const QString &section, const ConnectionParams &p);

// For SQLITE: the database file that "Database" names (relative to dataFolder(),
// ".sqlite" added when the name has no extension).
QString sqliteFilePath(const QString &database);

} // namespace tabu
