/*
 * Declares the dialogs for staff-schedule defaults, both backed by a
 * personnel::StaffDefaultsService. TFStaffDefaults puts a department tree with search, a table of
 * the selected department's positions, and per-position controls side by side: door check boxes, a
 * contour combo and four spin boxes. TFProfDefaults applies the same kind of settings by
 * profession code and starts them with run(). Public accessors expose the inner widgets and state
 * so that callers can drive the dialogs.
 */
#pragma once

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "personnel/staffdefaults.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

class DepTreeWidget;
class TreeSearch;


// "Настройки для штатного расписания": the department tree, the positions of the selected
// department, and the defaults of the current position.
class TFStaffDefaults : public QDialog {
    Q_OBJECT
public:
    // The tree is supplied by the caller; the registration passes either the main window's
    // department list or a freshly built whole structure.
    TFStaffDefaults(core::Session &s, const std::vector<core::DepartmentNode> &tree, Interaction &ui,
                    QWidget *parent = nullptr);

    DepTreeWidget *tree() const { return tree_; }
    QTableWidget *positions() const { return grid_; }
    const std::vector<QCheckBox *> &doorBoxes() const { return doorBoxes_; }
    QComboBox *contourBox() const { return contour_; }
    bool dirty() const { return dirty_; }
    int department() const { return dep_; }

public slots:
    void save();
    void applyDepartment();
    void applyAll();
    void applyProfession();
    void fillFromPersonnel();

private:
    // selectProfession defaults to 0 when the caller names no profession to select after loading.
    void loadDepartment(int dep, int selectProfession = 0);
    void showPosition(int row);
    // checkContour lets a caller skip the contour check when storing the current position.
    bool storeCurrent(bool checkContour);
    void markDirty();

    core::Session &s_;
    Interaction &ui_;
    personnel::StaffDefaultsService svc_;
    DepTreeWidget *tree_;
    TreeSearch *search_;
    QTableWidget *grid_;
    QLabel *caption_;
    std::vector<personnel::Door> doors_;
    std::vector<QCheckBox *> doorBoxes_;
    QComboBox *contour_;
    QSpinBox *level_, *pIn_, *rOut_, *maxAb_;
    std::vector<personnel::StaffPosition> rows_;
    int dep_ = 0;
    // -1 before any position row has been shown.
    int row_ = -1;
    bool dirty_ = false;
    bool loading_ = false;
};

// "Присвоение реквизитов по умолчанию по коду профессии".
class TFProfDefaults : public QDialog {
    Q_OBJECT
public:
    TFProfDefaults(core::Session &s, Interaction &ui, int profession, QWidget *parent = nullptr);

    QComboBox *professionBox() const { return profession_; }
    const std::vector<QCheckBox *> &doorBoxes() const { return doorBoxes_; }

public slots:
    void run();

private:
    core::Session &s_;
    Interaction &ui_;
    personnel::StaffDefaultsService svc_;
    std::vector<personnel::Door> doors_;
    std::vector<QCheckBox *> doorBoxes_;
    QComboBox *profession_, *contour_;
    QSpinBox *level_, *pIn_, *rOut_, *maxAb_;
};

} // namespace tabu::ui
