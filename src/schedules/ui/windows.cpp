#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerSchedulesWindows()
{
    registerCalendarWindows();
    registerShiftWindows();
}

} // namespace tabu::ui
