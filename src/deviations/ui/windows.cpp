#include "deviations/ui/windows.h"

namespace tabu::ui {

void registerDeviationsWindows()
{
    registerPassWindows();
    registerOvertimeWindows();
}

} // namespace tabu::ui
