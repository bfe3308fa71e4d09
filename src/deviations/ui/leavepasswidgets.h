#pragma once

// Parts shared by the leave-pass and overtime windows: a date with a time, the stored
// schedule day as text, and the panel of the employee's passes through the doors.

#include "base/interaction.h"
#include "core/session.h"
#include "deviations/leavepassday.h"

#include <QGroupBox>
#include <QWidget>

#include <optional>

class QLabel;
class QTableWidget;

namespace tabu::ui {

class DateField;
class TimeField;

// A date and a time of day side by side. The time field offers "Поставить минимальное
// время" (00:00) and "Поставить максимальное время" (23:59) on its context menu.
class DateTimeFields : public QWidget {
    Q_OBJECT
public:
    explicit DateTimeFields(QWidget *parent = nullptr, bool optionalDate = true);
    // The date at the time (midnight when the time is empty or unreadable); nothing
    // without a date.
    std::optional<Moment> value() const;
    void setValue(const std::optional<Moment> &m);
    std::optional<Moment> date() const;
    QString timeText() const;
    DateField *dateField() const { return date_; }
    TimeField *timeField() const { return time_; }

signals:
    // Either field was left.
    void left();

private:
    DateField *date_;
    TimeField *time_;
};

// The stored day as the windows show it: start, end, the four break times and the shift,
// or "Нет графика".
QString storedDayText(const std::optional<deviations::StoredDay> &day);

// "Входы-выходы": the passes of the employee's cards between two date-times.
class DoorEventsPanel : public QGroupBox {
    Q_OBJECT
public:
    DoorEventsPanel(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    // Sets the window for the day and loads the list.
    void showDay(int userId, Moment day, const std::optional<deviations::StoredDay> &stored);
    // "Обновить выборку": the window as typed.
    void refresh();
    DateTimeFields *fromFields() const { return from_; }
    DateTimeFields *toFields() const { return to_; }
    QTableWidget *table() const { return table_; }

private:
    void load(const deviations::EventWindow &w);

    core::Session &s_;
    Interaction &ui_;
    int userId_ = 0;
    Moment day_;
    DateTimeFields *from_, *to_;
    QTableWidget *table_;
};

} // namespace tabu::ui

namespace tabu::ui {

// What "Поиск увольнительных сотрудника" (and its overtime twin) answers.
struct EmployeeMonth {
    int userId = 0;
    Moment month;   // the 1st of the month
};

// The dialog: an employee from the active personnel, a month and a year, remembered in
// the INI section "Поиск" (keys "Месяц" and "Год", January 2003 at first). Refuses to
// close without an employee ("Выберите сотрудника!") or a month ("Выберите месяц!").
std::optional<EmployeeMonth> askEmployeeMonth(core::Session &s, const QString &title, Interaction &ui,
                                              QWidget *parent);

} // namespace tabu::ui
