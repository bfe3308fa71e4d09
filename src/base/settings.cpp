/*
 * Finds and opens a program's INI file, keeps the main program's catalogue of INI keys with their
 * defaults, and reads and writes database connection sections. The ini::read* helpers look a key
 * up in mainCatalogue() and pass its default to the IniFile reader, so a missing key yields the
 * catalogue value. readConnection and writeConnection move values between a section and
 * ConnectionParams. They scramble the password with XorEncode and XorDecode and map the driver
 * through driverName and parseDriverName. Default locations follow the XDG variables, with
 * home-folder fallbacks.
 */
#include "base/settings.h"

#include "base/scramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tabu {

// An explicit path wins even when the environment variable is also set. The two named sources are
// returned whether or not the file exists, while the file beside the executable is taken only when
// it exists. The last fallback is returned unchecked: with XDG_CONFIG_HOME unset, home /home/a and
// fileName "a.ini", the result is /home/a/.config/tabulon/a.ini.
QString locateIniFile(const QString &explicitPath, const char *envVar, const QString &fileName)
{
    if (!explicitPath.isEmpty())
        return QFileInfo(explicitPath).absoluteFilePath();
    const QString env = qEnvironmentVariable(envVar);
    if (!env.isEmpty())
        return QFileInfo(env).absoluteFilePath();
    // applicationDirPath needs an application object, so without one the beside-the-executable
    // step is skipped and the XDG fallback applies.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
        if (QFileInfo::exists(beside))
            return beside;
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).filePath(QStringLiteral("tabulon/") + fileName);
}

IniFile openIniFile(const QString &explicitPath, const char *envVar, const QString &fileName)
{
    // Repeats the test behind the first two steps of locateIniFile, so named is true exactly when
    // the path came from the caller or from the environment variable.
    const bool named = !explicitPath.isEmpty() || !qEnvironmentVariable(envVar).isEmpty();
    return IniFile(locateIniFile(explicitPath, envVar, fileName), named);
}

QString dataFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    // Unlike locateIniFile, nothing beside the executable is considered, and the folder is not
    // created here.
    return QDir(data).filePath(QStringLiteral("tabulon"));
}

