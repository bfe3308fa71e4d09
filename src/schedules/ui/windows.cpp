#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerSchedulesWindows()
{
    registerCalendarWindows();
}

} // namespace tabu::ui
