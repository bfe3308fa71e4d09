#pragma once

#include "core/rights.h"

#include <functional>

class QWidget;

namespace tabu {
class Interaction;
namespace core {
struct Session;
}
} // namespace tabu

namespace tabu::ui {

// How the main window opens the window of a menu command that a subsystem provides.
// The opener creates the window over `parent`, runs it and returns when it closes.
using WindowOpener = std::function<void(core::Session &session, Interaction &ui, QWidget *parent)>;

// Subsystem window libraries register their commands once at program start (see each
// subsystem's ui/windows.h); the main window then enables those commands by the rights
// and opens them through the registry. Registering a command twice replaces the opener.
void registerWindow(core::Cmd command, WindowOpener opener);

// The opener of a command, or nullptr when no subsystem in this build provides it.
const WindowOpener *registeredWindow(core::Cmd command);

// A subsystem's panel beside the department tree of the main window. The main window
// tells it the selected department (0 when none is selected); the panel is a widget
// owned by its parent and refreshes itself as it sees fit.
class DepartmentPanel {
public:
    virtual ~DepartmentPanel() = default;
    virtual QWidget *widget() = 0;
    virtual void setDepartment(int department) = 0;
};

using DepartmentPanelFactory = std::function<DepartmentPanel *(core::Session &session, Interaction &ui, QWidget *parent)>;

// Registered once at program start; without one the main window shows only the name,
// place and code of the selected department. Registering again replaces the factory.
void registerDepartmentPanel(DepartmentPanelFactory factory);
const DepartmentPanelFactory *registeredDepartmentPanel();

} // namespace tabu::ui
