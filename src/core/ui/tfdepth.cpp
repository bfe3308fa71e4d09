/*
 * Edits one integer setting, the selection depth, in a spin box and writes it back to the INI
 * file. The constructor reads the stored value with core::readSelectionDepth and limits the box to
 * kMinSelectionDepth..kMaxSelectionDepth. store() is the only path to accept(), and it runs only
 * after core::writeSelectionDepth succeeds, so a true result from edit() means the new value was
 * written.
 */
#include "core/ui/tfdepth.h"

#include "core/selectiondepth.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tabu::ui {

TFDepth::TFDepth(IniFile &ini, Interaction &ui, QWidget *parent) : QDialog(parent), ini_(ini), ui_(ui)
{
    setObjectName(QStringLiteral("TFDepth"));
    setWindowTitle(QStringLiteral("Настройка выборки сотрудников"));

    auto *before = new QLabel(QStringLiteral("Для предприятий до"), this);
    level_ = new QSpinBox(this);
    // The range is set before the value so that QSpinBox clamps an out-of-range stored value to
    // the nearest bound.
    level_->setRange(core::kMinSelectionDepth, core::kMaxSelectionDepth);
    level_->setValue(core::readSelectionDepth(ini_));
    level_->setMinimumWidth(64);
    before->setBuddy(level_);
    auto *after = new QLabel(QStringLiteral("уровня вложенности извлекать"), this);
    auto *what = new QLabel(QStringLiteral("только работающих непосредственно в них сотрудников"), this);
    auto *note = new QLabel(QStringLiteral("(не выбирать из подчиненных подразделений)"), this);
    // The note is dimmed by lowering only the alpha of its text colour to 150 of 255, so it keeps
    // the palette's hue in any theme.
    QPalette dim = note->palette();
    QColor grey = dim.color(QPalette::WindowText);
    grey.setAlpha(150);
    dim.setColor(QPalette::WindowText, grey);
    note->setPalette(dim);

    auto *setButton = new QPushButton(QStringLiteral("Установить"), this);
    setButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setAutoDefault(false);
    for (QPushButton *b : {setButton, cancelButton})
        b->setMinimumWidth(96);
    connect(setButton, &QPushButton::clicked, this, &TFDepth::store);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(before);
    row->addWidget(level_);
    row->addWidget(after);
    row->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(setButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->addLayout(row);
    layout->addWidget(what);
    layout->addWidget(note);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TFDepth::level() const
{
    return level_->value();
}

void TFDepth::setLevel(int level)
{
    level_->setValue(level);
}

void TFDepth::store()
{
    // This commits digits typed but not yet parsed, for example "7" typed without leaving the box;
    // without it value() could still return the old number.
    level_->interpretText();
    // On failure the message names the file path and the INI file's own error text; the dialog
    // stays open, so the user can retry or cancel.
    if (!core::writeSelectionDepth(ini_, level_->value())) {
        ui_.error(QStringLiteral("Не удалось сохранить настройку в файле ") + ini_.path() + QStringLiteral(":\n")
                  + ini_.errorText());
        return;
    }
    accept();
}

bool TFDepth::edit(IniFile &ini, Interaction &ui, QWidget *parent)
{
    TFDepth dialog(ini, ui, parent);
    // Cancel or closing the window gives false, and the INI file is left as it was.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tabu::ui
