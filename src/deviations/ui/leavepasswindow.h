#pragma once

// The leave-pass windows: the register over the department-employee browser (TFLeavePass)
// and the pass window of one employee and day (TFLeavePassEmp).

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "deviations/leavepass.h"
#include "deviations/ui/leavepasswidgets.h"
#include "deviations/ui/registerwindow.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tabu::ui {

class DateField;

// "Увольнительная записка": the stored day, the passes and the door events of one
// employee around a date, with the pass editor.
class TFLeavePassEmp : public QDialog {
    Q_OBJECT
public:
    TFLeavePassEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent = nullptr);

    // Whether anything was saved or deleted.
    bool changed() const { return changed_; }
    // The pass last saved or current, for the opener to return to.
    qint64 currentCode() const;
    void selectPass(qint64 code);

    // The date field was left: reloads the day.
    void setDay(std::optional<Moment> day);
    void addPass();
    bool savePass();
    void deletePass();
    void cancelEdit();

    DateField *dayField() const { return day_; }
    QLabel *scheduleTitle() const { return scheduleTitle_; }
    QLabel *scheduleText() const { return scheduleText_; }
    QLabel *passesTitle() const { return passesTitle_; }
    QTableWidget *passes() const { return table_; }
    QLineEdit *numberEdit() const { return number_; }
    QComboBox *typeBox() const { return type_; }
    DateTimeFields *beginFields() const { return begin_; }
    DateTimeFields *endFields() const { return end_; }
    QLineEdit *reasonEdit() const { return reason_; }
    DoorEventsPanel *events() const { return events_; }

private:
    void reloadPasses(qint64 keep);
    void showCurrent();
    deviations::LeavePass fromEditor() const;
    void toEditor(const deviations::LeavePass &p);

    core::Session &s_;
    Interaction &ui_;
    deviations::LeavePassService svc_;
    int userId_;
    std::optional<Moment> dayValue_;
    std::vector<deviations::LeavePass> rows_;
    deviations::LeavePass editing_;
    bool changed_ = false;
    DateField *day_;
    QLabel *scheduleTitle_, *scheduleText_, *passesTitle_;
    QTableWidget *table_;
    QLineEdit *number_, *reason_;
    QComboBox *type_;
    DateTimeFields *begin_, *end_;
    QPushButton *add_, *delete_, *save_, *cancel_;
    DoorEventsPanel *events_;
};

// "Увольнительные записки": the register.
class TFLeavePass : public RegisterWindow {
    Q_OBJECT
public:
    TFLeavePass(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                QWidget *parent = nullptr);
    ~TFLeavePass() override;

    QTableWidget *passes() const { return table_; }
    const std::vector<deviations::LeavePass> &rows() const { return rows_; }

    // How the pass window is opened; replaceable by tests.
    using PassWindowRunner = std::function<std::pair<bool, qint64>(int userId, Moment day, qint64 current)>;
    void setPassWindowRunner(PassWindowRunner r);

    void loadPasses(qint64 keep = 0) { load(keep); }
    void addPass() { addRegistration(); }
    void editPass() { editRegistration(); }
    void deletePass() { deleteRegistration(); }
    void printPass();
    void findPasses() { findRegistrations(); }
    // A cell of the list was edited in place: the row goes through the same checks and
    // protocol record as a pass saved in the pass window.
    void cellEdited(int row, int column);

private:
    void clearRows() override { rows_.clear(); }
    void readRows(int userId, const deviations::ViewInterval &view) override;
    int rowCount() const override { return int(rows_.size()); }
    RowKey rowKey(int row) const override;
    void showRow(int row, bool editable) override;
    bool canEdit() const override { return svc_.canEdit(); }
    bool removeRegistration(qint64 code) override { return svc_.remove(code, ui_); }
    std::optional<qint64> firstInMonth(int userId, Moment month) override;
    void report() override { printPass(); }

    deviations::LeavePassService svc_;
    std::vector<deviations::LeavePass> rows_;
};

} // namespace tabu::ui
