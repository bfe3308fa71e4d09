/*
 * Simulates staff movement in the current month inside one transaction on the vorta database. It
 * first collects every employee whose open history row began before the month. It then alternates
 * transfers and dismissals, up to twice the number of whole hundreds of those employees. Each pick
 * leaves the candidate list, and the move day is drawn from the days before today.
 */
#include "demo/demo_movement.h"

#include <vector>

namespace tabu::demo {

namespace {

// One open history row: its CODE, the employee, and the department and position it holds.
struct Current {
    int code, userId, dep, prof;
};

} // namespace

int writeStaffMovement(db::Database &vorta, quint64 seed, Moment today)
{
    const Moment first = today.startOfMonth();
    // For today the 10th of a month this is 9.
    const int daysBefore = int(today.dayNumber() - first.dayNumber()); // days of the month before today
    // The move day is drawn after the 1st, so fewer than three earlier days leave too little room
    // for it.
    if (daysBefore < 3)
        return 0;
    // Employees whose open history row began before the month, in a stable order.
    std::vector<Current> open;
    {
        db::Query q(vorta, QStringLiteral("select CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID from PERS_HISTORY\n"
                                          "where (DATE_END is null) and (DATE_START < :pD1)\norder by USER_ID"));
        q.bind(QStringLiteral(":pD1"), first).exec();
        while (q.next())
            open.push_back({int(q.integer(0)), int(q.integer(1)), int(q.integer(2)), int(q.integer(3))});
    }
    // Integer division: 250 open rows give 2, so the loop makes up to 2 transfers and 2
    // dismissals; under 100 rows gives 0.
    const int moves = int(open.size()) / 100;
    if (moves == 0)
        return 0;
    db::Transaction t(vorta);
    // Seeded from the seed and the month, so a rerun within the same month repeats the same picks
    // and days.
    Random r(seed * 7777ull + quint64(first.dayNumber()));
    int done = 0;
    // Even k transfers and odd k dismisses; the loop also stops once no candidates are left.
    for (int k = 0; k < 2 * moves && !open.empty(); ++k) {
        const size_t at = size_t(r.below(int(open.size())));
        const Current c = open[at];
        // Removing the pick keeps anyone from being moved or dismissed twice.
        open.erase(open.begin() + qsizetype(at));
        // The 1 keeps the move day off the 1st, so a transfer's old row, ended the day before,
        // still ends within the month and after its own start.
        const Moment day = first.addDays(1 + r.below(daysBefore - 1));
        if (k % 2 == 0) {
            // A transfer to a department of the same contour that has the same position.
            db::Query to(vorta,
                         QStringLiteral("select s.COD_DEP from STATE s join DEPARTMENT d on d.CODE = s.COD_DEP\n"
                                        "where (s.PROFESSION_ID = :pP) and (s.COD_DEP <> :pD)\n"
                                        "  and (d.COD_KONT = (select COD_KONT from DEPARTMENT where CODE = :pD))\n"
                                        "order by s.COD_DEP"));
            to.bind(QStringLiteral(":pP"), c.prof).bind(QStringLiteral(":pD"), c.dep).exec();
            std::vector<int> deps;
            while (to.next())
                deps.push_back(int(to.integer(0)));
            // No matching department: the employee stays, and the iteration is spent without
            // counting in done.
            if (deps.empty())
                continue;
            const int dep = deps[size_t(r.below(int(deps.size())))];
            // The old row ends the day before the new one starts, so the two rows never overlap.
            db::Query(vorta, QStringLiteral("update PERS_HISTORY set DATE_END = :pE, REASON = 1 where CODE = :pC"))
                .bind(QStringLiteral(":pE"), day.addDays(-1))
                .bind(QStringLiteral(":pC"), c.code)
                .exec();
            // The new CODE is the current maximum plus one, computed inside the insert itself.
            db::Query(vorta,
                      QStringLiteral("insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID, "
                                     "DATE_START, NAKAZ, PLANT_ID)\n"
                                     "select coalesce(max(CODE), 0) + 1, :pU, :pD, :pP, :pS, :pN, 1 from PERS_HISTORY"))
                .bind(QStringLiteral(":pU"), c.userId)
                .bind(QStringLiteral(":pD"), dep)
                .bind(QStringLiteral(":pP"), c.prof)
                .bind(QStringLiteral(":pS"), day)
                .bind(QStringLiteral(":pN"), QStringLiteral("%1-п").arg(c.userId))
                .exec();
            // Keeps the employee's current department in line with the new history row.
            db::Query(vorta, QStringLiteral("update PERSONNEL set DEPARTMENT_ID = :pD where USER_ID = :pU"))
                .bind(QStringLiteral(":pD"), dep)
                .bind(QStringLiteral(":pU"), c.userId)
                .exec();
        } else {
            // A dismissal: the row ends with reason 3, the card with it, later passes go.
            db::Query(vorta, QStringLiteral("update PERS_HISTORY set DATE_END = :pE, REASON = 3 where CODE = :pC"))
                .bind(QStringLiteral(":pE"), day)
                .bind(QStringLiteral(":pC"), c.code)
                .exec();
            // Marks the person as no longer current in PERSONNEL.
            db::Query(vorta, QStringLiteral("update PERSONNEL set INDICATION = '0', CLI_KIND = 4 where USER_ID = :pU"))
                .bind(QStringLiteral(":pU"), c.userId)
                .exec();
            // Only events from the day after the dismissal are removed; the dismissal day keeps
            // its passes.
            db::Query(vorta, QStringLiteral("delete from LOGTAB\n"
                                            "where (CLI_N in (select CLI_N from HIST_PCARD where USER_ID = :pU))\n"
                                            "  and (DT >= :pD)"))
                .bind(QStringLiteral(":pU"), c.userId)
                .bind(QStringLiteral(":pD"), day.addDays(1))
                .exec();
            // The card row ends at 23:59 of the dismissal day, so the events kept for that day
            // stay inside it.
            db::Query(vorta, QStringLiteral("update HIST_PCARD set DATE_END = :pE where (USER_ID = :pU) and "
                                            "(DATE_END is null)"))
                .bind(QStringLiteral(":pE"), day + Duration::hm(23, 59))
                .bind(QStringLiteral(":pU"), c.userId)
                .exec();
        }
        // Counts only completed transfers and dismissals, not skipped transfers.
        ++done;
    }
    // All changes of the run commit together.
    t.commit();
    return done;
}

} // namespace tabu::demo
