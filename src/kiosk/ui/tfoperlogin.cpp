/*
 * Builds the operator login dialog: the operators read from the timesheet database in a combo box,
 * a password field with an on-screen keyboard button, and Connect and Cancel. The constructor
 * preselects the operator named in the ini file. tryConnect passes the chosen entry and the typed
 * password to the OperatorLogin member, which is kept across attempts and decides each outcome.
 * run shows the dialog modally and reports whether it ended accepted.
 */
#include "kiosk/ui/tfoperlogin.h"

#include "core/ui/widgetinteraction.h"
#include "kiosk/ui/kioskwidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFOperLogin::TFOperLogin(kiosk::KioskSession &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), login_(s)
{
    setObjectName(QStringLiteral("TFOperLogin"));
    setWindowTitle(QStringLiteral("Подключение к базе данных"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    makeTouchFriendly(this);

    auto *terminal = new QLabel(s.terminal.name, this);
    QFont big = terminal->font();
    big.setBold(true);
    terminal->setFont(big);
    terminal->setAlignment(Qt::AlignCenter);

    operators_ = new QComboBox(this);
    operators_->setMinimumHeight(kKioskButtonHeight);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(kiosk::kMaxPasswordLength);
    password_->setMinimumHeight(kKioskButtonHeight);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Имя в системе"), operators_);
    auto *pw = new QHBoxLayout;
    pw->addWidget(password_, 1);
    pw->addWidget(keyboardButton(s, ui, this));
    form->addRow(QStringLiteral("Пароль"), pw);

    connect_ = kioskButton(QStringLiteral("Подключиться"), this);
    connect_->setDefault(true);
    auto *cancel = kioskButton(QStringLiteral("Отмена"), this);
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(connect_);
    buttons->addWidget(cancel);

    auto *v = new QVBoxLayout(this);
    v->addWidget(terminal);
    v->addLayout(form);
    v->addLayout(buttons);

    // preselectedOperator picks the index from list_ and the login stored in the ini file; if the
    // read fails, the box stays empty.
    guarded(ui_, QStringLiteral("чтении списка операторов"), [&] {
        list_ = kiosk::listOperators(*s_.timesheet);
        for (const auto &o : list_)
            operators_->addItem(o.nick);
        operators_->setCurrentIndex(
            kiosk::preselectedOperator(list_, s_.ini.readString(kiosk::ini::kLogin, kiosk::ini::kTimeKeeper)));
    });
    password_->setFocus();

    connect(connect_, &QPushButton::clicked, this, &TFOperLogin::tryConnect);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFOperLogin::tryConnect()
{
    const int i = operators_->currentIndex();
    // An index outside list_, such as -1 for an empty box, becomes nullptr, which attempt receives
    // as no operator chosen.
    const kiosk::OperatorEntry *chosen = i >= 0 && i < list_.size() ? &list_[i] : nullptr;
    // o is read only after guarded reports success, when attempt has assigned it; the initial
    // value is never acted on.
    kiosk::OperatorLogin::Outcome o = kiosk::OperatorLogin::Outcome::WrongPassword;
    const bool done = guarded(ui_, QStringLiteral("подключении оператора"), [&] {
        BusyCursor busy;
        o = login_.attempt(chosen, password_->text());
    });
    // A failure inside attempt has already been handled by guarded, so the window stays open
    // unchanged.
    if (!done)
        return;
    using O = kiosk::OperatorLogin::Outcome;
    if (o == O::Success) {
        accept();
        return;
    }
    // Every outcome other than Success shows its message and clears the password; Cancelled also
    // closes the dialog as rejected, which run returns as false.
    ui_.error(kiosk::OperatorLogin::message(o));
    password_->clear();
    password_->setFocus();
    if (o == O::Cancelled)
        reject();
}

bool TFOperLogin::run(kiosk::KioskSession &s, Interaction &ui, QWidget *parent)
{
    // The dialog lives on the stack, and exec blocks until accept or reject ends it.
    TFOperLogin w(s, ui, parent);
    return w.exec() == QDialog::Accepted;
}

} // namespace tabu::ui
