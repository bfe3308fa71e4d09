/*
 * Implements three calendar directories over CalendarService: holidays (TFHldTab), extra days off
 * (TFNewWeekend) and clock-change days (TFSummerTime). Each is a grid of rows with edit fields and
 * buttons below it. Each constructor asks the service for its edit right; without it, the action
 * buttons and fields are disabled and only "Выход" works. Every change runs through guarded, and
 * reload() rereads the rows and refills the grid only after a change succeeds. rows_ matches the
 * grid row for row, so the grid's current row indexes rows_ when fields are filled or a row is
 * saved or deleted.
 */
#include "schedules/ui/calendarwindows.h"

#include "base/errors.h"
#include "base/interaction.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

const QString kDeleteQuestion = QStringLiteral("Удалить запись?");

// Creates a read-only grid with whole-row single selection, no row numbers and a stretched last
// column. It starts with zero rows; reload() sizes it with setRowCount.
QTableWidget *makeGrid(QWidget *parent, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void setCell(QTableWidget *g, int r, int c, const QString &text)
{
    // Each call allocates a fresh item, and the table takes ownership of it.
    g->setItem(r, c, new QTableWidgetItem(text));
}

// The buttons row with "Выход" last; a directory without its right keeps only "Выход".
QHBoxLayout *buttonRow(QDialog *d, const std::vector<QPushButton *> &buttons, bool editable)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *b : buttons) {
        b->setAutoDefault(false);
        // Without the right, the buttons stay visible but disabled.
        b->setEnabled(editable);
        row->addWidget(b);
    }
    row->addStretch(1);
    auto *exit = new QPushButton(QStringLiteral("Выход"), d);
    exit->setAutoDefault(false);
    QObject::connect(exit, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(exit);
    return row;
}

// A field without a date becomes nullopt, so callers test one optional.
std::optional<Moment> fieldDate(DateField *f)
{
    const auto d = f->date();
    return d ? Moment::fromQDate(*d) : std::nullopt;
}

} // namespace

// ---- Праздники ----

TFHldTab::TFHldTab(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), service_(session)
{
    setObjectName(QStringLiteral("TFHldTab"));
    setWindowTitle(QStringLiteral("Праздники"));
    tfproto::setHelpContext(this, 124);
    grid_ = makeGrid(this, {QStringLiteral("День"), QStringLiteral("Месяц"), QStringLiteral("Описание")});
    day_ = new QSpinBox(this);
    // The day range is 1 to 31 for every month. Whether the day exists in the chosen month is not
    // checked here.
    day_->setRange(1, 31);
    month_ = new QComboBox(this);
    // Each item carries its month number 1 to 12 as data, so item index equals month minus 1.
    // rowChosen relies on this.
    for (int m = 1; m <= 12; ++m)
        month_->addItem(schedules::monthName(m), m);
    opis_ = new QLineEdit(this);
    // Descriptions are limited to 32 characters.
    opis_->setMaxLength(32);
    add_ = new QPushButton(QStringLiteral("Добавить"), this);
    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    remove_ = new QPushButton(QStringLiteral("Удалить"), this);
    const bool editable = service_.canEditHolidays();

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("День"), day_);
    fields->addRow(QStringLiteral("Месяц"), month_);
    fields->addRow(QStringLiteral("Описание"), opis_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(fields);
    layout->addLayout(buttonRow(this, {add_, save_, remove_}, editable));
    for (QWidget *w : std::initializer_list<QWidget *>{day_, month_, opis_})
        w->setEnabled(editable);

    connect(add_, &QPushButton::clicked, this, &TFHldTab::add);
    connect(save_, &QPushButton::clicked, this, &TFHldTab::saveRow);
    connect(remove_, &QPushButton::clicked, this, &TFHldTab::remove);
    // Choosing a row copies it into the fields; "Сохранить" then writes the fields back to that
    // row.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { rowChosen(); });
    resize(460, 420);
    rememberPlacement(this, *session.ini);
    reload();
}

