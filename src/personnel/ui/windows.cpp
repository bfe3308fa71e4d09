#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPersonnelWindows()
{
    registerStructureWindows();
    registerPeopleWindows();
    registerBrigadeWindows();
}

} // namespace tabu::ui
