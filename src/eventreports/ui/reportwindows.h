/*
 * Declares the report dialogs and the department chooser they embed. Each dialog keeps references
 * to the session and the interaction object, so both must outlive it. Each exposes its inner
 * widgets through accessors so callers can read or preset the choices. create() produces the file
 * and returns its path, or an empty string when nothing was written. TFInOutMan works differently:
 * setEmployee and setPeriod preset the choices, execute fills report_ and the grid, and the
 * text-file and workbook exports come after that.
 */
#pragma once

// The windows of the event reports. Each gathers the choices, calls its service and
// shows the result: the workbook opened by the desktop, collected messages in the error
// list.

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "eventreports/entries.h"

#include <QDialog>

// Forward declarations are enough because the classes below hold only pointers to these widgets.
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

// Used here only through pointers, so its definition is not needed in this header.
class DateField;

// A department chosen through the picker: a label and a search button.
class DepartmentChooser : public QWidget {
    Q_OBJECT
public:
    // The session and interaction are stored as references, so the chooser must not outlive either
    // of them.
    DepartmentChooser(core::Session &s, Interaction &ui, QWidget *parent);
    // Holds 0 until setDepartment gives it a code. Callers such as storeDepartment and
    // TFObl::create treat a value of 0 or less as "no department" and remember nothing.
    int department() const { return code_; }
    // The callers shown pass the name that eventreports::departmentName looks up for the same
    // code, so the label and the code stay in step.
    void setDepartment(int code, const QString &name);
signals:
    void changed();

private:
    core::Session &s_;
    Interaction &ui_;
    QLabel *name_;
    // 0 means no department has been chosen yet.
    int code_ = 0;
};

// "Отчет \"табель приход-уход\"".
class TFTabInOut : public QDialog {
    Q_OBJECT
public:
    TFTabInOut(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    // Fixed for each window class. The constructors shown put their own value into the
    // "helpContext" property.
    static constexpr int kHelpContext = 136;

    // Accessors hand out raw widget pointers so outside code can set or read the choices directly
    // without clicking.
    DepartmentChooser *department() const { return dep_; }
    QComboBox *month() const { return month_; }
    QSpinBox *year() const { return year_; }
    QComboBox *employee() const { return employee_; }
    QRadioButton *forEmployee() const { return forEmployee_; }
    QRadioButton *twoRows() const { return twoRows_; }
    QRadioButton *withoutSchedule() const { return noSchedule_; }
    QCheckBox *children() const { return children_; }
    // "Создать": the path written, empty when nothing was.
    QString create();

private:
    void reloadEmployees();
    core::Session &s_;
    Interaction &ui_;
    DepartmentChooser *dep_;
    QCheckBox *children_;
    QComboBox *month_;
    QSpinBox *year_;
    // Radio choices come in pairs, and only forEmployee_, twoRows_ and noSchedule_ have accessors.
    // The state of the other button in each pair is read as the opposite of these.
    QRadioButton *forAll_, *forEmployee_, *oneRow_, *twoRows_, *bySchedule_, *noSchedule_;
    QComboBox *employee_;
};

// "Списки нарушителей трудовой дисциплины".
class TFLate : public QDialog {
    Q_OBJECT
public:
    TFLate(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 132;

    DateField *date() const { return date_; }
    DepartmentChooser *department() const { return dep_; }
    QRadioButton *ownDepartments() const { return own_; }
    QRadioButton *lateMinutes() const { return lateMin_; }
    QSpinBox *lateValue() const { return lateValue_; }
    // Same contract as TFTabInOut::create: the path written, or an empty string.
    QString create();

private:
    core::Session &s_;
    Interaction &ui_;
    DateField *date_;
    QRadioButton *byDep_, *own_;
    DepartmentChooser *dep_;
    QCheckBox *children_;
    // Only lateMin_ and lateValue_ are exposed; the other three buttons and earlyValue_ are
    // reachable only through the dialog itself.
    QRadioButton *lateMin_, *lateStaff_, *earlyMin_, *earlyStaff_;
    QSpinBox *lateValue_, *earlyValue_;
};

// "Итоговый отчет о нарушителях за период".
class TFSumZvit : public QDialog {
    Q_OBJECT
public:
    TFSumZvit(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 155;

    DateField *from() const { return from_; }
    DateField *to() const { return to_; }
    DepartmentChooser *department() const { return dep_; }
    QCheckBox *children() const { return children_; }
    // Returns the saved path, or an empty string when nothing was written.
    QString create();

private:
    core::Session &s_;
    Interaction &ui_;
    DateField *from_, *to_;
    QRadioButton *byDep_, *own_;
    DepartmentChooser *dep_;
    QCheckBox *children_;
};

// "Информация о входах/выходах человека".
class TFInOutMan : public QDialog {
    Q_OBJECT
public:
    TFInOutMan(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 133;

    // openEntriesExits calls this and setPeriod before execute, so the first run already uses the
    // preset employee and days.
    void setEmployee(int userId);
    // openEntriesExits passes both moments already cut to the start of their day.
    void setPeriod(Moment from, Moment to);
    QComboBox *byName() const { return byName_; }
    QComboBox *byTabn() const { return byTabn_; }
    DateField *from() const { return from_; }
    DateField *to() const { return to_; }
    QCheckBox *allowed() const { return allowed_; }
    QTableWidget *grid() const { return grid_; }
    // An optional, so callers can tell whether a result is held; check it before dereferencing.
    const std::optional<eventreports::EntriesReport> &report() const { return report_; }

    // "Выполнить - F9", "В текстовый файл - F4", "В MSExcel".
    bool execute();
    void toTextFile();
    // Returns the path of the written workbook; the name suggests empty when none was written, as
    // for create elsewhere.
    QString toWorkbook();

private:
    core::Session &s_;
    Interaction &ui_;
    std::vector<eventreports::PersonItem> people_;
    QComboBox *byName_, *byTabn_;
    DateField *from_, *to_;
    QCheckBox *allowed_;
    QTableWidget *grid_;
    QPushButton *textButton_, *excelButton_;
    std::optional<eventreports::EntriesReport> report_;
};

} // namespace tabu::ui
