#pragma once

#include "base/interaction.h"

#include <QString>

class QWidget;

namespace tabu::ui {

// Tells the user something from a shared dialog: through `via` when one is given (a test
// passes a scripted one), otherwise in a message box over `parent`.
void showMessage(QWidget *parent, Interaction *via, Interaction::Level level, const QString &text);

} // namespace tabu::ui
