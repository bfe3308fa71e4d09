/*
 * Checks both kiosk database connections with one cheap query each. When either fails, it rebuilds
 * both from the INI file up to kAttempts times, and then writes a give-up line to the session log.
 */
#include "kiosk/watchdog.h"

#include "kiosk/kioskstartup.h"

namespace tabu::kiosk {

bool databasesAnswer(KioskSession &s)
{
    // A missing or closed connection fails at once, without running a query.
    if (!s.timesheet || !s.vorta || !s.timesheet->isOpen() || !s.vorta->isOpen())
        return false;
    try {
        db::Query a(*s.timesheet, QStringLiteral("select TFire from TABU_PARAMS"));
        a.exec();
        a.finish();
        db::Query b(*s.vorta, QStringLiteral("select LastBuild from OperFactors"));
        b.exec();
        b.finish();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool reconnectDatabases(KioskSession &s)
{
    // Both connections are closed before reopening, so a failed attempt leaves neither open. The
    // opened pair is stored only after both opens succeed.
    s.vorta.reset();
    s.timesheet.reset();
    try {
        auto v = reopenKioskDatabase(s.ini, tabu::ini::kLoginK);
        auto t = reopenKioskDatabase(s.ini, tabu::ini::kLoginU);
        s.vorta = std::move(v);
        s.timesheet = std::move(t);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

Watchdog::Result Watchdog::check(KioskSession &s, const std::function<void(int)> &beforeAttempt)
{
    if (databasesAnswer(s))
        return Result::Answered;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (beforeAttempt)
            beforeAttempt(attempt);
        // Reconnecting is followed by a fresh query, so a connection that opens but does not
        // answer still counts as a failed attempt.
        if (reconnectDatabases(s) && databasesAnswer(s))
            return Result::Restored;
    }
    s.appendLog(logTime(s.clock->now()) + QStringLiteral(" потеря связи с БД, восстановить не удалось"));
    return Result::GaveUp;
}

QString Watchdog::lostText()
{
    return QStringLiteral("   Потеря связи с базой данных! ЖДИТЕ, идет попытка восстановления... ");
}

} // namespace tabu::kiosk
