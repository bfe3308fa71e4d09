/*
 * Builds a touch-sized dialog that lists the persons from the search query in an editable combo
 * box and answers whether the chosen one is registered at this terminal's door. The constructor
 * fills the box once, so it shows the list as it was when the dialog opened. find turns the typed
 * or picked text back into a list entry and then takes one of two paths: with a locate callback
 * the caller answers, otherwise the timesheet database is asked directly.
 */
#include "kiosk/ui/tfkiosksearch.h"

#include "core/ui/widgetinteraction.h"
#include "kiosk/ui/kioskwidgets.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabu::ui {

TFKioskSearch::TFKioskSearch(kiosk::KioskSession &s, Interaction &ui, Locate locate, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui), locate_(std::move(locate))
{
    setObjectName(QStringLiteral("TFKioskSearch"));
    setWindowTitle(QStringLiteral("Поиск"));
    makeTouchFriendly(this);
    persons_ = new QComboBox(this);
    persons_->setEditable(true);
    persons_->setInsertPolicy(QComboBox::NoInsert);
    persons_->setMinimumHeight(kKioskButtonHeight);
    persons_->setMinimumWidth(600);
    // MatchContains makes the popup offer every full name that contains the typed fragment
    // anywhere, so typing part of a surname is enough.
    persons_->completer()->setFilterMode(Qt::MatchContains);
    persons_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // A failed read is handled by guarded with this context text, so the dialog still opens, with
    // an empty box.
    guarded(ui_, QStringLiteral("чтении списка сотрудников"), [&] {
        list_ = kiosk::searchPersons(*s_.vorta);
        // The userId is stored as item data and read back by index in find; if two persons share a
        // full name, find resolves to the first of them.
        for (const auto &p : list_)
            persons_->addItem(p.fullName, p.userId);
    });
    // Clearing the selection leaves the editable text empty, so find refuses until a name is
    // chosen or typed.
    persons_->setCurrentIndex(-1);

    find_ = kioskButton(QStringLiteral("Найти"), this);
    find_->setDefault(true);
    auto *close = kioskButton(QStringLiteral("Выход"), this);
    close->setAutoDefault(false);
    connect(find_, &QPushButton::clicked, this, &TFKioskSearch::find);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Выберите ФИО"), this));
    v->addWidget(persons_);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(find_);
    h->addWidget(close);
    v->addLayout(h);
}

void TFKioskSearch::find()
{
    // A typed name counts only when it is one of the list.
    const int i = persons_->findText(persons_->currentText(), Qt::MatchFixedString);
    // MatchFixedString compares whole entries case-insensitively, so a name typed in other case
    // still resolves, while a partial name gives -1.
    if (persons_->currentText().trimmed().isEmpty() || i < 0) {
        ui_.inform(QStringLiteral("Выберите сотрудника!"));
        return;
    }
    const int userId = persons_->itemData(i).toInt();
    const QString no = QStringLiteral("В данный момент сотрудник НЕ зарегистрирован.");
    // With a callback the caller answers and no query is made here; false means the person has no
    // row and is reported as not registered.
    if (locate_) {
        if (!locate_(userId))
            ui_.inform(no);
        return;
    }
    // Without a callback the timesheet is asked about this terminal's door.
    guarded(ui_, QStringLiteral("поиске сотрудника"), [&] {
        ui_.inform(kiosk::isRegistered(*s_.timesheet, userId, s_.terminal.door)
                       ? QStringLiteral("Сотрудник зарегистрирован.")
                       : no);
    });
}

} // namespace tabu::ui
