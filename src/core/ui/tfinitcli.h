#pragma once

#include "core/session.h"
#include "core/timekeepers.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tabu::ui {

// "Подключение к базе данных": the login. The list of nicks preselects the timekeeper
// who logged in last; three wrong passwords close it with Cancel.
class TFInitCli : public QDialog {
    Q_OBJECT
public:
    TFInitCli(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    QComboBox *comboSt() const { return comboSt_; }
    QLineEdit *ePass() const { return ePass_; }
    QPushButton *connectButton() const { return connect_; }

    // Shows the login modally; true when a timekeeper logged in.
    static bool run(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

public slots:
    void tryConnect();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    Interaction &ui_;
    core::LoginService login_;
    QComboBox *comboSt_;
    QLineEdit *ePass_;
    QPushButton *connect_;
};

} // namespace tabu::ui
