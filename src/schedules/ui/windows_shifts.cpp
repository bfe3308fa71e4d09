/*
 * Binds the templates command to a TFShabl dialog, run modally with the session, interaction and
 * parent.
 */
#include "core/ui/windowregistry.h"
#include "schedules/ui/tfshabl.h"
#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerShiftWindows()
{
    registerWindow(core::Cmd::Templates, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFShabl w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
