#include "deviations/ui/windows.h"

namespace tabu::ui {

void registerDeviationsWindows()
{
    registerAbsenceWindows();
}

} // namespace tabu::ui
