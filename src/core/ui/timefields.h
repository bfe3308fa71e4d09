#pragma once

// The one editor of times, lengths and dates in every window. Typing works the way a
// user expects: the whole text is selected when the field takes the focus, typed digits
// fill the sections from the left (2130 gives 21:30), Tab leaves the field, Enter and
// Esc go to the dialog. A value that is incomplete or impossible is shown in red and
// refused by the window's action with a message.

#include "base/moment.h"

#include <QDate>
#include <QLineEdit>

#include <optional>

class QCalendarWidget;

namespace tabu::ui {

// The common part: a masked line edit that selects everything on focus and shows
// whether its text holds an acceptable value.
class MaskedField : public QLineEdit {
    Q_OBJECT
public:
    // Whether the text is a complete, possible value (or an allowed empty one).
    virtual bool isAcceptable() const = 0;
    // The text as shown, blanks included ("21:3_").
    QString shownText() const { return displayText(); }

signals:
    // The field lost the focus (also when its text is not acceptable).
    void left();

protected:
    MaskedField(const QString &mask, QWidget *parent);
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void showMark();

private:
    bool selectOnRelease_ = false;
};

// A time of day "hh:mm" (00:00 to 23:59), or a length up to a maximum (24:00 for the
// windows of a day).
class TimeField : public MaskedField {
    Q_OBJECT
public:
    explicit TimeField(QWidget *parent = nullptr);

    // The largest value accepted; 23:59 unless set.
    void setMaximum(Duration max);
    std::optional<Duration> value() const;
    void setValue(Duration d);
    bool isAcceptable() const override { return value().has_value(); }

signals:
    void valueChanged();
};

// A date "dd.mm.yyyy" with a calendar button. An optional date may be left empty.
class DateField : public MaskedField {
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr, bool optional = false);

    bool isEmpty() const;
    // The date; nothing when empty or not a possible date.
    std::optional<QDate> date() const;
    void setDate(const QDate &d);
    void clear();
    // "dd.MM.yyyy", empty for no date.
    QString dateText() const;
    void setDateText(const QString &text);
    bool isAcceptable() const override;

    // Opens the calendar under the field.
    void showCalendar();
    QCalendarWidget *calendar() const { return calendar_; }

signals:
    // A date was picked in the calendar.
    void picked();

private:
    bool optional_;
    QCalendarWidget *calendar_ = nullptr;
};

} // namespace tabu::ui
