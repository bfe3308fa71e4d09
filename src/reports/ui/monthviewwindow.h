#pragma once

// "Табель рабочего времени" (TFViewTabel): a department's stored timesheet of a month, two
// rows per employee with the values of every day and the month's totals, read-only, with
// the error diary of the current employee beside it; "Задайте параметры табеля"
// (TFFiltrTab): the department, month and whom to show.

#include "base/interaction.h"
#include "core/session.h"
#include "reports/monthview.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QAction;
class QWidget;

namespace tabu::ui {

// Opens the entries and exits of an employee over the days from .. to. The event reports
// set it at start-up; the monthly view does not depend on them, and without it the
// command is unavailable.
using MonthEntriesExitsOpener =
    std::function<void(core::Session &, Interaction &, QWidget *parent, int userId, Moment from, Moment to)>;
void setMonthViewEntriesExitsOpener(MonthEntriesExitsOpener opener);

class TFFiltrTab : public QDialog {
    Q_OBJECT
public:
    TFFiltrTab(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    // "Далее": checks the choice; on success remembers department and month and accepts.
    bool next();
    const reports::MonthViewRequest &request() const { return request_; }
    QString departmentName() const;

    QComboBox *departmentBox() const { return dep_; }
    QComboBox *monthBox() const { return month_; }
    QSpinBox *yearBox() const { return year_; }
    QComboBox *employeeBox() const { return emp_; }
    QComboBox *brigadeBox() const { return brig_; }
    QRadioButton *allButton() const { return all_; }
    QRadioButton *employeeButton() const { return one_; }
    QRadioButton *brigadeButton() const { return brigade_; }
    QPushButton *departmentSearchButton() const { return depSearch_; }
    void fillLists();
    // The department search of the enterprise structure; the chosen department becomes
    // the dialog's department.
    void findDepartment();
    void selectDepartment(int code, const QString &name);

private:
    core::Session &s_;
    Interaction &ui_;
    reports::MonthViewRequest request_;
    QComboBox *dep_, *month_, *emp_, *brig_;
    QSpinBox *year_;
    QLineEdit *tabn_;
    QRadioButton *all_, *one_, *brigade_;
    QPushButton *depSearch_;
};

class TFViewTabel : public QDialog {
    Q_OBJECT
public:
    TFViewTabel(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    ~TFViewTabel() override;

    static constexpr int kHelpContext = 151;

    // "Выбрать подразделение и период": the parameters dialog, then the month.
    void chooseParameters();
    // Loads and shows the month with the progress window; tells when the department has
    // no timesheet of it. "Отмена" in the progress window keeps the view shown before.
    void load(const reports::MonthViewRequest &request);
    void setMode(reports::MonthViewMode mode);
    void setShowPost(bool on);
    void sortByName(bool byName);
    void setErrorsExpanded(bool expanded);
    // "Найти сотрудника": the first employee whose name or personnel number contains text.
    bool findEmployee(const QString &text);
    // The current cell of the day grid: a grid row and a column index of columns().
    void setCurrent(int row, int column);
    // "Информация о входах/выходах сотрудника" (F11) for the employee and day under the
    // cursor (see reports::entriesExitsDays).
    void showEntriesExits();
    QAction *entriesExitsAction() const { return entriesExitsAction_; }
    // The progress window of a running load (nullptr when none runs).
    QProgressDialog *progressWindow() const { return progress_; }

    const reports::MonthView &view() const { return view_; }
    const std::vector<reports::MonthViewColumn> &columns() const { return columns_; }
    QTableWidget *names() const { return names_; }
    QTableWidget *days() const { return days_; }
    QTableWidget *errors() const { return errors_; }
    QLabel *lastCalc() const { return lastCalc_; }
    reports::MonthViewMode mode() const { return mode_; }
    void showGeneralErrors();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void rebuild();
    void showColumns();
    void showErrors();
    int nameColumns() const;
    int currentDay() const;

    core::Session &s_;
    Interaction &ui_;
    reports::MonthView view_;
    std::vector<reports::MonthViewColumn> columns_;
    reports::MonthViewMode mode_ = reports::MonthViewMode::All;
    bool showPost_ = false;
    int errorsUser_ = 0;
    int currentColumn_ = -1; // index in columns_ of the current cell
    QTableWidget *names_, *days_, *errors_;
    QWidget *gridPanel_;
    QLineEdit *title_;
    QLabel *lastCalc_;
    QButtonGroup *modes_;
    QAction *postAction_;
    QAction *entriesExitsAction_;
    QProgressDialog *progress_ = nullptr;
};

} // namespace tabu::ui
