/*
 * Defines the absence step of the registration, which registerDeviationsWindows calls first.
 */
#include "deviations/ui/windows.h"

namespace tabu::ui {

void registerAbsenceWindows()
{
}

} // namespace tabu::ui
