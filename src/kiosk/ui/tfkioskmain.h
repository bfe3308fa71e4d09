#pragma once

#include "base/interaction.h"
#include "kiosk/cardreader.h"
#include "kiosk/kiosksession.h"
#include "kiosk/registration.h"
#include "kiosk/terminal.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace tabu::ui {

// The employees registered at the terminal's door.
class RegisteredModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<kiosk::RegisteredRow> rows);
    const QList<kiosk::RegisteredRow> &rows() const { return rows_; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QList<kiosk::RegisteredRow> rows_;
};

// "Табулон. Мобильный терминал": polls the card reader, opens the registration of a
// card, shows the employees registered here, and watches the databases.
class TFKioskMain : public QMainWindow {
    Q_OBJECT
public:
    TFKioskMain(kiosk::KioskSession &s, Interaction &ui, kiosk::ServerLink *link, QWidget *parent = nullptr);
    ~TFKioskMain() override;

    // Starts reading the card reader and the timers (start-up steps after the login).
    void start();

    // Called before each reconnection attempt of the watchdog; by default waits a second.
    void setWatchdogWait(std::function<void(int attempt)> wait) { wait_ = std::move(wait); }

    QLabel *statusLine() const { return status_; }
    QLabel *operatorLabel() const { return operator_; }
    QLabel *terminalLabel() const { return terminal_; }
    QLabel *versionLabel() const { return version_; }
    QTableView *list() const { return list_; }
    RegisteredModel *listModel() const { return model_; }
    QPushButton *listButton() const { return listButton_; }
    kiosk::CardBuffer &cardBuffer() { return buffer_; }
    bool isReading() const { return reading_; }
    bool isPolling() const;
    bool gaveUp() const { return gaveUp_; }

    // The actions of the tool bar and the timers (public for the tests).
    void startReading();
    void stopReading();
    void pollCard();
    void handleCard(const QString &raw);
    // The watchdog: true when the databases answer (again); false when it gave up.
    bool checkConnDB();
    void toggleList();
    void openList();
    void closeList();
    void operatorLogin();
    void settings();
    void search();
    // Moves the list to the person's row; false when he has none.
    bool locate(int userId);

signals:
    // The watchdog gave up: the program ends.
    void connectionGivenUp();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void setStatus(const QString &text, bool alarm);
    void showOperator();
    void showTerminal();
    void sendViolation(const kiosk::ViolationNotice &n);
    std::unique_ptr<kiosk::RegistrationService> service();

    kiosk::KioskSession &s_;
    Interaction &ui_;
    kiosk::ServerLink *link_;
    kiosk::CardBuffer buffer_;
    kiosk::CardReader reader_;
    bool reading_ = false;
    bool gaveUp_ = false;
    QElapsedTimer lastCard_;
    std::function<void(int)> wait_;

    QLabel *status_;
    QLabel *operator_, *terminal_, *version_, *clockLabel_;
    QTableView *list_;
    RegisteredModel *model_;
    QPushButton *listButton_;
    QTimer *poll_, *watchdog_, *clock_;
};

} // namespace tabu::ui
