/*
 * Registers the structure-related commands: the structure editor, the department and position
 * directories, input contours and department defaults. Each opener builds its dialog on the stack
 * and runs it modally.
 */
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "personnel/structure.h"
#include "personnel/ui/contourwindow.h"
#include "personnel/ui/departmentwindow.h"
#include "personnel/ui/structurewindow.h"
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerStructureWindows()
{
    registerWindow(core::Cmd::Structure, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFStructure w(s, ui, parent);
        w.exec();
        // The main window's tree follows a saved structure.
        if (auto *main = qobject_cast<TFMain *>(parent); main && w.saved())
            main->setRights();
    });
    registerWindow(core::Cmd::Departments, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // Departments and positions share one dialog class, told apart by DirectoryKind.
        TFDepartments w(s, personnel::DirectoryKind::Departments, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::Positions, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFDepartments w(s, personnel::DirectoryKind::Positions, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::Contours, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFKontur w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::DepartmentDefaults, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // The main window's tree when it opens us, the whole structure otherwise.
        auto *main = qobject_cast<TFMain *>(parent);
        const std::vector<core::DepartmentNode> tree = main ? main->departments()
                                                            : personnel::BuildTree(*s.vorta, true, {},
                                                                                   s.fullDepartmentNames);
        TFDepDefaults w(s, tree, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
