/*
 * Builds the settings dialog with three tabs (reader, operator password, general) and moves a
 * kiosk::SettingsForm between it and the widgets. The constructor lays out every widget first and
 * only then loads the stored form through setForm, which writes into them. form() reads the
 * widgets back over a copy of the loaded form, so fields without a widget keep their loaded
 * values. save() checks the password pair first, and only when that passes hands the form to
 * saveSettings and closes the dialog with accept.
 */
#include "kiosk/ui/tfkiosksettings.h"

#include "core/ui/widgetinteraction.h"
#include "kiosk/operators.h"
#include "kiosk/ui/kioskwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tabu::ui {

TFKioskSettings::TFKioskSettings(kiosk::KioskSession &s, Interaction &ui, QWidget *parent)
    : QDialog(parent), s_(s), ui_(ui)
{
    setObjectName(QStringLiteral("TFKioskSettings"));
    setWindowTitle(QStringLiteral("Настройки"));
    makeTouchFriendly(this);
    auto *tabs = new QTabWidget(this);

    // The reader: the serial ports the system knows; a device path may also be typed.
    auto *reader = new QWidget(tabs);
    port_ = new QComboBox(reader);
    // Editable so that a device path missing from the detected ports can be typed; form() takes
    // the text trimmed.
    port_->setEditable(true);
    port_->setMinimumHeight(kKioskButtonHeight);
    // Ports are listed once, when the dialog is built; a reader plugged in later appears only
    // after the dialog is reopened.
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        port_->addItem(p.systemLocation());
    timeout_ = new QSpinBox(reader);
    // The ranges are set before setForm, and setValue clamps to them, so a stored timeout of 50 ms
    // is shown and then saved as 100.
    timeout_->setRange(100, 10000);
    delay_ = new QSpinBox(reader);
    // 1000 to 3540000 ms is one second to 59 minutes; a stored delay outside this range is clamped
    // the same way as the timeout.
    delay_->setRange(1000, 3540000);
    hid_ = new QCheckBox(QStringLiteral("Считыватель HID"), reader);
    for (QWidget *w : {static_cast<QWidget *>(timeout_), static_cast<QWidget *>(delay_)})
        w->setMinimumHeight(kKioskButtonHeight);
    auto *rf = new QFormLayout(reader);
    rf->addRow(QStringLiteral("Использовать порт:"), port_);
    rf->addRow(QStringLiteral("Тайм аут (мс):"), timeout_);
    rf->addRow(QStringLiteral("Интервал задержки (мс):"), delay_);
    rf->addRow(hid_);
    tabs->addTab(reader, QStringLiteral("  Настройки считывателя  "));

    // The password: the current one is never shown; empty fields keep it.
    auto *pw = new QWidget(tabs);
    password_ = new QLineEdit(pw);
    confirmation_ = new QLineEdit(pw);
    // Both fields share the echo mode, the placeholder and the length limit, and that limit is the
    // same constant the operator login field uses.
    for (QLineEdit *e : {password_, confirmation_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kiosk::kMaxPasswordLength);
        e->setMinimumHeight(kKioskButtonHeight);
        e->setPlaceholderText(QStringLiteral("без изменений"));
    }
    auto *pf = new QFormLayout(pw);
    pf->addRow(QStringLiteral("Введите новый пароль:"), password_);
    pf->addRow(QStringLiteral("Подтвердите пароль:"), confirmation_);
    tabs->addTab(pw, QStringLiteral("  Пароль оператора  "));

    auto *general = new QWidget(tabs);
    auto *hide = new QGroupBox(QStringLiteral("НЕ отображать"), general);
    // The box names what is hidden, so its check is the inverse of showPhoto: setForm and form()
    // both invert it.
    noPhoto_ = new QCheckBox(QStringLiteral("Фотографию"), hide);
    (new QVBoxLayout(hide))->addWidget(noPhoto_);
    auto *update = new QGroupBox(QStringLiteral("В случае выхода новой версии программы"), general);
    autoUpdate_ = new QCheckBox(QStringLiteral("Обновлять автоматически"), update);
    updatePath_ = new QLineEdit(update);
    // QLineEdit cuts longer text at the limit, so a stored path over 255 characters is shown and
    // saved cut.
    updatePath_->setMaxLength(255);
    updatePath_->setMinimumHeight(kKioskButtonHeight);
    auto *browse = kioskButton(QStringLiteral("..."), update);
    browse->setMinimumWidth(kKioskButtonHeight);
    browse->setAutoDefault(false);
    // The file dialog starts from the current path; cancelling it returns an empty string, which
    // leaves the old path in place.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Файл обновлений"), updatePath_->text());
        if (!f.isEmpty())
            updatePath_->setText(f);
    });
    auto *uv = new QVBoxLayout(update);
    uv->addWidget(autoUpdate_);
    uv->addWidget(new QLabel(QStringLiteral("Сетевой путь к файлу обновлений:"), update));
    auto *uh = new QHBoxLayout;
    uh->addWidget(updatePath_, 1);
    uh->addWidget(browse);
    uv->addLayout(uh);
    auto *gv = new QVBoxLayout(general);
    gv->addWidget(hide);
    gv->addWidget(update);
    gv->addStretch();
    tabs->addTab(general, QStringLiteral("   Общие   "));

    auto *saveButton = kioskButton(QStringLiteral("Сохранить"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    auto *close = kioskButton(QStringLiteral("Выход"), this);
    close->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &TFKioskSettings::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(keyboardButton(s, ui, this));
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(close);

    auto *v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addLayout(buttons);

    // setForm is called last because it writes into the widgets built above; if loading fails,
    // loaded_ stays default-constructed and the widgets keep their initial values.
    guarded(ui_, QStringLiteral("чтении настроек"), [&] { setForm(kiosk::loadSettingsForm(s_)); });
}

void TFKioskSettings::setForm(const kiosk::SettingsForm &f)
{
    loaded_ = f;
    // A stored port that is not among the detected ones is appended, so it can still be selected
    // and is saved again unchanged; an empty stored port leaves no selection, and form() then
    // saves an empty port.
    if (!f.local.reader.port.isEmpty() && port_->findText(f.local.reader.port) < 0)
        port_->addItem(f.local.reader.port);
    port_->setCurrentIndex(f.local.reader.port.isEmpty() ? -1 : port_->findText(f.local.reader.port));
    timeout_->setValue(f.local.reader.timeoutMs);
    delay_->setValue(f.local.reader.delayMs);
    hid_->setChecked(f.local.reader.hid);
    // The password fields always start empty, which form() passes on as they are, meaning no
    // change.
    password_->clear();
    confirmation_->clear();
    noPhoto_->setChecked(!f.local.showPhoto);
    autoUpdate_->setChecked(f.autoUpdate);
    updatePath_->setText(f.updatePath);
}

kiosk::SettingsForm TFKioskSettings::form() const
{
    // Starting from loaded_ keeps every field of SettingsForm that no widget edits.
    kiosk::SettingsForm f = loaded_;
    f.local.reader.port = port_->currentText().trimmed();
    f.local.reader.timeoutMs = timeout_->value();
    f.local.reader.delayMs = delay_->value();
    f.local.reader.hid = hid_->isChecked();
    f.local.showPhoto = !noPhoto_->isChecked();
    f.password = password_->text();
    f.confirmation = confirmation_->text();
    f.autoUpdate = autoUpdate_->isChecked();
    f.updatePath = updatePath_->text();
    return f;
}

void TFKioskSettings::save()
{
    const kiosk::SettingsForm f = form();
    // A confirmation that differs is a warning, and nothing is saved.
    try {
        // checkNewPassword reports a bad pair by throwing UserError; only that type is caught
        // here, and any other exception leaves save.
        kiosk::checkNewPassword(f.password, f.confirmation);
    } catch (const UserError &e) {
        ui_.warn(e.text());
        return;
    }
    // The dialog accepts only when guarded reports that saveSettings ran through; otherwise it
    // stays open with the typed values.
    if (guarded(ui_, QStringLiteral("сохранении настроек"), [&] {
            BusyCursor busy;
            kiosk::saveSettings(s_, f);
        }))
        accept();
}

} // namespace tabu::ui
