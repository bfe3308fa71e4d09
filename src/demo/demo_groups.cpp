/*
 * Rebuilds the timesheet's employee groups in one seeded transaction. Memberships and groups are
 * deleted, and the five named groups are created with codes from the TABU_GEN_CLIGROUP generator.
 * Then about every other employee of TABU_PERSONNEL with CLI_KIND above zero, in USER_ID order,
 * joins one group through a bulk insert.
 */
#include "demo/demo_groups.h"

#include "db/generator.h"
#include "demo/demo.h"

#include <vector>

namespace tabu::demo {

long long writeEmployeeGroups(db::Database &timesheet, quint64 seed)
{
    static const char16_t *const names[] = {u"Пятидневка 8:00-17:00", u"Сменный график А (день/ночь)",
                                            u"Сменный график Б (день/ночь)", u"Сутки через трое", u"Сокращённый день"};
    Random rnd(seed ^ 0x62f1ULL);
    db::Transaction t(timesheet);
    // Memberships go first, since they name a group by COD_GR.
    db::Query(timesheet, QStringLiteral("delete from TABU_CLIINGR")).exec();
    db::Query(timesheet, QStringLiteral("delete from TABU_CLIGROUP")).exec();
    std::vector<int> codes;
    for (const char16_t *n : names) {
        const int code = db::GetGenValue(timesheet, QStringLiteral("TABU_GEN_CLIGROUP"));
        db::Query(timesheet, QStringLiteral("insert into TABU_CLIGROUP (CODE, NAIM) values (:c, :n)"))
            .bind(QStringLiteral(":c"), code)
            .bind(QStringLiteral(":n"), QString::fromUtf16(n))
            .exec();
        codes.push_back(code);
    }
    struct Person {
        int userId, department;
    };
    std::vector<Person> people;
    {
        db::Query q(timesheet, QStringLiteral("select USER_ID, DEPARTMENT_ID from TABU_PERSONNEL where CLI_KIND > 0 "
                                              "order by USER_ID"));
        q.exec();
        while (q.next())
            people.push_back({int(q.integer(0)), int(q.integer(1))});
    }
    long long written = 0;
    db::BulkInsert ins(timesheet, QStringLiteral("TABU_CLIINGR"),
                       {QStringLiteral("COD_GR"), QStringLiteral("USER_ID")});
    for (const Person &p : people) {
        // chance(550) gives about 55% of the people a group; the rest get none.
        if (!rnd.chance(550))
            continue;
        // A department mostly works by one schedule; a few of its people by another.
        const size_t group = rnd.chance(850) ? size_t(p.department) % codes.size()
                                             : size_t(rnd.below(int(codes.size())));
        ins.add(codes[group]).add(p.userId).endRow();
        ++written;
    }
    // Flushed before the commit, so the last buffered rows are written inside the transaction.
    ins.flush();
    t.commit();
    return written;
}

} // namespace tabu::demo
