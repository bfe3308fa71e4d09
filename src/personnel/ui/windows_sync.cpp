/*
 * Registers the synchronisation commands, the non-synchronised groups window and the
 * staff-defaults window.
 */
#include "core/ui/tfmain.h"
#include "core/ui/widgetinteraction.h"
#include "core/ui/windowregistry.h"
#include "personnel/sync.h"
#include "personnel/structure.h"
#include "personnel/ui/nonsyncwindow.h"
#include "personnel/ui/staffdefaultswindow.h"
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerSyncWindows()
{
    // One opener serves both the menu command and the button command.
    const WindowOpener sync = [](core::Session &s, Interaction &ui, QWidget *parent) {
        {
            BusyCursor busy;
            // guarded reports a failed synchronisation to the user; the main window is refreshed
            // either way.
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
    registerWindow(core::Cmd::StaffDefaults, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // The main window's tree when it opens us, the whole structure otherwise.
        auto *main = qobject_cast<TFMain *>(parent);
        const std::vector<core::DepartmentNode> tree =
            main ? main->departments() : personnel::BuildTree(*s.vorta, true, {}, s.fullDepartmentNames);
        TFStaffDefaults w(s, tree, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
