#pragma once

namespace tabu::ui {

// Registers the windows of the deviations subsystem with the main window.
void registerDeviationsWindows();

// The exception types and the absence register.
void registerAbsenceWindows();
// The leave-pass register.
void registerPassWindows();
// The overtime register.
void registerOvertimeWindows();
// The second-job register and the second-job timesheet.
void registerSecondJobWindows();

} // namespace tabu::ui
