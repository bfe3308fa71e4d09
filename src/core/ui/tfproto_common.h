#pragma once

// Small pieces shared by the parameters, protocol and service-table windows.

#include <QWidget>

namespace tabu::ui::tfproto {

// Marks a window with the number of its help topic (F1).
void setHelpContext(QWidget *window, int context);

} // namespace tabu::ui::tfproto
