#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPersonnelWindows()
{
    registerStructureWindows();
}

} // namespace tabu::ui
