#pragma once

// The two operation windows of the production calendar on stored schedules:
// "Перенос выходных" exchanges the planned days of two dates, "Сокращение графика в
// предпраздничные дни" shortens the working days of a date. Both gather the input, ask
// before the change and report how many days changed.

#include "core/session.h"
#include "schedules/calendarops.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

class DateField;
class TimeField;

class TFPerenos : public QDialog {
    Q_OBJECT
public:
    TFPerenos(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    void run(); // "Выполнить"

    DateField *firstDate() const { return first_; }
    DateField *secondDate() const { return second_; }
    QCheckBox *onlyInterrupted() const { return only_; }

private:
    Interaction &ui_;
    schedules::CalendarOperations ops_;
    DateField *first_, *second_;
    QCheckBox *only_;
};

class TFSokr : public QDialog {
    Q_OBJECT
public:
    TFSokr(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    void run(); // "Выполнить"

    DateField *date() const { return date_; }
    TimeField *reduction() const { return reduction_; }
    TimeField *startTime() const { return start_; }
    TimeField *endTime() const { return end_; }
    QRadioButton *allChoice() const { return all_; }
    QRadioButton *windowChoice() const { return window_; }
    QRadioButton *interruptedChoice() const { return interrupted_; }

private:
    core::Session &s_;
    Interaction &ui_;
    schedules::CalendarOperations ops_;
    DateField *date_;
    TimeField *reduction_, *start_, *end_;
    QRadioButton *all_, *window_, *interrupted_;
};

} // namespace tabu::ui
