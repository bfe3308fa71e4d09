/*
 * Lets the user pick a day row from a stored template without editing anything. The template combo
 * feeds the shift combo, which feeds the day table, each step reloading through
 * currentIndexChanged. choose turns the selected day and its shift into a PickedDay and accepts
 * the dialog; picked() then returns it. The service is built in its Picker use.
 */
#include "schedules/ui/tfshablpick.h"

#include "core/ui/widgetinteraction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabu::ui {

TFShablPick::TFShablPick(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), service_(session, schedules::ShiftTemplateService::Use::Picker)
{
    setObjectName(QStringLiteral("TFShablPick"));
    setWindowTitle(QStringLiteral("Выбор графика из шаблона"));
    resize(760, 420);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    templates_ = new QComboBox(this);
    shifts_ = new QComboBox(this);
    form->addRow(QStringLiteral("Шаблон"), templates_);
    form->addRow(QStringLiteral("Смена"), shifts_);
    top->addLayout(form);
    days_ = new QTableWidget(0, 8, this);
    days_->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("Начало"), QStringLiteral("Конец"), QStringLiteral("Перерыв с"),
         QStringLiteral("по"), QStringLiteral("2-й перерыв с"), QStringLiteral("по"), QStringLiteral("Длит-ть")});
    days_->setSelectionBehavior(QAbstractItemView::SelectRows);
    days_->setSelectionMode(QAbstractItemView::SingleSelection);
    days_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    days_->verticalHeader()->hide();
    top->addWidget(days_, 1);
    auto *buttons = new QHBoxLayout;
    auto *pick = new QPushButton(QStringLiteral("Выбрать - F6"), this);
    pick->setObjectName(QStringLiteral("BBSelect"));
    pick->setShortcut(QKeySequence(Qt::Key_F6));
    auto *exit = new QPushButton(QStringLiteral("Выход - Esc"), this);
    exit->setObjectName(QStringLiteral("BBExit"));
    // Only the Exit button loses auto-default; the pick button keeps it.
    exit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(pick);
    buttons->addWidget(exit);
    top->addLayout(buttons);

    connect(pick, &QPushButton::clicked, this, &TFShablPick::choose);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a day row chooses it, just as the pick button does.
    connect(days_, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });

    guarded(ui_, QStringLiteral("открытии шаблонов"), [this] {
        templateRows_ = service_.templates();
        for (const auto &t : templateRows_)
            templates_->addItem(t.name);
    });
    // No template is current at start. The index handlers are connected only after filling and
    // this reset, so neither of them triggers loadShifts.
    templates_->setCurrentIndex(-1);
    shifts_->setEnabled(false);
    days_->setEnabled(false);
    connect(templates_, &QComboBox::currentIndexChanged, this, [this] { loadShifts(); });
    connect(shifts_, &QComboBox::currentIndexChanged, this, [this] { loadDays(); });
}

void TFShablPick::loadShifts()
{
    const int i = templates_->currentIndex();
    guarded(ui_, QStringLiteral("чтении смен"), [&] {
        // A failed read leaves shiftRows_ as it was before the call.
        shiftRows_ = i >= 0 ? service_.shifts(templateRows_[size_t(i)].code) : std::vector<schedules::Shift>{};
    });
    // The shift combo is rebuilt with its signals blocked. loadDays is therefore called explicitly
    // after the first shift is made current.
    const QSignalBlocker block(shifts_);
    shifts_->clear();
    for (const auto &s : shiftRows_)
        shifts_->addItem(s.name);
    shifts_->setEnabled(!shiftRows_.empty());
    shifts_->setCurrentIndex(shiftRows_.empty() ? -1 : 0);
    loadDays();
}

void TFShablPick::loadDays()
{
    const int i = shifts_->currentIndex();
    // The rows are cleared before the read, so a failed read or an unset shift leaves an empty
    // table.
    dayRows_.clear();
    guarded(ui_, QStringLiteral("чтении дней смены"), [&] {
        if (i >= 0)
            dayRows_ = service_.days(shiftRows_[size_t(i)].code);
    });
    days_->setRowCount(int(dayRows_.size()));
    for (size_t r = 0; r < dayRows_.size(); ++r) {
        const schedules::ShiftDayTimes &t = dayRows_[r].times;
        const Moment shown[6] = {t.start, t.end, t.din1, t.din2, t.din3, t.din4};
        days_->setItem(int(r), 0, new QTableWidgetItem(schedules::dayNumberText(dayRows_[r].npp)));
        for (int c = 0; c < 6; ++c)
            days_->setItem(int(r), c + 1, new QTableWidgetItem(shown[c].timeOfDay().toHHMM()));
        days_->setItem(int(r), 7, new QTableWidgetItem(schedules::netLength(t).toHHMM()));
    }
    // The table is enabled only when a shift is current, and its first row is preselected.
    days_->setEnabled(i >= 0);
    if (!dayRows_.empty())
        days_->selectRow(0);
}

void TFShablPick::choose()
{
    const int s = shifts_->currentIndex();
    const int r = days_->currentRow();
    // Any missing piece (no shift, a disabled table, or no valid row) keeps the dialog open with a
    // message instead of accepting.
    if (s < 0 || !days_->isEnabled() || r < 0 || size_t(r) >= dayRows_.size()) {
        ui_.inform(QStringLiteral("Сначала выберите смену!"));
        return;
    }
    const schedules::Shift &shift = shiftRows_[size_t(s)];
    picked_ = schedules::PickedDay{dayRows_[size_t(r)].times, shift.templateCode, shift.code, shift.countNight,
                                   shift.countEvening};
    accept();
}

} // namespace tabu::ui