void TFHldTab::reload()
{
    // The assignment happens inside the lambda. If reading fails, guarded shows the error and
    // rows_ keeps its previous content (empty at first), and the grid is rebuilt from that.
    guarded(ui_, QStringLiteral("чтении праздников"), [&] { rows_ = service_.holidays(); });
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        setCell(grid_, r, 0, QString::number(rows_[r].day));
        setCell(grid_, r, 1, schedules::monthName(rows_[r].month));
        setCell(grid_, r, 2, rows_[r].description);
    }
}

void TFHldTab::rowChosen()
{
    const int r = grid_->currentRow();
    // currentRow is -1 when no row is current, and it is checked against rows_ so a stale index
    // never reads past the end.
    if (r < 0 || r >= int(rows_.size()))
        return;
    day_->setValue(rows_[r].day);
    month_->setCurrentIndex(rows_[r].month - 1);
    opis_->setText(rows_[r].description);
}

void TFHldTab::add()
{
    // A new holiday is built from the fields as they stand; duplicates are not checked here.
    if (guarded(ui_, QStringLiteral("добавлении праздника"),
                [&] { service_.addHoliday(day_->value(), month_->currentData().toInt(), opis_->text()); }))
        reload();
}

void TFHldTab::saveRow()
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= int(rows_.size()))
        return;
    // The stored row is copied so its id and any other members are kept; only day, month and
    // description take the field values.
    schedules::Holiday h = rows_[r];
    h.day = day_->value();
    h.month = month_->currentData().toInt();
    h.description = opis_->text();
    if (guarded(ui_, QStringLiteral("сохранении праздника"), [&] { service_.updateHoliday(h); }))
        reload();
}

void TFHldTab::remove()
{
    const int r = grid_->currentRow();
    // Deletion needs a current row and a confirmed "Удалить запись?".
    if (r < 0 || r >= int(rows_.size()) || !ui_.confirm(kDeleteQuestion))
        return;
    // The holiday is removed by its id, not by its grid position.
    if (guarded(ui_, QStringLiteral("удалении праздника"), [&] { service_.removeHoliday(rows_[r].id); }))
        reload();
}

// ---- Дополнительные выходные ----

TFNewWeekend::TFNewWeekend(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), service_(session)
{
    setObjectName(QStringLiteral("TFNewWeekend"));
    setWindowTitle(QStringLiteral("Дополнительные выходные"));
    tfproto::setHelpContext(this, 125);
    // TFNewWeekend has no row-to-field handler, so choosing a row only selects it for "Удалить".
    grid_ = makeGrid(this, {QStringLiteral("Дата нового выходного дня"), QStringLiteral("Перенесён с")});
    date_ = new DateField(this);
    from_ = new DateField(this, true);
    add_ = new QPushButton(QStringLiteral("Добавить"), this);
    remove_ = new QPushButton(QStringLiteral("Удалить"), this);
    const bool editable = service_.canEditDaysOff();
    date_->setEnabled(editable);
    from_->setEnabled(editable);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Дата нового выходного дня"), date_);
    fields->addRow(QStringLiteral("Перенесён с (необязательно)"), from_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(fields);
    layout->addLayout(buttonRow(this, {add_, remove_}, editable));
    connect(add_, &QPushButton::clicked, this, &TFNewWeekend::add);
    connect(remove_, &QPushButton::clicked, this, &TFNewWeekend::remove);
    resize(420, 420);
    rememberPlacement(this, *session.ini);
    reload();
}

void TFNewWeekend::reload()
{
    guarded(ui_, QStringLiteral("чтении дополнительных выходных"),
            [&] { rows_ = service_.daysOff(Moment::date(1900, 1, 1), Moment::date(9999, 12, 31)); });
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        setCell(grid_, r, 0, rows_[r].date.toShortDate());
        // A day off that was not moved gets an empty second cell.
        setCell(grid_, r, 1, rows_[r].movedFrom ? rows_[r].movedFrom->toShortDate() : QString());
    }
}

