#pragma once

// The second-job windows: the register over the department-employee browser (TFPlural),
// the second-job window of one employee and accounting date (TFPluralEmp) and the
// monthly second-job timesheet (TFPluralRep).

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "deviations/secondjob.h"
#include "deviations/ui/leavepasswidgets.h"
#include "deviations/ui/registerwindow.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

// "Работа по совместительству сотрудника ...": the main job's stored day, the
// registrations of the accounting date with their editor, and the day's door events.
class TFPluralEmp : public RegisterDayWindow {
    Q_OBJECT
public:
    TFPluralEmp(core::Session &s, Interaction &ui, int userId, std::optional<Moment> day, QWidget *parent = nullptr);

    void addRegistration() override;
    bool saveRegistration() override;

    QCheckBox *eveningBox() const { return even_; }
    QCheckBox *nightBox() const { return night_; }

private:
    void clearRows() override { rows_.clear(); }
    void readDay(int userId, Moment day) override { rows_ = svc_.forDay(userId, day); }
    int rowCount() const override { return int(rows_.size()); }
    qint64 codeAt(int row) const override { return rows_[size_t(row)].code; }
    void showRow(int row) override;
    void showInEditor(int row) override { toEditor(row >= 0 ? rows_[size_t(row)] : deviations::SecondJob{}); }
    bool removeRegistration(qint64 code) override { return svc_.remove(code, ui_); }
    void dayCleared() override { toEditor(deviations::SecondJob{}); }
    deviations::SecondJob fromEditor() const;
    void toEditor(const deviations::SecondJob &j);

    deviations::SecondJobService svc_;
    std::vector<deviations::SecondJob> rows_;
    deviations::SecondJob editing_;
    QCheckBox *even_, *night_;
};

// "Работа по совместительству": the register.
class TFPlural : public RegisterWindow {
    Q_OBJECT
public:
    TFPlural(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
             QWidget *parent = nullptr);
    ~TFPlural() override;

    QTableWidget *registrations() const { return table_; }
    const std::vector<deviations::SecondJob> &rows() const { return rows_; }
    QPushButton *reportButton() const { return report_; }

    using WindowRunner = DayWindowRunner;
    void setWindowRunner(WindowRunner r) { setDayWindowRunner(std::move(r)); }

    // Only the comment is changed in the list; it goes through the same save rules and
    // protocol record as a registration saved in the second-job window.
    void commentEdited(int row, int column);

private:
    void clearRows() override { rows_.clear(); }
    void readRows(int userId, const deviations::ViewInterval &view) override;
    int rowCount() const override { return int(rows_.size()); }
    RowKey rowKey(int row) const override;
    void showRow(int row, bool editable) override;
    bool canEdit() const override { return svc_.canEdit(); }
    bool removeRegistration(qint64 code) override { return svc_.remove(code, ui_); }
    std::optional<qint64> firstInMonth(int userId, Moment month) override;

    deviations::SecondJobService svc_;
    QPushButton *report_;
    std::vector<deviations::SecondJob> rows_;
};

// "Табель на совместительство": the month, a department or an employee, the contour.
class TFPluralRep : public QDialog {
    Q_OBJECT
public:
    TFPluralRep(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                QWidget *parent = nullptr, int presetDepartment = 0);

    // "Создать": the written file, empty when nothing was written.
    QString create();

    // Shows the file (by default with the desktop's program) and the problems met.
    using Presenter = std::function<void(const QString &path, const QStringList &messages)>;
    void setPresenter(Presenter p) { present_ = std::move(p); }

    QComboBox *monthBox() const { return month_; }
    QSpinBox *yearBox() const { return year_; }
    QRadioButton *byDepartment() const { return byDep_; }
    QRadioButton *byEmployee() const { return byEmp_; }
    QComboBox *departmentBox() const { return dep_; }
    QComboBox *employeeBox() const { return emp_; }
    QComboBox *contourBox() const { return contour_; }

private:
    core::Session &s_;
    Interaction &ui_;
    QComboBox *month_;
    QSpinBox *year_;
    QRadioButton *byDep_, *byEmp_;
    QComboBox *dep_, *emp_, *contour_;
    QProgressBar *progress_;
    Presenter present_;
};

} // namespace tabu::ui
