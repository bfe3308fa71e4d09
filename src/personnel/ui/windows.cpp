#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPersonnelWindows()
{
    registerStructureWindows();
    registerPeopleWindows();
    registerSyncWindows();
}

} // namespace tabu::ui
