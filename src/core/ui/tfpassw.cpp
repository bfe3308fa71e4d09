/*
 * Implements the password-change dialog. Three masked fields feed core::changeOwnPassword inside
 * guarded, and only a change that goes through closes the window with accept(). The Save button
 * calls save() directly instead of going through the button box's accepted signal, so the dialog
 * cannot close before the change has been made.
 */
#include "core/ui/tfpassw.h"

#include "core/timekeepers.h"
#include "core/ui/widgetinteraction.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFPassw::TFPassw(core::Session &session, Interaction &ui, QWidget *parent) : QDialog(parent), s_(session), ui_(ui)
{
    setObjectName(QStringLiteral("TFPassw"));
    setWindowTitle(QStringLiteral("Смена пароля"));
    setProperty("helpContext", 102);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto field = [this] {
        auto *e = new QLineEdit(this);
        e->setEchoMode(QLineEdit::Password);
        // Each field takes at most 20 characters.
        e->setMaxLength(20);
        e->setMinimumWidth(220);
        return e;
    };
    old_ = field();
    new_ = field();
    confirm_ = field();
    form->addRow(QStringLiteral("Текущий пароль:"), old_);
    form->addRow(QStringLiteral("Новый пароль:"), new_);
    form->addRow(QStringLiteral("Подтвердите пароль:"), confirm_);
    top->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    auto *saveButton = buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    saveButton->setDefault(true);
    buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    // The accept-role button would also emit accepted. With no receivers left on that signal, only
    // save() decides whether the dialog closes.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(saveButton, &QPushButton::clicked, this, &TFPassw::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

void TFPassw::save()
{
    // saved is false whenever guarded does not report the change as done. The three texts are
    // passed as typed, and the change call decides whether they are acceptable.
    const bool saved = guarded(ui_, QStringLiteral("смене пароля"), [&] {
        core::changeOwnPassword(s_, old_->text(), new_->text(), confirm_->text());
    });
    if (saved) {
        ui_.inform(QStringLiteral("Пароль изменён."));
        accept();
        return;
    }
    // A wrong current password or an unconfirmed new one: try again.
    old_->clear();
    new_->clear();
    confirm_->clear();
    old_->setFocus();
}

} // namespace tabu::ui
