#pragma once

namespace tabu::ui {

// Registers the schedule subsystem's windows with the main window.
void registerSchedulesWindows();

// Each part of the subsystem registers its own windows.
void registerShiftWindows();

} // namespace tabu::ui
