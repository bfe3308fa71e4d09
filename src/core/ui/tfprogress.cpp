/*
 * Implements the non-blocking progress window: a bold, word-wrapped caption label above a
 * QProgressBar, in a layout 440 pixels wide. The caption is also the window title. The bar's range
 * always starts at 0 and is at least 1 wide, and every value passes through the clamp in
 * setValue(), so step() may overrun without harm. showNow() and setCaption() paint at once because
 * the caller keeps the UI thread busy between steps.
 */
#include "core/ui/tfprogress.h"

#include "core/ui/tfwait.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tabu::ui {

// CustomizeWindowHint together with only WindowTitleHint keeps a title bar but drops the system
// close, minimise and maximise buttons.
TFProgress::TFProgress(const QString &caption, int maximum, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFProgress"));
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    QFont f = text_->font();
    f.setBold(true);
    text_->setFont(f);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(true);
    bar_->setMinimumHeight(22);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(10);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    setFixedWidth(440);

    setCaption(caption);
    setMaximum(maximum);
}

QString TFProgress::caption() const
{
    return windowTitle();
}

void TFProgress::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    text_->setText(caption);
    // With an empty caption the label is hidden, so no blank line sits above the bar.
    text_->setVisible(!caption.isEmpty());
    if (isVisible())
        paintNow(this);
}

int TFProgress::maximum() const
{
    return bar_->maximum();
}

void TFProgress::setMaximum(int maximum)
{
    // A maximum of 0 or below becomes 1. For example, setMaximum(0) gives the range 0..1, so a
    // caller with no rows still gets a valid bar.
    bar_->setRange(0, std::max(1, maximum));
    bar_->setValue(0);
}

int TFProgress::value() const
{
    return bar_->value();
}

void TFProgress::setValue(int value)
{
    // QProgressBar ignores a value outside its range; a caller that counts one step too
    // many still sees a full bar.
    bar_->setValue(std::clamp(value, 0, bar_->maximum()));
}

void TFProgress::step(int n)
{
    // Counts from the bar's current value. With maximum 10 and value 10, step() asks for 11 and
    // setValue() keeps 10.
    setValue(bar_->value() + n);
}

void TFProgress::showNow()
{
    // The size is fitted to the wrapped caption first, so centring uses the final height.
    adjustSize();
    centreWindow(this);
    show();
    raise();
    paintNow(this);
}

void TFProgress::closeEvent(QCloseEvent *event)
{
    // Only the program that shows the window takes it away.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

} // namespace tabu::ui
