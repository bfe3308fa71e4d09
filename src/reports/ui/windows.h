#pragma once

namespace tabu::ui {

// The timesheet list with its printed forms and the settings of the forms' summary part.
void registerReportsWindows();

} // namespace tabu::ui
