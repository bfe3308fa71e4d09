#pragma once

namespace tabu::ui {

// Puts the glance at the selected department beside the main window's department tree.
void registerTimesheetGlance();

} // namespace tabu::ui
