/*
 * Generates leave passes and overtime registrations from the 1st of the previous month to today,
 * in one transaction on the timesheet database. It reads each employee's employment stints from
 * PERS_HISTORY and any stored schedule days. It then walks employees in USER_ID order, using one
 * seeded generator to decide who gets passes or overtime, and on which day. Each attempt is
 * checked against employment and the schedule day. Rows that pass go to two bulk inserts, which
 * are flushed before the commit.
 */
#include "demo/demo_passes.h"

#include "demo/demo.h"

#include <map>
#include <set>
#include <vector>

namespace tabu::demo {

namespace {

const char16_t *const kPassReasons[] = {u"Поликлиника",       u"Семейные обстоятельства", u"Визит в банк",
                                        u"Сдача анализов",    u"Оформление документов",   u"Собрание в школе",
                                        u"Вызов в военкомат", u"Встреча с нотариусом"};
const char16_t *const kOvertimeReasons[] = {u"Срочная отгрузка", u"Квартальный отчет",  u"Авария оборудования",
                                            u"Инвентаризация",   u"Подмена сотрудника", u"Пусконаладка линии"};

// A schedule day: its planned start and end, and whether it is a working day.
struct Day {
    Moment start, end;
    bool working;
};

// One history row: the start of employment and its end, absent while the row is open.
struct Stint {
    Moment start;
    std::optional<Moment> end;
};

} // namespace

PassesWritten writePassesAndOvertime(db::Database &vorta, db::Database &timesheet, quint64 seed, Moment today,
                                     bool replace)
{
    PassesWritten out;
    if (!timesheet.tableExists(QStringLiteral("TABU_LEAVEPASS"))
        || !timesheet.tableExists(QStringLiteral("TABU_OVERTIME")))
        return out;
    const long long present =
        db::Query(timesheet,
                  QStringLiteral("select (select count(*) from TABU_LEAVEPASS) + (select count(*) from TABU_OVERTIME)"))
            .scalar()
            .toLongLong();
    if (present > 0 && !replace)
        return out;
    const Moment last = today.startOfDay();
    // Today the 15th of a month gives a period from the 1st of the previous month to today's
    // midnight.
    const Moment first = last.startOfMonth().addMonths(-1);

    // Who worked when.
    std::map<int, std::vector<Stint>> staff;
    {
        db::Query q(vorta, QStringLiteral("select USER_ID, DATE_START, DATE_END from PERS_HISTORY\n"
                                          "where DATE_START <= :pD2 and (DATE_END is null or DATE_END >= :pD1)\n"
                                          "order by USER_ID, DATE_START"));
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        // A missing start counts as the start of the period.
        while (q.next())
            staff[int(q.integer(0))].push_back({q.moment(1).value_or(first).startOfDay(), q.moment(2)});
    }
    // The stored schedule days of the two months.
    std::map<std::pair<int, int64_t>, Day> days;
    {
        db::Query q(timesheet,
                    QStringLiteral("select g.USER_ID, t.DAT, t.TIME_I, t.TIME_OUT, t.TIME_ALL\n"
                                   "from TABU_GRAPHS g join TABU_TIMETABLE t on t.COD_GRAF = g.CODE\n"
                                   "where g.MON >= :pM1 and g.MON <= :pM2 and t.DAT >= :pD1 and t.DAT <= :pD2"));
        q.bind(QStringLiteral(":pM1"), first).bind(QStringLiteral(":pM2"), last.startOfMonth());
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        while (q.next()) {
            const Moment d = q.moment(1).value_or(Moment()).startOfDay();
            const Moment s = q.moment(2).value_or(d), e = q.moment(3).value_or(d);
            // TIME_ALL holds the day's length as a time of day, so its time part is the length; a
            // zero length or equal start and end makes a day off.
            const Duration length = q.moment(4).value_or(Moment()).timeOfDay();
            days.emplace(std::make_pair(int(q.integer(0)), d.dayNumber()), Day{s, e, length > Duration() && s != e});
        }
    }
    // Any stored day at all switches every employee to stored days; an employee with no row for a
    // date then has no day there.
    const bool stored = !days.empty();

    Random rnd(seed ^ 0x9a55ULL);
    db::Transaction t(timesheet);
    timesheet.exec(QStringLiteral("delete from TABU_LEAVEPASS"));
    timesheet.exec(QStringLiteral("delete from TABU_OVERTIME"));
    db::BulkInsert passes(timesheet, QStringLiteral("TABU_LEAVEPASS"),
                          {QStringLiteral("USER_ID"), QStringLiteral("NDoc"), QStringLiteral("TypePass"),
                           QStringLiteral("DatBeg"), QStringLiteral("DatEnd"), QStringLiteral("Reason")});
    db::BulkInsert overtime(timesheet, QStringLiteral("TABU_OVERTIME"),
                            {QStringLiteral("USER_ID"), QStringLiteral("DAT"), QStringLiteral("TypeOver"),
                             QStringLiteral("DatBeg"), QStringLiteral("DatEnd"), QStringLiteral("WOrder"),
                             QStringLiteral("Reason")});
    int number = 0;
    // Counts the days inclusively: a 30-day previous month and today the 15th give 45.
    const int spanDays = int((last - first).wholeHours() / 24) + 1;
    for (const auto &[userId, stints] : staff) {
        // True when some stint covers the day.
        auto employed = [&](Moment d) {
            for (const Stint &s : stints)
                if (s.start <= d && (!s.end || *s.end >= d))
                    return true;
            return false;
        };
        // The day as the rules see it: a stored day, or (without stored schedules at all)
        // Monday to Friday 08:00-17:00.
        auto dayOf = [&](Moment d) -> std::optional<Day> {
            if (stored) {
                const auto it = days.find({userId, d.dayNumber()});
                if (it == days.end())
                    return std::nullopt;
                return it->second;
            }
            if (d.dayOfWeek() >= 6)
                return std::nullopt;
            return Day{d + Duration::hours(8), d + Duration::hours(17), true};
        };
        // Leave passes: about one employee in four, once or twice over the period.
        if (rnd.chance(250)) {
            const int count = rnd.chance(300) ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                // All draws of an attempt come before its checks, so a skipped attempt uses as
                // many draws as a kept one.
                const Moment d = first.addDays(rnd.below(spanDays));
                const auto day = dayOf(d);
                const int hours = rnd.between(1, 3), offset = rnd.between(1, 4);
                const bool unpaid = rnd.chance(200);
                const auto &reason = rnd.pick(kPassReasons);
                if (!day || !day->working || !employed(d))
                    continue;
                // Example: day 08:00-12:00, offset 3 and 2 hours give 11:00-13:00, which runs past
                // the end and becomes 10:00-12:00.
                Moment beg = day->start + Duration::hours(offset);
                Moment end = beg + Duration::hours(hours);
                if (end > day->end) {
                    // A short shift: the pass covers its end.
                    end = day->end;
                    beg = std::max(day->start, end - Duration::hours(hours));
                }
                // Drops passes that shrink to nothing or last longer than 24 hours.
                if (end <= beg || end - beg > Duration::days(1))
                    continue;
                // NDoc runs across all employees and grows only on written passes; TypePass 1
                // marks an unpaid pass.
                passes.add(userId)
                    .add(QString::number(++number))
                    .add(unpaid ? QStringLiteral("1") : QStringLiteral("0"));
                passes.add(beg).add(end).add(QString::fromUtf16(reason)).endRow();
            }
        }
        // Overtime: about one employee in four, one to three registrations.
        if (rnd.chance(250)) {
            // Per employee: at most one registration for each day and kind.
            std::set<std::pair<int64_t, int>> taken;
            const int count = rnd.between(1, 3);
            for (int i = 0; i < count; ++i) {
                const Moment d = first.addDays(rnd.below(spanDays));
                const int minutes = rnd.between(30, 180), shift = rnd.between(8, 12);
                const bool ordered = rnd.chance(400);
                const auto &reason = rnd.pick(kOvertimeReasons);
                // Today itself never gets overtime.
                if (!employed(d) || d >= last)
                    continue;
                const auto day = dayOf(d);
                int kind;
                Moment beg, end;
                // Overtime before or after the day happens only on stored working days; without
                // stored schedules a weekday is skipped.
                if (day && day->working && stored) {
                    // Minutes divisible by three go before the start: 90 minutes and a start at
                    // 08:00 give 06:30-08:00, while 100 minutes after an end at 17:00 give
                    // 17:00-18:40.
                    kind = minutes % 3 == 0 ? 0 : 1;
                    if (kind == 0) {
                        end = day->start;
                        beg = end - Duration::minutes(minutes);
                        // Overtime before the start must not begin on the previous date.
                        if (beg < d)
                            continue;
                    } else {
                        beg = day->end;
                        end = beg + Duration::minutes(minutes);
                        // Overtime after a late shift may run into the next day, but not past it.
                        if (end > d.addDays(2))
                            continue;
                    }
                } else if (!day || !day->working) {
                    // Without stored schedules, work on a day off is allowed only at weekends.
                    if (!stored && d.dayOfWeek() < 6)
                        continue;
                    kind = 2;
                    beg = d + Duration::hours(shift);
                    // Work on a day off starts at the drawn hour and lasts twice the drawn
                    // minutes.
                    end = beg + Duration::minutes(minutes * 2);
                } else {
                    continue;
                }
                // A second draw for the same day and kind is dropped.
                if (!taken.insert({d.dayNumber(), kind}).second)
                    continue;
                overtime.add(userId).add(d).add(QString::number(kind)).add(beg).add(end).add(ordered ? 1 : 0);
                overtime.add(QString::fromUtf16(reason)).endRow();
            }
        }
    }
    // Pending rows are flushed before the commit and before the counts are read.
    passes.flush();
    overtime.flush();
    t.commit();
    out.passes = passes.rowsWritten();
    out.overtime = overtime.rowsWritten();
    return out;
}

} // namespace tabu::demo
