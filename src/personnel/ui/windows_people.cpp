#include "core/ui/windowregistry.h"
#include "personnel/ui/personnelwindow.h"
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPeopleWindows()
{
    // The directory opens on the filter; cancelling it leaves the list empty until a
    // filter is set or removed.
    registerWindow(core::Cmd::Employees, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFState w(s, ui, parent);
        w.chooseFilter();
        w.setWindowState(w.windowState() | Qt::WindowMaximized);
        w.exec();
    });
}

} // namespace tabu::ui
