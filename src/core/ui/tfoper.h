/*
 * Declares the timekeeper list dialog, which keeps its own copy of the department tree to pass to
 * the property dialog.
 */
#pragma once

#include "core/departmenttree.h"
#include "core/timekeepers.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace tabu::ui {

// "Табельщики": the list of timekeepers with their properties.
class TFOper : public QDialog {
    Q_OBJECT
public:
    TFOper(core::Session &session, Interaction &ui, const std::vector<core::DepartmentNode> &tree,
           QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    // Code of the selected timekeeper, or 0 when no valid row is current.
    int currentCode() const;
    void reload(int selectCode = 0);

public slots:
    void addKeeper();
    void editKeeper();
    void deleteKeeper();

private:
    core::Session &s_;
    Interaction &ui_;
    core::TimekeeperDirectory dir_;
    std::vector<core::DepartmentNode> tree_;
    QTableWidget *grid_;
    // Parallel to the grid rows: index i here describes grid row i.
    QList<core::TimekeeperEntry> rows_;
};

} // namespace tabu::ui
