/*
 * Registers the deviations windows by calling the four group registration functions in order.
 */
#include "deviations/ui/windows.h"

namespace tabu::ui {

void registerDeviationsWindows()
{
    registerAbsenceWindows();
    registerPassWindows();
    registerOvertimeWindows();
    registerSecondJobWindows();
}

} // namespace tabu::ui
