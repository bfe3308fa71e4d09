/*
 * Builds the session's list of files a report must not overwrite, and reads the single TABU_PARAMS
 * row into Parameters, turning stored moments into durations.
 */
#include "core/session.h"

namespace tabu::core {

QStringList Session::protectedFiles() const
{
    QStringList out;
    for (const db::Database *d : {vorta, timesheet}) {
        // Only SQLite databases backed by a real file are listed; an empty path or an in-memory
        // database has nothing on disk to protect.
        if (!d || d->engine() != db::Engine::SQLite)
            continue;
        const QString file = d->filePath();
        if (file.isEmpty() || file == u":memory:")
            continue;
        out << file << file + QStringLiteral("-wal") << file + QStringLiteral("-shm")
            << file + QStringLiteral("-journal");
    }
    if (ini && !ini->path().isEmpty())
        out << ini->path();
    return out;
}

Parameters readParameters(db::Database &tab)
{
    Parameters p;
    db::Query q(tab, QStringLiteral("select NmWEnd, NewLevel, TFire, FNight, NBeg, NAll, FEven, EBeg, EAll, EName "
                                    "from TABU_PARAMS"));
    q.exec();
    if (!q.next())
        return p;
    p.weekendCode = q.text(0);
    p.newLevel = int(q.integer(1));
    p.dismissedUserType = q.isNull(2) || q.text(2).trimmed().isEmpty() ? 4 : int(q.integer(2));
    // A stored moment becomes its time of day plus its day number in days, so day 1 at 02:00 gives
    // 26 hours; an absent value gives a default Duration.
    auto time = [&](int i) { return q.moment(i) ? q.moment(i)->timeOfDay() + Duration::days(q.moment(i)->dayNumber()) : Duration(); };
    p.nightOn = q.text(3) == u"1";
    if (p.nightOn) {
        p.nightBegin = time(4);
        p.nightLength = time(5);
    }
    p.eveningOn = q.text(6) == u"1";
    if (p.eveningOn) {
        p.eveningBegin = time(7);
        p.eveningLength = time(8);
        p.eveningName = q.text(9);
    }
    return p;
}

} // namespace tabu::core
