#include "core/ui/tfprotofilter.h"

#include "base/errors.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"

#include <QCalendarWidget>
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
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tabu::ui {

using tfproto::OptionalDateEdit;

namespace {

QTimeEdit *timeField(QWidget *parent)
{
    auto *t = new QTimeEdit(parent);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setTime(QTime(0, 0));
    return t;
}

void setTimeText(QTimeEdit *t, const QString &text)
{
    try {
        const Duration d = core::parseFilterTime(text);
        t->setTime(QTime(int(d.wholeHours()), int(d.wholeMinutes() % 60)));
    } catch (const UserError &) {
        t->setTime(QTime(0, 0));
    }
}

} // namespace

TFProtoFilter::TFProtoFilter(core::Session &session, QWidget *parent)
    : QDialog(parent), s_(session), boxes_(std::make_unique<tfproto::BoxInteraction>(this)), ui_(boxes_.get())
{
    setObjectName(QStringLiteral("TFProtoFilter"));
    setWindowTitle(QStringLiteral("Условия фильтра"));
    tfproto::setHelpContext(this, 158);

    auto *period = new QGroupBox(QStringLiteral("За период"), this);
    startDate_ = new OptionalDateEdit(period);
    endDate_ = new OptionalDateEdit(period);
    startTime_ = timeField(period);
    endTime_ = timeField(period);
    auto *pl = new QGridLayout(period);
    pl->addWidget(new QLabel(QStringLiteral("с"), period), 0, 0);
    pl->addWidget(startDate_, 0, 1);
    pl->addWidget(startTime_, 0, 2);
    pl->addItem(new QSpacerItem(24, 1, QSizePolicy::Fixed), 0, 3);
    pl->addWidget(new QLabel(QStringLiteral("по"), period), 0, 4);
    pl->addWidget(endDate_, 0, 5);
    pl->addWidget(endTime_, 0, 6);
    pl->setColumnStretch(7, 1);
    startDate_->setMinimumWidth(120);
    endDate_->setMinimumWidth(120);
    connect(startDate_, &QDateEdit::editingFinished, this, &TFProtoFilter::startDateLeft);
    // A date picked in the calendar counts as leaving the field.
    connect(startDate_->calendarWidget(), &QCalendarWidget::clicked, this, &TFProtoFilter::startDateLeft,
            Qt::QueuedConnection);

    auto *eventsBox = new QGroupBox(QStringLiteral("События"), this);
    auto *el = new QGridLayout(eventsBox);
    const auto kinds = core::protocolFilterEvents();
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

    setInput(core::ProtocolFilterInput::fromIni(*s_.ini));
    reloadOperators();
    rememberPlacement(this, *s_.ini);
}

TFProtoFilter::~TFProtoFilter() = default;

void TFProtoFilter::reloadOperators()
{
    const QString nick = operator_->currentIndex() > 0 ? operators_[size_t(operator_->currentIndex() - 1)].nick : QString();
    const QString name = operator_->currentIndex() > 0 ? operators_[size_t(operator_->currentIndex() - 1)].fullName : QString();
    const bool chosen = operator_->currentIndex() > 0;
    try {
        operators_ = core::ProtocolLog(s_).operators();
    } catch (const std::exception &) {
        operators_.clear();
    }
    operator_->clear();
    operator_->addItem(QString());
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
    in.startDate = startDate_->dateText();
    in.endDate = endDate_->dateText();
    in.startTime = startTime_->time().toString(QStringLiteral("HH:mm"));
    in.endTime = endTime_->time().toString(QStringLiteral("HH:mm"));
    for (auto it = events_.cbegin(); it != events_.cend(); ++it)
        if (it.value()->isChecked())
            in.events << it.key();
    if (operator_->currentIndex() > 0)
        in.op = operators_[size_t(operator_->currentIndex() - 1)];
    return in;
}

void TFProtoFilter::setInput(const core::ProtocolFilterInput &in)
{
    startDate_->setDateText(in.startDate);
    endDate_->setDateText(in.endDate);
    setTimeText(startTime_, in.startTime);
    setTimeText(endTime_, in.endTime);
    for (auto it = events_.begin(); it != events_.end(); ++it)
        it.value()->setChecked(in.events.contains(it.key()));
    int index = 0;
    if (in.op)
        for (size_t i = 0; i < operators_.size(); ++i)
            if (operators_[i] == *in.op)
                index = int(i) + 1;
    operator_->setCurrentIndex(index);
}

void TFProtoFilter::applyAndClose()
{
    const core::ProtocolFilterInput in = input();
    try {
        selection_ = core::resolveFilter(in, *s_.clock);
    } catch (const UserError &e) {
        ui_->error(e.text());
        return;
    }
    in.saveToIni(*s_.ini);
    accept();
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

void TFProtoFilter::showEvent(QShowEvent *e)
{
    reloadOperators();
    QDialog::showEvent(e);
}

void TFProtoFilter::startDateLeft()
{
    const QString end = core::endDateAfterStart(startDate_->dateText(), endDate_->dateText());
    if (end != endDate_->dateText())
        endDate_->setDateText(end);
}

} // namespace tabu::ui
