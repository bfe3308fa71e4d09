#pragma once

#include "base/inifile.h"
#include "base/settings.h"

#include <QString>
#include <QStringList>

namespace tabu::kiosk {

// The kiosk's own keys in Tabkiosk.INI.
namespace ini {
inline const QString kLogin = QStringLiteral("Login");
inline const QString kTimeKeeper = QStringLiteral("TimeKeeper");
inline const QString kNoDBParam = QStringLiteral("NoDBParam");
inline const QString kParams = QStringLiteral("Параметры");
inline const QString kPhoto = QStringLiteral("Фото");
inline const QString kList = QStringLiteral("Список");
// The on-screen keyboard: a program name looked up in PATH, or an absolute path,
// optionally followed by its arguments. Never run through a shell.
inline const QString kKeyboard = QStringLiteral("Клавиатура");
inline const QString kReader = QStringLiteral("Считыватель");
inline const QString kPort = QStringLiteral("Порт");
inline const QString kHid = QStringLiteral("HID");
inline const QString kTimeout = QStringLiteral("Тайм аут");
inline const QString kDelay = QStringLiteral("Задержка");
// The updater: an absolute path; without it, "tabupdate" beside the kiosk program.
inline const QString kUpdate = QStringLiteral("Обновление");
inline const QString kUpdater = QStringLiteral("Программа обновления");
} // namespace ini

inline const QString kIniFileName = QStringLiteral("Tabkiosk.INI");
inline const QString kDefaultKeyboard = QStringLiteral("onboard");

struct ReaderSettings {
    QString port;         // serial device of the card reader; empty: none configured
    bool hid = false;     // a HID reader sends the last two characters of the code first
    int timeoutMs = 1000; // polling period of the card buffer
    int delayMs = 10000;  // how long a result stays on the status line
};

// What the settings window edits in the INI file.
struct LocalSettings {
    ReaderSettings reader;
    bool showPhoto = true;
    bool listShown = false;
};

LocalSettings readLocalSettings(const IniFile &ini);
// Writes the keys of the settings window and only those: every other key of the file
// (connections, the keyboard, the updater ...) stays as it is. The port is written only
// when one is chosen.
bool writeLocalSettings(IniFile &ini, const LocalSettings &s);

// The hold interval: "Задержка" in milliseconds; a value that is not a time of day
// (negative, or a day or more) gives 20 seconds.
int holdIntervalMs(int delayMs);

// "NoDBParam" of section "Login": non-zero means the connection dialog is never offered.
bool noDbParam(const IniFile &ini);

// The connection defaults of the kiosk: server generation 2005, "vorta_ms" and "dor_ms"
// on a server; as SQLite files the same as the main program's, so that a kiosk on one
// computer with the main program uses its databases.
ConnectionDefaults connectionDefaults(const QString &section);

// An outside program resolved for starting without a shell: the absolute path of an
// executable file and its arguments. Empty program when it cannot be found.
struct ProgramCommand {
    QString program;
    QStringList arguments;
};
// A command line of a program and arguments (quotes group words; no shell features):
// an absolute program path is taken when it is an executable file, a bare name is
// looked up in PATH, a relative path with folders is refused.
ProgramCommand resolveCommand(const QString &commandLine);
// The on-screen keyboard's command ("Клавиатура" of "Параметры", default "onboard").
ProgramCommand keyboardCommand(const IniFile &ini);
// The updater: "Программа обновления" of "Обновление" when set (must be absolute), else
// "tabupdate" in programFolder.
ProgramCommand updaterCommand(const IniFile &ini, const QString &programFolder);
// Starts a resolved program detached, without a shell; false when it is empty or does
// not start.
bool startDetached(const ProgramCommand &c);

} // namespace tabu::kiosk
