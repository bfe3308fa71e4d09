/*
 * Supplies the daily timesheet's load filter with its choices and turns a choice into the users it
 * admits on a given day. The employee and brigade lists are read from the personnel and timesheet
 * databases, then stably sorted by their shown text with the Russian collator. filterUsers queries
 * the database only for a brigade choice; "everybody" and "one employee" are answered without a
 * query.
 */
#include "timesheet/dayfilter.h"

#include "base/collator.h"
#include "db/database.h"

#include <algorithm>

namespace tabu::timesheet {

std::vector<FilterEmployee> filterEmployees(core::Session &s, int dep, Moment from, Moment to)
{
    // A history row counts when its span touches [from, to] by day; distinct keeps an employee
    // with several such rows to one entry.
    db::Query q(*s.vorta, QStringLiteral("select distinct h.USER_ID, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME "
                                         "from PERS_HISTORY h join PERSONNEL p on p.USER_ID=h.USER_ID "
                                         "where h.DEPARTMENT_ID=:pDep and h.DATE_START<=:pd2 "
                                         "and (h.DATE_END is null or h.DATE_END>=:pd1)"));
    q.bind(QStringLiteral(":pDep"), dep)
        .bind(QStringLiteral(":pd1"), from.startOfDay())
        .bind(QStringLiteral(":pd2"), to.startOfDay())
        .exec();
    std::vector<FilterEmployee> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), q.text(2) + u' ' + q.text(3) + u' ' + q.text(4)});
    const QCollator c = russianCollator();
    // The stable sort keeps the query's order among employees with the same full name.
    std::stable_sort(out.begin(), out.end(),
                     [&](const FilterEmployee &a, const FilterEmployee &b) { return c.compare(a.fio, b.fio) < 0; });
    return out;
}

std::vector<FilterBrigade> filterBrigades(core::Session &s, int dep)
{
    db::Query q(*s.timesheet, QStringLiteral("select CODE, KOD, NAIM from TABU_BRIGTAB where DEPARTMENT_ID=:pDep"));
    q.bind(QStringLiteral(":pDep"), dep).exec();
    std::vector<FilterBrigade> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1) + QStringLiteral("  ") + q.text(2)});
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&](const FilterBrigade &a, const FilterBrigade &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

std::optional<std::set<int>> filterUsers(core::Session &s, const DayFilter &f, Moment day)
{
    switch (f.kind) {
    case DayFilterKind::All:
        return std::nullopt;
    case DayFilterKind::Employee:
        return std::set<int>{f.employee};
    case DayFilterKind::Brigade:
        // Only Brigade reaches the query below.
        break;
    }
    // Both date bounds take the same day start, so only memberships in force on that day count; a
    // brigade with no such members gives an empty set, which lets nobody through, unlike nullopt.
    db::Query q(*s.timesheet, QStringLiteral("select distinct USER_ID from TABU_CLIINBRIG where (COD_BRIG = :pBrig) "
                                             "and ((DATE_START <= :pD2) and ((DATE_END >= :pD1) or (DATE_END is null)))"));
    q.bind(QStringLiteral(":pBrig"), f.brigade)
        .bind(QStringLiteral(":pD1"), day.startOfDay())
        .bind(QStringLiteral(":pD2"), day.startOfDay())
        .exec();
    std::set<int> users;
    while (q.next())
        users.insert(int(q.integer(0)));
    return users;
}

QString checkDayFilter(const DayFilter &f)
{
    // An id of zero or below counts as no choice.
    if (f.kind == DayFilterKind::Employee && f.employee <= 0)
        return QStringLiteral("Не выбран сотрудник!");
    if (f.kind == DayFilterKind::Brigade && f.brigade <= 0)
        return QStringLiteral("Не выбрана бригада!");
    return {};
}

} // namespace tabu::timesheet
