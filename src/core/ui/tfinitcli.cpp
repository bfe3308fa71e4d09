/*
 * A login dialog with a timekeeper list and a password field that leaves every check to
 * core::LoginService. The constructor asks login_.open() for the timekeepers and the index to
 * preselect. tryConnect() passes the selected code and the password to login_.connect() and maps
 * its Outcome onto accept, reject, or staying open with the password selected. The button box's
 * own accepted signal is disconnected, so the dialog can be accepted only through tryConnect().
 * run() centres the dialog on its screen and executes it.
 */
#include "core/ui/tfinitcli.h"

#include "core/ui/widgetinteraction.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tabu::ui {

TFInitCli::TFInitCli(core::Session &session, Interaction &ui, QWidget *parent)
    : QDialog(parent), ui_(ui), login_(session, ui)
{
    setObjectName(QStringLiteral("TFInitCli"));
    setWindowTitle(QStringLiteral("Подключение к базе данных"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setProperty("helpContext", 101);
    auto *top = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Табулон"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title);
    auto *form = new QFormLayout;
    comboSt_ = new QComboBox(this);
    comboSt_->setObjectName(QStringLiteral("ComboSt"));
    comboSt_->setMaxVisibleItems(14);
    comboSt_->setMinimumWidth(280);
    ePass_ = new QLineEdit(this);
    ePass_->setObjectName(QStringLiteral("EPass"));
    ePass_->setEchoMode(QLineEdit::Password);
    // Passwords are limited to 20 characters.
    ePass_->setMaxLength(20);
    form->addRow(QStringLiteral("Табельщик:"), comboSt_);
    form->addRow(QStringLiteral("Пароль:"), ePass_);
    top->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    connect_ = buttons->addButton(QStringLiteral("Подключиться"), QDialogButtonBox::AcceptRole);
    connect_->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    top->addWidget(buttons);
    // "Подключиться" decides itself whether the dialog closes.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(connect_, &QPushButton::clicked, this, &TFInitCli::tryConnect);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const core::LoginService::Opening o = login_.open();
    for (const core::TimekeeperEntry &k : o.keepers)
        comboSt_->addItem(k.nick, k.code);
    // If o.selected is -1, no timekeeper is current, and tryConnect() then passes nullopt.
    comboSt_->setCurrentIndex(o.selected);
    // Focus starts in the password field, since a timekeeper is already preselected.
    ePass_->setFocus();
}

void TFInitCli::tryConnect()
{
    // With no current item the code is an invalid QVariant, and nullopt goes to connect();
    // LoginService decides what that means.
    const QVariant code = comboSt_->currentIndex() >= 0 ? comboSt_->currentData() : QVariant();
    // Stay remains unless connect() returns a value, so in that case the switch below keeps the
    // dialog open.
    auto outcome = core::LoginService::Outcome::Stay;
    guarded(ui_, QStringLiteral("подключении к базе данных"), [&] {
        // The busy cursor lasts only while connect() runs.
        BusyCursor busy;
        outcome = login_.connect(code.isValid() ? std::optional<int>(code.toInt()) : std::nullopt, ePass_->text());
    });
    switch (outcome) {
    case core::LoginService::Outcome::LoggedIn:
        accept();
        break;
    case core::LoginService::Outcome::Closed:
        // Closed ends the dialog as cancelled, so run() returns false.
        reject();
        break;
    case core::LoginService::Outcome::Stay:
        // A failed attempt selects the password, so the next typing replaces it.
        ePass_->selectAll();
        ePass_->setFocus();
        break;
    }
}

void TFInitCli::keyPressEvent(QKeyEvent *e)
{
    // Enter anywhere but in the open list connects.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !comboSt_->view()->isVisible()) {
        tryConnect();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFInitCli::run(core::Session &session, Interaction &ui, QWidget *parent)
{
    TFInitCli d(session, ui, parent);
    d.adjustSize();
    if (QScreen *s = d.screen())
        d.move(s->availableGeometry().center() - d.rect().center());
    return d.exec() == QDialog::Accepted;
}

} // namespace tabu::ui
