#pragma once

#include "base/inifile.h"
#include "base/interaction.h"
#include "base/settings.h"
#include "db/connect.h"
#include "updater/fetch.h"

#include <QString>

#include <memory>

namespace tabu::updater {

inline const QString kArchiveName = QStringLiteral("Tabkiosk.rar");
inline const QString kIniFileName = QStringLiteral("Tabkiosk.INI");

// Section "Обновление" of the kiosk's INI file: credentials of an update server that
// asks for them (the password scrambled like the database passwords; they never come
// from the command line), and "SHA256", the expected SHA-256 of the update archive as
// hex. With "SHA256" set, an archive whose checksum differs is deleted unopened.
namespace ini {
inline const QString kUpdate = QStringLiteral("Обновление");
inline const QString kHttpUser = QStringLiteral("Пользователь");
inline const QString kHttpPassword = QStringLiteral("Пароль");
inline const QString kSha256 = QStringLiteral("SHA256");
} // namespace ini

enum class Mode {
    File,
    Http
};

struct UpdateSource {
    Mode mode = Mode::File;
    QString address; // a file name, or an HTTP address with its scheme
};

// DoUpdate "2" selects HTTP, where an address not starting with "http" gets "http://".
UpdateSource sourceFromSettings(const QString &doUpdate, const QString &newVersionPass);
// The same from the row of TABU_SMTP_PARAM (file mode with no address when there is none).
UpdateSource readUpdateSource(db::Database &timesheet);

// Section "LoginU" with the updater's defaults ("dor_ms" on the server; on SQLite the
// timesheet file of the kiosk). With ask, a failed connection offers the dialog once.
ConnectionDefaults connectionDefaults();
std::unique_ptr<db::Database> openTimesheet(IniFile &ini, const db::AskConnectionParams &ask, Interaction &ui);

HttpOptions httpOptions(const IniFile &ini, const QString &agent);
// The "SHA256" key of section "Обновление", trimmed; empty when the archive is not checked.
QString expectedSha256(const IniFile &ini);

// One run of "Выполнить": fetch the archive into the program folder, test it, unpack it
// over the folder and delete it, saying each step through ui with the program's texts.
struct UpdateRun {
    QString programFolder; // where the archive goes and is unpacked
    HttpOptions http;
    // The archive's SHA-256 as hex (either case); when set, an archive that does not
    // match is deleted before it is tested or unpacked.
    QString sha256;
    Progress progress;
    // Why the last step failed beyond what was shown (for the log of a scripted run).
    QString detail;

    // True when the new version is in place.
    bool run(Mode mode, const QString &address, Interaction &ui);

    QString archivePath() const;
};

} // namespace tabu::updater