void TFNewWeekend::add()
{
    const auto d = fieldDate(date_);
    // The new date is required, and from_ must pass its own isAcceptable check. Its date, if any,
    // becomes the moved-from date; otherwise nullopt is passed.
    if (!d || !from_->isAcceptable()) {
        ui_.error(QStringLiteral("Укажите дату!"));
        return;
    }
    if (guarded(ui_, QStringLiteral("добавлении выходного"), [&] { service_.addDayOff(*d, fieldDate(from_)); }))
        reload();
}

void TFNewWeekend::remove()
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= int(rows_.size()) || !ui_.confirm(kDeleteQuestion))
        return;
    // Days off are removed by date, so the date identifies the row to the service.
    if (guarded(ui_, QStringLiteral("удалении выходного"), [&] { service_.removeDayOff(rows_[r].date); }))
        reload();
}

// ---- Переход на летнее/зимнее время ----

QString TFSummerTime::upDownText(int upDown)
{
    // Any negative value reads "на час меньше"; zero or positive reads "на час больше".
    return upDown < 0 ? QStringLiteral("на час меньше") : QStringLiteral("на час больше");
}

TFSummerTime::TFSummerTime(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), service_(session)
{
    setObjectName(QStringLiteral("TFSummerTime"));
    setWindowTitle(QStringLiteral("Переход на летнее/зимнее  время"));
    tfproto::setHelpContext(this, 127);
    grid_ = makeGrid(this, {QStringLiteral("Дата"), QStringLiteral("Отработка")});
    date_ = new DateField(this);
    upDown_ = new QComboBox(this);
    // Index 0 holds -1 and index 1 holds 1. The row handler below picks index 0 for any negative
    // value to match.
    upDown_->addItem(upDownText(-1), -1);
    upDown_->addItem(upDownText(1), 1);
    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    remove_ = new QPushButton(QStringLiteral("Удалить"), this);
    const bool editable = service_.canEditClockChanges();
    date_->setEnabled(editable);
    upDown_->setEnabled(editable);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Дата"), date_);
    fields->addRow(QStringLiteral("Отработка"), upDown_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(fields);
    layout->addLayout(buttonRow(this, {save_, remove_}, editable));
    connect(save_, &QPushButton::clicked, this, &TFSummerTime::save);
    connect(remove_, &QPushButton::clicked, this, &TFSummerTime::remove);
    // Copies the chosen row's date and direction into the fields; an out-of-range row leaves the
    // fields untouched.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        const int r = grid_->currentRow();
        if (r >= 0 && r < int(rows_.size())) {
            date_->setDate(rows_[r].date.toQDate());
            upDown_->setCurrentIndex(rows_[r].upDown < 0 ? 0 : 1);
        }
    });
    resize(400, 400);
    rememberPlacement(this, *session.ini);
    reload();
}

void TFSummerTime::reload()
{
    guarded(ui_, QStringLiteral("чтении дней перехода"), [&] { rows_ = service_.clockChanges(); });
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        setCell(grid_, r, 0, rows_[r].date.toShortDate());
        setCell(grid_, r, 1, upDownText(rows_[r].upDown));
    }
}

void TFSummerTime::save()
{
    const auto d = fieldDate(date_);
    if (!d) {
        ui_.error(QStringLiteral("Укажите дату!"));
        return;
    }
    // Saving passes the date and the chosen direction (-1 or 1) to setClockChange, then refills
    // the grid.
    if (guarded(ui_, QStringLiteral("сохранении дня перехода"),
                [&] { service_.setClockChange(*d, upDown_->currentData().toInt()); }))
        reload();
}

void TFSummerTime::remove()
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= int(rows_.size()) || !ui_.confirm(kDeleteQuestion))
        return;
    // Removal is by the row's date, with the same row and confirmation checks as the other
    // directories.
    if (guarded(ui_, QStringLiteral("удалении дня перехода"), [&] { service_.removeClockChange(rows_[r].date); }))
        reload();
}

} // namespace tabu::ui
