/*
 * Registers the overtime command with a handler that opens the overtime dialog modally on the
 * shared department tree.
 */
#include "core/ui/windowregistry.h"
#include "deviations/ui/overtimewindow.h"
#include "deviations/ui/windows.h"

namespace tabu::ui {

// Defined with the leave-pass windows, so the overtime register opens on the same tree as the pass
// register.
std::vector<core::DepartmentNode> passRegisterTree(core::Session &s, QWidget *parent);

void registerOvertimeWindows()
{
    registerWindow(core::Cmd::Overtime, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFOvertime w(s, passRegisterTree(s, parent), ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
