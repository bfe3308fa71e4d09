#pragma once

#include "base/interaction.h"
#include "kiosk/cardreader.h"
#include "kiosk/kiosksession.h"
#include "kiosk/registration.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tabu::ui {

// "Регистрация события": the employee's data, the event to register, and the wait for
// the operator's card that confirms it. Closes with OK when registered, with Cancel
// when cancelled or when the databases stopped answering (the registration is then
// not made, and the window has said so).
class TFRegEvent : public QDialog {
    Q_OBJECT
public:
    TFRegEvent(kiosk::KioskSession &s, kiosk::RegistrationService &service, kiosk::CardBuffer &buffer,
               const kiosk::RegistrationForm &form, Interaction &ui, QWidget *parent = nullptr);

    QPushButton *startButton() const { return start_; }
    QPushButton *endButton() const { return end_; }
    QLabel *statusPanel() const { return status_; }
    QLineEdit *refusalBox() const { return refusal_; }
    QLineEdit *dateTimeField() const { return dateTime_; }
    kiosk::WorkEvent chosenEvent() const;
    // Whether the databases stopped answering while the window was open.
    bool connectionLost() const { return lost_; }

    // One tick of the window's timer (public for the tests).
    void tick();

private:
    kiosk::KioskSession &s_;
    kiosk::RegistrationService &service_;
    kiosk::CardBuffer &buffer_;
    kiosk::RegistrationForm form_;
    Interaction &ui_;
    QPushButton *start_, *end_;
    QLabel *status_;
    QLineEdit *refusal_;
    QLineEdit *dateTime_;
    QTimer *timer_;
    QElapsedTimer sinceCard_;
    bool lost_ = false;
};

} // namespace tabu::ui
