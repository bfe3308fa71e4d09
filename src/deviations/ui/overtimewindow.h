#pragma once

// The overtime windows: the register over the department-employee browser (TFOvertime)
// and the overtime window of one employee and accounting date (TFOvertimeEmp).

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "deviations/overtime.h"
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
class QPushButton;
class QTableWidget;

namespace tabu::ui {

// "Оформление сверхурочных" for one employee: the stored day, the registrations of the
// accounting date with their editor, and the door events around the day.
class TFOvertimeEmp : public RegisterDayWindow {
    Q_OBJECT
public:
    TFOvertimeEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent = nullptr);

    void addRegistration() override;
    bool saveRegistration() override;
    // The editor's kind was chosen / its start was changed.
    void kindChosen();
    void startChanged();

    QComboBox *kindBox() const { return kind_; }
    QCheckBox *orderBox() const { return order_; }

private:
    void clearRows() override { rows_.clear(); }
    void readDay(int userId, Moment day) override { rows_ = svc_.forDay(userId, day); }
    int rowCount() const override { return int(rows_.size()); }
    qint64 codeAt(int row) const override { return rows_[size_t(row)].code; }
    void showRow(int row) override;
    void showInEditor(int row) override { toEditor(row >= 0 ? rows_[size_t(row)] : deviations::Overtime{}); }
    bool removeRegistration(qint64 code) override { return svc_.remove(code, ui_); }
    void storedDayRead(const std::optional<deviations::StoredDay> &day) override { stored_ = day; }
    void dayCleared() override { toEditor(deviations::Overtime{}); }
    deviations::Overtime fromEditor() const;
    void toEditor(const deviations::Overtime &o);

    deviations::OvertimeService svc_;
    std::optional<deviations::StoredDay> stored_;
    std::vector<deviations::Overtime> rows_;
    deviations::Overtime editing_;
    QComboBox *kind_;
    QCheckBox *order_;
};

// "Оформление сверхурочных": the register.
class TFOvertime : public RegisterWindow {
    Q_OBJECT
public:
    TFOvertime(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
               QWidget *parent = nullptr);
    ~TFOvertime() override;

    QTableWidget *registrations() const { return table_; }
    const std::vector<deviations::Overtime> &rows() const { return rows_; }

    using WindowRunner = std::function<std::pair<bool, qint64>(int userId, Moment day, qint64 current)>;
    void setWindowRunner(WindowRunner r);

    // A cell edited in place: the row goes through the same save rules and protocol
    // record as one saved in the overtime window.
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

    deviations::OvertimeService svc_;
    std::vector<deviations::Overtime> rows_;
};

} // namespace tabu::ui
