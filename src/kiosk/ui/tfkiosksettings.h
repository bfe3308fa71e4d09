#pragma once

#include "base/interaction.h"
#include "kiosk/kiosksettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace tabu::ui {

// "Настройки": the card reader, the operator's password and the general settings.
class TFKioskSettings : public QDialog {
    Q_OBJECT
public:
    TFKioskSettings(kiosk::KioskSession &s, Interaction &ui, QWidget *parent = nullptr);

    void setForm(const kiosk::SettingsForm &f);
    kiosk::SettingsForm form() const;
    // "Сохранить": the service checks and saves; the window closes when it did.
    void save();

    QComboBox *port() const { return port_; }
    QSpinBox *timeout() const { return timeout_; }
    QSpinBox *delay() const { return delay_; }
    QCheckBox *hid() const { return hid_; }
    QLineEdit *password() const { return password_; }
    QLineEdit *confirmation() const { return confirmation_; }
    QCheckBox *noPhoto() const { return noPhoto_; }
    QCheckBox *autoUpdate() const { return autoUpdate_; }
    QLineEdit *updatePath() const { return updatePath_; }

private:
    kiosk::KioskSession &s_;
    Interaction &ui_;
    kiosk::SettingsForm loaded_;
    QComboBox *port_;
    QSpinBox *timeout_, *delay_;
    QCheckBox *hid_;
    QLineEdit *password_, *confirmation_;
    QCheckBox *noPhoto_, *autoUpdate_;
    QLineEdit *updatePath_;
};

} // namespace tabu::ui
