/*
 * Shows and edits exception types in a two-page dialog. AbsenceTypeModel holds the directory rows
 * and marks one row pending when it is edited or appended. TFTipeAbs saves that row through
 * AbsenceTypeService when the user saves, moves to another row, switches to the mapping page or
 * closes the dialog, and rereads the whole list after each save or delete. AbsenceMappingModel
 * lists, for each type, the summary column chosen in each report layout, and stores each change at
 * once through the same service; MappingDelegate's combo box edits it. The moving_ flag keeps the
 * row-change handler from reacting to selections the window makes itself.
 */
#include "deviations/ui/absencetypeswindow.h"

#include "core/ui/placement.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

constexpr int kHelpContext = 123;

// Maps a flag column to its field by reference, so data reads and setData writes through the same
// switch; any column past PDay, InRep included, yields inRep.
bool &flagOf(deviations::AbsenceType &t, int column)
{
    switch (column) {
    case AbsenceTypeModel::WTime:
        return t.wTime;
    case AbsenceTypeModel::WDay:
        return t.wDay;
    case AbsenceTypeModel::PDay:
        return t.pDay;
    default:
        return t.inRep;
    }
}

// The mapping cells pick a summary column of their report.
class MappingDelegate : public QStyledItemDelegate {
public:
    MappingDelegate(AbsenceMappingModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    // Lists a blank item with data 0, meaning no column, then the choices of the layout behind
    // this column (column 1 is layout 0); a column past the last layout gets only the blank item.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *c = new QComboBox(parent);
        c->addItem(QString(), 0);
        const size_t m = size_t(index.column() - 1);
        if (m < model_->mappings().size())
            for (const auto &choice : model_->mappings()[m].choices)
                c->addItem(choice.second, choice.first);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        // findData gives -1 when the stored code is not among the choices; that case and code 0
        // both select the blank item.
        c->setCurrentIndex(std::max(0, c->findData(index.data(Qt::UserRole).toInt())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Passes the chosen code, 0 for the blank item, which AbsenceMappingModel::setData stores
        // as no mapping.
        model->setData(index, static_cast<QComboBox *>(editor)->currentData());
    }

private:
    AbsenceMappingModel *model_;
};

} // namespace

// ---- directory model

void AbsenceTypeModel::setRows(std::vector<deviations::AbsenceType> rows)
{
    // A reset drops the pending mark, so an unsaved edit or new row vanishes with the old rows.
    beginResetModel();
    rows_ = std::move(rows);
    pending_ = -1;
    endResetModel();
}

int AbsenceTypeModel::appendRow()
{
    // The new row goes at the end and becomes the only pending row.
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.push_back(deviations::AbsenceType{}); // new types: "0", "0", "0" and "1"
    endInsertRows();
    pending_ = row;
    return row;
}

int AbsenceTypeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AbsenceTypeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AbsenceTypeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    // Copied because flagOf needs a non-const reference and this method is const.
    auto t = rows_[size_t(index.row())];
    // Flag columns answer only the check-state role; the two name columns answer only the display
    // and edit roles.
    if (index.column() >= WTime) {
        if (role == Qt::CheckStateRole)
            return flagOf(t, index.column()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return index.column() == ShortName ? t.naimK : t.naimD;
}

QVariant AbsenceTypeModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t *const titles[] = {u"Краткое наименование",   u"Полное наименование",
                                             u"Считать отрабо- танным", u"Учитывать в выходные",
                                             u"Учитывать в праздники",  u"Выводить в суточный рапорт"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

Qt::ItemFlags AbsenceTypeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!editable_ || !index.isValid())
        return f;
    // Check boxes and editable names are offered only while the model is editable; otherwise the
    // default flags come back unchanged.
    return index.column() >= WTime ? f | Qt::ItemIsUserCheckable : f | Qt::ItemIsEditable;
}

bool AbsenceTypeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!editable_ || !index.isValid() || index.row() >= int(rows_.size()))
        return false;
    auto &t = rows_[size_t(index.row())];
    if (index.column() >= WTime) {
        if (role != Qt::CheckStateRole)
            return false;
        // The view sends the check state as an int; anything but Qt::Checked clears the flag.
        flagOf(t, index.column()) = value.toInt() == Qt::Checked;
    } else {
        if (role != Qt::EditRole)
            return false;
        (index.column() == ShortName ? t.naimK : t.naimD) = value.toString();
    }
    // Any accepted change, flag or name, makes this row the pending one; the window refreshes Save
    // and Cancel from dataChanged.
    pending_ = index.row();
    emit dataChanged(index, index);
    return true;
}

