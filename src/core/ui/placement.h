#pragma once

#include "base/inifile.h"

#include <QWidget>

namespace tabu::ui {

// Keeps a window's position and size in the INI file (section "Размещение окон", key
// = the window's objectName): restored when it is first shown, saved when it is hidden
// or closed. A stored place that no longer fits on any screen is ignored.
void rememberPlacement(QWidget *window, IniFile &ini);

} // namespace tabu::ui
