#pragma once

namespace tabu::ui {

// The windows of the deviations subsystem the main menu opens.
void registerDeviationsWindows();

// Each part of the subsystem registers its own commands.
void registerAbsenceWindows();
void registerPassWindows();
void registerOvertimeWindows();

} // namespace tabu::ui
