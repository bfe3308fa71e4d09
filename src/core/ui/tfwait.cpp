/*
 * Provides the wait window and two helpers. TFWait shows a drawn hourglass beside a bold message,
 * sizes itself to its layout, ignores closes from the window system and swallows key presses.
 * showNow centres it with centreWindow and paints it at once with paintNow. WaitScope holds a
 * BusyCursor and a TFWait that it creates and shows; members are destroyed in reverse order, so
 * the window goes before the BusyCursor.
 */
#include "core/ui/tfwait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace tabu::ui {

namespace {

// An hourglass drawn in the window's text colour.
QPixmap hourglass(const QPalette &pal)
{
    // Drawn at the application's device pixel ratio so the 40 by 48 picture stays sharp; the
    // coordinates below are in logical pixels.
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(40, 48) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame = pal.color(QPalette::WindowText);
    const QColor sand(0xd8, 0xa4, 0x3c);
    p.setPen(QPen(frame, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 4), QPointF(34, 4));
    p.drawLine(QPointF(6, 44), QPointF(34, 44));
    QPainterPath glass;
    // The outline narrows through two curves to a waist between x 18 and x 22 at y 24.
    glass.moveTo(10, 6);
    glass.lineTo(30, 6);
    glass.cubicTo(30, 18, 22, 20, 22, 24);
    glass.cubicTo(22, 28, 30, 30, 30, 42);
    glass.lineTo(10, 42);
    glass.cubicTo(10, 30, 18, 28, 18, 24);
    glass.cubicTo(18, 20, 10, 18, 10, 6);
    p.setPen(QPen(frame, 1.6));
    p.setBrush(pal.color(QPalette::Base));
    p.drawPath(glass);
    // Sand: a little left above, a heap below, a thin stream between.
    p.setPen(Qt::NoPen);
    p.setBrush(sand);
    QPainterPath top;
    top.moveTo(14.5, 14);
    top.lineTo(25.5, 14);
    top.cubicTo(24, 18, 21, 20, 20, 23);
    top.cubicTo(19, 20, 16, 18, 14.5, 14);
    p.drawPath(top);
    QPainterPath heap;
    heap.moveTo(11, 41);
    heap.cubicTo(13, 33, 17, 32, 20, 31);
    heap.cubicTo(23, 32, 27, 33, 29, 41);
    heap.closeSubpath();
    p.drawPath(heap);
    // The stream is 1.2 pixels wide, centred on x 20, and runs from the waist at y 23 to the top
    // of the heap at y 31.
    p.drawRect(QRectF(19.4, 23, 1.2, 8));
    return pm;
}

} // namespace

TFWait::TFWait(QWidget *parent) : TFWait(QStringLiteral("ЖДИТЕ !"), parent) {}

// CustomizeWindowHint with only WindowTitleHint gives a title bar with no close or other buttons.
TFWait::TFWait(const QString &message, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TFWait"));
    auto *picture = new QLabel(this);
    picture->setPixmap(hourglass(palette()));
    picture->setAlignment(Qt::AlignCenter);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    text_->setMinimumWidth(260);
    text_->setMaximumWidth(460);
    QFont f = text_->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    f.setBold(true);
    text_->setFont(f);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 18, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(picture);
    layout->addWidget(text_, 1);
    // SetFixedSize ties the window to the layout's size hint, so a new message resizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMessage(message);
}

QString TFWait::message() const
{
    return text_->text();
}

void TFWait::setMessage(const QString &message)
{
    text_->setText(message);
    // One line when the message fits in the window's largest width, else wrapped.
    text_->setMinimumWidth(std::clamp(text_->fontMetrics().horizontalAdvance(message) + 2, 260, 460));
    setWindowTitle(message);
    if (isVisible()) {
        adjustSize();
        paintNow(this);
    }
}

// adjustSize comes first so centreWindow works with the final size.
void TFWait::showNow()
{
    adjustSize();
    centreWindow(this);
    show();
    raise();
    paintNow(this);
}

void TFWait::closeEvent(QCloseEvent *event)
{
    // Only the program that shows the window takes it away.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TFWait::keyPressEvent(QKeyEvent *event)
{
    // Every key is consumed here and not passed on to the parent.
    event->accept();
}

WaitScope::WaitScope(const QString &message, QWidget *parent) : window_(std::make_unique<TFWait>(message, parent))
{
    window_->showNow();
}

WaitScope::~WaitScope() = default;

void centreWindow(QWidget *window)
{
    QRect area;
    if (QWidget *p = window->parentWidget(); p && p->isVisible())
        area = p->window()->frameGeometry();
    else if (QScreen *s = window->screen())
        area = s->availableGeometry();
    if (area.isEmpty())
        return;
    // Before the window is shown, frameSize may not hold the real frame, so the plain size is
    // used. E.g. an area centred at (959, 539) and a size of 300 by 100 move the window to (809,
    // 489).
    const QSize size = window->frameSize().isValid() && window->isVisible() ? window->frameSize() : window->size();
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void paintNow(QWidget *window)
{
    window->repaint();
    // repaint draws at once; processEvents then lets pending non-input events through while the
    // caller keeps the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace tabu::ui
