#pragma once

#include "schedules/shifttemplates.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

class TimeField;

// "Шаблоны рабочих графиков": templates, the shifts of the current template and the
// days of the current shift's cycle, each list with its editor below it. Without right
// "J" everything opens read-only. Closing writes one protocol record when shifts or
// days were changed.
class TFShabl : public QDialog {
    Q_OBJECT
public:
    TFShabl(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFShabl() override;

    bool isReadOnly() const { return readOnly_; }

    // The current rows (0 / -1 when none).
    int currentTemplate() const;
    int currentShift() const;
    int currentDay() const; // index in the day list

    void selectTemplate(int code);
    void selectShift(int code);
    void selectDay(int index);

    // Actions of the buttons; each shows its failure and leaves the lists as stored.
    void newTemplate();
    void saveTemplate();
    void deleteTemplate();
    void newShift();
    void saveShift();
    void deleteShift();
    void saveDay();
    void copyDayForward();

    QTableWidget *templateList() const { return templates_; }
    QTableWidget *shiftList() const { return shifts_; }
    QTableWidget *dayList() const { return days_; }
    QGroupBox *shiftGroup() const { return shiftGroup_; }
    QGroupBox *dayGroup() const { return dayGroup_; }
    QLineEdit *templateName() const { return templateName_; }
    QCheckBox *continualBox() const { return continual_; }
    QLineEdit *shiftName() const { return shiftName_; }
    QSpinBox *periodBox() const { return period_; }
    QCheckBox *nightBox() const { return night_; }
    QCheckBox *eveningBox() const { return evening_; }
    // Start, end, first break start and end, second break start and end.
    TimeField *timeField(int i) const { return times_[size_t(i)]; }
    QLabel *grossLabel() const { return gross_; }
    QSpinBox *copyDaysBox() const { return copyDays_; }
    QLabel *statusLabel() const { return status_; }
    QPushButton *button(const QString &objectName) const;

protected:
    void done(int r) override;

private:
    void loadTemplates(int select);
    void loadShifts(int select);
    void loadDays(int selectIndex);
    void showTemplate();
    void showShift();
    void showDay();
    void renderDay(int i);
    // Saves the day fields into the row they show when they differ from it.
    void commitDay();
    void endEdited();
    void updateStatus();
    std::optional<schedules::ShiftDayTimes> dayFromFields();

    core::Session &s_;
    Interaction &ui_;
    schedules::ShiftTemplateService service_;
    bool readOnly_;
    bool finished_ = false;
    int shownDay_ = -1; // the day row whose values the day fields hold
    std::vector<schedules::ScheduleTemplate> templateRows_;
    std::vector<schedules::Shift> shiftRows_;
    std::vector<schedules::ShiftDay> dayRows_;

    QTableWidget *templates_, *shifts_, *days_;
    QGroupBox *shiftGroup_, *dayGroup_;
    QLineEdit *templateName_, *shiftName_;
    QCheckBox *continual_, *night_, *evening_;
    QSpinBox *period_, *copyDays_;
    std::array<TimeField *, 6> times_{};
    QLabel *gross_, *status_;
};

} // namespace tabu::ui
