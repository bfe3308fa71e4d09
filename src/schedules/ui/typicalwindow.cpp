/*
 * Shows and edits the typical schedule of one year as a grid. Each row in months_ is a month;
 * columns are the month name, days 1 to 31, and three totals, with an ИТОГО row below. showYear
 * asks the service to show the year and falls back to reading it, while recalculate rebuilds it
 * after confirmation. fill redraws the whole grid from months_ and colours days from the calendar
 * facts. cellEdited parses an edited day cell, stores it through the service, updates months_ and
 * redraws. filling_ tells cellEdited to ignore the cellChanged signals that fill itself causes.
 */
#include "schedules/ui/typicalwindow.h"

#include "base/errors.h"
#include "base/interaction.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/widgetinteraction.h"
#include "schedules/calendar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

constexpr int kHelpContext = 144;
constexpr int kFirstDay = 1;                    // column of day 1
// kTotals is 32, so the totals occupy columns 32 to 34, and the grid has 35 columns.
constexpr int kTotals = kFirstDay + 31;         // first totals column
const QColor kWeekendBack(0, 128, 128);         // teal
const QColor kHolidayBack(255, 0, 255);         // fuchsia
const QColor kDayOffBack(192, 220, 192);

} // namespace

// nullopt is shown as "-", 0 hours as "В", and any other value as its number. cellEdited parses
// these three forms back.
QString TFTipGraph::cellText(const std::optional<int> &hours)
{
    if (!hours)
        return QStringLiteral("-");
    return *hours == 0 ? QStringLiteral("В") : QString::number(*hours);
}

TFTipGraph::TFTipGraph(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui), service_(session)
{
    setObjectName(QStringLiteral("TFTipGraph"));
    setWindowTitle(QStringLiteral("Типовой график для расчета переработок"));
    tfproto::setHelpContext(this, kHelpContext);

    year_ = new QSpinBox(this);
    year_->setRange(1900, 9999);
    // The year starts at the one given by the session clock's today.
    year_->setValue(s_.clock->today().year());
    show_ = new QPushButton(QStringLiteral("Показать"), this);
    recalc_ = new QPushButton(QStringLiteral("Пересчитать"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    show_->setAutoDefault(false);
    recalc_->setAutoDefault(false);
    exit->setAutoDefault(false);

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("ГРАФИК РАБОТЫ на"), this));
    head->addWidget(year_);
    head->addWidget(new QLabel(QStringLiteral("год"), this));
    head->addStretch(1);
    head->addWidget(show_);
    head->addWidget(recalc_);
    head->addWidget(exit);

    auto *note = new QLabel(QStringLiteral("ВНИМАНИЕ! При формировании графика учитываются данные из справочников "
                                           "«Праздники» и «Дополнительные выходные». ")
                                + QStringLiteral("После изменения данных в этих справочниках, типовой график на текущий год "
                                                 "надо переформировывать."),
                            this);
    note->setWordWrap(true);

    grid_ = new QTableWidget(0, kTotals + 3, this);
    QStringList titles{QStringLiteral("Месяц")};
    for (int d = 1; d <= 31; ++d)
        titles << QString::number(d);
    titles << QStringLiteral("Итого рабочих дней") << QStringLiteral("Итого выходных дней") << QStringLiteral("Итого рабочих часов");
    grid_->setHorizontalHeaderLabels(titles);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Cells are editable only when the service grants editing; the per-item flags set in fill
    // further lock the names, missing days and totals.
    if (!service_.canEdit())
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(note);
    layout->addWidget(grid_, 1);

    connect(show_, &QPushButton::clicked, this, [this] { showYear(year_->value()); });
    connect(recalc_, &QPushButton::clicked, this, &TFTipGraph::recalculate);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // A new year closes the grid until it is shown.
    connect(year_, &QSpinBox::valueChanged, this, [this] {
        months_.clear();
        // With months_ empty, fill leaves the grid without rows.
        fill();
    });
    // cellChanged also fires for every item fill sets, which is why fill raises filling_.
    connect(grid_, &QTableWidget::cellChanged, this, &TFTipGraph::cellEdited);
    resize(1100, 480);
    rememberPlacement(this, *s_.ini);
    showYear(year_->value());
}

void TFTipGraph::showYear(int year)
{
    // Changing the spin box here fires its valueChanged handler, which empties the grid before the
    // load below.
    if (year_->value() != year)
        year_->setValue(year);
    BusyCursor busy;
    months_.clear();
    guarded(ui_, QStringLiteral("создании типового графика"), [&] { months_ = service_.show(year); });
    // When show yields nothing, or fails, the stored year is read instead. If both give nothing,
    // the grid stays empty.
    if (months_.empty())
        guarded(ui_, QStringLiteral("чтении типового графика"), [&] { months_ = service_.read(year); });
    fill();
}

