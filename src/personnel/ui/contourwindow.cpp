/*
 * Builds and drives the contour dialog: contours with a name field and buttons on the left, and on
 * the right the current contour's doors, a combo of all doors and the door buttons. Each service
 * call runs inside guarded, with a phrase naming the operation. Every list item keeps its numeric
 * code in Qt::UserRole. currentContour reads that code back and returns 0 when nothing is
 * selected, and each slot treats 0 as nothing to do. reload rebuilds the contour list and then
 * calls showDoors, so the door list always follows the current contour.
 */
#include "personnel/ui/contourwindow.h"

#include "core/ui/widgetinteraction.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFKontur::TFKontur(core::Session &s, Interaction &ui, QWidget *parent) : QDialog(parent), s_(s), ui_(ui), svc_(s)
{
    setObjectName(QStringLiteral("TFKontur"));
    setWindowTitle(QStringLiteral("Входные контуры"));
    setProperty("helpContext", 105);
    resize(700, 460);
    // edit is read once here. The buttons and the name field get their enabled and read-only state
    // from it at construction only.
    const bool edit = svc_.canEdit();
    auto *top = new QHBoxLayout(this);
    // Shared by both button rows. The caption doubles as the object name, so each button can be
    // looked up by its text.
    auto button = [&](QLayout *l, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(text);
        b->setEnabled(edit);
        l->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };

    auto *left = new QVBoxLayout;
    contours_ = new QListWidget(this);
    left->addWidget(contours_, 1);
    name_ = new QLineEdit(this);
    name_->setMaxLength(50);
    name_->setReadOnly(!edit);
    left->addWidget(name_);
    auto *lb = new QHBoxLayout;
    button(lb, QStringLiteral("Добавить"), &TFKontur::addContour);
    button(lb, QStringLiteral("Сохранить"), &TFKontur::renameContour);
    button(lb, QStringLiteral("Удалить"), &TFKontur::deleteContour);
    left->addLayout(lb);
    top->addLayout(left, 1);

    auto *box = new QGroupBox(QStringLiteral(" Двери"), this);
    auto *right = new QVBoxLayout(box);
    doors_ = new QListWidget(box);
    right->addWidget(doors_, 1);
    doorChoice_ = new QComboBox(box);
    // Filled once. Each entry shows opis and carries snsn as item data, which addDoor and
    // replaceDoor read through currentData.
    guarded(ui_, QStringLiteral("чтении дверей"), [&] {
        for (const auto &d : personnel::doorDirectory(*s_.vorta))
            doorChoice_->addItem(d.opis, d.snsn);
    });
    right->addWidget(doorChoice_);
    auto *rb = new QHBoxLayout;
    button(rb, QStringLiteral("Добавить дверь"), &TFKontur::addDoor);
    button(rb, QStringLiteral("Заменить дверь"), &TFKontur::replaceDoor);
    button(rb, QStringLiteral("Удалить дверь"), &TFKontur::deleteDoor);
    right->addLayout(rb);
    top->addWidget(box, 1);

    // The previous item is used because the selection has already moved when this fires. The name
    // field still holds the text typed for the contour being left.
    connect(contours_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *, QListWidgetItem *before) {
        // Leaving a contour keeps its edited name.
        if (before && name_->isModified() && svc_.canEdit()) {
            const int code = before->data(Qt::UserRole).toInt();
            const QString name = name_->text().trimmed();
            if (guarded(ui_, QStringLiteral("сохранении контура"), [&] { svc_.rename(code, name); }))
                before->setText(name);
        }
        name_->setModified(false);
        name_->setText(contours_->currentItem() ? contours_->currentItem()->text() : QString());
        showDoors();
    });
    // With select 0 the first contour becomes current, unless some contour has code 0.
    guarded(ui_, QStringLiteral("чтении контуров"), [&] { reload(0); });
}

int TFKontur::currentContour() const
{
    return contours_->currentItem() ? contours_->currentItem()->data(Qt::UserRole).toInt() : 0;
}

void TFKontur::reload(int select)
{
    // Blocking signals keeps the handler above from running, and trying to save a pending name,
    // while items are deleted and recreated. The name and the doors are set by hand below instead.
    const QSignalBlocker block(contours_);
    contours_->clear();
    // row stays 0 when select is not found. Example: codes 4, 7, 9 with select 7 give row 1.
    int row = 0;
    for (const auto &k : svc_.list()) {
        auto *it = new QListWidgetItem(k.name, contours_);
        it->setData(Qt::UserRole, k.code);
        if (k.code == select)
            row = contours_->count() - 1;
    }
    // An empty list gets row -1, so there is no current item and showDoors leaves the door list
    // empty.
    contours_->setCurrentRow(contours_->count() ? row : -1);
    name_->setText(contours_->currentItem() ? contours_->currentItem()->text() : QString());
    showDoors();
}

void TFKontur::showDoors()
{
    doors_->clear();
    const int k = currentContour();
    if (!k)
        return;
    guarded(ui_, QStringLiteral("чтении дверей контура"), [&] {
        for (const auto &d : svc_.doors(k)) {
            // A door with an empty opis is listed by its snsn number.
            auto *it = new QListWidgetItem(d.opis.isEmpty() ? QString::number(d.snsn) : d.opis, doors_);
            it->setData(Qt::UserRole, d.snsn);
        }
    });
}

void TFKontur::addContour()
{
    guarded(ui_, QStringLiteral("добавлении контура"), [&] {
        // A blank name falls back to the default caption. reload then selects the code returned by
        // create, so the new contour becomes current.
        const QString name = name_->text().trimmed().isEmpty() ? QStringLiteral("Новый контур")
                                                               : name_->text().trimmed();
        reload(svc_.create(name));
    });
}

void TFKontur::renameContour()
{
    guarded(ui_, QStringLiteral("сохранении контура"), [&] {
        const int k = currentContour();
        if (k) {
            svc_.rename(k, name_->text().trimmed());
            // Clearing the flag stops the selection handler from renaming the contour again when
            // the user moves away.
            name_->setModified(false);
            reload(k);
        }
    });
}

void TFKontur::deleteContour()
{
    guarded(ui_, QStringLiteral("удалении контура"), [&] {
        const int k = currentContour();
        // The list is reloaded only when remove returns true. remove also receives ui_.
        if (k && svc_.remove(k, ui_))
            reload(0);
    });
}

void TFKontur::addDoor()
{
    guarded(ui_, QStringLiteral("добавлении двери"), [&] {
        const int k = currentContour();
        // currentIndex is -1 when the combo is empty, which blocks adding.
        if (k && doorChoice_->currentIndex() >= 0) {
            svc_.addDoor(k, doorChoice_->currentData().toInt());
            showDoors();
        }
    });
}

void TFKontur::replaceDoor()
{
    guarded(ui_, QStringLiteral("изменении двери"), [&] {
        const int k = currentContour();
        if (k && doors_->currentItem() && doorChoice_->currentIndex() >= 0) {
            // The door being replaced is the selected door item's UserRole value. The replacement
            // is the combo's data.
            svc_.replaceDoor(k, doors_->currentItem()->data(Qt::UserRole).toInt(), doorChoice_->currentData().toInt());
            showDoors();
        }
    });
}

void TFKontur::deleteDoor()
{
    guarded(ui_, QStringLiteral("удалении двери"), [&] {
        const int k = currentContour();
        if (k && doors_->currentItem() && svc_.removeDoor(k, doors_->currentItem()->data(Qt::UserRole).toInt(), ui_))
            showDoors();
    });
}

} // namespace tabu::ui