// ---- mapping model

AbsenceMappingModel::AbsenceMappingModel(deviations::AbsenceTypeService &service, Interaction &ui, QObject *parent)
    : QAbstractTableModel(parent), service_(service), ui_(ui)
{
}

void AbsenceMappingModel::reload()
{
    // Both lists are cleared first, so a failed read leaves an empty table rather than stale rows.
    beginResetModel();
    maps_.clear();
    rows_.clear();
    guarded(ui_, QStringLiteral("чтении отображения в отчетах"), [&] {
        maps_ = service_.mappings();
        rows_ = service_.mappingRows(maps_);
    });
    endResetModel();
}

int AbsenceMappingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AbsenceMappingModel::columnCount(const QModelIndex &parent) const
{
    // One column for the type's full name, then one per report layout.
    return parent.isValid() ? 0 : 1 + int(maps_.size());
}

QVariant AbsenceMappingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const auto &r = rows_[size_t(index.row())];
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(r.naimD) : QVariant();
    const size_t m = size_t(index.column() - 1);
    // A row holding fewer values than there are layouts shows the extra cells as unmapped.
    const std::optional<int> v = m < r.values.size() ? r.values[m] : std::nullopt;
    // Qt::UserRole gives the delegate the raw code, 0 when unmapped.
    if (role == Qt::UserRole)
        return v.value_or(0);
    if (role != Qt::DisplayRole || !v)
        return {};
    for (const auto &c : maps_[m].choices)
        if (c.first == *v)
            return c.second;
    // A code not among the layout's choices is shown as its number.
    return QString::number(*v);
}

QVariant AbsenceMappingModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return QStringLiteral("Тип исключения");
    // Sections past the last layout have no title.
    return size_t(section - 1) < maps_.size() ? maps_[size_t(section - 1)].title() : QVariant();
}

Qt::ItemFlags AbsenceMappingModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_ && index.isValid() && index.column() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool AbsenceMappingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Column 0 holds the type name and is never written.
    if (!editable_ || role != Qt::EditRole || !index.isValid() || index.column() == 0
        || index.row() >= int(rows_.size()))
        return false;
    const size_t m = size_t(index.column() - 1);
    auto &r = rows_[size_t(index.row())];
    const int v = value.toInt();
    // 0 means no mapping and is stored as an empty optional.
    const std::optional<int> wanted = v ? std::optional<int>(v) : std::nullopt;
    const bool ok = guarded(ui_, QStringLiteral("сохранении отображения в отчетах"),
                            [&] { service_.setMapping(r.code, maps_[m].column, wanted); });
    // When the store fails the cached values stay as they were, so the cell keeps its old choice.
    if (!ok)
        return false;
    // Every layout that names the same column shows the new value.
    for (size_t i = 0; i < maps_.size(); ++i)
        if (maps_[i].column == maps_[m].column)
            r.values[i] = wanted;
    // The whole row's mapping cells are refreshed because other layouts may have changed as well;
    // for example, when layouts 0 and 2 name the same column, editing view column 1 also changes
    // view column 3.
    emit dataChanged(this->index(index.row(), 1), this->index(index.row(), columnCount() - 1));
    return true;
}

// ---- window

