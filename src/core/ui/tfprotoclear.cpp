/*
 * Implements the protocol clean-up dialog: a date field preset to core::ProtocolLog's default
 * clean-up date for the session clock, a run button and an exit button. runCleanup() checks the
 * date in three stages before anything is deleted: the date must be complete, cleanupAllowed must
 * accept it, and the user must confirm. Only then does it call ProtocolLog::clean under a busy
 * cursor inside guarded. Without administrator status, the date is disabled, the run button is
 * hidden and disabled, and a note explains why. The window's placement is kept through the
 * session's ini.
 */
#include "core/ui/tfprotoclear.h"

#include "base/errors.h"
#include "core/protocollog.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFProtoClear::TFProtoClear(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(session), ui_(ui)
{
    setObjectName(QStringLiteral("TFProtoClear"));
    setWindowTitle(QStringLiteral("Очистка протокола"));
    tfproto::setHelpContext(this, 57);

    auto *label = new QLabel(QStringLiteral("Очистить протокол до:"), this);
    date_ = new DateField(this);
    // The default date is derived from the session clock, not from the system date.
    date_->setDate(core::ProtocolLog::defaultCleanupDate(*s_.clock).toQDate());
    label->setBuddy(date_);

    run_ = new QPushButton(QStringLiteral("Выполнить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    // Enter runs the clean-up (which asks first), Esc leaves.
    run_->setDefault(true);
    exit->setAutoDefault(false);
    connect(run_, &QPushButton::clicked, this, &TFProtoClear::runCleanup);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(date_);
    row->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(run_);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // The run button is disabled as well as hidden, so it stays inert even though it remains the
    // default button.
    if (!s_.keeper.isAdministrator()) {
        // Only the senior timekeeper and administrators may prune the protocol.
        run_->hide();
        run_->setEnabled(false);
        date_->setEnabled(false);
        auto *note = new QLabel(QStringLiteral("Очистка протокола доступна только администратору."), this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    rememberPlacement(this, *s_.ini);
}

TFProtoClear::~TFProtoClear() = default;

bool TFProtoClear::runCleanup()
{
    // A date typed only in part is refused, never read as another day.
    const auto date = date_->date();
    // Two steps can fail here. date() gives nullopt for a partly typed date, and fromQDate may
    // still refuse the day. Both lead to the same error, which quotes the text as shown.
    const auto day = date ? Moment::fromQDate(*date) : std::nullopt;
    if (!day) {
        ui_.error(QStringLiteral("Некорректно указана дата ") + date_->shownText() + QStringLiteral("!"));
        date_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The limit is checked against the start of the chosen day and the session clock.
    if (!core::ProtocolLog::cleanupAllowed(day->startOfDay(), *s_.clock)) {
        ui_.error(core::kCleanupTooRecent);
        return false;
    }
    if (!ui_.confirm(QStringLiteral("Удалить из протокола все записи до ") + day->toShortDate() + QStringLiteral("?")))
        return false;
    // clean() receives the day itself. The window stays open afterwards, so several clean-ups can
    // follow one another.
    const bool done = guarded(ui_, QStringLiteral("очистке протокола"), [&] {
        BusyCursor busy;
        core::ProtocolLog(s_).clean(*day);
    });
    // The success message appears only when guarded reports the clean-up as done.
    if (done)
        ui_.inform(core::kCleanupDone);
    return done;
}

} // namespace tabu::ui
