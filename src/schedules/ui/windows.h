#pragma once

namespace tabu::ui {

// The windows of the schedules subsystem the main menu opens.
void registerSchedulesWindows();

// Each part of the subsystem registers its own commands.
void registerCalendarWindows();
void registerShiftWindows();
void registerEmployeeScheduleWindows();
void registerConstructionWindows();
void registerBlankWindows();

} // namespace tabu::ui