TFTipeAbs::TFTipeAbs(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), ui_(ui), service_(s)
{
    setObjectName(QStringLiteral("TFTipeAbs"));
    setWindowTitle(QStringLiteral("Типы исключений из рабочих графиков"));
    setProperty("helpContext", kHelpContext);
    resize(900, 480);
    // Editing rights are read once here; without them neither table opens editors and the Изменить
    // action stays disabled.
    const bool edit = service_.canEdit();
    auto *l = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    l->addWidget(pages_, 1);

    // The directory.
    auto *page = new QWidget(pages_);
    auto *pl = new QVBoxLayout(page);
    auto *bar = new QToolBar(page);
    // Each toolbar action gets its text as object name and is connected to the given slot or
    // lambda.
    auto action = [&](const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    typeView_ = new QTableView(page);
    // Moves to a row in range and keeps the current column; targets out of range, such as -1 from
    // the first row or rowCount from the last, are ignored.
    auto go = [this](int row) {
        if (row >= 0 && row < types_->rowCount())
            typeView_->setCurrentIndex(
                types_->index(row, typeView_->currentIndex().isValid() ? typeView_->currentIndex().column() : 0));
    };
    action(QStringLiteral("Первая"), [go] { go(0); });
    action(QStringLiteral("Предыдущая"), [this, go] { go(typeView_->currentIndex().row() - 1); });
    action(QStringLiteral("Следующая"), [this, go] { go(typeView_->currentIndex().row() + 1); });
    action(QStringLiteral("Последняя"), [this, go] { go(types_->rowCount() - 1); });
    add_ = action(QStringLiteral("Добавить"), &TFTipeAbs::addType);
    delete_ = action(QStringLiteral("Удалить"), &TFTipeAbs::deleteType);
    action(QStringLiteral("Изменить"), [this] {
        if (typeView_->currentIndex().isValid())
            typeView_->edit(typeView_->currentIndex());
    })->setEnabled(edit);
    save_ = action(QStringLiteral("Сохранить"), [this] { post(); });
    cancel_ = action(QStringLiteral("Отменить"), &TFTipeAbs::cancel);
    pl->addWidget(bar);
    // The type model is parented to its view and lives as long as it.
    types_ = new AbsenceTypeModel(typeView_);
    types_->setEditable(edit);
    typeView_->setModel(types_);
    typeView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    typeView_->setSelectionMode(QAbstractItemView::SingleSelection);
    typeView_->verticalHeader()->hide();
    typeView_->horizontalHeader()->setSectionResizeMode(AbsenceTypeModel::FullName, QHeaderView::Stretch);
    if (!edit)
        typeView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(typeView_, 1);
    pages_->addTab(page, QStringLiteral("Справочник типов исключений"));

    // The mapping.
    mappingView_ = new QTableView(pages_);
    // Shares this window's service, so mapping changes are stored through the same session.
    mapping_ = new AbsenceMappingModel(service_, ui, mappingView_);
    mapping_->setEditable(edit);
    mappingView_->setModel(mapping_);
    mappingView_->setItemDelegate(new MappingDelegate(mapping_, mappingView_));
    mappingView_->verticalHeader()->hide();
    if (!edit)
        mappingView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages_->addTab(mappingView_, QStringLiteral("Отображение в отчетах"));

    // Action states follow every cell change, since setData is what marks a row pending.
    connect(types_, &QAbstractItemModel::dataChanged, this, &TFTipeAbs::updateActions);
    connect(typeView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                const int pending = types_->pendingRow();
                // Acts only when the current row leaves the pending row for a different row, and
                // never while the window moves the selection itself.
                if (moving_ || pending < 0 || !before.isValid() || before.row() != pending || now.row() == pending)
                    return;
                moving_ = true;
                // The target is remembered by code because post rereads the list and row numbers
                // may change; an invalid target gives 0.
                const int code = now.isValid() ? types_->rows()[size_t(now.row())].code : 0;
                // After a save the target row is selected again; after a refused save the pending
                // row is made current again, so the user stays on it.
                if (post())
                    select(code);
                else
                    typeView_->setCurrentIndex(types_->index(types_->pendingRow(), 0));
                moving_ = false;
            });
    // The mapping page shows the names as saved.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) {
        // Leaving for the mapping page first saves a pending type; if that fails the directory
        // page is shown again, which re-enters this handler with index 0 and does nothing.
        if (i == 1) {
            if (types_->pendingRow() >= 0 && !post()) {
                pages_->setCurrentIndex(0);
                return;
            }
            mapping_->reload();
        }
    });
    // Both pages are filled once at start.
    reload();
    mapping_->reload();
    if (s.ini)
        rememberPlacement(this, *s.ini);
}

