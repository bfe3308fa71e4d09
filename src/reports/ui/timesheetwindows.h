#pragma once

// "Выбор табеля рабочего времени" (TFChTabel): the stored timesheets of a period and the
// printed forms made from the current one; "Настройка итоговой части табелей"
// (TFParReports): the report layouts and their summary columns.

#include "base/interaction.h"
#include "core/session.h"
#include "reports/layouts.h"
#include "reports/monthsheet.h"
#include "reports/timesheetlist.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

class TFChTabel : public QDialog {
    Q_OBJECT
public:
    TFChTabel(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    static constexpr int kHelpContext = 137;

    void applyFilter();      // F9
    void resetFilter();      // F10
    void clearKeys();        // F12
    void sortBy(reports::TimesheetSort sort);
    // The T-13 of the current timesheet; the path written, empty when none.
    QString reportT13();
    QString reportP5();
    // The own form: the user chooses two rows or one row per employee.
    QString reportOwn();

    QTableWidget *table() const { return table_; }
    QComboBox *departmentBox() const { return dep_; }
    std::optional<int> currentCode() const;
    void selectCode(int code);

private:
    void setFilterFields(const reports::TimesheetFilter &f);
    reports::TimesheetFilter filterFromFields() const;
    void reload(std::optional<int> keep);
    QString report(const QString &operation,
                   const std::function<QString(int, const reports::MonthSheetRequest &)> &produce);
    // The report filter: all employees or one brigade; nullopt when cancelled.
    std::optional<reports::MonthSheetRequest> reportRequest(const reports::TimesheetRow &row);

    core::Session &s_;
    Interaction &ui_;
    reports::TimesheetListService svc_;
    reports::TimesheetSort sort_ = reports::TimesheetSort::Department;
    std::vector<reports::TimesheetRow> rows_;
    QComboBox *dep_;
    QComboBox *fromMonth_, *toMonth_;
    QSpinBox *fromYear_, *toYear_;
    QTableWidget *table_;
    QLabel *progress_;
};

class TFParReports : public QDialog {
    Q_OBJECT
public:
    TFParReports(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    static constexpr int kHelpContext = 156;

    void addLayout();
    bool saveLayout();
    void deleteLayout();
    void addColumn();
    bool saveColumn();
    void deleteColumn();
    void moveColumn(bool up);
    void refreshColumns();

    QTableWidget *layoutTable() const { return layouts_; }
    QTableWidget *columnTable() const { return columns_; }
    QLabel *caption() const { return caption_; }

private:
    void reloadLayouts(int keep);
    void reloadColumns(int keep);
    void showColumnRow(int row, const reports::LayoutColumn &c);
    std::optional<int> currentLayout() const;
    std::optional<int> currentColumn() const;

    core::Session &s_;
    Interaction &ui_;
    reports::ReportLayoutService svc_;
    std::vector<reports::ReportLayout> layoutRows_;
    std::vector<reports::LayoutColumn> columnRows_;
    bool columnDirty_ = false;
    QTableWidget *layouts_;
    QTableWidget *columns_;
    QLabel *caption_;
};

} // namespace tabu::ui
