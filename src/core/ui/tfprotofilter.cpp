/*
 * Runs the filter dialog of the protocol list. It holds a period of two dates and two times, one
 * check box per event kind, and an operator combo whose blank first row means none, so combo index
 * i stands for operators_[i - 1] throughout. The constructor fills the fields from the INI file
 * and then loads the operators, and showEvent reloads them on every show. applyAndClose passes
 * input() to resolveFilter with the session clock. Only when that succeeds does it keep
 * selection_, write the input to the INI file and accept.
 */
#include "core/ui/tfprotofilter.h"

#include "base/errors.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// Fills a time field from a stored text. A text that parseFilterTime refuses with a UserError
// gives a default-constructed Duration instead of passing the error on.
void setTimeText(TimeField *t, const QString &text)
{
    try {
        t->setValue(core::parseFilterTime(text));
    } catch (const UserError &) {
        t->setValue(Duration());
    }
}

} // namespace

TFProtoFilter::TFProtoFilter(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui)
{
    setObjectName(QStringLiteral("TFProtoFilter"));
    setWindowTitle(QStringLiteral("Условия фильтра"));
    tfproto::setHelpContext(this, 158);

    auto *period = new QGroupBox(QStringLiteral("За период"), this);
    startDate_ = new DateField(period, true);
    startTime_ = new TimeField(period);
    endDate_ = new DateField(period, true);
    endTime_ = new TimeField(period);
    auto *pl = new QGridLayout(period);
    pl->addWidget(new QLabel(QStringLiteral("с"), period), 0, 0);
    pl->addWidget(startDate_, 0, 1);
    pl->addWidget(startTime_, 0, 2);
    // Row 0 reads: label, start date, start time, a fixed 24-pixel gap, label, end date, end time.
    // The stretch on column 7 keeps the fields packed to the left.
    pl->addItem(new QSpacerItem(24, 1, QSizePolicy::Fixed), 0, 3);
    pl->addWidget(new QLabel(QStringLiteral("по"), period), 0, 4);
    pl->addWidget(endDate_, 0, 5);
    pl->addWidget(endTime_, 0, 6);
    pl->setColumnStretch(7, 1);
    connect(startDate_, &DateField::left, this, &TFProtoFilter::startDateLeft);
    // A date picked in the calendar counts as leaving the field.
    connect(startDate_, &DateField::picked, this, &TFProtoFilter::startDateLeft);

    auto *eventsBox = new QGroupBox(QStringLiteral("События"), this);
    auto *el = new QGridLayout(eventsBox);
    const auto kinds = core::protocolFilterEvents();
    // Boxes fill two columns top to bottom, and the first column takes the odd extra one: with 7
    // kinds half is 4, so kinds 0-3 go in column 0 and kinds 4-6 in column 1. With no kinds the
    // loop body never runs.
    const int half = int(kinds.size() + 1) / 2;
    for (int i = 0; i < int(kinds.size()); ++i) {
        auto *cb = new QCheckBox(kinds[size_t(i)].filterCaption, eventsBox);
        events_.insert(kinds[size_t(i)].code, cb);
        el->addWidget(cb, i % half, i / half);
    }
    // The events' pop-up menu.
    eventsBox->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto addAction = [&](const QString &text, auto slot) {
        auto *a = new QAction(text, eventsBox);
        connect(a, &QAction::triggered, this, slot);
        eventsBox->addAction(a);
        return a;
    };
    addAction(QStringLiteral("Выделить все"), [this] { setAllEvents(true); });
    addAction(QStringLiteral("Снять выделение со всех"), [this] { setAllEvents(false); });
    auto *sep = new QAction(eventsBox);
    sep->setSeparator(true);
    eventsBox->addAction(sep);
    addAction(QStringLiteral("Отфильтровать"), [this] { applyAndClose(); });
    addAction(QStringLiteral("Очистить"), [this] { clearAll(); });
    addAction(QStringLiteral("Отмена"), [this] { reject(); });

    auto *opBox = new QGroupBox(QStringLiteral("Оператор"), this);
    operator_ = new QComboBox(opBox);
    operator_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    operator_->setMinimumContentsLength(40);
    auto *ol = new QHBoxLayout(opBox);
    ol->addWidget(operator_, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *apply = buttons->addButton(QStringLiteral("Отфильтровать"), QDialogButtonBox::AcceptRole);
    QPushButton *clear = buttons->addButton(QStringLiteral("Очистить"), QDialogButtonBox::ResetRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    apply->setDefault(true);
    // The button box's roles would close the dialog before the fields are checked.
    disconnect(buttons, nullptr, this, nullptr);
    connect(apply, &QPushButton::clicked, this, &TFProtoFilter::applyAndClose);
    connect(clear, &QPushButton::clicked, this, &TFProtoFilter::clearAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(eventsBox, 1);
    layout->addWidget(opBox);
    layout->addWidget(buttons);

    // Tab goes through the period as it reads: start date and time, end date and time.
    setTabOrder(startDate_, startTime_);
    setTabOrder(startTime_, endDate_);
    setTabOrder(endDate_, endTime_);
    QWidget *previous = endTime_;
    // The event boxes join the tab chain in events_ order, which QMap sorts by event code, not in
    // the grid's column order.
    for (QCheckBox *cb : std::as_const(events_)) {
        setTabOrder(previous, cb);
        previous = cb;
    }
    setTabOrder(previous, operator_);
    setTabOrder(operator_, apply);
    setTabOrder(apply, clear);
    setTabOrder(clear, cancel);

    setInput(core::ProtocolFilterInput::fromIni(*s_.ini));
    reloadOperators();
    rememberPlacement(this, *s_.ini);
}

TFProtoFilter::~TFProtoFilter() = default;

void TFProtoFilter::reloadOperators()
{
    // The current operator is captured by nick and full name before operators_ is replaced, since
    // the combo index only means something against the old list.
    const QString nick = operator_->currentIndex() > 0 ? operators_[size_t(operator_->currentIndex() - 1)].nick : QString();
    const QString name = operator_->currentIndex() > 0 ? operators_[size_t(operator_->currentIndex() - 1)].fullName : QString();
    const bool chosen = operator_->currentIndex() > 0;
    try {
        // Any exception while reading leaves an empty list, so the combo then holds only the blank
        // row.
        operators_ = core::ProtocolLog(s_).operators();
    } catch (const std::exception &) {
        operators_.clear();
    }
    operator_->clear();
    operator_->addItem(QString());
    // The old choice is found again only when both nick and full name match; otherwise the blank
    // row is chosen. E.g. old [A, B] with B at index 2, new [C, B]: B matches at i = 1, so keep =
    // 2.
    int keep = 0;
    for (size_t i = 0; i < operators_.size(); ++i) {
        operator_->addItem(operators_[i].shown());
        if (chosen && operators_[i].nick == nick && operators_[i].fullName == name)
            keep = int(i) + 1;
    }
    operator_->setCurrentIndex(keep);
}

core::ProtocolFilterInput TFProtoFilter::input() const
{
    core::ProtocolFilterInput in;
    // The texts as shown: a date or time typed only in part is refused by the filter.
    in.startDate = startDate_->isEmpty() ? QString() : startDate_->shownText();
    in.endDate = endDate_->isEmpty() ? QString() : endDate_->shownText();
    in.startTime = startTime_->shownText();
    in.endTime = endTime_->shownText();
    for (auto it = events_.cbegin(); it != events_.cend(); ++it)
        if (it.value()->isChecked())
            in.events << it.key();
    if (operator_->currentIndex() > 0)
        in.op = operators_[size_t(operator_->currentIndex() - 1)];
    return in;
}

void TFProtoFilter::setInput(const core::ProtocolFilterInput &in)
{
    // Texts that are not dd.MM.yyyy dates from 1900 on leave the date field blank.
    startDate_->setDateText(in.startDate);
    endDate_->setDateText(in.endDate);
    setTimeText(startTime_, in.startTime);
    setTimeText(endTime_, in.endTime);
    // Boxes whose code is missing from in.events are unchecked, so the input replaces the whole
    // event set.
    for (auto it = events_.begin(); it != events_.end(); ++it)
        it.value()->setChecked(in.events.contains(it.key()));
    // The operator is matched by equality against the current operators_. When in.op is empty or
    // not found, the blank row is chosen, and with several equal entries the last one wins.
    int index = 0;
    if (in.op)
        for (size_t i = 0; i < operators_.size(); ++i)
            if (operators_[i] == *in.op)
                index = int(i) + 1;
    operator_->setCurrentIndex(index);
}

bool TFProtoFilter::applyAndClose()
{
    // The input is read once, so the INI file gets exactly the texts resolveFilter checked. If
    // resolveFilter throws, the assignment never happens, guarded returns false and selection_
    // keeps its earlier value.
    const core::ProtocolFilterInput in = input();
    const bool ok = guarded(ui_, QStringLiteral("установке фильтра"), [&] {
        selection_ = core::resolveFilter(in, *s_.clock);
    });
    if (!ok)
        return false;
    in.saveToIni(*s_.ini);
    accept();
    return true;
}

void TFProtoFilter::clearAll()
{
    core::ProtocolFilterInput empty;
    empty.clear();
    setInput(empty);
}

void TFProtoFilter::setAllEvents(bool on)
{
    for (QCheckBox *cb : std::as_const(events_))
        cb->setChecked(on);
}

// Reloading on each show lets operators added to the protocol since the last use appear, with the
// current choice kept.
void TFProtoFilter::showEvent(QShowEvent *e)
{
    reloadOperators();
    QDialog::showEvent(e);
}

void TFProtoFilter::startDateLeft()
{
    // Both dates must be acceptable, an empty optional one included. endDateAfterStart then gets
    // their texts (empty for an empty field), and the end field is rewritten only when the result
    // differs.
    if (!startDate_->isAcceptable() || !endDate_->isAcceptable())
        return;
    const QString end = core::endDateAfterStart(startDate_->dateText(), endDate_->dateText());
    if (end != endDate_->dateText())
        endDate_->setDateText(end);
}

} // namespace tabu::ui
