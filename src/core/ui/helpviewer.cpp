#include "core/ui/helpviewer.h"

#include "core/help.h"
#include "core/ui/widgetinteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

namespace tabu::ui {

void showHelp(QWidget *parent, const QString &programFolder, int context, Interaction *ui)
{
    WidgetInteraction boxes(parent);
    Interaction &say = ui ? *ui : boxes;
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
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
        if (!w)
            w = qobject_cast<QWidget *>(obj);
        showHelp(w, folder_, contextOf(w));
        return true;
    }
    return QObject::eventFilter(obj, e);
}

} // namespace tabu::ui
