#pragma once

#include "base/interaction.h"

#include <QObject>
#include <QString>

class QWidget;

namespace tabu::ui {

// Opens the help page of a context (0: the table of contents) in the desktop's browser,
// or tells why it cannot.
void showHelp(const QString &programFolder, int context, Interaction &ui);

// F1 anywhere in the program: the page of the active window's "helpContext" (the
// nearest window up the parents that has one; the main window's otherwise).
class HelpKey : public QObject {
public:
    HelpKey(const QString &programFolder, Interaction &ui, QObject *parent = nullptr)
        : QObject(parent), folder_(programFolder), ui_(ui) {}
    bool eventFilter(QObject *obj, QEvent *e) override;
    // The help context of a widget: its own or the nearest parent's; 100 when none has one.
    static int contextOf(const QWidget *w);

private:
    QString folder_;
    Interaction &ui_;
};

} // namespace tabu::ui
