#include "core/ui/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tabu::ui {

bool prepareApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Табулон"));
    // An empty display name: the platform would otherwise append " — Табулон" to every
    // window title (and cut message-box titles short).
    QApplication::setApplicationDisplayName(QString());

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);

    auto *qt = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qt->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        QApplication::installTranslator(qt);
        return true;
    }
    delete qt;
    return false;
}

} // namespace tabu::ui
