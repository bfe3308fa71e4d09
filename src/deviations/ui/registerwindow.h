#pragma once

// What the registers over the department-employee browser (leave passes, overtime, second
// jobs) have in common: the browser with the register's period, the grid of the current
// employee's registrations under it, the buttons and the menu that add, edit and delete
// them (greyed out without the right to edit; the service asks before deleting and
// refuses on its own), the search of an employee's month, and the window of one employee
// and day that add and edit open. Each register keeps only what differs: its columns and
// texts, how its rows are read and shown, and what an edited cell means.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "deviations/ui/leavepasswidgets.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLayout;
class QPushButton;
class QTableWidget;

namespace tabu::deviations {
struct ViewInterval;
}

namespace tabu::ui {

class DepEmployeeBrowser;

// A button named by its text (tests and the help find it so), put into the layout.
QPushButton *navButton(QWidget *parent, QLayout *l, const QString &text);
// A grid of whole rows, one selectable at a time, the last column stretched.
QTableWidget *registerGrid(QWidget *parent, const QStringList &titles);

// The texts and names that make a register of the shared window.
struct RegisterLayout {
    QString objectName;    // the window's and its browser's name (remembered placement)
    QString title;
    int helpContext = 0;
    QString intervalLabel; // in front of the browser's period
    QStringList columns;
    QString addButton, editButton, deleteButton;
    QString menu;          // the register's menu: add, [edit], delete, [report], find
    QString addCommand, editCommand, deleteCommand, reportCommand, findCommand; // empty: none
    QString findTitle;     // the title of the dialog of an employee's month
    // The operations failure messages name.
    QString listing, deleting, finding;
    // Add and edit open the employee's window only with the right to edit.
    bool openOnlyToEdit = false;
};

class RegisterWindow : public QDialog {
    Q_OBJECT
public:
    ~RegisterWindow() override;

    DepEmployeeBrowser *browser() const { return browser_; }

    // How the window of one employee and day and the search dialog are opened; replaceable
    // by tests. The window answers whether anything changed and the registration to
    // return to.
    using DayWindowRunner = std::function<std::pair<bool, qint64>(int userId, std::optional<Moment> day, qint64 current)>;
    using MonthAsker = std::function<std::optional<EmployeeMonth>()>;
    void setMonthAsker(MonthAsker a) { askMonth_ = std::move(a); }

    // Reads the current employee's registrations of the period; the one with code `keep`
    // becomes current, else the last.
    void load(qint64 keep = 0);
    void addRegistration();
    void editRegistration();
    void deleteRegistration();
    void findRegistrations();

protected:
    // `canEdit` greys out what the register's service would refuse.
    RegisterWindow(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                   const RegisterLayout &layout, bool canEdit, QWidget *parent);

    void setDayWindowRunner(DayWindowRunner r) { runDayWindow_ = std::move(r); }
    // The grid's current row when it shows a registration, else -1.
    int currentRow() const;
    // Refills the grid once an edited cell has let go of its item.
    void reloadLater(qint64 keep);

    // What a row stands for.
    struct RowKey {
        qint64 code = 0;
        int userId = 0;
        std::optional<Moment> day; // the day its window opens on
    };

    // The register's rows: dropped, read for the employee and period, counted, shown.
    virtual void clearRows() = 0;
    virtual void readRows(int userId, const deviations::ViewInterval &view) = 0;
    virtual int rowCount() const = 0;
    virtual RowKey rowKey(int row) const = 0;
    virtual void showRow(int row, bool editable) = 0;
    // The register's service: its right, deletion (asking first), the first of a month.
    virtual bool canEdit() const = 0;
    virtual bool removeRegistration(qint64 code) = 0;
    virtual std::optional<qint64> firstInMonth(int userId, Moment month) = 0;
    // The report command; only with RegisterLayout::reportCommand.
    virtual void report() {}

    core::Session &s_;
    Interaction &ui_;
    DepEmployeeBrowser *browser_;
    QTableWidget *table_;
    QHBoxLayout *buttons_; // the register adds its own buttons after add, edit and delete
    bool filling_ = false; // the grid is being filled: cell changes are not edits

private:
    RegisterLayout layout_;
    DayWindowRunner runDayWindow_;
    MonthAsker askMonth_;
};

} // namespace tabu::ui
