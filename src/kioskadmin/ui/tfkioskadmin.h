#pragma once

// The kiosk administration windows: terminals with the computer picker, kiosk operators
// with the operator dialog, and the violation mailing settings.

#include "base/interaction.h"
#include "core/session.h"
#include "kioskadmin/kioskadmin.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tabu::ui {

inline const QString kKioskNote = QStringLiteral(
    "Этот справочник используется в приложении \"Табулон. Мобильный терминал\"");

// "Список компьютеров, найденных в сети": this computer's name and the names typed in.
class TFNetBrowser : public QDialog {
    Q_OBJECT
public:
    TFNetBrowser(const QString &ownHost, Interaction &ui, QWidget *parent = nullptr);
    QString chosen() const { return chosen_; }
    QListWidget *list() const { return list_; }
    QLineEdit *typed() const { return typed_; }
    void choose();

private:
    Interaction &ui_;
    QListWidget *list_;
    QLineEdit *typed_;
    QString chosen_;
};

// "Справочник мобильных терминалов".
class TFTerminals : public QDialog {
    Q_OBJECT
public:
    TFTerminals(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    QLineEdit *nameEdit() const { return name_; }
    QLineEdit *computerEdit() const { return comp_; }
    QComboBox *doorBox() const { return door_; }
    QComboBox *contourBox() const { return contour_; }
    bool editing() const { return dirty_; }

    void insertRow();
    // Saves the row being edited; false when refused.
    bool saveRow();
    void cancelRow();
    void deleteRow();
    void clearContour();
    // Puts a computer chosen in the picker into the row, starting a new one when none is edited.
    void takeComputer(const QString &name);
    void findComputer();

protected:
    void done(int r) override;

private:
    void reload(int selectCode);
    void showCurrent();
    void markDirty();

    core::Session &s_;
    Interaction &ui_;
    kioskadmin::TerminalService svc_;
    QList<kioskadmin::Terminal> rows_;
    kioskadmin::Terminal current_;
    bool dirty_ = false;
    bool loading_ = false;
    QTableWidget *grid_;
    QLineEdit *name_, *comp_, *note_;
    QComboBox *door_, *contour_;
    QSpinBox *level_;
    TFNetBrowser *browser_ = nullptr;
};

// "Данные оператора мобильного терминала".
class TFMobileOper : public QDialog {
    Q_OBJECT
public:
    // code 0: a new operator.
    TFMobileOper(core::Session &session, Interaction &ui, int code, QWidget *parent = nullptr);
    int code() const { return form_.code; }
    QComboBox *personBox() const { return person_; }
    QLineEdit *nickEdit() const { return nick_; }
    QLineEdit *passwordEdit() const { return pass_; }
    QLineEdit *confirmationEdit() const { return confirm_; }
    void save();

private:
    void personChosen();

    Interaction &ui_;
    kioskadmin::OperatorService svc_;
    kioskadmin::OperatorForm form_;
    QList<kioskadmin::Person> persons_;
    QComboBox *person_;
    QLineEdit *nick_, *pass_, *confirm_;
};

// "Справочник операторов мобильных терминалов".
class TFMobileOpers : public QDialog {
    Q_OBJECT
public:
    TFMobileOpers(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    int currentCode() const;

private:
    void reload(int selectCode);
    void openOperator(int code);

    core::Session &s_;
    Interaction &ui_;
    kioskadmin::OperatorService svc_;
    QList<kioskadmin::OperatorRow> rows_;
    QTableWidget *grid_;
};

// "Настройки рассылки сообщений о нарушениях на мобильных терминалах".
class TFMailing : public QDialog {
    Q_OBJECT
public:
    TFMailing(core::Session &session, Interaction &ui, QWidget *parent = nullptr);

    QLineEdit *hostEdit() const { return host_; }
    QLineEdit *passwordEdit() const { return pass_; }
    QComboBox *charsetBox() const { return charset_; }
    QListWidget *addressList() const { return addresses_; }
    QListWidget *linkList() const { return links_; }
    bool settingsPending() const { return smtpDirty_; }

    // Saves the settings when changed and confirmed; false when the save failed.
    bool askSaveSettings();
    void saveSettings();
    void addAddress();
    void editAddress();
    void deleteAddress();
    void addLink();
    void deleteLink();
    void testConnection();
    void testMailing();
    // The port the tests connect to (25; the window test points it at a local server).
    void setPort(int port) { port_ = port; }

protected:
    void done(int r) override;

private:
    kioskadmin::SmtpSettings typedSettings() const;
    void loadSettings();
    void reloadAddresses(int selectId);
    void reloadLinks();
    int currentAddress() const;

    core::Session &s_;
    Interaction &ui_;
    kioskadmin::MailingService svc_;
    bool smtpDirty_ = false;
    bool loading_ = false;
    int port_ = 25;
    QList<kioskadmin::Address> addressRows_;
    QList<kioskadmin::Link> linkRows_;
    QList<kioskadmin::Terminal> terminals_;
    QLineEdit *host_, *user_, *pass_, *from_, *address_;
    QComboBox *charset_, *terminal_;
    QListWidget *addresses_, *links_;
};

} // namespace tabu::ui
