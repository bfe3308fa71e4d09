#pragma once

// The absence register "Отсутствие по уважительным причинам" (the department-employee
// browser with the current employee's absences) and the per-employee absence window that
// the daily timesheet opens for one employee and day.

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"

#include <QDialog>

#include <vector>

class QAction;

namespace tabu::ui {

class AbsencePane;
class DepEmployeeBrowser;

class TFAbsence : public QDialog {
    Q_OBJECT
public:
    TFAbsence(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
              QWidget *parent = nullptr);

    DepEmployeeBrowser *browser() const { return browser_; }
    AbsencePane *pane() const { return pane_; }
    QAction *addCommand() const { return add_; }
    QAction *deleteCommand() const { return delete_; }

    void done(int result) override;

private:
    void showEmployee();

    core::Session &s_;
    Interaction &ui_;
    DepEmployeeBrowser *browser_;
    AbsencePane *pane_;
    QAction *add_, *delete_;
};

class TFAbsenceEmployee : public QDialog {
    Q_OBJECT
public:
    // The absences of userId in force on day; a new one starts on that day.
    TFAbsenceEmployee(core::Session &s, int userId, const QString &fullName, Moment day, Interaction &ui,
                      QWidget *parent = nullptr);

    AbsencePane *pane() const { return pane_; }
    // Whether anything was saved or deleted: the opener then recalculates the day.
    bool changed() const;

    void done(int result) override;

private:
    AbsencePane *pane_;
};

} // namespace tabu::ui
