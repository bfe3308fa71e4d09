#pragma once

#include "personnel/personnel.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

// "Увольнение сотрудника": the dismissal date, today at first.
class TFFireDT : public QDialog {
    Q_OBJECT
public:
    TFFireDT(Interaction &ui, Moment today, QWidget *parent = nullptr);
    QDateEdit *dateField() const { return date_; }
    Moment date() const;

private:
    Interaction &ui_;
    QDateEdit *date_;
};

// "Перемещения по службе (история)": the employee's history rows in the access-control
// database, edited one row at a time in the fields under the list, and the dismissal.
class TFHistory : public QDialog {
    Q_OBJECT
public:
    TFHistory(core::Session &s, Interaction &ui, access::Procedures &procs, const personnel::Employee &e,
              QWidget *parent = nullptr);

    bool changed() const { return changed_; }
    const std::vector<personnel::HistoryRow> &rows() const { return rows_; }
    QTableWidget *grid() const { return grid_; }
    QPushButton *dismissButton() const { return dismiss_; }

    // The navigator's editing commands.
    void insertRow();
    void editRow();
    void post();
    void cancelEdit();
    void deleteRow();
    void clearEnd();
    void dismiss(std::optional<Moment> date = std::nullopt); // asks for the date when not given

    // Editing fields.
    QComboBox *departmentField() const { return dep_; }
    QComboBox *professionField() const { return job_; }
    QDateEdit *startField() const { return start_; }
    QDateEdit *endField() const { return end_; }

    void done(int r) override;

private:
    void reload(int selectCode);
    void showRow(const personnel::HistoryRow &r);
    int currentIndex() const;
    core::Session &s_;
    Interaction &ui_;
    personnel::ServiceHistory hist_;
    personnel::Employee emp_;
    std::vector<personnel::HistoryRow> rows_;
    enum class Editing {
        None,
        Insert,
        Edit
    } editing_ = Editing::None;
    bool changed_ = false;
    QTableWidget *grid_;
    QComboBox *dep_, *job_;
    QDateEdit *start_, *end_;
    QSpinBox *reason_;
    QLineEdit *order_;
    QPushButton *dismiss_;
    QList<QPushButton *> editButtons_;
};

} // namespace tabu::ui
