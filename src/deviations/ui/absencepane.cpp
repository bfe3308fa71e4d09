/*
 * Lists one employee's absences for a period in an editable table and saves them one row at a
 * time. AbsenceModel holds the rows and marks at most one of them as pending (the row just
 * appended or last edited), emitting pendingChanged so the pane can enable Save and Cancel.
 * TypeDelegate lets the type column be picked by code from the model's type list. The pane saves
 * the pending row through the service when the user leaves it, presses Save, adds another row or
 * agrees in settlePending; a successful save or delete reloads everything from the service and
 * emits saved. moving_ keeps the current-row handler from reacting to index changes the pane makes
 * itself.
 */
#include "deviations/ui/absencepane.h"

#include "core/ui/widgetinteraction.h"
#include "deviations/absenceimport.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// The type column picks from the type directory by full name.
class TypeDelegate : public QStyledItemDelegate {
public:
    TypeDelegate(AbsenceModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

    // Only the type column gets a combo box; each item shows the type's full name and carries its
    // code as item data, so the editor reads and writes codes, not names.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != AbsenceModel::TypeColumn)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *c = new QComboBox(parent);
        for (const auto &t : model_->types())
            c->addItem(t.naimD, t.code);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            // The model answers Qt::UserRole on the type column with the row's type code; findData
            // gives -1 for a code not in the list, which leaves the combo with no selection.
            c->setCurrentIndex(c->findData(index.data(Qt::UserRole)));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            // Passes the code rather than the display text, which AbsenceModel::setData takes
            // directly. With nothing selected, the invalid value fails its toInt check and falls
            // through to matching by name.
            model->setData(index, c->currentData());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    AbsenceModel *model_;
};

} // namespace

// ---- model

AbsenceModel::AbsenceModel(Interaction &ui, QObject *parent) : QAbstractTableModel(parent), ui_(ui) {}

// Replacing the rows drops the pending mark, so unsaved edits are discarded; pendingChanged comes
// after the reset so the pane's actions see the new state.
void AbsenceModel::setRows(std::vector<deviations::Absence> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    pending_ = -1;
    endResetModel();
    emit pendingChanged();
}

// The appended row becomes the pending one at once: it exists only here until post saves it.
int AbsenceModel::appendRow(const deviations::Absence &a)
{
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.push_back(a);
    endInsertRows();
    pending_ = row;
    emit pendingChanged();
    return row;
}

int AbsenceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AbsenceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AbsenceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const deviations::Absence &a = rows_[size_t(index.row())];
    if (role == Qt::UserRole && index.column() == TypeColumn)
        return a.type;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case TypeColumn:
        // Shows the directory's full name for the code; a code missing from the loaded types falls
        // back to the name stored with the absence.
        for (const auto &t : types_)
            if (t.code == a.type)
                return t.naimD;
        return a.typeName;
    case StartColumn:
        // A start not after the default Moment is shown blank, as for a fresh row whose start was
        // never set.
        return a.start > Moment() ? a.start.toShortDate() : QString();
    case EndColumn:
        return a.end ? a.end->toShortDate() : QString();
    case CommentColumn:
        return a.comment;
    }
    return {};
}

