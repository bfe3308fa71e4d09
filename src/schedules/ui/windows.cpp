#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerSchedulesWindows()
{
    registerShiftWindows();
}

} // namespace tabu::ui
