/*
 * Registers all schedules windows. Employee schedules go before construction, which registers its
 * fallback command only when no handler exists yet.
 */
#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerSchedulesWindows()
{
    registerCalendarWindows();
    registerShiftWindows();
    registerEmployeeScheduleWindows();
    registerConstructionWindows();
    registerBlankWindows();
}

} // namespace tabu::ui
