/*
 * Builds demo brigades from the people who hold a position on `today` in the access-control
 * database, and writes them to the timesheet database. Positions are grouped by department. Then,
 * in one timesheet transaction, the old memberships and brigades are deleted. Each department with
 * at least four people gets one brigade, or two from eight people. About four in five of its
 * people become open-ended members, some after an earlier closed period in the other brigade. One
 * seeded Random makes every draw in department and user order, so the same seed and day give the
 * same result.
 */
#include "demo/demo_brigades.h"

#include "db/generator.h"
#include "demo/demo.h"

#include <map>
#include <set>
#include <vector>

namespace tabu::demo {

namespace {

const char16_t *const kNames[] = {u"Бригада монтажников", u"Ремонтная бригада", u"Бригада наладчиков",
                                  u"Бригада слесарей",    u"Сменная бригада",   u"Бригада электриков"};

struct Member {
    int userId;
    Moment since; // start of the current position
};

} // namespace

long long writeBrigades(db::Database &vorta, db::Database &timesheet, quint64 seed, Moment today, bool replace)
{
    if (!timesheet.tableExists(QStringLiteral("TABU_BRIGTAB"))
        || !timesheet.tableExists(QStringLiteral("TABU_CLIINBRIG")))
        return 0;
    // Only the existing brigades decide whether to stop. The count is taken before the transaction
    // below opens.
    const bool present = db::Query(timesheet, QStringLiteral("select count(*) from TABU_BRIGTAB")).scalar().toLongLong()
                         > 0;
    if (present && !replace)
        return 0;
    const Moment day = today.startOfDay();

    // Who works where on the day.
    std::map<int, std::vector<Member>> byDepartment;
    {
        db::Query q(vorta,
                    QStringLiteral("select h.DEPARTMENT_ID, h.USER_ID, h.DATE_START from PERS_HISTORY h\n"
                                   "where (h.DATE_START <= :pD) and ((h.DATE_END is null) or (h.DATE_END >= :pD))\n"
                                   "order by h.DEPARTMENT_ID, h.USER_ID"));
        q.bind(QStringLiteral(":pD"), day).exec();
        std::set<int> seen; // one brigade department per employee, even with overlapping positions
        // Rows come by department and then by user, so an employee with positions in two
        // departments is kept in the lower DEPARTMENT_ID. A row without a department is skipped
        // before its employee is marked as seen.
        while (q.next())
            if (!q.isNull(0) && seen.insert(int(q.integer(1))).second)
                byDepartment[int(q.integer(0))].push_back({int(q.integer(1)), q.moment(2).value_or(day).startOfDay()});
    }

    Random rnd(seed ^ 0xb41cULL);
    db::Transaction t(timesheet);
    // Memberships are cleared before the brigades that they point to by COD_BRIG.
    timesheet.exec(QStringLiteral("delete from TABU_CLIINBRIG"));
    timesheet.exec(QStringLiteral("delete from TABU_BRIGTAB"));
    db::Query brigade(timesheet, QStringLiteral("insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID)\n"
                                                "values (:pBr, :pKod, :pNaim, :pDep)"));
    db::Query member(timesheet, QStringLiteral("insert into TABU_CLIINBRIG (COD_BRIG, USER_ID, DATE_START, DATE_END)\n"
                                               "values (:pBr, :pID, :pD1, :pD2)"));
    long long rows = 0;
    int made = 0;
    // std::map goes through the departments in ascending id, which keeps the random draws in a
    // fixed order.
    for (const auto &[dep, staff] : byDepartment) {
        if (staff.size() < 4)
            continue;
        // For example, 5 people give one brigade, and 8 or more give two.
        const int count = staff.size() >= 8 ? 2 : 1;
        int codes[2] = {0, 0};
        for (int i = 0; i < count; ++i) {
            codes[i] = db::GetGenValue(timesheet, QStringLiteral("TABU_GEN_BRIG"));
            // made counts over all departments, so KOD numbers the brigades of the whole
            // enterprise: Б-01, Б-02 and so on; from 100 on it has three digits.
            ++made;
            brigade.bind(QStringLiteral(":pBr"), codes[i])
                .bind(QStringLiteral(":pKod"), QStringLiteral("Б-%1").arg(made, 2, 10, QLatin1Char('0')))
                .bind(QStringLiteral(":pNaim"),
                      QString::fromUtf16(kNames[rnd.below(6)]) + QStringLiteral(" №%1").arg(i + 1))
                .bind(QStringLiteral(":pDep"), dep)
                .exec();
        }
        for (const Member &m : staff) {
            if (!rnd.chance(800))
                continue;
            const int which = count == 2 ? rnd.below(2) : 0;
            // For example, a position held for 100 days and a draw of 300 start the membership on
            // the position's first day instead.
            Moment start = day.addDays(-rnd.between(20, 400));
            if (start < m.since)
                start = m.since;
            // Some moved over from the other brigade of the department.
            if (count == 2 && rnd.chance(200)) {
                const Moment earlier = start.addDays(-rnd.between(60, 300));
                // The earlier period must lie inside the position and end the day before start, so
                // one employee's two periods never overlap. A draw that falls outside is dropped.
                if (earlier >= m.since && earlier < start) {
                    member.bind(QStringLiteral(":pBr"), codes[1 - which])
                        .bind(QStringLiteral(":pID"), m.userId)
                        .bind(QStringLiteral(":pD1"), earlier)
                        .bind(QStringLiteral(":pD2"), start.addDays(-1))
                        .exec();
                    ++rows;
                }
            }
            member.bind(QStringLiteral(":pBr"), codes[which])
                .bind(QStringLiteral(":pID"), m.userId)
                .bind(QStringLiteral(":pD1"), start)
                .bindNull(QStringLiteral(":pD2"))
                .exec();
            ++rows;
        }
    }
    t.commit();
    // Counts membership rows only, not brigades.
    return rows;
}

} // namespace tabu::demo
