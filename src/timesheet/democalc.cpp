/*
 * Builds a session for the timekeeper looked up with 1, under the operator's name, host and
 * nickname. It then lists the departments whose service history overlaps the month so far, runs
 * the period calculation over them, and counts the department days that came back with a status.
 */
#include "timesheet/democalc.h"

#include "core/startup.h"
#include "core/timekeepers.h"
#include "timesheet/departmentday.h"

namespace tabu::timesheet {

int calculateDemoMonth(db::Database &vorta, db::Database &timesheet, const Clock &clock, const core::Actor &who)
{
    const Moment today = clock.today();
    const Moment first = monthOf(today), last = today.addDays(-1);
    // On the first of the month yesterday lies in the previous month, so there is nothing to
    // calculate.
    if (last < first)
        return 0;
    core::Session s;
    s.vorta = &vorta;
    s.timesheet = &timesheet;
    s.clock = &clock;
    s.hostName = who.host;
    const auto keeper = core::findTimekeeper(s, 1);
    if (!keeper)
        return 0;
    s.keeper = *keeper;
    s.keeper.fullName = who.fullName;
    s.keeper.nick = who.nick;
    s.params = core::readParameters(timesheet);
    s.sessionId = core::drawSessionNumber(timesheet);
    std::vector<int> deps;
    {
        db::Query q(vorta,
                    QStringLiteral("select distinct DEPARTMENT_ID from PERS_HISTORY where DATE_START<=:pD2 and "
                                   "(DATE_END is null or DATE_END>=:pD1) and DEPARTMENT_ID is not null order by 1"));
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        while (q.next())
            deps.push_back(int(q.integer(0)));
    }
    int stored = 0;
    for (const PeriodDay &d : calculatePeriod(s, deps, first, last))
        if (d.status)
            ++stored;
    return stored;
}

} // namespace tabu::timesheet
