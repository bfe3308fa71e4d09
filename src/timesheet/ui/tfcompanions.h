#pragma once

// The administrative windows around the daily timesheet: the recalculation of one
// employee over a period (TFReCalcT), the calculation control (TFContrTab) with the
// readiness by days (TFTDay), the deletion of old timesheets (TFDelTab), the list of
// department days being calculated (TFListWT) and the timesheet parameters (TFTabParam).
// Every rule is in the services of timesheet/recalc.h and timesheet/calccontrol.h.

#include "base/interaction.h"
#include "core/session.h"
#include "timesheet/calccontrol.h"
#include "timesheet/dayfilter.h"
#include "timesheet/recalc.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

class DateField;

// "Пересчитать табель сотрудника".
class TFReCalcT : public QDialog {
    Q_OBJECT
public:
    // month: the first day of the month of the daily timesheet; from/to preset the range.
    TFReCalcT(core::Session &s, Interaction &ui, int department, Moment month, int userId, Moment from, Moment to,
              QWidget *parent = nullptr);
    // "Выполнить": true when the run was stored (the window then closes with OK).
    bool run();

    QComboBox *employee() const { return employee_; }
    DateField *fromField() const { return from_; }
    DateField *toField() const { return to_; }

private:
    core::Session &s_;
    Interaction &ui_;
    int dep_;
    Moment month_;
    QComboBox *employee_;
    DateField *from_, *to_;
    QPushButton *runButton_;
};

// "Готовность табеля по дням".
class TFTDay : public QDialog {
    Q_OBJECT
public:
    TFTDay(core::Session &s, Interaction &ui, int codTab, QWidget *parent = nullptr);
    // "Создать отчет в формате MSExcel": the workbook in the report folder, opened.
    void exportWorkbook();
    QTableWidget *grid() const { return grid_; }

private:
    core::Session &s_;
    Interaction &ui_;
    int code_;
    QTableWidget *grid_;
};

// "Контроль расчета табелей".
class TFContrTab : public QDialog {
    Q_OBJECT
public:
    TFContrTab(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    void reload(int keepCode = 0);
    void showReadiness();
    void closeTimesheet();
    void openTimesheet();
    QTableWidget *grid() const { return grid_; }
    int currentCode() const;

private:
    core::Session &s_;
    Interaction &ui_;
    timesheet::CalcControlService svc_;
    std::vector<timesheet::TimesheetInfo> rows_;
    QComboBox *department_;
    QComboBox *month1_, *month2_;
    QSpinBox *year1_, *year2_;
    QTableWidget *grid_;
};

// "Удаление старых табелей".
class TFDelTab : public QDialog {
    Q_OBJECT
public:
    TFDelTab(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    bool run();
    QRadioButton *departmentMode() const { return depMode_; }
    QRadioButton *employeeMode() const { return empMode_; }
    QComboBox *department() const { return department_; }
    QComboBox *employee() const { return employee_; }
    QCheckBox *children() const { return children_; }
    QComboBox *month1() const { return month1_; }
    QComboBox *month2() const { return month2_; }
    QSpinBox *year1() const { return year1_; }
    QSpinBox *year2() const { return year2_; }

private:
    core::Session &s_;
    Interaction &ui_;
    QRadioButton *depMode_, *empMode_;
    QComboBox *department_, *employee_;
    QCheckBox *children_;
    QComboBox *month1_, *month2_;
    QSpinBox *year1_, *year2_;
};

// "Список рассчитываемых табелей".
class TFListWT : public QDialog {
    Q_OBJECT
public:
    TFListWT(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    void reload(timesheet::LockOrder order);
    void deleteCurrent();
    QTableWidget *grid() const { return grid_; }

private:
    core::Session &s_;
    Interaction &ui_;
    timesheet::CalcControlService svc_;
    std::vector<timesheet::LockRow> rows_;
    timesheet::LockOrder order_ = timesheet::LockOrder::Day;
    QTableWidget *grid_;
};

// "Задайте параметры табеля": department, month, year and date.
class TFTabParam : public QDialog {
    Q_OBJECT
public:
    TFTabParam(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    struct Result {
        int department = 0;
        QString departmentName;
        Moment first, last, date;
    };
    // "Далее": the checks, the INI settings; the result on success.
    std::optional<Result> next();
    void findLastCalc();
    const std::optional<Result> &result() const { return result_; }
    QComboBox *department() const { return department_; }
    QComboBox *month() const { return month_; }
    QSpinBox *year() const { return year_; }
    DateField *date() const { return date_; }

private:
    std::optional<Moment> chosenMonth() const;
    core::Session &s_;
    Interaction &ui_;
    QComboBox *department_, *month_;
    QSpinBox *year_;
    DateField *date_;
    std::optional<Result> result_;
};

// "Фильтр табеля": the daily timesheet loads everybody, one employee or one brigade.
class TFFiltrDayTab : public QDialog {
    Q_OBJECT
public:
    explicit TFFiltrDayTab(Interaction &ui, QWidget *parent = nullptr);
    // The department whose employees and brigades are offered; a choice of another
    // department is dropped.
    void setDepartment(int code, const QString &name, const std::vector<timesheet::FilterEmployee> &employees,
                       const std::vector<timesheet::FilterBrigade> &brigades);
    int departmentCode() const { return dep_; }
    // "Далее": the choice, or nullopt with the error shown.
    std::optional<timesheet::DayFilter> next();
    const timesheet::DayFilter &result() const { return result_; }

    QRadioButton *allOption() const { return all_; }
    QRadioButton *employeeOption() const { return oneEmployee_; }
    QRadioButton *brigadeOption() const { return oneBrigade_; }
    QComboBox *employeeBox() const { return employee_; }
    QComboBox *brigadeBox() const { return brigade_; }

private:
    Interaction &ui_;
    int dep_ = 0;
    QLabel *depLabel_;
    QRadioButton *all_, *oneEmployee_, *oneBrigade_;
    QComboBox *employee_, *brigade_;
    timesheet::DayFilter result_;
};

} // namespace tabu::ui
