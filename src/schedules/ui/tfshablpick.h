#pragma once

#include "schedules/shifttemplates.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

// "Выбор графика из шаблона": the user picks a template, then one of its shifts (the
// first becomes current by itself), and a day row of the shift; "Выбрать - F6" returns
// that row with its template and shift, "Выход - Esc" cancels.
class TFShablPick : public QDialog {
    Q_OBJECT
public:
    TFShablPick(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    // "Выбрать - F6": without an open day list says "Сначала выберите смену!" and stays.
    void choose();
    // What was chosen once the dialog was accepted.
    const std::optional<schedules::PickedDay> &picked() const { return picked_; }

    QComboBox *templateBox() const { return templates_; }
    QComboBox *shiftBox() const { return shifts_; }
    QTableWidget *dayList() const { return days_; }

private:
    void loadShifts();
    void loadDays();

    Interaction &ui_;
    schedules::ShiftTemplateService service_;
    std::vector<schedules::ScheduleTemplate> templateRows_;
    std::vector<schedules::Shift> shiftRows_;
    std::vector<schedules::ShiftDay> dayRows_;
    std::optional<schedules::PickedDay> picked_;
    QComboBox *templates_, *shifts_;
    QTableWidget *days_;
};

} // namespace tabu::ui
