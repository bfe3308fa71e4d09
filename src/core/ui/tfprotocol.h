#pragma once

#include "core/protocollog.h"
#include "core/session.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QTableView;

#include "base/interaction.h"

namespace tabu::ui {

class TFProtoFilter;

// The rows of the protocol list. Only the comment can be edited; an edit is handed to
// the window, which stores it.
class TFProtocolModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Event, Object, Comment, Operator, Computer, Nick, ColumnCount };

    explicit TFProtocolModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setRows(std::vector<core::ProtocolRow> rows);
    const std::vector<core::ProtocolRow> &rows() const { return rows_; }
    void setCommentEditable(bool on) { editable_ = on; }
    void setComment(int row, const QString &text);

    // The sortable column behind a grid column, if any.
    static std::optional<core::ProtoSortColumn> sortColumn(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // The user finished typing a comment into a row.
    void commentEdited(int row, const QString &text);

private:
    std::vector<core::ProtocolRow> rows_;
    bool editable_ = false;
};

// "Протокол работы с программой": the work protocol with its filter, sort order and
// spreadsheet export. Opens maximised; exec() runs the filter first, as the window
// opens. Without right "P" the list stays empty and its commands are hidden.
class TFProtocol : public QDialog {
    Q_OBJECT
public:
    TFProtocol(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~TFProtocol() override;

    // Shows the filter, then the window (a cancelled first filter leaves the list empty).
    int exec() override;

    // " Фильтр " / "Установить" (F9): the filter dialog; on OK the list is reloaded.
    bool setFilter();
    // Applies a filter without the dialog: the list is reloaded. Throws UserError for a
    // wrong filter.
    void applyFilter(const core::ProtocolSelection &selection);
    // "Отменить" (F10): back to the whole protocol; nothing happens before a filter was set.
    void cancelFilter();
    // " Сортировка ": the sort dialog; on OK with a choice the list is reloaded.
    bool chooseOrder();
    void setOrder(const core::ProtocolOrder &order);
    // " Отчет ": writes the list into a workbook in the report folder and offers to open
    // it; returns the file's path (empty when nothing was written).
    QString exportReport();

    bool isFiltered() const { return selection_ && selection_->filtered; }
    bool isListOpen() const { return selection_.has_value(); }
    const core::ProtocolOrder &order() const { return order_; }
    TFProtocolModel *model() const { return model_; }
    QTableView *view() const { return view_; }
    TFProtoFilter *filterDialog() const { return filter_; }
    QAction *filterAction() const { return aFilter_; }
    QAction *cancelFilterAction() const { return aCancel_; }
    QAction *sortAction() const { return aSort_; }
    QAction *reportAction() const { return aReport_; }

    // Whether exportReport() asks to open the written file (on by default).
    void setOfferToOpen(bool on) { offerToOpen_ = on; }

private:
    void reload();
    void saveComment(int row, const QString &text);
    void updateStatus();

    core::Session &s_;
    core::ProtocolLog log_;
    bool canView_;
    std::optional<core::ProtocolSelection> selection_;   // nullopt: the list is closed
    core::ProtocolOrder order_;
    TFProtocolModel *model_;
    QTableView *view_;
    QLabel *status_;
    TFProtoFilter *filter_;
    QAction *aFilter_, *aCancel_, *aSort_, *aReport_, *aExit_;
    Interaction &ui_;
    bool offerToOpen_ = true;
};

} // namespace tabu::ui
