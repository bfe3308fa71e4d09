/*
 * Attaches an event filter to a window that restores its saved geometry on the first Show and
 * writes it back as Base64 text on every Hide or Close. The filter is a child of the window, so it
 * lives and dies with it.
 */
#include "core/ui/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace tabu::ui {

namespace {

const QString kSection = QStringLiteral("Размещение окон");

class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget *w, IniFile &ini) : QObject(w), window_(w), ini_(ini) {}

    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (obj != window_)
            return false;
        if (e->type() == QEvent::Show && !restored_) {
            restored_ = true;
            const QByteArray g = QByteArray::fromBase64(ini_.readString(kSection, key()).toLatin1());
            if (!g.isEmpty()) {
                const QRect before = window_->geometry();
                window_->restoreGeometry(g);
                // A place counts as visible when the frame overlaps the available area of at least
                // one current screen; otherwise the geometry from before the restore is put back,
                // for example after a second monitor has been removed.
                bool visible = false;
                for (QScreen *s : QGuiApplication::screens())
                    visible = visible || s->availableGeometry().intersects(window_->frameGeometry());
                if (!visible)
                    window_->setGeometry(before);
            }
        } else if (e->type() == QEvent::Hide || e->type() == QEvent::Close) {
            // Nothing is saved before the first Show has restored the place, so hiding a window
            // that was never shown cannot overwrite the stored geometry.
            if (restored_)
                ini_.writeString(kSection, key(), QString::fromLatin1(window_->saveGeometry().toBase64()));
        }
        return false;
    }

private:
    QString key() const
    {
        // A window without an objectName uses its class name as the key.
        return window_->objectName().isEmpty() ? QString::fromLatin1(window_->metaObject()->className())
                                                : window_->objectName();
    }

    QWidget *window_;
    IniFile &ini_;
    bool restored_ = false;
};

} // namespace

void rememberPlacement(QWidget *window, IniFile &ini)
{
    window->installEventFilter(new PlacementKeeper(window, ini));
}

} // namespace tabu::ui
