#pragma once

namespace tabu::ui {

// Registers the windows of the personnel subsystem with the main window.
void registerPersonnelWindows();

// The structure, the directories of departments and positions, the department defaults
// and the input contours.
void registerStructureWindows();
void registerPeopleWindows();
// The employee groups.
void registerGroupWindows();
// Brigades and their membership editor.
void registerBrigadeWindows();
// The synchronisation program, the non-synchronised groups and the staff defaults.
void registerSyncWindows();

} // namespace tabu::ui
