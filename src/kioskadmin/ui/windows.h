#pragma once

namespace tabu::ui {

// The kiosk administration windows of the administration menu.
void registerKioskadminWindows();

} // namespace tabu::ui
