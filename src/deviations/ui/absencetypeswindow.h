#pragma once

// "Типы исключений из рабочих графиков": the exception-type directory and, on its second
// page, the summary columns of the report layouts each type is counted in.

#include "base/interaction.h"
#include "core/session.h"
#include "deviations/absence.h"

#include <QAbstractTableModel>
#include <QDialog>

class QAction;
class QTabWidget;
class QTableView;

namespace tabu::ui {

// The directory page: short name, full name and the four flags (check boxes). An edited
// or new row is pending until saved or cancelled.
class AbsenceTypeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ShortName,
        FullName,
        WTime,
        WDay,
        PDay,
        InRep,
        ColumnCount
    };
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<deviations::AbsenceType> rows);
    const std::vector<deviations::AbsenceType> &rows() const { return rows_; }
    int appendRow();
    int pendingRow() const { return pending_; }
    void setEditable(bool on) { editable_ = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    std::vector<deviations::AbsenceType> rows_;
    int pending_ = -1;
    bool editable_ = false;
};

// The mapping page: "Тип исключения" and one column per report layout; a change is
// stored at once.
class AbsenceMappingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    AbsenceMappingModel(deviations::AbsenceTypeService &service, Interaction &ui, QObject *parent = nullptr);
    void reload();
    const std::vector<deviations::ReportMapping> &mappings() const { return maps_; }
    void setEditable(bool on) { editable_ = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A summary column's CODE (0 or empty: none).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    deviations::AbsenceTypeService &service_;
    Interaction &ui_;
    std::vector<deviations::ReportMapping> maps_;
    std::vector<deviations::TypeMapping> rows_;
    bool editable_ = false;
};

class TFTipeAbs : public QDialog {
    Q_OBJECT
public:
    TFTipeAbs(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    AbsenceTypeModel *typeModel() const { return types_; }
    AbsenceMappingModel *mappingModel() const { return mapping_; }
    QTableView *typeView() const { return typeView_; }
    QTabWidget *pages() const { return pages_; }
    QAction *addAction_() const { return add_; }
    QAction *deleteAction() const { return delete_; }
    QAction *saveAction() const { return save_; }
    QAction *cancelAction() const { return cancel_; }

    void done(int result) override;

public slots:
    void addType();
    void deleteType();
    bool post();
    void cancel();
    void reload();

private:
    void updateActions();
    void select(int code);

    Interaction &ui_;
    deviations::AbsenceTypeService service_;
    QTabWidget *pages_;
    AbsenceTypeModel *types_;
    AbsenceMappingModel *mapping_;
    QTableView *typeView_, *mappingView_;
    QAction *add_, *delete_, *save_, *cancel_;
    bool moving_ = false;
};

} // namespace tabu::ui
