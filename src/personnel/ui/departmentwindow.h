/*
 * Declares the directory dialog for departments or positions and the per-department defaults
 * dialog. Each keeps the Session and Interaction by reference, so both must outlive the dialog,
 * and each holds its service object by value. The public accessors expose inner widgets and state,
 * and form returns the current defaults as edited. Editing and search state lives in plain members
 * that the slots read and update in turn, so a slot relies on the values left by earlier calls.
 */
#pragma once

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "personnel/departmentdefaults.h"
#include "personnel/departmentdirectory.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

class DepTreeWidget;
class TreeSearch;

// "Справочник подразделений" / "Справочник должностей": the list with the fields of the
// current row below it. Without right "O" the list is read-only.
class TFDepartments : public QDialog {
    Q_OBJECT
public:
    TFDepartments(core::Session &s, personnel::DirectoryKind kind, Interaction &ui, QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    QLineEdit *nameEdit() const { return name_; }
    int currentCode() const;
    // Searches: by short name, or by code.
    bool find(const QString &text, bool byCode);
    void findNext();

public slots:
    void addRow();
    void saveRow();
    void deleteRow();
    void transfer();
    void searchDialog();

private:
    void reload(int selectCode);
    void showRow();

    core::Session &s_;
    Interaction &ui_;
    personnel::DirectoryService svc_;
    // Index-aligned with the grid rows. currentCode, showRow and transfer read it by grid row.
    std::vector<personnel::DirectoryRow> rows_;
    QTableWidget *grid_;
    QLineEdit *name_, *full_, *cypher_, *start_, *end_;
    // True while the fields hold a new record that has not been saved.
    bool adding_ = false;
    // Upper-cased text stored by find, together with the mode below, for findNext.
    QString lastText_;
    bool lastByCode_ = false;
    // False after a failed search or once findNext runs out of matches; findNext then does
    // nothing.
    bool canFindNext_ = false;
};

// "Настройки для подразделений по умолчанию".
class TFDepDefaults : public QDialog {
    Q_OBJECT
public:
    TFDepDefaults(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                  QWidget *parent = nullptr);

    DepTreeWidget *tree() const { return tree_; }
    const std::vector<QCheckBox *> &doorBoxes() const { return doorBoxes_; }
    QComboBox *contourBox() const { return contour_; }
    bool dirty() const { return dirty_; }
    personnel::DepartmentDefaults form() const;

public slots:
    void save();
    void applyToChildren();

protected:
    void reject() override;

private:
    void load(int dep);
    void markDirty();

    core::Session &s_;
    Interaction &ui_;
    personnel::DepartmentDefaultsService svc_;
    DepTreeWidget *tree_;
    TreeSearch *search_;
    // Index-aligned with doorBoxes_: doorBoxes_[i] is the checkbox for doors_[i].
    std::vector<personnel::Door> doors_;
    std::vector<QCheckBox *> doorBoxes_;
    QComboBox *contour_;
    QSpinBox *pIn_, *rOut_, *maxAb_;
    QPushButton *saveButton_;
    // 0 means no department is loaded, and save and applyToChildren then do nothing.
    int dep_ = 0;
    bool dirty_ = false;
    // Set while load fills widgets or while the tree selection is restored, so markDirty and the
    // tree handler ignore the resulting signals.
    bool loading_ = false;
};

} // namespace tabu::ui
