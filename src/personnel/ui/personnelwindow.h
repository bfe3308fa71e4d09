/*
 * Declares the personnel directory window and its helper dialogs. TFState owns the
 * PersonnelDirectory through a unique_ptr and keeps the current filter, sort column and last
 * search. It shows its rows in a table view through EmployeeModel. TFFindSt and TFFiltrSt are side
 * dialogs whose results TFState reads back: a search mode, a value and the button used, or a
 * personnel::Filter. TFEdSotr edits one employee's flags against the directory it is given. The
 * getters hand out child widgets so other code can read or drive them directly.
 */
#pragma once

#include "core/departmenttree.h"
#include "personnel/personnel.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tabu {
class Interaction;
}

namespace tabu::ui {

// The rows of the personnel directory, read-only.
class EmployeeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Takes the vector by value, so a caller can move its rows in instead of copying them.
    void setRows(std::vector<personnel::Employee> rows);
    // Returns the stored rows in the order they were set, so a grid row index is also an index
    // into this vector.
    const std::vector<personnel::Employee> &rows() const { return rows_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    std::vector<personnel::Employee> rows_;
};

// "Поиск в справочнике сотрудников".
class TFFindSt : public QDialog {
    Q_OBJECT
public:
    // Tells the caller which of the two search buttons closed the dialog, read back through
    // action().
    enum class Action {
        Find,
        FindNext
    };
    // The department list holds (code, name) pairs, the same type TFState keeps in departments_.
    TFFindSt(Interaction &ui, const QList<std::pair<int, QString>> &departments, QWidget *parent = nullptr);

    personnel::SearchMode mode() const;
    QString value() const; // the surname, the personnel number or the department code
    Action action() const { return action_; }

    QLineEdit *surname() const { return surname_; }
    QLineEdit *tabNumber() const { return tabn_; }
    QComboBox *department() const { return dep_; }
    QPushButton *findButton() const { return find_; }
    QPushButton *findNextButton() const { return findNext_; }

private:
    void accept(Action a);
    Interaction &ui_;
    QRadioButton *bySurname_, *byTabn_, *byDep_;
    QLineEdit *surname_, *tabn_;
    QComboBox *dep_;
    QPushButton *find_, *findNext_;
    // Starts as Find, so action() has a defined value even if no button was recorded.
    Action action_ = Action::Find;
};

// "Фильтр в справочнике сотрудников".
class TFFiltrSt : public QDialog {
    Q_OBJECT
public:
    TFFiltrSt(core::Session &s, Interaction &ui, const QList<std::pair<int, QString>> &departments,
              const std::vector<personnel::Employee> &employees, QWidget *parent = nullptr);

    personnel::Filter filter() const;
    void clear();

    QRadioButton *byDepartment() const { return byDep_; }
    QRadioButton *byEmployee() const { return byEmp_; }
    QComboBox *department() const { return dep_; }
    QComboBox *employee() const { return emp_; }
    QCheckBox *subtree() const { return subtree_; }
    QButtonGroup *selection() const { return select_; }
    QPushButton *setButton() const { return set_; }

    // QDialog routes both accept() and reject() through done(), so this override sees every way
    // the dialog closes.
    void done(int r) override;

private:
    core::Session &s_;
    Interaction &ui_;
    QRadioButton *byDep_, *byEmp_;
    QComboBox *dep_, *emp_;
    QCheckBox *subtree_;
    QButtonGroup *select_;
    QPushButton *set_;
};

// "Редактирование данных о сотруднике".
class TFEdSotr : public QDialog {
    Q_OBJECT
public:
    TFEdSotr(personnel::PersonnelDirectory &dir, Interaction &ui, const personnel::Employee &e,
             QWidget *parent = nullptr);
    QComboBox *sex() const { return pol_; }
    QCheckBox *itr() const { return itr_; }
    QCheckBox *vip() const { return vip_; }
    QCheckBox *outPerim() const { return out_; }
    QPushButton *saveButton() const { return save_; }
    void save();

private:
    personnel::PersonnelDirectory &dir_;
    Interaction &ui_;
    // Only this id identifies the employee being edited; no copy of the Employee is kept as a
    // member.
    int userId_;
    QComboBox *pol_;
    QCheckBox *itr_, *vip_, *out_;
    QPushButton *save_;
};

// "Справочник сотрудников".
class TFState : public QDialog {
    Q_OBJECT
public:
    TFState(core::Session &s, Interaction &ui, QWidget *parent = nullptr);
    ~TFState() override;

    // The filter dialog; false when it was cancelled (the list then stays as it is).
    bool chooseFilter();
    void applyFilter(const personnel::Filter &f);
    void cancelFilter();
    void refresh();
    void sortBy(personnel::SortColumn c);
    void search();
    void searchNext();
    void quickSearch(const QString &text);
    void openHistory();
    void editAttributes();
    void setVip(bool vip);
    QString makeList(); // the workbook written, empty when none

    personnel::PersonnelDirectory &directory() { return *dir_; }
    QTableView *grid() const { return grid_; }
    EmployeeModel *model() const { return model_; }
    QLabel *countLabel() const { return count_; }
    QLineEdit *quickField() const { return quick_; }
    TFFiltrSt *filterDialog() const { return filterDlg_; }
    TFFindSt *findDialog() const { return findDlg_; }
    int currentRow() const;
    void selectRow(int row);

private:
    void reload(int keepUser);
    int currentUser() const;
    core::Session &s_;
    Interaction &ui_;
    // The window owns the directory, which is destroyed with it; directory() dereferences it
    // without a check.
    std::unique_ptr<personnel::PersonnelDirectory> dir_;
    personnel::Filter filter_;
    bool listed_ = false; // a filter was set or removed
    // Rows are ordered by full name until sortBy chooses another column.
    personnel::SortColumn order_ = personnel::SortColumn::FullName;
    // Empty until a search is made; after that it holds that search's mode and value.
    std::optional<std::pair<personnel::SearchMode, QString>> lastSearch_;
    QTableView *grid_;
    EmployeeModel *model_;
    QLabel *count_;
    QLineEdit *quick_;
    // Both dialog pointers start null.
    TFFiltrSt *filterDlg_ = nullptr;
    TFFindSt *findDlg_ = nullptr;
    // Department (code, name) pairs, in the form the find and filter dialog constructors take.
    QList<std::pair<int, QString>> departments_;
};

} // namespace tabu::ui
