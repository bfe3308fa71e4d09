#pragma once

// The calculation lock of a department day (TABU_TSHEETINWORK): only one timekeeper,
// or one nightly job, loads or calculates a department day at a time.
//
// Taking it is one insert guarded by the unique index on (department, day) and
// committed at once; a lock at least a day old is taken for abandoned and removed by a
// delete that only removes a row that old. The database server's clock decides the
// ages, so that workstations with wrong clocks cannot steal each other's days.

#include "base/errors.h"
#include "base/moment.h"
#include "db/database.h"

#include <QString>

#include <optional>

namespace tabu::timesheet {

// A refusal of the daily workflow; the kind lets the command line tell them apart.
class DayRefusal : public UserError {
public:
    enum Kind {
        Locked,
        Closed,
        NoRight,
        NotFound
    };
    DayRefusal(Kind kind, const QString &text) : UserError(text), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The current date and time of the database server (its local wall time).
Moment serverNow(db::Database &db);

// The message shown to a timekeeper who finds the day locked by nick since started.
QString lockedDayMessage(const QString &departmentName, const QString &nick, Moment started, Moment now);

class CalcLock {
public:
    CalcLock(db::Database &timesheet, int department, Moment day) : db_(timesheet), dep_(department), day_(day) {}
    ~CalcLock() { release(); }
    CalcLock(const CalcLock &) = delete;
    CalcLock &operator=(const CalcLock &) = delete;

    // The message a locked day gives now (a stale lock is removed first), or nothing
    // when the day is free.
    std::optional<QString> check(const QString &departmentName);
    // Takes the lock for nick; throws DayRefusal(Locked) with the message when another
    // holder has it. Must be called outside any transaction: the row is committed at once.
    void take(const QString &nick, const QString &departmentName);
    // Removes the row this object took; never throws (the row ages out otherwise).
    void release() noexcept;
    // Removes the row inside tx, the transaction that stores the day's work, so that
    // the work and the release become durable in one commit; call committed() once tx
    // is committed. When tx rolls back instead, the row is still there and release()
    // (or the destructor) removes it on its own.
    void releaseWith(db::Transaction &tx);
    void committed() noexcept;
    bool held() const { return code_ != 0; }
    int code() const { return code_; }

private:
    void removeStale(Moment now);
    std::optional<QString> lockedMessage(const QString &departmentName, Moment now);

    db::Database &db_;
    int dep_;
    Moment day_;
    int code_ = 0;
    bool releasing_ = false;
};

} // namespace tabu::timesheet