QVariant AbsenceModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t *const titles[] = {u"Тип", u"Начало", u"Конец", u"Комментарий"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

Qt::ItemFlags AbsenceModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_ && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool AbsenceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The row is edited on a copy and written back only once the value is accepted, so a refused
    // entry leaves the row as it was and does not make it pending.
    if (!editable_ || role != Qt::EditRole || !index.isValid() || index.row() >= int(rows_.size()))
        return false;
    deviations::Absence a = rows_[size_t(index.row())];
    switch (index.column()) {
    case TypeColumn: {
        bool ok = false;
        // An integer is taken as a code, as the delegate sends; otherwise the text is matched
        // against full names, the last match winning. Code 0 means no match and refuses the edit.
        int code = value.toInt(&ok);
        if (!ok) {
            code = 0;
            for (const auto &t : types_)
                if (t.naimD == value.toString())
                    code = t.code;
        }
        if (!code)
            return false;
        a.type = code;
        break;
    }
    case StartColumn:
    case EndColumn: {
        const QString text = value.toString().trimmed();
        // Clearing the end cell makes the absence open-ended; an empty start is not special-cased
        // and goes on to parseDay like any other text.
        if (text.isEmpty() && index.column() == EndColumn) {
            a.end = std::nullopt;
            break;
        }
        const auto day = deviations::parseDay(text);
        if (!day) {
            ui_.error(QStringLiteral("'") + text + QStringLiteral("' - неверная дата"));
            return false;
        }
        (index.column() == StartColumn ? a.start : a.end.emplace()) = *day;
        break;
    }
    case CommentColumn:
        a.comment = value.toString();
        break;
    default:
        return false;
    }
    rows_[size_t(index.row())] = a;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    // The model keeps a single pending index; editing another row moves the mark there.
    if (pending_ != index.row()) {
        pending_ = index.row();
        emit pendingChanged();
    }
    return true;
}

// ---- pane

AbsencePane::AbsencePane(core::Session &s, Interaction &ui, QWidget *parent)
    : QWidget(parent), s_(s), ui_(ui), service_(s)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    // Each action's object name is its text, so it can be found by name.
    auto action = [&](const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    first_ = action(QStringLiteral("Первая"), [this] {
        if (model_->rowCount())
            view_->setCurrentIndex(model_->index(0, 0));
    });
    last_ = action(QStringLiteral("Последняя"), [this] {
        if (model_->rowCount())
            view_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    });
    add_ = action(QStringLiteral("Добавить"), &AbsencePane::addAbsence);
    delete_ = action(QStringLiteral("Удалить"), &AbsencePane::deleteAbsence);
    edit_ = action(QStringLiteral("Изменить"), &AbsencePane::editCurrent);
    save_ = action(QStringLiteral("Сохранить"), [this] { post(); });
    cancel_ = action(QStringLiteral("Отменить"), &AbsencePane::cancel);
    l->addWidget(bar);

    view_ = new QTableView(this);
    model_ = new AbsenceModel(ui, view_);
    model_->setEditable(service_.canEdit());
    view_->setModel(model_);
    view_->setItemDelegate(new TypeDelegate(model_, view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setEditTriggers(service_.canEdit() ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                    | QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
    l->addWidget(view_, 1);

    connect(model_, &AbsenceModel::pendingChanged, this, &AbsencePane::updateActions);
    // Leaving a pending row saves it; a refused save brings the user back to it.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                // Acts only when the current row leaves the pending row for a different one;
                // moving_ skips moves made by the pane itself and the jump back below.
                const int pending = model_->pendingRow();
                if (moving_ || pending < 0 || !before.isValid() || before.row() != pending || now.row() == pending)
                    return;
                moving_ = true;
                // The target's code is read before post, because post reloads the rows and row
                // numbers may change; select then finds that absence again by code.
                const int code = now.isValid() && now.row() < int(model_->rows().size())
                                     ? model_->rows()[size_t(now.row())].code
                                     : 0;
                if (post())
                    select(code);
                else
                    view_->setCurrentIndex(model_->index(model_->pendingRow(), now.isValid() ? now.column() : 0));
                moving_ = false;
            });
    // A failure to read the types is reported but the pane still opens; the type column then shows
    // the names stored with each absence.
    try {
        model_->setTypes(deviations::AbsenceTypeService(s).types());
    } catch (const std::exception &e) {
        ui.error(failureText(e, QStringLiteral("чтении типов исключений")));
    }
    updateActions();
}

void AbsencePane::show(int userId, Moment d1, Moment d2, Moment newStart)
{
    userId_ = userId;
    d1_ = d1;
    d2_ = d2;
    newStart_ = newStart;
    reload();
}

void AbsencePane::reload()
{
    std::vector<deviations::Absence> rows;
    // With no employee chosen the table is simply emptied.
    if (userId_) {
        guarded(ui_, QStringLiteral("чтении отсутствий"), [&] { rows = service_.ofEmployee(userId_, d1_, d2_); });
    }
    model_->setRows(std::move(rows));
    // The last one is current.
    if (model_->rowCount())
        view_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    updateActions();
}

void AbsencePane::select(int code)
{
    const auto &rows = model_->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code) {
            view_->setCurrentIndex(model_->index(int(i), 0));
            return;
        }
}

