#pragma once

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "timesheet/dayfilter.h"
#include "timesheet/departmentday.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <QTableView>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QProgressDialog;
class QPushButton;

namespace tabu::ui {

class DateField;
class DepTreeWidget;
class TFFindEmployee;

// A table whose first columns stay in place while the others scroll sideways: a second
// view over the same model and selection lies on top of the left edge and scrolls
// only up and down, with the main view.
class FrozenTableView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenTableView(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    void setFrozenColumns(int n);
    int frozenColumns() const { return frozen_; }
    QTableView *frozenView() const { return view_; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void updateFrozen();
    void updateGeometry();
    QTableView *view_;
    int frozen_ = 0;
};

// The rows of the daily timesheet grid: plan and fact of every employee of the day shown.
class DayTabModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Col {
        Tabn,
        Fio,
        Job,
        Kind,
        In,
        Out,
        Br,
        Dur,
        Ev,
        Night,
        Ov,
        Ov2,
        Hol
    };

    explicit DayTabModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // The rows to show, the day they belong to and the absence type names of fact rows.
    void setRows(std::vector<timesheet::DayDisplayRow> rows, Moment day, std::map<int, QString> absenceNames);
    // Which optional columns are shown; titles use the evening name of the parameters.
    void setColumns(bool job, bool night, bool evening, const QString &eveningName);
    // Only these employees' rows, or everybody with nullopt.
    void setFilter(std::optional<std::set<int>> userIds);
    // Sorts by full name (or by personnel number), plan before fact.
    void sortBy(Col col);

    const timesheet::DayDisplayRow &row(int r) const { return *shown_[size_t(r)]; }
    int rowOfUser(int userId, bool fact) const; // -1 when not shown
    Col column(int c) const { return cols_[size_t(c)]; }
    int columnOf(Col col) const; // -1 when hidden

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rebuild();

    std::vector<timesheet::DayDisplayRow> rows_;
    std::vector<const timesheet::DayDisplayRow *> shown_;
    std::vector<Col> cols_;
    std::map<int, QString> absenceNames_;
    std::optional<std::set<int>> filter_;
    Moment day_;
    QString eveningTitle_;
};

// "Работа с табелем за прошедший день": the daily timesheet of a department. The
// timekeeper picks a department in the tree and a day; the day is calculated and stored
// when nothing is stored yet, else loaded. Two rows per employee (plan and fact), the
// error diary of the current employee below them; from here the day or one employee is
// recalculated, and the employee's schedule day, absences, leave passes and overtime are
// edited, after which he is recalculated.
// Opens the entries and exits of an employee over the days from .. to. The event reports
// set it at start-up; the daily timesheet does not depend on them.
using EntriesExitsOpener =
    std::function<void(core::Session &, Interaction &, QWidget *parent, int userId, Moment from, Moment to)>;
void setEntriesExitsOpener(EntriesExitsOpener opener);

class TFDayTab : public QDialog {
    Q_OBJECT
public:
    TFDayTab(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
             QWidget *parent = nullptr);
    ~TFDayTab() override;

    // Opens the department day (calculating it when needed); false when refused or failed.
    bool openDay(int dep, Moment day);
    // The date field's change: opens that day of the department chosen in the tree.
    void openChosen();
    // "Выбрать подразделение и период": the parameters dialog, then its day.
    void chooseParams();
    // Selects the department in the tree and opens the day; false when refused.
    bool openParams(int dep, Moment day);
    // "Пересчитать табель всего подразделения заново".
    void recalculateDepartment();
    // "Пересчитать табель для одного сотрудника"; ask is set when started from the button.
    void recalculateEmployee(bool ask);
    // "Перезагрузить данные сотрудника": the current employee's stored rows again.
    void reloadEmployee();
    // "Перейти к следующей ошибке" / "Перейти к следующей не обработанной ошибке".
    void nextError(bool unprocessedOnly);
    // "Найти сотрудника": the search dialog, then goToEmployee.
    void findEmployee();
    // Moves to the first employee whose full name begins with text, or whose personnel
    // number equals the trimmed text, case ignored; "Сотрудник не найден!" otherwise.
    bool goToEmployee(bool byNumber, const QString &text);
    // "Фильтр ": the filter dialog; OK applies its choice and reopens the day.
    void chooseFilter();
    // Applies a choice of the filter dialog to the day shown.
    void applyFilter(const timesheet::DayFilter &f);
    const timesheet::DayFilter &filter() const { return filter_; }
    // The edit windows of the current employee; each recalculates him after a change.
    void editScheduleDay();
    // "Изменить график сотрудника за период": the replacement of his schedule from the day shown.
    void editSchedulePeriod();
    // "Изметить допустимые интервалы" of his post in the department.
    void editTolerances();
    void editAbsences();
    void editLeavePasses();
    void editOvertime();
    // "Информация о входах/выходах сотрудника": the current employee's entries and exits on
    // the day shown, to the next day when his row ends after midnight or begins at 18:00 or
    // later. Nothing happens when no such window is built in (see setEntriesExitsOpener).
    void showEntriesExits();

    // The current employee (of the current grid row), 0 for none.
    int currentUserId() const;
    void selectUser(int userId, bool fact = false);
    const std::optional<timesheet::DayStatus> &status() const { return status_; }
    int department() const { return dep_; }
    Moment day() const { return day_; }

    DayTabModel *model() const { return model_; }
    FrozenTableView *grid() const { return grid_; }
    QLabel *brigadeLabel() const { return brigadeLabel_; }
    QListWidget *errorList() const { return errors_; }
    QLabel *errorTitle() const { return errTitle_; }
    QLabel *closedLabel() const { return closedLabel_; }
    QLabel *calcLabel() const { return calcLabel_; }
    DepTreeWidget *tree() const { return tree_; }
    DateField *dateField() const { return date_; }
    QAction *action(const QString &text) const; // a command by its menu text, or nullptr

    // The progress window of a running calculation (nullptr when none runs).
    QProgressDialog *progressWindow() const { return progress_; }

private:
    QAction *addCommand(QMenu *menu, const QString &text, const QKeySequence &key, std::function<void()> run,
                        bool enabled = true);
    timesheet::DayProgress progressFor(const QString &caption);
    // Runs the opening or recalculation of the day, showing a refusal by its kind.
    bool runDay(bool &locked, bool opening, const std::function<void()> &action);
    void refreshGrid(int keepUser);
    void showErrors();
    bool changesAllowed(); // an open day, an open timesheet; says why not
    void afterEdit(bool changed);
    QString fioOf(int userId) const;

    core::Session &s_;
    Interaction &ui_;
    timesheet::DepartmentDayService svc_;
    std::map<int, QString> absenceNames_;
    std::vector<timesheet::DiaryRow> diary_;
    std::optional<timesheet::DayStatus> status_;
    int dep_ = 0;
    QString depName_;
    Moment day_;
    bool keepProcessed_ = false;
    DepTreeWidget *tree_;
    DateField *date_;
    QLabel *depLabel_, *calcLabel_, *closedLabel_, *errTitle_, *brigadeLabel_;
    FrozenTableView *grid_;
    TFFindEmployee *findDialog_ = nullptr;
    timesheet::DayFilter filter_;
    class TFFiltrDayTab *filterDialog_ = nullptr;
    DayTabModel *model_;
    QListWidget *errors_;
    QAction *keepAction_, *jobAction_;
    QList<QAction *> commands_;
    QProgressDialog *progress_ = nullptr;
};

} // namespace tabu::ui