namespace ini {

const std::vector<KeyInfo> &mainCatalogue()
{
    using T = Type;
    // Built once, on the first call, as a function-local static, which C++ initialises
    // thread-safely. findKey hands out pointers into it, and these stay valid for the whole run.
    static const std::vector<KeyInfo> catalogue = [] {
        std::vector<KeyInfo> c;
        // Both connection sections get the same six entries. readConnection takes its defaults
        // from ConnectionDefaults, not from these entries.
        for (const QString &s : {kLoginK, kLoginU}) {
            c.push_back({s, QStringLiteral("Driver"), T::Text, QStringLiteral("SQLITE")});
            c.push_back({s, QStringLiteral("MSSQL"), T::Integer, QStringLiteral("2000")});
            c.push_back({s, QStringLiteral("HostName"), T::Text, QStringLiteral("(local)")});
            // On a server; an SQLITE "LoginU" without the key is tabulon.sqlite
            // (connectionDefaults), so that the two sections never share one file.
            c.push_back({s, QStringLiteral("Database"), T::Text, QStringLiteral("vorta_ms")});
            c.push_back({s, QStringLiteral("UserName"), T::Text, {}});
            c.push_back({s, QStringLiteral("Password"), T::Text, {}});
        }
        c.push_back({kLogin, kTimeKeeper, T::Text, {}});
        c.push_back({kReports, kReportPath, T::Text, {}});
        c.push_back({kReports, QStringLiteral("Сортировка"), T::Text, {}});
        for (const char16_t *k : {u"Отображать код бригады", u"Отображать разряд", u"Отображать пр.оплаты"})
            c.push_back({kReports, QString::fromUtf16(k), T::Text, QStringLiteral("Да")});
        for (const char16_t *k : {u"Вложенные", u"Последний отдел", u"Переработки отдел", u"Совместители контур",
                                  u"Совместители отдел", u"Табель вх-вых отдел"})
            c.push_back({kReports, QString::fromUtf16(k), T::Text, {}});
        c.push_back({kReports, QStringLiteral("Табель вх-вых год"), T::Integer, QStringLiteral("2007")});
        c.push_back({kReports, QStringLiteral("Табель вх-вых месяц"), T::Integer, QStringLiteral("-1")});
        c.push_back({kViewInterval, QStringLiteral("от"), T::Integer, QStringLiteral("1")});
        c.push_back({kViewInterval, QStringLiteral("до"), T::Integer, QStringLiteral("1")});
        const QString graphs = QStringLiteral("Графики");
        c.push_back({graphs, QStringLiteral("Уровень вложенности"), T::Integer, QStringLiteral("1")});
        c.push_back({graphs, QStringLiteral("Нулевой в праздник"), T::Text, {}});
        for (const char16_t *k : {u"Заготовки", u"Подразделения", u"Файлы"})
            c.push_back({QStringLiteral("Графики в MSExcel"), QString::fromUtf16(k), T::Text, {}});
        c.push_back({QStringLiteral("Поиск"), QStringLiteral("Год"), T::Integer, QStringLiteral("2003")});
        c.push_back({QStringLiteral("Поиск"), QStringLiteral("Месяц"), T::Integer, QStringLiteral("0")});
        c.push_back({QStringLiteral("Справочник сотрудников"), QStringLiteral("Выбирать"), T::Integer, QStringLiteral("0")});
        const QString tab = QStringLiteral("Табель");
        c.push_back({tab, QStringLiteral("Месяц"), T::Integer, QStringLiteral("-1")});
        c.push_back({tab, QStringLiteral("Последний отдел"), T::Text, {}});
        c.push_back({tab, QStringLiteral("За месяц"), T::Text, {}});
        c.push_back({tab, QStringLiteral("Не обновлять обработанный"), T::Bool, QStringLiteral("1")});
        c.push_back({tab, QStringLiteral("Показывать должности"), T::Bool, QStringLiteral("0")});
        for (const char16_t *k : {u"Год1", u"Год2", u"Месяц1", u"Месяц2"})
            c.push_back({QStringLiteral("Удаление"), QString::fromUtf16(k), T::Integer, QStringLiteral("0")});
        c.push_back({kProtocolFilter, QStringLiteral("Дата начала"), T::Text, {}});
        c.push_back({kProtocolFilter, QStringLiteral("Дата окончания"), T::Text, {}});
        c.push_back({kProtocolFilter, QStringLiteral("Время начала"), T::Text, QStringLiteral("00:00")});
        c.push_back({kProtocolFilter, QStringLiteral("Время окончания"), T::Text, QStringLiteral("00:00")});
        c.push_back({QStringLiteral("TFSumZvit"), QStringLiteral("Отдел"), T::Integer, QStringLiteral("0")});
        c.push_back({QStringLiteral("TFSumZvit"), QStringLiteral("Вложенные"), T::Bool, QStringLiteral("0")});
        return c;
    }();
    return catalogue;
}

// Linear search, case-insensitive on both section and key. The first match is returned, and a pair
// outside the catalogue gives nullptr rather than an error.
const KeyInfo *findKey(const QString &section, const QString &key)
{
    for (const auto &k : mainCatalogue())
        if (k.section.compare(section, Qt::CaseInsensitive) == 0 && k.key.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString readText(const IniFile &f, const QString &section, const QString &key)
{
    const KeyInfo *k = findKey(section, key);
    return f.readString(section, key, k ? k->def : QString());
}

int readInt(const IniFile &f, const QString &section, const QString &key)
{
    const KeyInfo *k = findKey(section, key);
    // A key outside the catalogue falls back to 0, as does a catalogue default that toInt cannot
    // parse.
    return f.readInteger(section, key, k ? k->def.toInt() : 0);
}

bool readFlag(const IniFile &f, const QString &section, const QString &key)
{
    const KeyInfo *k = findKey(section, key);
    // The default is true only when the catalogue default is exactly "1"; a key outside the
    // catalogue, or any other default text, gives false.
    return f.readBool(section, key, k && k->def == u"1");
}

QString reportFolder(const IniFile &f)
{
    QString p = readText(f, kReports, kReportPath).trimmed();
    // Folders written on the old platform end with a backslash; here the separator is "/".
    p.replace(u'\\', u'/');
    if (!p.isEmpty() && !p.endsWith(u'/'))
        p += u'/';
    return p;
}

ConnectionDefaults connectionDefaults(const QString &section)
{
    ConnectionDefaults d;
    // Only the timesheet section gets an SQLite-specific name. For "LoginK", sqliteDatabase stays
    // empty, so readConnection falls back to database, "vorta_ms".
    if (section.compare(kLoginU, Qt::CaseInsensitive) == 0)
        d.sqliteDatabase = QStringLiteral("tabulon");
    return d;
}

} // namespace ini

QString driverName(DbDriver d)
{
    switch (d) {
    case DbDriver::SQLite: return QStringLiteral("SQLITE");
    case DbDriver::PostgreSQL: return QStringLiteral("PSQL");
    case DbDriver::ODBC: return QStringLiteral("ODBC");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

bool parseDriverName(const QString &s, DbDriver &out)
{
    const QString u = s.trimmed().toUpper();
    // Trimmed and upper-cased first, so " psql " is accepted. An empty value counts as SQLite and
    // succeeds. On failure, out is left untouched.
    if (u.isEmpty() || u == u"SQLITE")
        out = DbDriver::SQLite;
    else if (u == u"PSQL")
        out = DbDriver::PostgreSQL;
    else if (u == u"ODBC")
        out = DbDriver::ODBC;
    else
        return false;
    return true;
}

ConnectionParams readConnection(const IniFile &f, const QString &section, const ConnectionDefaults &defaults,
                                QString *badDriver)
{
    ConnectionParams p;
    // Read with no explicit default. When it reads as empty, parseDriverName maps it to SQLite
    // without a report, so only a non-empty unknown value reaches *badDriver.
    const QString drv = f.readString(section, QStringLiteral("Driver"));
    if (!parseDriverName(drv, p.driver)) {
        p.driver = DbDriver::SQLite;
        if (badDriver)
            *badDriver = drv;
    }
    p.mssql = f.readInteger(section, QStringLiteral("MSSQL"), defaults.mssql);
    p.hostName = f.readString(section, QStringLiteral("HostName"), defaults.hostName);
    // The Database default depends on the driver just parsed, so Driver must be read first.
    // "LoginU" with SQLITE and no Database key gives "tabulon", which sqliteFilePath turns into
    // tabulon.sqlite. The same section with PSQL gives "vorta_ms".
    p.database = f.readString(section, QStringLiteral("Database"),
                              p.driver == DbDriver::SQLite && !defaults.sqliteDatabase.isEmpty() ? defaults.sqliteDatabase
                                                                                                : defaults.database);
    p.userName = f.readString(section, QStringLiteral("UserName"), defaults.userName);
    // The stored value is the hex text written by writeConnection; XorDecode turns it back into
    // the plain password that ConnectionParams holds.
    p.password = XorDecode(f.readString(section, QStringLiteral("Password")));
    return p;
}

bool writeConnection(IniFile &f, const QString &section, const ConnectionParams &p)
{
    // The six keys go to disk in one write.
    f.setAutoSave(false);
    f.writeString(section, QStringLiteral("Driver"), driverName(p.driver));
    f.writeString(section, QStringLiteral("HostName"), p.hostName);
    f.writeString(section, QStringLiteral("Database"), p.database);
    f.writeString(section, QStringLiteral("UserName"), p.userName);
    f.writeString(section, QStringLiteral("Password"), XorEncode(p.password));
    // Any generation other than 2005 is stored as 2000, so 2008 is written as 2000.
    f.writeInteger(section, QStringLiteral("MSSQL"), p.mssql == 2005 ? 2005 : 2000);
    // Autosave is switched back on before the explicit save(). The caller learns of a failed write
    // only through the returned value.
    f.setAutoSave(true);
    return f.save();
}

QString sqliteFilePath(const QString &database)
{
    QString name = database.trimmed();
    // A name containing a dot already has a suffix and gets no ".sqlite": "base.v2" stays as it
    // is, while "vorta_ms" becomes dataFolder()/vorta_ms.sqlite.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".sqlite");
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    // Relative names are resolved inside dataFolder() and then cleaned, so "sub/../y" ends up as
    // dataFolder()/y.sqlite.
    return QDir::cleanPath(QDir(dataFolder()).filePath(name));
}

} // namespace tabu
