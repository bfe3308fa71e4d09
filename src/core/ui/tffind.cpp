/*
 * Asks for a search text and reports which of Find, FindNext or Cancel the user picked. The
 * buttons and window-wide QActions on Ctrl+F, F3 and Esc lead to the same slots: chooseFind() and
 * chooseFindNext() both go through finish(). finish() sets outcome_ and accepts only when the text
 * is not empty, and the rejected signal resets outcome_ to Cancel. updateEnabled() keeps both
 * search commands disabled while the field is empty, and ask() bundles exec() with the outcome and
 * the text.
 */
#include "core/ui/tffind.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFFind::TFFind(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFFind"));
    setWindowTitle(QStringLiteral("Найти"));

    auto *label = new QLabel(QStringLiteral("Найти:"), this);
    edit_ = new QLineEdit(text, this);
    edit_->setMinimumWidth(320);
    // The prefilled text is selected, so typing replaces it at once.
    edit_->selectAll();
    label->setBuddy(edit_);

    findButton_ = new QPushButton(QStringLiteral("Найти - Ctrl+F"), this);
    findNextButton_ = new QPushButton(QStringLiteral("Найти далее - F3"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Отмена - Esc"), this);
    // Find is the default button, so Enter in the field starts a search from the start.
    findButton_->setDefault(true);
    // The keys belong to the actions below; the buttons must not grab Enter for themselves.
    findNextButton_->setAutoDefault(false);
    cancelButton->setAutoDefault(false);

    // The same three commands as the buttons, in the pop-up menu and on their keys anywhere
    // in the dialog.
    findAction_ = new QAction(QStringLiteral("Найти"), this);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findNextAction_ = new QAction(QStringLiteral("Найти далее"), this);
    findNextAction_->setShortcut(QKeySequence(Qt::Key_F3));
    cancelAction_ = new QAction(QStringLiteral("Отмена"), this);
    cancelAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *a : {findAction_, findNextAction_, cancelAction_}) {
        // With WindowShortcut, the keys work while any child, including the line edit, has focus.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // A right-click shows the three actions; cancelAction_ is never disabled, so Esc always works.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(findAction_, &QAction::triggered, this, &TFFind::chooseFind);
    connect(findNextAction_, &QAction::triggered, this, &TFFind::chooseFindNext);
    connect(cancelAction_, &QAction::triggered, this, &QDialog::reject);
    connect(findButton_, &QPushButton::clicked, this, &TFFind::chooseFind);
    connect(findNextButton_, &QPushButton::clicked, this, &TFFind::chooseFindNext);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText(), so the enabled state follows text set in code as well.
    connect(edit_, &QLineEdit::textChanged, this, &TFFind::updateEnabled);
    // Every rejection (Esc, the Cancel button, closing the window) leaves Cancel as the outcome.
    connect(this, &QDialog::rejected, this, [this] { outcome_ = Outcome::Cancel; });

    auto *field = new QHBoxLayout;
    field->addWidget(label);
    field->addWidget(edit_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(findButton_);
    buttons->addWidget(findNextButton_);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Called once here because no textChanged is emitted for the text given to the constructor; an
    // empty prefill starts with both searches disabled.
    updateEnabled();
}

QString TFFind::text() const
{
    return edit_->text();
}

void TFFind::setText(const QString &text)
{
    edit_->setText(text);
    edit_->selectAll();
}

void TFFind::chooseFind()
{
    finish(Outcome::Find);
}

void TFFind::chooseFindNext()
{
    finish(Outcome::FindNext);
}

void TFFind::finish(Outcome outcome)
{
    // Nothing to look for: an empty text would match every entry.
    if (edit_->text().isEmpty())
        return;
    // outcome_ is set before accept() so that ask() can read it after exec() returns.
    outcome_ = outcome;
    accept();
}

void TFFind::updateEnabled()
{
    // The cancel action is not touched here, so it stays enabled.
    const bool any = !edit_->text().isEmpty();
    findButton_->setEnabled(any);
    findNextButton_->setEnabled(any);
    findAction_->setEnabled(any);
    findNextAction_->setEnabled(any);
}

TFFind::Answer TFFind::ask(QWidget *parent, const QString &prefill)
{
    TFFind dialog(prefill, parent);
    // If the dialog is not accepted, the result is the default Answer: Cancel with an empty text.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.outcome(), dialog.text()};
}

} // namespace tabu::ui
