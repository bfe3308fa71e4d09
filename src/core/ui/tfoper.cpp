/*
 * Shows the timekeepers from the directory service in a two-column, read-only grid, with record
 * navigation buttons and add, delete and edit commands. rows_ holds the listed entries in grid
 * order, so currentCode() turns the grid's current row into a timekeeper code, with 0 meaning no
 * row. Each command runs inside guarded() with a phrase naming the operation. Add and edit open
 * TFAttrOper on a form from the directory, and a successful add, edit or delete calls reload(),
 * which refills the grid from the directory and reselects the affected timekeeper where it can.
 */
#include "core/ui/tfoper.h"

#include "core/ui/placement.h"
#include "core/ui/tfattroper.h"
#include "core/ui/widgetinteraction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {
// Operation phrases handed to guarded(), one for each command of the dialog.
const QString kAdding = QStringLiteral("добавлении табельщика");
const QString kDeleting = QStringLiteral("удалении табельщика");
const QString kEditing = QStringLiteral("изменении свойств табельщика");
} // namespace

TFOper::TFOper(core::Session &session, Interaction &ui, const std::vector<core::DepartmentNode> &tree, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), dir_(session, ui), tree_(tree)
{
    setObjectName(QStringLiteral("TFOper"));
    setWindowTitle(QStringLiteral("Табельщики"));
    setProperty("helpContext", 109);
    resize(620, 420);
    auto *top = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("ФИО"), QStringLiteral("Имя в системе")});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(grid_, 1);

    auto *nav = new QHBoxLayout;
    // Builds one navigation button; move maps (current row, row count) to a target row, which is
    // then clamped into the grid. For example, with 5 rows, "previous" on row 0 gives -1, clamped
    // to 0, and "next" with no current row (-1) gives 0.
    auto navButton = [&](const QString &text, const QString &tip, auto move) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, [this, move] {
            const int n = grid_->rowCount();
            // std::clamp needs lo <= hi, and with no rows hi would be -1, so an empty grid returns
            // before clamping.
            if (n == 0)
                return;
            grid_->selectRow(std::clamp(move(grid_->currentRow(), n), 0, n - 1));
        });
        nav->addWidget(b);
    };
    navButton(QStringLiteral("|◀"), QStringLiteral("Первая запись"), [](int, int) { return 0; });
    navButton(QStringLiteral("◀"), QStringLiteral("Предыдущая запись"), [](int r, int) { return r - 1; });
    navButton(QStringLiteral("▶"), QStringLiteral("Следующая запись"), [](int r, int) { return r + 1; });
    navButton(QStringLiteral("▶|"), QStringLiteral("Последняя запись"), [](int, int n) { return n - 1; });
    nav->addStretch();
    top->addLayout(nav);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Добавить оператора"), this);
    auto *del = new QPushButton(QStringLiteral("Удалить оператора"), this);
    auto *edit = new QPushButton(QStringLiteral("Редактировать свойства оператора"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    for (QPushButton *b : {add, del, edit})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(exit);
    top->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TFOper::addKeeper);
    connect(del, &QPushButton::clicked, this, &TFOper::deleteKeeper);
    connect(edit, &QPushButton::clicked, this, &TFOper::editKeeper);
    // A double click passes row and column, which editKeeper ignores; it reads the current row
    // instead.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TFOper::editKeeper);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The service refuses what these would do without the right; they only mirror it.
    const bool may = dir_.canEdit();
    for (QPushButton *b : {add, del, edit})
        b->setEnabled(may);
    // Placement is only kept when the session has an ini.
    if (s_.ini)
        rememberPlacement(this, *s_.ini);
    // Fills the grid and selects the first row, if there is one.
    reload();
}

int TFOper::currentCode() const
{
    const int r = grid_->currentRow();
    // 0 means no usable row, and every command treats it as nothing to act on.
    return r >= 0 && r < rows_.size() ? rows_[r].code : 0;
}

// Replaces rows_ with a fresh list and rebuilds every cell. The row whose code equals selectCode
// gets selected; if several match, the last one wins, and if none matches, row 0 does. For
// example, selectCode 17 at index 3 selects row 3. An empty list leaves the grid with nothing
// selected.
void TFOper::reload(int selectCode)
{
    rows_ = dir_.list();
    grid_->setRowCount(int(rows_.size()));
    int select = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        grid_->setItem(i, 0, new QTableWidgetItem(rows_[i].fio()));
        grid_->setItem(i, 1, new QTableWidgetItem(rows_[i].nick));
        if (rows_[i].code == selectCode)
            select = i;
    }
    if (!rows_.isEmpty())
        grid_->selectRow(select);
}

void TFOper::addKeeper()
{
    guarded(ui_, kAdding, [this] {
        // savedCode() may be empty; reload(0) then falls back to selecting the first row.
        TFAttrOper d(s_, ui_, dir_.newForm(), tree_, this);
        if (d.exec() == QDialog::Accepted)
            reload(d.savedCode().value_or(0));
    });
}

// Edits through a form loaded for the selected code; after acceptance, reload(code) keeps the same
// timekeeper selected.
void TFOper::editKeeper()
{
    const int code = currentCode();
    if (code == 0)
        return;
    guarded(ui_, kEditing, [this, code] {
        const core::TimekeeperForm form = dir_.editForm(code);
        TFAttrOper d(s_, ui_, form, tree_, this);
        if (d.exec() == QDialog::Accepted)
            reload(code);
    });
}

void TFOper::deleteKeeper()
{
    const int code = currentCode();
    if (code == 0)
        return;
    guarded(ui_, kDeleting, [this, code] {
        // The grid is only reloaded when the directory reports the removal; the selection then
        // moves to the first row.
        if (dir_.remove(code))
            reload();
    });
}

} // namespace tabu::ui
