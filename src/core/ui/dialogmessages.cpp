/*
 * Sends a message from a shared dialog either to a given Interaction or to a modal QMessageBox
 * over the parent, whose title and icon follow the level: Information, Warning or Error.
 */
#include "core/ui/dialogmessages.h"

#include <QMessageBox>

namespace tabu::ui {

void showMessage(QWidget *parent, Interaction *via, Interaction::Level level, const QString &text)
{
    if (via) {
        via->message(level, text);
        return;
    }
    switch (level) {
    case Interaction::Level::Information:
        QMessageBox::information(parent, QStringLiteral("Информация"), text);
        break;
    case Interaction::Level::Warning:
        QMessageBox::warning(parent, QStringLiteral("Предупреждение"), text);
        break;
    case Interaction::Level::Error:
        QMessageBox::critical(parent, QStringLiteral("Ошибка"), text);
        break;
    }
}

} // namespace tabu::ui
