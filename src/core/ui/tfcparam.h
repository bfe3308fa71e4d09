#pragma once

#include "base/settings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFormLayout;

namespace tabu::ui {

// "Параметры соединения с БД": the connection parameters of one database, shown when a
// connection fails. The kind of database chooses which fields show: a file for SQLite;
// server, database, user and password for PostgreSQL; and for a Microsoft SQL Server
// reached through ODBC also the server version. The password field starts empty: left
// empty it keeps the password that was stored.
class TFCParam : public QDialog {
    Q_OBJECT
public:
    explicit TFCParam(QWidget *parent = nullptr);

    void setParams(const ConnectionParams &p);
    // The entered values; an empty password field gives the stored password back.
    ConnectionParams params() const;
    void setErrorLine(const QString &line, const QString &detail = {});

    // Shows the dialog for the parameters; true (with the corrected values) on "Выполнить".
    static bool ask(ConnectionParams &params, const QString &errorLine, const QString &detail, QWidget *parent = nullptr);

    QComboBox *driverBox() const { return driver_; }
    QComboBox *comboYear() const { return comboYear_; }
    QLineEdit *eHost() const { return eHost_; }
    QLineEdit *eBase() const { return eBase_; }
    QLineEdit *eUser() const { return eUser_; }
    QLineEdit *ePass() const { return ePass_; }

private:
    void updateFields();
    void browse();

    QLabel *lError_;
    QLabel *lDetail_;
    QComboBox *driver_;
    QComboBox *comboYear_;
    QLineEdit *eHost_, *eBase_, *eUser_, *ePass_;
    QPushButton *browse_;
    QFormLayout *form_;
    QString storedPassword_;
};

} // namespace tabu::ui
