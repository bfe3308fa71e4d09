/*
 * Registers the employee-groups command, which runs TFGroups modally.
 */
#include "core/ui/windowregistry.h"
#include "personnel/ui/groupwindow.h"
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerGroupWindows()
{
    registerWindow(core::Cmd::EmployeeGroups, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFGroups w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
