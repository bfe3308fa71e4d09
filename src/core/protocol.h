#pragma once

#include "base/clock.h"
#include "db/database.h"

#include <QString>

#include <vector>

namespace tabu::core {

// Event codes of the work protocol (TABU_TKEEPING.COD_EVENT).
namespace event {
inline constexpr int kDepartmentDefaults = 1;
inline constexpr int kStaffDefaults = 2;
inline constexpr int kContour = 3;
inline constexpr int kParameters = 4;      // offered by the filter, written by no window
inline constexpr int kTimekeeper = 5;
inline constexpr int kErrorProcessing = 6;
inline constexpr int kLogin = 7;
inline constexpr int kLogout = 8;
inline constexpr int kSynchronisation = 9; // offered by the filter, written by no window
inline constexpr int kScheduleChange = 10;
inline constexpr int kScheduleDelete = 11;
inline constexpr int kTemplateEdit = 12;
inline constexpr int kTemplateDelete = 13;
inline constexpr int kTimesheetCalculation = 14;
inline constexpr int kAbsenceEdit = 15;
inline constexpr int kAbsenceDelete = 16;
inline constexpr int kLeavePassEdit = 17;
inline constexpr int kLeavePassDelete = 18;
inline constexpr int kTimesheetDelete = 19;
inline constexpr int kBrigadeEdit = 20;
inline constexpr int kBrigadeDelete = 21;
inline constexpr int kOvertimeEdit = 22;
inline constexpr int kOvertimeDelete = 23;
inline constexpr int kSecondJobEdit = 24;
inline constexpr int kSecondJobDelete = 25;
inline constexpr int kTimesheetClose = 27;
inline constexpr int kTimesheetOpen = 28;
inline constexpr int kProtocolCleanup = 29;  // the protocol clean-up records itself
inline constexpr int kServiceTablesCleanup = 30;
inline constexpr int kTerminalEdit = 31;
inline constexpr int kTerminalDelete = 32;
inline constexpr int kMailingEdit = 33;
} // namespace event

struct EventKind {
    int code;
    QString filterCaption; // how the protocol filter offers it
};

// Every event code with its filter caption, in code order.
const std::vector<EventKind> &eventKinds();

// Who writes a record: the logged-in timekeeper and the computer.
struct Actor {
    QString fullName;  // surname, name and patronymic joined by blanks
    QString nick;
    QString host;
    // "Full Name (nick)", the object of login, logout and clean-up records.
    QString label() const { return fullName + QStringLiteral(" (") + nick + u')'; }
};

// Column lengths of TABU_TKEEPING; longer texts are clipped when written.
namespace protocol_len {
inline constexpr int kEvent = 50, kObject = 255, kOperator = 180, kNick = 25, kComment = 255, kComputer = 50;
}

// Writes work-protocol records.
class Protocol {
public:
    Protocol(db::Database &timesheetDb, const Clock &clock) : db_(timesheetDb), clock_(clock) {}

    // One record at the current local time. Joins the caller's open transaction, if
    // any, so that the record and the change it reports stand or fall together.
    void write(int code, const QString &eventText, const QString &object, const Actor &actor,
               const QString &comment = {});
    // The same in a transaction of its own (logins and logouts).
    void writeOwn(int code, const QString &eventText, const QString &object, const Actor &actor,
                  const QString &comment = {});

private:
    db::Database &db_;
    const Clock &clock_;
};

} // namespace tabu::core
