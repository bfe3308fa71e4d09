#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPersonnelWindows()
{
    registerPeopleWindows();
}

} // namespace tabu::ui
