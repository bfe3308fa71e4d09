#pragma once

// The list of one employee's absences with a navigator, as the absence register and the
// per-employee absence window show it. Cells are edited in place; an edited or new row
// is pending until it is saved ("Сохранить", moving to another row) or cancelled. Every
// save and delete goes through AbsenceService, with its checks and protocol records.

#include "base/interaction.h"
#include "core/session.h"
#include "deviations/absence.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <optional>
#include <vector>

class QAction;
class QTableView;
class QToolBar;

namespace tabu::ui {

class AbsenceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        TypeColumn,
        StartColumn,
        EndColumn,
        CommentColumn,
        ColumnCount
    };

    AbsenceModel(Interaction &ui, QObject *parent = nullptr);

    void setTypes(std::vector<deviations::AbsenceType> types) { types_ = std::move(types); }
    const std::vector<deviations::AbsenceType> &types() const { return types_; }
    void setEditable(bool on) { editable_ = on; }

    void setRows(std::vector<deviations::Absence> rows);
    const std::vector<deviations::Absence> &rows() const { return rows_; }
    // Appends a new pending row; returns its index.
    int appendRow(const deviations::Absence &a);
    int pendingRow() const { return pending_; }
    void clearPending() { pending_ = -1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Type: a type code (or its full name); dates: "dd.mm.yyyy" (the end may be empty).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void pendingChanged();

private:
    Interaction &ui_;
    std::vector<deviations::AbsenceType> types_;
    std::vector<deviations::Absence> rows_;
    int pending_ = -1;
    bool editable_ = false;
};

class AbsencePane : public QWidget {
    Q_OBJECT
public:
    AbsencePane(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    // The employee whose absences are shown (0: none) and the interval to list. A new
    // absence starts on newStart.
    void show(int userId, Moment d1, Moment d2, Moment newStart);
    int userId() const { return userId_; }

    bool canEdit() const { return service_.canEdit(); }
    bool hasPending() const { return model_->pendingRow() >= 0; }
    // Whether anything was saved or deleted since the pane was made.
    bool changed() const { return changed_; }

    AbsenceModel *model() const { return model_; }
    QTableView *view() const { return view_; }
    QAction *firstAction() const { return first_; }
    QAction *lastAction() const { return last_; }
    QAction *addAction_() const { return add_; }
    QAction *deleteAction() const { return delete_; }
    QAction *editAction() const { return edit_; }
    QAction *saveAction() const { return save_; }
    QAction *cancelAction() const { return cancel_; }

    // Asks "Сохранить изменения?" when an edit is pending and saves or drops it. False
    // when the save failed (the edit stays).
    bool settlePending();

public slots:
    void addAbsence();
    void deleteAbsence();
    void editCurrent();
    // Saves the pending row; false when it was refused (the row stays pending).
    bool post();
    void cancel();
    void reload();

signals:
    void saved();

private:
    void select(int code);
    void updateActions();

    core::Session &s_;
    Interaction &ui_;
    deviations::AbsenceService service_;
    AbsenceModel *model_;
    QTableView *view_;
    QAction *first_, *last_, *add_, *delete_, *edit_, *save_, *cancel_;
    int userId_ = 0;
    Moment d1_, d2_, newStart_;
    bool changed_ = false;
    bool moving_ = false;
};

} // namespace tabu::ui
