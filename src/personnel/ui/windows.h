#pragma once

namespace tabu::ui {

// The windows of the personnel subsystem, opened from the main menu.
void registerPersonnelWindows();

// Each part of the subsystem registers its own windows.
void registerPeopleWindows();

} // namespace tabu::ui
