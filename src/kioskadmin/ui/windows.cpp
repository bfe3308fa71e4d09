/*
 * Registers the three kiosk administration windows (terminals, operators and mailing settings)
 * under their menu commands. Each handler builds its dialog on the stack and runs it modally, so
 * the window lives only until exec returns.
 */
#include "kioskadmin/ui/windows.h"

#include "core/ui/windowregistry.h"
#include "kioskadmin/ui/tfkioskadmin.h"

namespace tabu::ui {

void registerKioskadminWindows()
{
    registerWindow(core::Cmd::KioskTerminals, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFTerminals w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::KioskOperators, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFMobileOpers w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::KioskMailing, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFMailing w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
