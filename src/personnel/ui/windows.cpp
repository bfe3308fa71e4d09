#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPersonnelWindows()
{
    registerStructureWindows();
    registerPeopleWindows();
    registerGroupWindows();
}

} // namespace tabu::ui
