/*
 * Implements the work-protocol window and its table model. TFProtocol keeps the current selection
 * (nullopt while no filter has been set) and the sort order. Every change to either goes through
 * reload(), which asks core::ProtocolLog for rows and replaces the model's contents wholesale;
 * updateStatus() then refreshes the status line and the cancel command. The model only displays
 * rows: a comment edit is emitted as commentEdited, saved by the window through the log, and
 * written back into the model only after the save. Without right "P", every command except exit is
 * hidden and disabled, and exec() skips the filter.
 */
#include "core/ui/tfprotocol.h"

#include "base/errors.h"
#include "core/protocolexport.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/tfprotofilter.h"
#include "core/ui/tfprotosort.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tabu::ui {

// ---- TFProtocolModel ----

void TFProtocolModel::setRows(std::vector<core::ProtocolRow> rows)
{
    // A full reset tells attached views to drop their old indices and ask again for the row count,
    // which may have changed.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TFProtocolModel::setComment(int row, const QString &text)
{
    // Rows outside the list are ignored.
    if (row < 0 || row >= int(rows_.size()))
        return;
    rows_[size_t(row)].comment = text;
    // Only the comment cell of that row is reported as changed, so the view repaints just that
    // cell.
    const QModelIndex i = index(row, Comment);
    emit dataChanged(i, i);
}

// Comment and Computer have no sort column and give nullopt, so a click on their titles changes
// nothing.
std::optional<core::ProtoSortColumn> TFProtocolModel::sortColumn(int column)
{
    switch (column) {
    case Date: return core::ProtoSortColumn::Date;
    case Event: return core::ProtoSortColumn::Event;
    case Object: return core::ProtoSortColumn::Object;
    case Operator: return core::ProtoSortColumn::Operator;
    case Nick: return core::ProtoSortColumn::Nick;
    default: return std::nullopt;
    }
}

int TFProtocolModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no rows and no columns.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TFProtocolModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFProtocolModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const core::ProtocolRow &r = rows_[size_t(index.row())];
    // The tooltip repeats the cell text, so a value cut off by the column width can still be read
    // in full.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        // Day, month, two-digit year, then hours and minutes.
        case Date: return r.when.toString(u"dd.MM.yy hh:mm");
        case Event: return r.eventText;
        case Object: return r.object;
        case Comment: return r.comment;
        case Operator: return r.operatorName;
        case Computer: return r.computer;
        case Nick: return r.nick;
        default: break;
        }
    }
    return {};
}

QVariant TFProtocolModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and every role other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Date: return QStringLiteral("Дата");
    case Event: return QStringLiteral("Событие");
    case Object: return QStringLiteral("С чем или кем связано");
    case Comment: return QStringLiteral("Комментарий");
    case Operator: return QStringLiteral("ФИО оператора");
    case Computer: return QStringLiteral("Имя компьютера в сети");
    case Nick: return QStringLiteral("Имя оператора в системе");
    default: return {};
    }
}

Qt::ItemFlags TFProtocolModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the comment column becomes editable, and only when the window has turned editing on.
    if (editable_ && index.column() == Comment)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TFProtocolModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The model never stores the text itself. It only hands the edit on, and setComment() later
    // applies it once the window has saved it.
    if (!editable_ || role != Qt::EditRole || index.column() != Comment || index.row() >= int(rows_.size()))
        return false;
    const QString text = value.toString();
    // Text left unchanged returns false and emits nothing, so no save happens.
    if (text == rows_[size_t(index.row())].comment)
        return false;
    emit commentEdited(index.row(), text);
    return true;
}

// ---- TFProtocol ----

