#pragma once

// The three directories of the production calendar: "Праздники", "Дополнительные
// выходные" and "Переход на летнее/зимнее  время". Each shows its rows in a grid and edits
// them through fields under it; without its right a directory opens read-only.

#include "core/session.h"
#include "schedules/calendar.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

class DateField;

// "Праздники": rows by month, then day; columns day, month (by name), description.
class TFHldTab : public QDialog {
    Q_OBJECT
public:
    TFHldTab(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    void add();       // "Добавить": a new holiday from the fields
    void saveRow();   // "Сохранить": the current row takes the fields
    void remove();    // "Удалить" (asks "Удалить запись?")

    QTableWidget *grid() const { return grid_; }
    QSpinBox *dayBox() const { return day_; }
    QComboBox *monthBox() const { return month_; }
    QLineEdit *descriptionEdit() const { return opis_; }
    QPushButton *addButton() const { return add_; }

private:
    void reload();
    void rowChosen();

    Interaction &ui_;
    schedules::CalendarService service_;
    std::vector<schedules::Holiday> rows_;
    QTableWidget *grid_;
    QSpinBox *day_;
    QComboBox *month_;
    QLineEdit *opis_;
    QPushButton *add_, *save_, *remove_;
};

// "Дополнительные выходные": rows by date; the date and, for a moved day off, the date it
// was moved from.
class TFNewWeekend : public QDialog {
    Q_OBJECT
public:
    TFNewWeekend(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    void add();
    void remove();

    QTableWidget *grid() const { return grid_; }
    DateField *dateEdit() const { return date_; }
    DateField *fromEdit() const { return from_; }
    QPushButton *addButton() const { return add_; }

private:
    void reload();

    Interaction &ui_;
    schedules::CalendarService service_;
    std::vector<schedules::DayOff> rows_;
    QTableWidget *grid_;
    DateField *date_;
    DateField *from_;
    QPushButton *add_, *remove_;
};

// "Переход на летнее/зимнее  время": rows by date; the date and "Отработка".
class TFSummerTime : public QDialog {
    Q_OBJECT
public:
    TFSummerTime(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    void save();      // "Сохранить": adds the date or changes its value
    void remove();

    QTableWidget *grid() const { return grid_; }
    DateField *dateEdit() const { return date_; }
    QComboBox *upDownBox() const { return upDown_; }
    QPushButton *saveButton() const { return save_; }

    // "на час меньше" for -1, "на час больше" for 1.
    static QString upDownText(int upDown);

private:
    void reload();

    Interaction &ui_;
    schedules::CalendarService service_;
    std::vector<schedules::ClockChange> rows_;
    QTableWidget *grid_;
    DateField *date_;
    QComboBox *upDown_;
    QPushButton *save_, *remove_;
};

} // namespace tabu::ui
