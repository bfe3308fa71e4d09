/*
 * Registers all personnel windows by calling each group's registration in turn.
 */
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerPersonnelWindows()
{
    registerStructureWindows();
    registerPeopleWindows();
    registerGroupWindows();
    registerBrigadeWindows();
    registerSyncWindows();
}

} // namespace tabu::ui
