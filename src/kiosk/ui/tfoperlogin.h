#pragma once

#include "base/interaction.h"
#include "kiosk/operators.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tabu::ui {

// "Подключение к базе данных": the kiosk operator chooses himself and types his
// password. Three wrong passwords close the window as cancelled.
class TFOperLogin : public QDialog {
    Q_OBJECT
public:
    TFOperLogin(kiosk::KioskSession &s, Interaction &ui, QWidget *parent = nullptr);

    // Shows the window; true when an operator logged in.
    static bool run(kiosk::KioskSession &s, Interaction &ui, QWidget *parent = nullptr);

    QComboBox *operators() const { return operators_; }
    QLineEdit *password() const { return password_; }
    QPushButton *connectButton() const { return connect_; }

    void tryConnect();

private:
    kiosk::KioskSession &s_;
    Interaction &ui_;
    kiosk::OperatorLogin login_;
    QList<kiosk::OperatorEntry> list_;
    QComboBox *operators_;
    QLineEdit *password_;
    QPushButton *connect_;
};

} // namespace tabu::ui