TFProtocol::TFProtocol(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent),
      s_(session),
      log_(session),
      canView_(session.keeper.hasRight(u'P')),
      ui_(ui)
{
    setObjectName(QStringLiteral("TFProtocol"));
    setWindowTitle(QStringLiteral("Протокол работы с программой"));
    // Adds minimise and maximise buttons to the dialog's frame.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    tfproto::setHelpContext(this, 158);
    resize(1100, 650);

    // The menu's commands; the tool bar repeats them with icons and longer captions.
    aFilter_ = new QAction(QStringLiteral("Установить"), this);
    aFilter_->setShortcut(Qt::Key_F9);
    aCancel_ = new QAction(QStringLiteral("Отменить"), this);
    aCancel_->setShortcut(Qt::Key_F10);
    aSort_ = new QAction(QStringLiteral(" Сортировка "), this);
    aReport_ = new QAction(QStringLiteral(" Отчет "), this);
    aExit_ = new QAction(QStringLiteral(" Выход "), this);
    // With window-wide shortcuts, F9 and F10 work from anywhere in this window, including the
    // table.
    for (QAction *a : {aFilter_, aCancel_, aSort_, aReport_, aExit_})
        a->setShortcutContext(Qt::WindowShortcut);
    // The lambdas drop the bool results, which only callers that use these methods directly need.
    connect(aFilter_, &QAction::triggered, this, [this] { setFilter(); });
    connect(aCancel_, &QAction::triggered, this, &TFProtocol::cancelFilter);
    connect(aSort_, &QAction::triggered, this, [this] { chooseOrder(); });
    connect(aReport_, &QAction::triggered, this, [this] { exportReport(); });
    connect(aExit_, &QAction::triggered, this, &QDialog::accept);

    auto *menu = new QMenuBar(this);
    QMenu *filterMenu = menu->addMenu(QStringLiteral(" Фильтр "));
    filterMenu->addAction(aFilter_);
    filterMenu->addAction(aCancel_);
    menu->addAction(aSort_);
    menu->addAction(aReport_);
    menu->addAction(aExit_);

    QStyle *st = style();
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A tool-bar button only triggers its menu command and copies the command's enabled and
    // visible state whenever it changes. Hiding the commands further down therefore hides the
    // buttons as well.
    auto repeat = [&](QAction *command, QStyle::StandardPixmap icon, const QString &text) {
        auto *a = new QAction(st->standardIcon(icon), text, tools);
        connect(a, &QAction::triggered, command, &QAction::trigger);
        connect(command, &QAction::changed, a, [a, command] {
            a->setEnabled(command->isEnabled());
            a->setVisible(command->isVisible());
        });
        tools->addAction(a);
    };
    repeat(aSort_, QStyle::SP_ArrowDown, QStringLiteral("Порядок сортировки"));
    tools->addSeparator();
    repeat(aFilter_, QStyle::SP_FileDialogContentsView, QStringLiteral("Установить фильтр"));
    repeat(aCancel_, QStyle::SP_DialogResetButton, QStringLiteral("Отменить фильтр"));
    tools->addSeparator();
    repeat(aReport_, QStyle::SP_DialogSaveButton, QStringLiteral("Создать отчет в формате MSExcel"));
    tools->addSeparator();
    repeat(aExit_, QStyle::SP_DialogCloseButton, QStringLiteral("Выход"));

    model_ = new TFProtocolModel(this);
    model_->setCommentEditable(canView_);
    connect(model_, &TFProtocolModel::commentEdited, this, &TFProtocol::saveComment);
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // Each row is one line of text plus 8 pixels.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->verticalHeader()->hide();
    QHeaderView *head = view_->horizontalHeader();
    // Titles take up to three lines.
    head->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    // Leaves room for three wrapped title lines plus 8 pixels.
    head->setMinimumHeight(head->fontMetrics().height() * 3 + 8);
    // Without right "P", clicking a title does nothing.
    head->setSectionsClickable(canView_);
    head->setStretchLastSection(false);
    const int cw = view_->fontMetrics().averageCharWidth();
    // Widths in average characters, in column order. With a character width of 7, the date column
    // gets 16*7+12 = 124 pixels. The object column is then stretched to take the remaining space.
    const int widths[TFProtocolModel::ColumnCount] = {16, 40, 40, 30, 32, 18, 18};
    for (int c = 0; c < TFProtocolModel::ColumnCount; ++c)
        view_->setColumnWidth(c, widths[c] * cw + 12);
    head->setSectionResizeMode(TFProtocolModel::Object, QHeaderView::Stretch);
    // A click on a title orders the list by that column.
    connect(head, &QHeaderView::sectionClicked, this, [this](int section) {
        // A click replaces the whole order with that single column. Titles without a sort column
        // are ignored.
        if (const auto c = TFProtocolModel::sortColumn(section))
            setOrder(core::ProtocolOrder({*c}));
    });

    status_ = new QLabel(this);
    status_->setContentsMargins(4, 2, 4, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu);
    layout->addWidget(tools);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);

    // Created once and reused by every setFilter() call.
    filter_ = new TFProtoFilter(s_, ui_, this);

    if (!canView_) {
        // Without the right only the exit remains.
        for (QAction *a : {aFilter_, aCancel_, aSort_, aReport_}) {
            a->setVisible(false);
            a->setEnabled(false);
        }
        // Hides the whole " Фильтр " submenu, not only its two commands.
        filterMenu->menuAction()->setVisible(false);
    }
    // Runs before any filter is set, so the status line shows the hint, or the missing right, from
    // the start.
    updateStatus();
    rememberPlacement(this, *s_.ini);
    // Set last, after rememberPlacement, so the window opens maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFProtocol::~TFProtocol() = default;

