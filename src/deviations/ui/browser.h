#pragma once

// The department-employee browser of the registers (absences, leave passes, overtime,
// second jobs): the department tree on the left, the viewing interval above, the
// employees of the selected department in the middle and the register's own pane on the
// right. The register window puts its pane in with setDetails() and follows the current
// employee through employeeChanged() and intervalChanged().

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "deviations/browser.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QSplitter;
class QTableView;
class QTreeWidgetItem;

namespace tabu::ui {

class DepTreeWidget;
class TreeSearch;
class BrowserEmployeeModel;

// What the dialog "Поиск сотрудника" answers: an employee picked by name, or a
// personnel number.
struct EmployeeQuery {
    bool byNumber = false;
    int userId = 0;   // "По ФИО"
    QString number;   // "По табельному №"
};

class DepEmployeeBrowser : public QWidget {
    Q_OBJECT
public:
    // objectName (set by the caller before the window is shown) keys the remembered panel
    // widths in the INI file.
    DepEmployeeBrowser(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                       QWidget *parent = nullptr);
    ~DepEmployeeBrowser() override;

    // The words in front of the interval ("Выбирать увольнительные записки за период:   с").
    void setIntervalLabel(const QString &text);
    // The register's pane on the right, under the employee's name.
    void setDetails(QWidget *details);

    deviations::ViewInterval interval() const { return interval_; }
    // Sets the interval fields and reloads the list (keeping the current employee).
    void setInterval(const deviations::ViewInterval &interval);

    std::optional<deviations::BrowserEmployee> currentEmployee() const;
    const std::vector<deviations::BrowserEmployee> &employees() const;
    int currentDepartment() const;     // 0 when none is selected
    QString currentDepartmentName() const;

    // Selects a department in the tree and lists its employees; false when it is not in
    // the tree.
    bool selectDepartment(int code);
    // Makes an employee of the list current; false when he is not listed.
    bool selectEmployee(int userId);

    // The commands for the window's menu: "Развернуть", "Свернуть", "Найти
    // подразделение" (Ctrl+F), "Найти подразделение далее" (F3), "Поиск сотрудника
    // внутри подразделения" (Ctrl+S), "Настройка выборки сотрудников".
    QList<QAction *> commands() const;

    // How the employee search and the nesting-level dialog ask; replaceable by tests.
    using EmployeeAsker = std::function<std::optional<EmployeeQuery>(QWidget *parent)>;
    void setEmployeeAsker(EmployeeAsker asker) { employeeAsker_ = std::move(asker); }
    using DepthEditor = std::function<bool(QWidget *parent)>;
    void setDepthEditor(DepthEditor editor) { depthEditor_ = std::move(editor); }

    DepTreeWidget *tree() const { return tree_; }
    TreeSearch *treeSearch() const { return treeSearch_; }
    QTableView *employeeView() const { return view_; }
    QLabel *employeeTitle() const { return title_; }
    QLabel *detailsHeader() const { return detailsHeader_; }
    QLabel *statusLabel() const { return status_; }
    QComboBox *fromMonthBox() const { return fromMonth_; }
    QSpinBox *fromYearBox() const { return fromYear_; }
    QComboBox *toMonthBox() const { return toMonth_; }
    QSpinBox *toYearBox() const { return toYear_; }

public slots:
    void expandAll();
    void collapseAll();
    // Reloads the employees of the selected department, keeping the current one.
    void reload();
    // "Поиск сотрудника внутри подразделения".
    void findEmployee();
    // Runs a search answer: the current list first, then the employee's department in the
    // interval. Failures are said through the Interaction.
    void findEmployee(const EmployeeQuery &query);
    // "Настройка выборки сотрудников": edits the nesting level and reloads.
    void editDepth();

signals:
    // The current employee changed (also to none).
    void employeeChanged();
    void intervalChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readIntervalFields();
    void writeIntervalFields();
    void loadEmployees(int keepUserId);
    void updateHeader();
    int nodeDepth() const;

    core::Session &s_;
    Interaction &ui_;
    deviations::EmployeeBrowser browser_;
    deviations::ViewInterval interval_;
    deviations::BrowserOrder order_ = deviations::BrowserOrder::Name;
    DepTreeWidget *tree_;
    TreeSearch *treeSearch_;
    QTableView *view_;
    BrowserEmployeeModel *model_;
    QLabel *intervalLabel_, *title_, *detailsHeader_, *status_;
    QComboBox *fromMonth_, *toMonth_;
    QSpinBox *fromYear_, *toYear_;
    QSplitter *splitter_;
    QWidget *detailsHolder_;
    QAction *expand_, *collapse_, *findEmployee_, *depth_;
    EmployeeAsker employeeAsker_;
    DepthEditor depthEditor_;
    bool filling_ = false;
    bool layoutRestored_ = false;
};

// The dialog "Поиск сотрудника": "По ФИО" from the active personnel, or "По табельному №".
std::optional<EmployeeQuery> askEmployee(const std::vector<deviations::BrowserEmployee> &active, Interaction &ui,
                                         QWidget *parent);

} // namespace tabu::ui
