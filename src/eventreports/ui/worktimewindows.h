/*
 * Declares four report dialogs: worked time over a period, presence at a moment, the daily absence
 * report and overtime for a year. Each is built on a core::Session and an Interaction and keeps
 * its input widgets as private pointers. Accessors expose some of those widgets, and create()
 * returns a QString. registerWorkTimeWindows is declared beside them at namespace scope.
 */
#pragma once

// Windows of the worked-time report, presence at a moment, the daily absence report and
// overtime accounting: they gather the choices, call the services and open the workbook.

#include "base/interaction.h"
#include "core/session.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tabu::ui {

class DateField;
class DepartmentChooser;

// "Отчет об отработанном времени".
class TFWorkTime : public QDialog {
    Q_OBJECT
public:
    TFWorkTime(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 142;
    DateField *from() const { return from_; }
    DateField *to() const { return to_; }
    DepartmentChooser *department() const { return dep_; }
    QCheckBox *children() const { return children_; }
    // Of the mode buttons only totalsOnly and byMinutes are exposed; byDep_, own_, detail_ and
    // byStaff_ stay private.
    QRadioButton *totalsOnly() const { return totals_; }
    QRadioButton *byMinutes() const { return byMinutes_; }
    QSpinBox *minutes() const { return minutes_; }
    QString create();

private:
    // Held by reference, not copied, so the session and the interaction must outlive the dialog;
    // the other three dialogs keep the same pair.
    core::Session &s_;
    Interaction &ui_;
    DateField *from_, *to_;
    QRadioButton *byDep_, *own_, *detail_, *totals_, *byMinutes_, *byStaff_;
    DepartmentChooser *dep_;
    QCheckBox *children_;
    QSpinBox *minutes_;
};

// "Наличие сотрудников на рабочих местах".
class TFPresent : public QDialog {
    Q_OBJECT
public:
    TFPresent(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 134;
    DateField *date() const { return date_; }
    QLineEdit *time() const { return time_; }
    DepartmentChooser *department() const { return dep_; }
    QString create();

private:
    core::Session &s_;
    Interaction &ui_;
    DateField *date_;
    QLineEdit *time_;
    QRadioButton *byDep_, *own_;
    DepartmentChooser *dep_;
    QCheckBox *children_;
};

// "Суточный рапорт об отсутствующих".
class TFAbsent : public QDialog {
    Q_OBJECT
public:
    TFAbsent(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 135;
    DateField *date() const { return date_; }
    DepartmentChooser *department() const { return dep_; }
    QRadioButton *byDepartment() const { return byDep_; }
    QString create();

private:
    core::Session &s_;
    Interaction &ui_;
    DateField *date_;
    // Two pairs of choices: department against own departments, and by schedule against without
    // one.
    QRadioButton *byDep_, *own_, *bySchedule_, *noSchedule_;
    DepartmentChooser *dep_;
    QCheckBox *children_;
};

// "Учет переработок".
class TFOverWork : public QDialog {
    Q_OBJECT
public:
    TFOverWork(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    static constexpr int kHelpContext = 146;
    QSpinBox *year() const { return year_; }
    DepartmentChooser *department() const { return dep_; }
    QString create();

private:
    core::Session &s_;
    Interaction &ui_;
    QSpinBox *year_;
    QRadioButton *byDep_, *byEmployee_;
    DepartmentChooser *dep_;
    QLineEdit *employee_;
};

void registerWorkTimeWindows();

} // namespace tabu::ui