int TFProtocol::exec()
{
    // A cancelled first filter leaves selection_ empty, so the window opens with an empty list and
    // a hint to press F9.
    if (canView_)
        setFilter();
    return QDialog::exec();
}

bool TFProtocol::setFilter()
{
    if (!canView_)
        return false;
    // Accepted without a selection counts as cancelled: the current list stays as it is.
    if (filter_->exec() != QDialog::Accepted || !filter_->selection())
        return false;
    applyFilter(*filter_->selection());
    return true;
}

void TFProtocol::applyFilter(const core::ProtocolSelection &selection)
{
    selection_ = selection;
    reload();
}

void TFProtocol::cancelFilter()
{
    // Before any filter, or when the list is already unfiltered, there is nothing to cancel.
    // Otherwise, ProtocolSelection::everything keeps the list open but unfiltered.
    if (!isFiltered())
        return;
    selection_ = core::ProtocolSelection::everything(*s_.clock);
    reload();
}

bool TFProtocol::chooseOrder()
{
    if (!canView_)
        return false;
    TFProtoSort dlg(s_, order_, this);
    // Accepted without a choice leaves the order unchanged.
    if (dlg.exec() != QDialog::Accepted || !dlg.hasChoice())
        return false;
    setOrder(dlg.order());
    return true;
}

void TFProtocol::setOrder(const core::ProtocolOrder &order)
{
    order_ = order;
    // While the list is closed, the order is only stored and is used by the next load.
    if (selection_)
        reload();
}

void TFProtocol::reload()
{
    // A closed list always shows no rows.
    if (!selection_) {
        model_->setRows({});
        updateStatus();
        return;
    }
    // On success, the loaded rows replace the model's rows inside the lambda.
    const bool read = guarded(ui_, QStringLiteral("чтении протокола"), [this] {
        BusyCursor busy;
        model_->setRows(log_.load(*selection_, order_));
    });
    if (!read)
        model_->setRows({});
    updateStatus();
}

void TFProtocol::saveComment(int row, const QString &text)
{
    guarded(ui_, QStringLiteral("сохранении комментария"), [&] {
        BusyCursor busy;
        // row comes from setData(), which has already checked it against the list. The log is
        // written first; the model is updated only if the lambda reaches this point, and it keeps
        // at most kComment characters of the text.
        log_.setComment(model_->rows()[size_t(row)].code, text);
        model_->setComment(row, text.left(core::protocol_len::kComment));
    });
}

QString TFProtocol::exportReport()
{
    if (!canView_)
        return {};
    QString path;
    // Repainted at once because the export keeps the event loop busy until it ends.
    status_->setText(QStringLiteral("Идет построение отчета ..."));
    status_->repaint();
    const bool written = guarded(ui_, QStringLiteral("построении отчета"), [&] {
        BusyCursor busy;
        // With no filter set, a default selection is passed along with the rows.
        const core::ProtocolSelection sel = selection_.value_or(core::ProtocolSelection());
        path = core::exportProtocol(s_, ui_, model_->rows(), sel);
    });
    updateStatus();
    if (!written || path.isEmpty()) // failed, or the user kept an existing file
        return {};
    // With setOfferToOpen(false), the path is returned without asking.
    if (offerToOpen_
        && ui_.confirm(QStringLiteral("Отчет сохранен в файл\n") + path + QStringLiteral("\n\nОткрыть его?")))
        openWithDesktop(ui_, path);
    return path;
}

void TFProtocol::updateStatus()
{
    // Cancel is enabled only with right "P" and a filter in force.
    aCancel_->setEnabled(canView_ && isFiltered());
    if (!canView_) {
        status_->setText(QStringLiteral("Нет права на просмотр протокола работы с программой."));
        return;
    }
    if (!selection_) {
        status_->setText(QStringLiteral("Фильтр не задан: установите фильтр (F9)."));
        return;
    }
    // The count is the number of rows in the model, which may be 0 after a failed read.
    QString text = QStringLiteral("Записей: %1").arg(model_->rowCount());
    if (isFiltered())
        text += QStringLiteral("   Фильтр установлен");
    status_->setText(text);
}

} // namespace tabu::ui
