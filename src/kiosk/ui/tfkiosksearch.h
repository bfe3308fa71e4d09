#pragma once

#include "base/interaction.h"
#include "kiosk/kiosksession.h"
#include "kiosk/terminal.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

namespace tabu::ui {

// "Поиск": is this person registered at the terminal now? With the list shown the
// caller moves the list to his row (locate returns false when he has none).
class TFKioskSearch : public QDialog {
    Q_OBJECT
public:
    using Locate = std::function<bool(int userId)>;
    // locate: empty when the list is hidden.
    TFKioskSearch(kiosk::KioskSession &s, Interaction &ui, Locate locate, QWidget *parent = nullptr);

    QComboBox *persons() const { return persons_; }
    QPushButton *findButton() const { return find_; }
    void find();

private:
    kiosk::KioskSession &s_;
    Interaction &ui_;
    Locate locate_;
    QList<kiosk::Person> list_;
    QComboBox *persons_;
    QPushButton *find_;
};

} // namespace tabu::ui
