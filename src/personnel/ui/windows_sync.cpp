#include "core/ui/tfmain.h"
#include "core/ui/widgetinteraction.h"
#include "core/ui/windowregistry.h"
#include "personnel/sync.h"
#include "personnel/ui/nonsyncwindow.h"
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerSyncWindows()
{
    const WindowOpener sync = [](core::Session &s, Interaction &ui, QWidget *parent) {
        {
            BusyCursor busy;
            guarded(ui, QStringLiteral("синхронизации"), [&] { personnel::runSynchronisation(s, ui); });
        }
        // The employee and department lists follow whatever the program left.
        if (auto *main = qobject_cast<TFMain *>(parent))
            main->setRights();
    };
    registerWindow(core::Cmd::Synchronisation, sync);
    registerWindow(core::Cmd::BtnSynchronisation, sync);
    registerWindow(core::Cmd::NonSyncGroups, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFNSGroup w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