void TFTipGraph::recalculate()
{
    const int year = year_->value();
    if (!ui_.confirm(QStringLiteral("Пересчитать типовой график на %1 год? Исправления, внесённые вручную, будут потеряны.").arg(year)))
        return;
    BusyCursor busy;
    guarded(ui_, QStringLiteral("создании типового графика"), [&] { months_ = service_.recalculate(year); });
    // The year is read back after recalculating so the grid shows what is stored. A failed read
    // keeps what recalculate returned.
    guarded(ui_, QStringLiteral("чтении типового графика"), [&] { months_ = service_.read(year); });
    fill();
}

void TFTipGraph::fill()
{
    filling_ = true;
    grid_->clearContents();
    // Example: 12 months give 13 rows, the last being the totals row. No months give no rows at
    // all.
    grid_->setRowCount(months_.empty() ? 0 : int(months_.size()) + 1);
    std::optional<schedules::CalendarFacts> facts;
    if (!months_.empty()) {
        // Calendar facts cover 1 January to 31 December of the first month's year. If reading them
        // fails, the cells are left uncoloured.
        const int y = months_.front().month.year();
        guarded(ui_, QStringLiteral("чтении календаря"), [&] {
            facts = schedules::CalendarService(s_).facts(Moment::date(y, 1, 1), Moment::date(y, 12, 31));
        });
    }
    int sumWork = 0, sumOff = 0, sumHours = 0;
    for (int r = 0; r < int(months_.size()); ++r) {
        const schedules::TypicalMonth &m = months_[r];
        auto *name = new QTableWidgetItem(schedules::monthName(m.month.month()));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(r, 0, name);
        for (int d = 1; d <= 31; ++d) {
            auto *item = new QTableWidgetItem(cellText(m.hours[d - 1]));
            item->setTextAlignment(Qt::AlignCenter);
            // Day columns past the month's length, such as 30 and 31 in February, are locked but
            // still show cellText of the stored hours.
            const bool exists = d <= daysInMonth(m.month.year(), m.month.month());
            if (!exists)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (exists && facts) {
                const Moment day = m.month.addDays(d - 1);
                // Holiday colouring takes precedence over weekend, a dayOfWeek of 6 or more, which
                // in turn takes precedence over an extra day off.
                if (facts->isHoliday(day)) {
                    item->setBackground(kHolidayBack);
                    item->setForeground(Qt::white);
                } else if (day.dayOfWeek() >= 6) {
                    item->setBackground(kWeekendBack);
                    item->setForeground(Qt::white);
                } else if (facts->isExtraDayOff(day)) {
                    item->setBackground(kDayOffBack);
                }
            }
            grid_->setItem(r, kFirstDay + d - 1, item);
        }
        // Each month's three totals come from the TypicalMonth and are summed for the ИТОГО row.
        const int totals[] = {m.workDays(), m.daysOff(), m.totalHours()};
        sumWork += totals[0];
        sumOff += totals[1];
        sumHours += totals[2];
        for (int i = 0; i < 3; ++i) {
            auto *item = new QTableWidgetItem(QString::number(totals[i]));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grid_->setItem(r, kTotals + i, item);
        }
    }
    if (!months_.empty()) {
        const int r = int(months_.size());
        const QString texts[] = {QStringLiteral("ИТОГО"), QString::number(sumWork), QString::number(sumOff), QString::number(sumHours)};
        const int cols[] = {0, kTotals, kTotals + 1, kTotals + 2};
        for (int i = 0; i < 4; ++i) {
            auto *item = new QTableWidgetItem(texts[i]);
            // Totals-row items are only enabled, so they can be neither edited nor selected;
            // cellEdited also ignores that row.
            item->setFlags(Qt::ItemIsEnabled);
            grid_->setItem(r, cols[i], item);
        }
        for (int c = kFirstDay; c < kTotals; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            grid_->setItem(r, c, item);
        }
    }
    filling_ = false;
}

void TFTipGraph::cellEdited(int row, int column)
{
    // Only day columns of month rows are handled. Edits made while fill runs are ignored.
    if (filling_ || row >= int(months_.size()) || column < kFirstDay || column >= kTotals)
        return;
    // Column 1 is day 1 and column 31 is day 31.
    const int day = column - kFirstDay + 1;
    const QString text = grid_->item(row, column)->text().trimmed();
    std::optional<int> hours;
    bool ok = true;
    // "В" in any case means 0 hours. An empty cell or "-" means no hours (nullopt). Anything else
    // must parse as an integer, otherwise ok becomes false.
    if (text.compare(QStringLiteral("В"), Qt::CaseInsensitive) == 0)
        hours = 0;
    else if (!text.isEmpty() && text != u"-")
        hours = text.toInt(&ok);
    if (!ok)
        ui_.error(QStringLiteral("Укажите число часов, \"В\" для выходного или \"-\"!"));
    else if (guarded(ui_, QStringLiteral("изменении типового графика"),
                     [&] { service_.setHours(months_[row].month, day, hours); }))
        months_[row].hours[day - 1] = hours;
    // The grid is always redrawn, so rejected or failed input is replaced by the stored value and
    // the totals are recomputed. filling_ keeps this redraw from re-entering cellEdited.
    fill();
}

} // namespace tabu::ui
