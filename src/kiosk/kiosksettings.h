#pragma once

#include "kiosk/kiosksession.h"

namespace tabu::kiosk {

// What the settings window shows and saves.
struct SettingsForm {
    LocalSettings local;
    QString password; // empty: the password stays as it is (the current one is never shown)
    QString confirmation;
    bool autoUpdate = false; // DoUpdate "1"
    QString updatePath;      // NewVersionPass
};

SettingsForm loadSettingsForm(KioskSession &s);

// Saves the form: a confirmation that differs refuses everything (UserError) before
// anything is written. Then the operator's password (when typed), the update switch
// and path in TABU_SMTP_PARAM, and the local keys of the INI file. Switching automatic
// updates off leaves the HTTP update mode ("2") and the stored update address as they
// are, and no other column of TABU_SMTP_PARAM or key of the INI file is touched.
void saveSettings(KioskSession &s, const SettingsForm &form);

} // namespace tabu::kiosk
