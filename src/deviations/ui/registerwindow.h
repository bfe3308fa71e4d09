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
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tabu::deviations {
struct ViewInterval;
}

namespace tabu::ui {

class DateField;
class DepEmployeeBrowser;

// A button named by its text (tests and the help find it so), put into the layout.
QPushButton *navButton(QWidget *parent, QLayout *l, const QString &text);
// A grid of whole rows, one selectable at a time, the last column stretched.
QTableWidget *registerGrid(QWidget *parent, const QStringList &titles);

// The texts and names that make a register of the shared window.
struct RegisterLayout {
    QString objectName; // the window's and its browser's name (remembered placement)
    QString title;
    int helpContext = 0;
    QString intervalLabel; // in front of the browser's period
    QStringList columns;
    QString addButton, editButton, deleteButton;
    QString menu; // the register's menu: add, [edit], delete, [report], find
    QString addCommand, editCommand, deleteCommand, reportCommand, findCommand; // empty: none
    QString findTitle; // the title of the dialog of an employee's month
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
    using DayWindowRunner =
        std::function<std::pair<bool, qint64>(int userId, std::optional<Moment> day, qint64 current)>;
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

// The texts and names that make the window of one employee and day.
struct DayWindowLayout {
    QString objectName;
    QString title;
    int helpContext = 0;
    int height = 640;
    bool employeeLine = false; // the employee's name above the date
    QString dayPrompt;         // in front of the date field
    // "<schedule> + date + ':'" and "<registrations> + date" over the stored day and the
    // grid; with `titlesFollowDay` unset they stay "... указанную дату" whatever the date.
    QString scheduleTitle, registrationsTitle;
    bool titlesFollowDay = true;
    QStringList columns;
    bool datesRequired = false; // the start and end fields have no empty date
    QString reasonLabel;
    // Door events around the planned day (else the whole day).
    bool eventsAroundPlannedDay = true;
    // The operations failure messages name.
    QString listing, deleting;
};

// The window of one employee and day: the date, the stored schedule day, the day's
// registrations in a grid with their editor under it (the register puts its fields in
// editor_, with the period's "С"/"По" fields where it wants them), the buttons "Добавить",
// "Удалить", "Сохранить", "Отменить", and the door events of the day.
class RegisterDayWindow : public QDialog {
    Q_OBJECT
public:
    // Whether anything was saved or deleted.
    bool changed() const { return changed_; }
    // The registration last saved or current, for the opener to return to.
    qint64 currentCode() const;
    void selectRegistration(qint64 code);

    // The date field was left: reloads the day.
    void setDay(std::optional<Moment> day);
    virtual void addRegistration() = 0;
    virtual bool saveRegistration() = 0;
    void deleteRegistration();
    void cancelEdit();

    DateField *dayField() const { return day_; }
    QLabel *scheduleTitle() const { return scheduleTitle_; }
    QLabel *scheduleText() const { return scheduleText_; }
    QLabel *registrationsTitle() const { return registrationsTitle_; }
    QTableWidget *registrations() const { return table_; }
    DateTimeFields *beginFields() const { return begin_; }
    DateTimeFields *endFields() const { return end_; }
    QLineEdit *reasonEdit() const { return reason_; }
    DoorEventsPanel *events() const { return events_; }

protected:
    RegisterDayWindow(core::Session &s, Interaction &ui, int userId, const DayWindowLayout &layout, bool canEdit,
                      QWidget *parent);

    // Puts "С", the start, "По" and the end into the editor.
    void addPeriodFields();
    // The register's own editor fields follow the right to edit like the shared ones.
    void enableForEditing(std::initializer_list<QWidget *> widgets);
    // The end of the register's constructor, once its editor is filled: the reason, the
    // buttons and the door events under it (so the focus moves through the window from
    // top to bottom), then the day the window opens on.
    void open(std::optional<Moment> day);
    // After a save: something changed, the saved registration becomes current.
    void afterSave(qint64 code);
    void reload(qint64 keep);
    // The editor shows the current registration, or an empty one.
    void showCurrent();

    // The day's registrations: dropped, read, counted, shown in the grid and the editor.
    virtual void clearRows() = 0;
    virtual void readDay(int userId, Moment day) = 0;
    virtual int rowCount() const = 0;
    virtual qint64 codeAt(int row) const = 0;
    virtual void showRow(int row) = 0;
    virtual void showInEditor(int row) = 0; // -1: an empty registration
    virtual bool removeRegistration(qint64 code) = 0;
    // The stored day was read (nothing while the day is being changed).
    virtual void storedDayRead(const std::optional<deviations::StoredDay> &) {}
    // The date was cleared.
    virtual void dayCleared() {}

    core::Session &s_;
    Interaction &ui_;
    int userId_;
    std::optional<Moment> dayValue_;
    QHBoxLayout *editor_;
    DateTimeFields *begin_ = nullptr, *end_ = nullptr;
    QLineEdit *reason_ = nullptr;

private:
    DayWindowLayout layout_;
    bool edit_;
    bool changed_ = false;
    DateField *day_;
    QLabel *scheduleTitle_, *scheduleText_, *registrationsTitle_;
    QTableWidget *table_;
    DoorEventsPanel *events_ = nullptr;
};

} // namespace tabu::ui
