#pragma once

// The clean-up of the per-session work tables: rows left behind by copies of the program
// that ended abnormally. Before it runs, the administrator sees who seems to be working.

#include "base/interaction.h"
#include "core/session.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tabu::core {

// One timekeeper whose last login or logout record of the last six hours is a login.
struct WorkingTimekeeper {
    QString nick;
    QString fullName;   // of the nick's first record in the period
    // nick + "  (" + full name + ")", as the list shows it.
    QString line() const { return nick + QStringLiteral("  (") + fullName + u')'; }
};

// The tables emptied, in order: timesheet database first, then the access-control one.
struct ServiceTable {
    QString name;
    bool accessControl;   // in the access-control database
};
const std::vector<ServiceTable> &serviceTables();

class ServiceTables {
public:
    explicit ServiceTables(Session &session) : s_(session) {}

    // Login (7) and logout (8) records of the six hours before now, per nick: the nicks
    // whose last record is a login, by nick.
    std::vector<WorkingTimekeeper> workingTimekeepers();

    // Asks "Выполнить очистку?" and on Yes empties every service table that exists (the
    // timesheet ones in one transaction, then DEPCH), writes the protocol record (event
    // 30) and tells "Очистка выполнена!". Returns false when the question was answered
    // No. Only for administrators.
    //
    // When a deletion fails, the timesheet deletions done so far stay done (committed),
    // no protocol record is written, and UserError carries "Ошибка при очистке служебных
    // таблиц: " + line break + the error text.
    bool clean(Interaction &ui);

private:
    Session &s_;
};

inline const QString kServiceCleanupQuestion = QStringLiteral("Выполнить очистку?");
inline const QString kServiceCleanupDone = QStringLiteral("Очистка выполнена!");
inline const QString kServiceCleanupEventText = QStringLiteral("Очистка служебных таблиц");

} // namespace tabu::core
