#pragma once

namespace tabu::ui {

// The windows of the timesheet subsystem the main menu opens.
void registerTimesheetWindows();

} // namespace tabu::ui