void AbsencePane::updateActions()
{
    // Changing data needs both the service's permission and a chosen employee; the navigation
    // actions only need rows.
    const bool edit = service_.canEdit() && userId_ != 0;
    const bool pending = hasPending();
    add_->setEnabled(edit);
    delete_->setEnabled(edit && model_->rowCount() > 0);
    edit_->setEnabled(edit && model_->rowCount() > 0);
    save_->setEnabled(edit && pending);
    cancel_->setEnabled(edit && pending);
    first_->setEnabled(model_->rowCount() > 0);
    last_->setEnabled(model_->rowCount() > 0);
}

void AbsencePane::addAbsence()
{
    if (!service_.canEdit() || !userId_)
        return;
    // Only one unsaved row may exist: a pending row must be saved first, and if that fails the add
    // is abandoned.
    if (hasPending() && !post())
        return;
    deviations::Absence a;
    a.userId = userId_;
    a.start = newStart_;
    if (!model_->types().empty())
        a.type = model_->types().front().code;
    // Keeps the current-row handler from reacting to the move onto the new row.
    moving_ = true;
    const int row = model_->appendRow(a);
    view_->setCurrentIndex(model_->index(row, AbsenceModel::TypeColumn));
    moving_ = false;
    updateActions();
}

void AbsencePane::editCurrent()
{
    const QModelIndex i = view_->currentIndex();
    if (i.isValid())
        view_->edit(i);
}

// With nothing pending there is nothing to save, which counts as success.
bool AbsencePane::post()
{
    const int row = model_->pendingRow();
    if (row < 0)
        return true;
    // A cell still open in its editor hands its value over when it loses the focus.
    view_->setFocus();
    deviations::Absence stored;
    const bool ok = guarded(ui_, QStringLiteral("сохранении отсутствия"), [&] {
        BusyCursor busy;
        // The service returns the stored absence; its code, which a new row lacks before saving,
        // is used to reselect it after the reload.
        stored = service_.save(model_->rows()[size_t(row)]);
    });
    if (!ok)
        return false;
    // Records that data was written while the pane was open.
    changed_ = true;
    moving_ = true;
    reload();
    select(stored.code);
    moving_ = false;
    emit saved();
    return true;
}

void AbsencePane::cancel()
{
    moving_ = true;
    reload();
    moving_ = false;
}

void AbsencePane::deleteAbsence()
{
    const QModelIndex i = view_->currentIndex();
    if (!i.isValid() || i.row() >= int(model_->rows().size()))
        return;
    const deviations::Absence a = model_->rows()[size_t(i.row())];
    if (a.code == 0) { // a new row not saved yet
        cancel();
        return;
    }
    bool removed = false;
    // removed stays false when the call throws (guarded reports it) or returns false; the rows are
    // then left as they are, with no reload.
    guarded(ui_, QStringLiteral("удалении отсутствия"), [&] { removed = service_.remove(a.code, ui_); });
    if (!removed)
        return;
    changed_ = true;
    moving_ = true;
    reload();
    moving_ = false;
    emit saved();
}

// Settles unsaved edits before the pane is left: a yes saves and passes on post's result, a no
// drops the edits by reloading; true means the pane may be left.
bool AbsencePane::settlePending()
{
    if (!hasPending())
        return true;
    if (ui_.confirm(QStringLiteral("Сохранить изменения?")))
        return post();
    cancel();
    return true;
}

} // namespace tabu::ui
