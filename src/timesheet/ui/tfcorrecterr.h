#pragma once

// "Обработка ошибки" (TFCorrectErr): one employee's day opened from an error of the
// daily timesheet. Shows the stored plan and fact, the planned day, the leave passes,
// the overtime and the door events of the day; a saved change of the planned day, a pass
// or an overtime record recalculates and stores the day and marks his errors processed
// (ErrorProcessingService::editAndRecalculate), as does "Пересчитать табель - F5";
// "Пометить как обработанную - F7" marks them without a correction.

#include "base/interaction.h"
#include "core/session.h"
#include "timesheet/errorprocessing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tabu::ui {

class DateField;
class TimeField;

class TFCorrectErr : public QDialog {
    Q_OBJECT
public:
    TFCorrectErr(core::Session &s, Interaction &ui, const timesheet::ErrorDay &day, const QString &fio,
                 const QString &tabn, const QString &nErr, QWidget *parent = nullptr);

    // Fills the window from the stored day; read-only when it is not stored.
    void manualCreate();
    // F5: recalculates and stores the day, marks the errors; false when it failed.
    bool recalculate();
    // F7: marks the errors processed and closes with OK.
    void markProcessed();
    // The register edits of the window; each recalculates and stores the day.
    bool savePlannedDay();
    bool addPass();
    bool savePass(); // the selected pass as edited in the fields
    bool deletePass();
    bool addOvertime();
    bool saveOvertime(); // the selected record as edited in the fields
    bool deleteOvertime();
    // The planned day: "Выбор смены" copies the chosen shift's day of this weekday, "Выбрать
    // из шаблона" a day picked from a template; both leave the day to be saved.
    bool chooseShift();
    void pickFromTemplate();
    // An unsaved planned-day edit: "Сохранить изменение графика?" Yes saves, No drops it.
    // False when the save was refused (the edit stays open).
    bool settlePlan();
    bool planPending() const { return planPending_; }
    // "Обновить выборку": the door events of the interval through the contour's doors.
    void loadEvents();
    // Leaving an interval time field: an unreadable time is reported and reset to 00:00.
    void intervalTimeLeft(TimeField *f);
    void reject() override;

    // The window stored the day at least once: the daily timesheet reloads the employee.
    bool recalculated() const { return reCalc_; }
    bool editable() const { return editable_; }

    QLabel *errorLine1() const { return err1_; }
    QLabel *errorLine2() const { return err2_; }
    QTableWidget *tabGrid() const { return tab_; }
    QTableWidget *passGrid() const { return passes_; }
    QTableWidget *overtimeGrid() const { return overtime_; }
    QListWidget *eventList() const { return events_; }
    QPushButton *recalcButton() const { return recalcButton_; }
    QPushButton *markButton() const { return markButton_; }
    TimeField *planStart() const { return planFields_[0]; }
    TimeField *planEnd() const { return planFields_[1]; }
    TimeField *planField(int i) const { return planFields_[i]; } // start, end, four breaks
    QLabel *planShiftLabel() const { return planShiftLabel_; }
    QLabel *planLengthLabel() const { return planLength_; }
    QPushButton *planShiftButton() const { return planShiftBtn_; }
    DateField *eventsFromDate() const { return evFromDate_; }
    DateField *eventsToDate() const { return evToDate_; }
    TimeField *eventsFromTime() const { return evFromTime_; }
    TimeField *eventsToTime() const { return evToTime_; }
    QCheckBox *permissionsBox() const { return permissions_; }
    int contour() const { return contour_; }
    QLineEdit *passDoc() const { return passDoc_; }
    QLineEdit *overtimeReason() const { return otReason_; }
    QComboBox *passType() const { return passType_; }
    TimeField *passStart() const { return passStart_; }
    TimeField *passEnd() const { return passEnd_; }
    QComboBox *overtimeType() const { return otType_; }
    TimeField *overtimeStart() const { return otStart_; }
    TimeField *overtimeEnd() const { return otEnd_; }

private:
    void fillTab();
    void fillErrors();
    void fillPasses();
    void fillOvertime();
    bool correct(timesheet::RegisterEdit r, const QString &operation, const std::function<void()> &edit);
    Moment onDay(TimeField *f, std::optional<Moment> after = std::nullopt) const;
    void showPlan(); // the stored planned day into the fields
    void planEdited();
    void passSelected();
    void overtimeSelected();
    void overtimeKindChosen();

    core::Session &s_;
    Interaction &ui_;
    timesheet::ErrorDay day_;
    QString fio_, tabn_, nErr_;
    timesheet::ErrorProcessingService svc_;
    bool reCalc_ = false;
    bool editable_ = false;
    std::vector<qint64> passCodes_, overtimeCodes_;

    QLabel *title_, *err1_, *err2_, *absence_;
    QTableWidget *tab_, *passes_, *overtime_;
    QListWidget *events_;
    TimeField *planFields_[6] = {};
    QLabel *planShiftLabel_, *planLength_, *noPlan_;
    QPushButton *savePlan_, *planShiftBtn_, *planPick_;
    int planTempl_ = 0, planShift_ = 0;
    bool hasPlan_ = false, planPending_ = false, loading_ = false;
    DateField *evFromDate_, *evToDate_;
    TimeField *evFromTime_, *evToTime_;
    QCheckBox *permissions_;
    int contour_ = -1;
    QLineEdit *passDoc_, *passReason_, *otReason_;
    QComboBox *passType_, *otType_;
    TimeField *passStart_, *passEnd_, *otStart_, *otEnd_;
    QCheckBox *otOrder_;
    QPushButton *passAdd_, *passSave_, *passDel_, *otAdd_, *otSave_, *otDel_;
    QPushButton *recalcButton_, *markButton_;
};

} // namespace tabu::ui