void TFTipeAbs::reload()
{
    std::vector<deviations::AbsenceType> rows;
    // If reading fails, rows stays empty and the table is cleared.
    guarded(ui_, QStringLiteral("чтении типов исключений"), [&] { rows = service_.types(); });
    // moving_ keeps the row-change handler from taking the reset and the first-row selection for
    // the user leaving a pending row.
    moving_ = true;
    types_->setRows(std::move(rows));
    if (types_->rowCount())
        typeView_->setCurrentIndex(types_->index(0, 0));
    moving_ = false;
    updateActions();
}

void TFTipeAbs::select(int code)
{
    // Each row with the code becomes current in turn, so with duplicates the last one wins; an
    // unlisted code leaves the selection as it is.
    for (size_t i = 0; i < types_->rows().size(); ++i)
        if (types_->rows()[i].code == code)
            typeView_->setCurrentIndex(types_->index(int(i), 0));
}

void TFTipeAbs::updateActions()
{
    const bool edit = service_.canEdit();
    const bool pending = types_->pendingRow() >= 0;
    add_->setEnabled(edit);
    // Delete needs at least one row; Save and Cancel need a pending row.
    delete_->setEnabled(edit && types_->rowCount() > 0);
    save_->setEnabled(edit && pending);
    cancel_->setEnabled(edit && pending);
}

void TFTipeAbs::addType()
{
    // Only one row can be pending, so a pending one is saved first, and a refused save stops the
    // add.
    if (types_->pendingRow() >= 0 && !post())
        return;
    // The new row is made current under moving_, so the handler does not try to save it right
    // away.
    moving_ = true;
    const int row = types_->appendRow();
    typeView_->setCurrentIndex(types_->index(row, 0));
    moving_ = false;
    updateActions();
}

bool TFTipeAbs::post()
{
    // With nothing pending, post succeeds at once.
    const int row = types_->pendingRow();
    if (row < 0)
        return true;
    // Moving focus to the view closes an open cell editor, which commits its text to the model
    // before the row is read.
    typeView_->setFocus();
    deviations::AbsenceType stored;
    // A refused or failed save returns false and keeps the row pending.
    if (!guarded(ui_, QStringLiteral("сохранении типа исключения"),
                 [&] { stored = service_.save(types_->rows()[size_t(row)]); }))
        return false;
    // Reloaded so that a new type shows the code the database gave it.
    const bool was = moving_;
    reload();
    moving_ = true;
    // Under moving_, so selecting the stored row does not re-enter the handler.
    select(stored.code);
    moving_ = was;
    return true;
}

void TFTipeAbs::cancel()
{
    // Rereading the directory drops the pending edit, including an appended row not yet saved.
    reload();
}

void TFTipeAbs::deleteType()
{
    const QModelIndex i = typeView_->currentIndex();
    if (!i.isValid())
        return;
    const int code = types_->rows()[size_t(i.row())].code;
    // Code 0 marks a row not yet in the database; deleting it only drops it.
    if (code == 0) {
        cancel();
        return;
    }
    bool removed = false;
    // The list is reread only when remove reports that the type was removed.
    guarded(ui_, QStringLiteral("удалении типа исключения"), [&] { removed = service_.remove(code, ui_); });
    if (removed)
        reload();
}

void TFTipeAbs::done(int result)
{
    // With a pending row the user is asked whether to save; yes with a refused save keeps the
    // dialog open, no closes it and drops the edit.
    if (types_->pendingRow() >= 0) {
        if (ui_.confirm(QStringLiteral("Сохранить изменения?"))) {
            if (!post())
                return;
        }
    }
    QDialog::done(result);
}

} // namespace tabu::ui
