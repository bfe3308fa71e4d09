/*
 * Opens help pages in the desktop browser and handles F1 wherever the HelpKey filter is installed:
 * the help context comes from the nearest "helpContext" property up the widget's parents, and
 * every failure is reported through an Interaction.
 */
#include "core/ui/helpviewer.h"

#include "core/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace tabu::ui {

void showHelp(const QString &programFolder, int context, Interaction &say)
{
    const core::HelpPage page = core::findHelpPage(core::helpFolder(programFolder), context);
    if (page.path.isEmpty()) {
        say.error(page.message);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page.path)))
        say.error(context == 0 ? QStringLiteral("Help-файл не доступен!") : QStringLiteral("Топик не найден!"));
}

int HelpKey::contextOf(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("helpContext");
        if (v.isValid())
            return v.toInt();
    }
    return 100;
}

bool HelpKey::eventFilter(QObject *obj, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F1) {
        // A modal dialog outranks the active window, so F1 inside it opens the dialog's own page;
        // the object that received the key is the last fallback.
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
        if (!w)
            w = qobject_cast<QWidget *>(obj);
        showHelp(folder_, contextOf(w), ui_);
        // Returning true consumes F1, so no widget also acts on it.
        return true;
    }
    return QObject::eventFilter(obj, e);
}

} // namespace tabu::ui
