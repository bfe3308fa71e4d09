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

class DateField;

// "Оформление сверхурочных" for one employee: the stored day, the registrations of the
// accounting date with their editor, and the door events around the day.
class TFOvertimeEmp : public QDialog {
    Q_OBJECT
public:
    TFOvertimeEmp(core::Session &s, Interaction &ui, int userId, Moment day, QWidget *parent = nullptr);

    bool changed() const { return changed_; }
    qint64 currentCode() const;
    void selectRegistration(qint64 code);

    void setDay(std::optional<Moment> day);
    void addRegistration();
    bool saveRegistration();
    void deleteRegistration();
    void cancelEdit();
    // The editor's kind was chosen / its start was changed.
    void kindChosen();
    void startChanged();

    DateField *dayField() const { return day_; }
    QLabel *scheduleText() const { return scheduleText_; }
    QTableWidget *registrations() const { return table_; }
    QComboBox *kindBox() const { return kind_; }
    DateTimeFields *beginFields() const { return begin_; }
    DateTimeFields *endFields() const { return end_; }
    QCheckBox *orderBox() const { return order_; }
    QLineEdit *reasonEdit() const { return reason_; }
    DoorEventsPanel *events() const { return events_; }

private:
    void reload(qint64 keep);
    void showCurrent();
    deviations::Overtime fromEditor() const;
    void toEditor(const deviations::Overtime &o);

    core::Session &s_;
    Interaction &ui_;
    deviations::OvertimeService svc_;
    int userId_;
    std::optional<Moment> dayValue_;
    std::optional<deviations::StoredDay> stored_;
    std::vector<deviations::Overtime> rows_;
    deviations::Overtime editing_;
    bool changed_ = false;
    DateField *day_;
    QLabel *scheduleText_;
    QTableWidget *table_;
    QComboBox *kind_;
    DateTimeFields *begin_, *end_;
    QCheckBox *order_;
    QLineEdit *reason_;
    DoorEventsPanel *events_;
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
