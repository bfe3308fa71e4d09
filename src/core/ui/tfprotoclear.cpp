#include "core/ui/tfprotoclear.h"

#include "base/errors.h"
#include "core/protocollog.h"
#include "core/ui/placement.h"
#include "core/ui/tfproto_common.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFProtoClear::TFProtoClear(core::Session &session, QWidget *parent)
    : QDialog(parent), s_(session), boxes_(std::make_unique<tfproto::BoxInteraction>(this)), ui_(boxes_.get())
{
    setObjectName(QStringLiteral("TFProtoClear"));
    setWindowTitle(QStringLiteral("Очистка протокола"));
    tfproto::setHelpContext(this, 57);

    auto *label = new QLabel(QStringLiteral("Очистить протокол до:"), this);
    date_ = new QDateEdit(this);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date_->setDate(core::ProtocolLog::defaultCleanupDate(*s_.clock).toQDate());
    date_->setMinimumWidth(120);
    label->setBuddy(date_);

    run_ = new QPushButton(QStringLiteral("Выполнить"), this);
    auto *exit = new QPushButton(QStringLiteral("Выход"), this);
    run_->setAutoDefault(false);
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

void TFProtoClear::runCleanup()
{
    const auto day = Moment::fromQDate(date_->date());
    if (!day)
        return;
    try {
        core::ProtocolLog(s_).clean(*day);
    } catch (const std::exception &e) {
        ui_->error(tfproto::failureText(e, QStringLiteral("очистке протокола")));
        return;
    }
    ui_->inform(core::kCleanupDone);
}

} // namespace tabu::ui
