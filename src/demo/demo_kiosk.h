#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QString>
#include <QStringList>

namespace tabu::demo {

// The demo kiosk: a terminal for one computer, registering at a door of its own (a
// virtual device that every current card may pass), granting access level 2, and one
// kiosk operator with a valid card.
struct KioskDemo {
    QString terminalName;
    QString hostName;
    int door = 0;       // SNS_N of the terminal
    QString serverName; // COMPNAME: where the kiosk finds the access-control server
    QString operatorNick;
    QString operatorName;
    QString operatorCardCode; // what the reader sends for the operator's card
    QString employeeName;     // an employee to try a registration with
    QString employeeCardCode;
};

inline const QString kDemoOperatorNick = QStringLiteral("operator");

// Writes the kiosk into both databases (replacing an earlier demo kiosk) in one
// transaction each. The operator's password arrives as its stored form (a hash): this
// library never sees the password itself. The demo enterprise and its mirror in
// TABU_PERSONNEL must be written first. `today` chooses the cards valid now.
KioskDemo writeKiosk(db::Database &vorta, db::Database &timesheet, const QString &hostName, const QString &passwordHash,
                     const QString &serverName, Moment today);

// What the demo command prints about it.
QStringList describeKiosk(const KioskDemo &k, const QString &password);

} // namespace tabu::demo
