#pragma once

// Start of the outside program that copies employees from the access-control database
// into TABU_PERSONNEL. The program is named by an absolute path in the INI file and is
// started directly, never through a shell; the main program waits for it and reports
// how it ended.

#include "base/inifile.h"
#include "base/interaction.h"
#include "core/session.h"

#include <QString>

namespace tabu::personnel {

inline const QString kSyncSection = QStringLiteral("Синхронизация");
inline const QString kSyncProgramKey = QStringLiteral("Программа синхронизации");

QString synchronisationProgram(const IniFile &ini);

// Needs right "K". Runs the configured program without arguments in its own folder and
// waits for it. A missing, relative or non-executable path is reported as not found; a
// failure to start, a crash or a non-zero exit status is reported as an error. True
// when the program ran and exited with status 0.
bool runSynchronisation(core::Session &s, Interaction &ui);

} // namespace tabu::personnel
