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

// "Увольнительная записка": the stored day, the passes and the door events of one
// employee around a date, with the pass editor.
class TFLeavePassEmp : public RegisterDayWindow {
    Q_OBJECT
public:
    TFLeavePassEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent = nullptr);

    void selectPass(qint64 code) { selectRegistration(code); }
    void addRegistration() override;
    bool saveRegistration() override;
    void addPass() { addRegistration(); }
    bool savePass() { return saveRegistration(); }
    void deletePass() { deleteRegistration(); }

    QLabel *passesTitle() const { return registrationsTitle(); }
    QTableWidget *passes() const { return registrations(); }
    QLineEdit *numberEdit() const { return number_; }
    QComboBox *typeBox() const { return type_; }

private:
    void clearRows() override { rows_.clear(); }
    void readDay(int userId, Moment day) override { rows_ = svc_.forDay(userId, day); }
    int rowCount() const override { return int(rows_.size()); }
    qint64 codeAt(int row) const override { return rows_[size_t(row)].code; }
    void showRow(int row) override;
    void showInEditor(int row) override { toEditor(row >= 0 ? rows_[size_t(row)] : deviations::LeavePass{}); }
    bool removeRegistration(qint64 code) override { return svc_.remove(code, ui_); }
    deviations::LeavePass fromEditor() const;
    void toEditor(const deviations::LeavePass &p);

    deviations::LeavePassService svc_;
    std::vector<deviations::LeavePass> rows_;
    deviations::LeavePass editing_;
    QLineEdit *number_;
    QComboBox *type_;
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
