/*
 * Builds the registration dialog: the employee's read-only data and photo from a RegistrationForm,
 * two Start and End buttons of which at most one is down, and a status panel, and then waits for a
 * confirming card. A timer running at the reader's timeout interval drives tick, which takes the
 * next code from the shared CardBuffer and passes it with the chosen event to
 * RegistrationService::confirm. A refused form hides the event buttons and never starts the timer,
 * so only Cancel can close the window. The dialog accepts when confirm reports Registered and
 * rejects, setting lost_, when confirm throws.
 */
#include "kiosk/ui/tfregevent.h"

#include "core/ui/widgetinteraction.h"
#include "kiosk/cardcode.h"
#include "kiosk/ui/kioskwidgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {

// Every data field is a read-only line edit two thirds of a button high, so the text can be
// selected but not changed.
QLineEdit *shown(const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    e->setMinimumHeight(kKioskButtonHeight * 2 / 3);
    return e;
}

} // namespace

TFRegEvent::TFRegEvent(kiosk::KioskSession &s, kiosk::RegistrationService &service, kiosk::CardBuffer &buffer,
                       const kiosk::RegistrationForm &form, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), service_(service), buffer_(buffer), form_(form), ui_(ui)
{
    setObjectName(QStringLiteral("TFRegEvent"));
    setWindowTitle(QStringLiteral("Регистрация события"));
    makeTouchFriendly(this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Тип пользователя:"), shown(form.kind, this));
    fields->addRow(QStringLiteral("Табельный номер:"), shown(form.tabN, this));
    fields->addRow(QStringLiteral("ФИО:"), shown(form.fio, this));
    fields->addRow(QStringLiteral("Подразделение:"), shown(form.department, this));
    fields->addRow(QStringLiteral("Должность:"), shown(form.position, this));
    // The time is the one registered: it is shown, never edited.
    dateTime_ = shown(form.dateTime.toString(u"dd/MM/yyyy hh:mm"), this);
    dateTime_->setObjectName(QStringLiteral("dateTime"));
    fields->addRow(QStringLiteral("Дата / время:"), dateTime_);

    auto *photoBox = new QGroupBox(QStringLiteral("Фотография"), this);
    auto *photo = new QLabel(photoBox);
    photo->setMinimumSize(180, 240);
    photo->setAlignment(Qt::AlignCenter);
    QPixmap pm;
    // A missing or undecodable photo leaves the label empty; a loaded one is fitted into 180x240
    // with its proportions kept, so 360x360 becomes 180x180.
    if (!form.photo.isEmpty() && pm.loadFromData(form.photo))
        photo->setPixmap(pm.scaled(180, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    (new QVBoxLayout(photoBox))->addWidget(photo);

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(photoBox);

    auto *eventBox = new QGroupBox(QStringLiteral("Регистрируем событие:"), this);
    start_ = kioskButton(QStringLiteral("Начало работы"), eventBox);
    end_ = kioskButton(QStringLiteral("Окончание работы"), eventBox);
    for (QPushButton *b : {start_, end_}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
    }
    // At most one is down; both may be up.
    connect(start_, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            end_->setChecked(false);
    });
    connect(end_, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            start_->setChecked(false);
    });
    refusal_ = new QLineEdit(eventBox);
    refusal_->setReadOnly(true);
    refusal_->setObjectName(QStringLiteral("refusal"));
    refusal_->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: red; }"));
    refusal_->hide();
    auto *eb = new QHBoxLayout(eventBox);
    eb->addWidget(start_);
    eb->addWidget(end_);
    eb->addWidget(refusal_, 1);

    status_ = new QLabel(kiosk::kWaitOperator, this);
    status_->setObjectName(QStringLiteral("statusPanel"));
    status_->setFrameShape(QFrame::Panel);
    status_->setAlignment(Qt::AlignCenter);
    status_->setMinimumHeight(kKioskButtonHeight);
    auto *cancel = kioskButton(QStringLiteral("Отмена"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(cancel);

    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(eventBox);
    v->addLayout(bottom);

    timer_ = new QTimer(this);
    // The interval is at least 50 ms, so a stored timeout of 20 ms still polls every 50 ms.
    timer_->setInterval(std::max(50, s.local.reader.timeoutMs));
    connect(timer_, &QTimer::timeout, this, &TFRegEvent::tick);
    // Started here, the hold interval counts from the opening of the window until the first card
    // arrives.
    sinceCard_.start();

    // The return comes before timer_->start, so a refused window never polls the buffer.
    if (!form.refusal.isEmpty()) {
        // Refused: only "Отмена" remains.
        start_->hide();
        end_->hide();
        refusal_->setText(form.refusal);
        refusal_->show();
        return;
    }
    // The toggled handlers are already connected, so preselecting through setChecked keeps the
    // rule that at most one button is down.
    if (form.preselected == kiosk::WorkEvent::End)
        end_->setChecked(true);
    else if (form.preselected == kiosk::WorkEvent::Start)
        start_->setChecked(true);
    timer_->start();
}

kiosk::WorkEvent TFRegEvent::chosenEvent() const
{
    if (start_->isChecked())
        return kiosk::WorkEvent::Start;
    if (end_->isChecked())
        return kiosk::WorkEvent::End;
    return kiosk::WorkEvent::None;
}

void TFRegEvent::tick()
{
    // With no event chosen, this tick only shows kNoEvent and takes nothing from the buffer.
    if (chosenEvent() == kiosk::WorkEvent::None) {
        status_->setText(kiosk::kNoEvent);
        return;
    }
    // Once the hold interval has passed since the last card, or since opening, the status left by
    // an earlier confirm goes back to the waiting text.
    if (sinceCard_.elapsed() > kiosk::holdIntervalMs(s_.local.reader.delayMs))
        status_->setText(kiosk::kWaitOperator);
    const QString raw = buffer_.take();
    // An empty string means no card was read since the last tick.
    if (raw.isEmpty())
        return;
    // The timer stays stopped while confirm runs, because a question it asks through ui_ runs an
    // event loop in which the timer could call tick again.
    timer_->stop();
    // The code is normalised with the reader's HID flag before it reaches the service.
    const QString code = kiosk::normaliseCode(raw, s_.local.reader.hid);
    // Restarted here, the hold interval counts from this card.
    sinceCard_.restart();
    kiosk::ConfirmResult r;
    try {
        BusyCursor busy;
        CursorPause pause; // the question over an open registration is answered by hand
        r = service_.confirm(form_, chosenEvent(), code, ui_);
    } catch (const std::exception &e) {
        // Whatever stopped the registration, it is not reported as made.
        lost_ = true;
        // failureText builds the message from the exception and this context text; the rejected
        // window then reports connectionLost as true.
        ui_.error(failureText(e, QStringLiteral("регистрации события")));
        reject();
        return;
    }
    status_->setText(r.statusText);
    // Any other outcome keeps the window open, shows the service's status text and resumes polling
    // for another card.
    if (r.outcome == kiosk::ConfirmOutcome::Registered) {
        accept();
        return;
    }
    timer_->start();
}

} // namespace tabu::ui
