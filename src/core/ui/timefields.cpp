/*
 * Implements masked line edits for times and dates. MaskedField selects the whole text on entry,
 * turns the background red while isAcceptable() is false and emits left() when it loses focus.
 * TimeField reads hh:mm as a Duration of minutes up to a maximum kept in the maximum property.
 * DateField reads dd.MM.yyyy as a QDate from 1900 on, counts an empty field as acceptable when
 * optional, and opens a popup calendar.
 */
#include "core/ui/timefields.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace tabu::ui {

namespace {

const char *const kDateFormat = "dd.MM.yyyy";

// Digits of a masked text; -1 when any position is still blank.
int number(const QString &text, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (i >= text.size() || !text[i].isDigit())
            return -1;
        v = v * 10 + text[i].digitValue();
    }
    return v;
}

} // namespace

// ---- MaskedField ----

MaskedField::MaskedField(const QString &mask, QWidget *parent) : QLineEdit(parent)
{
    setInputMask(mask);
    connect(this, &QLineEdit::textChanged, this, &MaskedField::showMark);
}

void MaskedField::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // A click would place the cursor after this; select once the button is released.
    if (e->reason() == Qt::MouseFocusReason)
        selectOnRelease_ = true;
    else
        selectAll();
}

// After a mouse focus-in, selects all on release unless the click dragged a selection.
void MaskedField::mouseReleaseEvent(QMouseEvent *e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (selectOnRelease_) {
        selectOnRelease_ = false;
        if (!hasSelectedText())
            selectAll();
    }
}

void MaskedField::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Drops a pending select, re-marks the final text and then emits left(), which the filter
    // dialog uses to adjust the end date.
    selectOnRelease_ = false;
    showMark();
    emit left();
}

void MaskedField::showMark()
{
    // Red while the text cannot be taken; the window's action also refuses it.
    const bool bad = !isAcceptable();
    // The unacceptable property remembers the last state, so the palette changes only on a switch;
    // an unset property reads as false.
    if (property("unacceptable").toBool() == bad)
        return;
    setProperty("unacceptable", bad);
    QPalette p = palette();
    p.setColor(QPalette::Base, bad ? QColor(0xff, 0xd6, 0xd6) : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
}

// ---- TimeField ----

namespace {
constexpr int64_t kLastMinute = 23 * 60 + 59;
}

TimeField::TimeField(QWidget *parent) : MaskedField(QStringLiteral("99:99;_"), parent)
{
    setProperty("maximum", qlonglong(kLastMinute));
    setText(QStringLiteral("00:00"));
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 24);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 16);
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::textChanged, this, &TimeField::valueChanged);
}

void TimeField::setMaximum(Duration max)
{
    // The maximum is kept in whole minutes. showMark re-colours the field because the current text
    // may now be over it.
    setProperty("maximum", qlonglong(max.wholeMinutes()));
    showMark();
}

std::optional<Duration> TimeField::value() const
{
    const QString t = displayText();
    // Hours are limited only by the maximum. E.g. "12:45" gives 765 minutes, while "24:00" is 1440
    // and refused under the default 1439. "10:75" fails the m > 59 test.
    const int h = number(t, 0, 2), m = number(t, 3, 2);
    if (h < 0 || m < 0 || m > 59)
        return std::nullopt;
    const int64_t minutes = h * 60 + m;
    if (minutes > property("maximum").toLongLong())
        return std::nullopt;
    return Duration::minutes(minutes);
}

void TimeField::setValue(Duration d)
{
    const int64_t m = d.wholeMinutes();
    setText(QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0')));
}

// ---- DateField ----

DateField::DateField(QWidget *parent, bool optional)
    : MaskedField(QStringLiteral("99.99.9999;_"), parent), optional_(optional)
{
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
    // The trailing arrow and the widget-only Alt+Down shortcut both open the calendar. The
    // shortcut action is added as a plain widget action, so it puts no icon in the field.
    QAction *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Календарь (Alt+Вниз)"));
    connect(open, &QAction::triggered, this, &DateField::showCalendar);
    auto *key = new QAction(this);
    key->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    key->setShortcutContext(Qt::WidgetShortcut);
    connect(key, &QAction::triggered, this, &DateField::showCalendar);
    QWidget::addAction(key);
    if (optional_)
        setToolTip(QStringLiteral("Delete очищает дату"));
    // The field starts blank, so a required date shows red at once.
    showMark();
}

bool DateField::isEmpty() const
{
    // Empty means no digit at all: "__.__.____" is empty, "1_.__.____" is not.
    for (const QChar c : displayText())
        if (c.isDigit())
            return false;
    return true;
}

std::optional<QDate> DateField::date() const
{
    const QString t = displayText();
    const int d = number(t, 0, 2), m = number(t, 3, 2), y = number(t, 6, 4);
    // Years before 1900 are refused, and QDate checks the day against the month, so day 31 in a
    // 30-day month fails.
    if (d < 0 || m < 0 || y < 1900)
        return std::nullopt;
    const QDate v(y, m, d);
    if (!v.isValid())
        return std::nullopt;
    return v;
}

bool DateField::isAcceptable() const
{
    return (optional_ && isEmpty()) || date().has_value();
}

void DateField::setDate(const QDate &d)
{
    setText(d.isValid() ? d.toString(QLatin1String(kDateFormat)) : QString());
}

void DateField::clear()
{
    setText(QString());
}

QString DateField::dateText() const
{
    const auto d = date();
    return d ? d->toString(QLatin1String(kDateFormat)) : QString();
}

void DateField::setDateText(const QString &text)
{
    // Any text that does not parse as dd.MM.yyyy after trimming, or whose year is before 1900,
    // blanks the field.
    const QDate d = QDate::fromString(text.trimmed(), QLatin1String(kDateFormat));
    setDate(d.isValid() && d.year() >= 1900 ? d : QDate());
}

void DateField::showCalendar()
{
    // Made once and reused. A click hides it, writes the date, gives focus back to the field and
    // emits picked.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            calendar_->hide();
            setDate(d);
            setFocus(Qt::OtherFocusReason);
            emit picked();
        });
        // activated is forwarded to clicked, so both go the same way.
        connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
    }
    const QDate shown = date().value_or(QDate::currentDate());
    calendar_->setSelectedDate(shown);
    calendar_->setCurrentPage(shown.year(), shown.month());
    calendar_->adjustSize();
    // Placed below the field and shifted left to keep its right edge on the screen. It goes above
    // the field when it would pass the bottom of the screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        at.setX(std::min(at.x(), area.right() - calendar_->width()));
        if (at.y() + calendar_->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - calendar_->height());
    }
    calendar_->move(at);
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

} // namespace tabu::ui
