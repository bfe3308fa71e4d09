#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerSchedulesWindows()
{
    registerCalendarWindows();
    registerShiftWindows();
    registerConstructionWindows();
}

} // namespace tabu::ui
