/*
 * Guards the calculation of one department day across clients with a row in TABU_TSHEETINWORK,
 * keyed by department and work day. take() inserts the row under a generator number and keeps that
 * number in code_, while check() only reports a holder. Times come from the database server, so
 * every client ages locks by the same clock, and a row at least a day old is removed before each
 * check or take. The row is removed either inside the caller's transaction, through releaseWith()
 * followed by committed(), or on its own through release().
 */
#include "timesheet/calclock.h"

#include "base/helpers.h"
#include "db/generator.h"

namespace tabu::timesheet {

namespace {

// The length bindText is given for the operator's nick in NickName.
constexpr int kNickLength = 25;

} // namespace

Moment serverNow(db::Database &db)
{
    // For each engine, the query formats the server's local time as text that Moment::parse reads.
    const QString sql = db.engine() == db::Engine::SQLite
                            ? QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')")
                            : QStringLiteral("select to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS.MS')");
    db::Query q(db, sql);
    const auto m = Moment::parse(q.scalar().toString());
    if (!m)
        throw DbError(QStringLiteral("Сервер не сообщил текущее время"), sql);
    return *m;
}

QString lockedDayMessage(const QString &departmentName, const QString &nick, Moment started, Moment now)
{
    // A lock started within the last two hours asks the user to wait, and an older one sends them
    // to the administrator. For example, started 10:00 and now 12:30 gives the administrator text.
    return QStringLiteral("В данный момент табель для подразделения \"") + departmentName
           + QStringLiteral("\" загружается или рассчитывается табельщиком ") + nick + QStringLiteral(".")
           + (started >= now - Duration::hours(2) ? QStringLiteral(" Подождите окончания расчета.")
                                                  : QStringLiteral(" Обратитесь к администратору!"));
}

void CalcLock::removeStale(Moment now)
{
    // Only a row at least a day old goes: a fresh lock taken meanwhile stays.
    db::Query(db_, QStringLiteral("delete from TABU_TSHEETINWORK where DEPARTMENT_ID=:pDep and WorkDay=:pWD "
                                  "and DATE_START<=:pStale"))
        .bind(QStringLiteral(":pDep"), dep_)
        .bind(QStringLiteral(":pWD"), day_)
        .bind(QStringLiteral(":pStale"), now - Duration::days(1))
        .exec();
}

std::optional<QString> CalcLock::lockedMessage(const QString &departmentName, Moment now)
{
    db::Query q(db_, QStringLiteral("select NickName, DATE_START from TABU_TSHEETINWORK "
                                    "where DEPARTMENT_ID=:pDep and WorkDay=:pWD"));
    q.bind(QStringLiteral(":pDep"), dep_).bind(QStringLiteral(":pWD"), day_).exec();
    if (!q.next())
        return std::nullopt;
    // A null start time is taken as now, which yields the wait text.
    return lockedDayMessage(departmentName, q.text(0), q.moment(1).value_or(now), now);
}

std::optional<QString> CalcLock::check(const QString &departmentName)
{
    const Moment now = serverNow(db_);
    removeStale(now);
    return lockedMessage(departmentName, now);
}

void CalcLock::take(const QString &nick, const QString &departmentName)
{
    // Refused inside a transaction, because take() opens and commits its own so that the row is
    // committed when it returns.
    if (db_.transactionDepth() != 0)
        throw DbError(QStringLiteral("Блокировка дня табеля берется вне транзакции"));
    // An object that already holds its lock does nothing on a second take.
    if (code_ != 0)
        return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Removing a stale row, drawing the number and inserting are one transaction:
        // one commit (one write to the server's log) instead of three.
        db::Transaction tx(db_);
        const Moment now = serverNow(db_);
        removeStale(now);
        const int code = db::GetGenValue(db_, QStringLiteral("TABU_GEN_TSInWork"));
        // With on conflict do nothing, a second client inserting the same department and day gets
        // zero affected rows instead of an error.
        db::Query ins(
            db_, QStringLiteral("insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) "
                                "values (:pCod, :pDep, :pDay, :pNow, :pOper) "
                                "on conflict (DEPARTMENT_ID, WorkDay) do nothing"));
        ins.bind(QStringLiteral(":pCod"), code)
            .bind(QStringLiteral(":pDep"), dep_)
            .bind(QStringLiteral(":pDay"), day_)
            .bind(QStringLiteral(":pNow"), now)
            .bindText(QStringLiteral(":pOper"), nick, kNickLength)
            .exec();
        if (ins.rowsAffected() == 1) {
            tx.commit();
            code_ = code;
            return;
        }
        // Someone holds the day; the holder may have released it in between, then the
        // second attempt takes it.
        std::optional<QString> msg = lockedMessage(departmentName, now);
        // The transaction is committed before throwing. When no holder row is found, the loop
        // tries the insert once more.
        tx.commit();
        if (msg)
            throw DayRefusal(DayRefusal::Locked, *msg);
    }
    // Reached after two failed inserts with no holder seen. The message names no operator, and
    // since the start time equals the current time, it is the wait text.
    throw DayRefusal(DayRefusal::Locked, lockedDayMessage(departmentName, QString(), serverNow(db_), serverNow(db_)));
}

void CalcLock::releaseWith(db::Transaction &)
{
    // Deletes the row within the caller's transaction but keeps code_ until committed(), so if the
    // caller never commits, the object still counts as holding the lock.
    if (code_ == 0)
        return;
    db::Query(db_, QStringLiteral("delete from TABU_TSHEETINWORK where CODE=:pcod")).bind(QStringLiteral(":pcod"), code_).exec();
    releasing_ = true;
}

void CalcLock::committed() noexcept
{
    // Clears code_ only after a releaseWith, and resets releasing_ in either case.
    if (releasing_)
        code_ = 0;
    releasing_ = false;
}

void CalcLock::release() noexcept
{
    if (code_ == 0)
        return;
    // Runs outside any transaction. Any error is swallowed because the method is noexcept, and
    // code_ is cleared regardless.
    try {
        db::Query(db_, QStringLiteral("delete from TABU_TSHEETINWORK where CODE=:pcod"))
            .bind(QStringLiteral(":pcod"), code_)
            .exec();
    } catch (...) {
        // A lock left behind ages out after a day.
    }
    code_ = 0;
}

} // namespace tabu::timesheet
