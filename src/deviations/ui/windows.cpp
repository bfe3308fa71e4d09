#include "deviations/ui/windows.h"

namespace tabu::ui {

void registerDeviationsWindows()
{
    registerAbsenceWindows();
    registerPassWindows();
    registerOvertimeWindows();
}

} // namespace tabu::ui
