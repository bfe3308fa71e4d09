/*
 * Rewrites the timesheet schedules of the previous and current month for the demo enterprise's
 * employees. Inside one transaction it takes an advisory lock and looks up the demo template and
 * shift codes. It then deletes the two months' headers and days and reserves a block of header
 * codes from the generator. Finally it bulk-inserts one header per employee and month and one row
 * for each calendar day, filled from plannedDay.
 */
#include "demo/demo_schedules.h"

#include <map>
#include <set>

namespace tabu::demo {

namespace {

constexpr int kScheduleDemoLock = 72310021; // advisory lock of this share of the demo

// Codes of one template and one of its shifts; zeros stand for a pair that was not found.
struct Origin {
    int templateCode = 0;
    int shiftCode = 0;
};

// Template and shift codes of the demo templates by name; 0 for what is not there.
class Origins {
public:
    explicit Origins(db::Database &db)
    {
        db::Query q(db, QStringLiteral("select t.NAIM_K, s.NAIM_K, t.CODE, s.CODE from TABU_SHABL t"
                                       " inner join TABU_SMENA s on s.COD_SH = t.CODE"));
        q.exec();
        // Keyed by template name and shift name; if a pair repeats, the last row read wins.
        while (q.next())
            codes_[{q.text(0), q.text(1)}] = {int(q.integer(2)), int(q.integer(3))};
    }
    Origin operator()(const char *templ, const char *shift) const
    {
        const auto it = codes_.find({QString::fromUtf8(templ), QString::fromUtf8(shift)});
        return it == codes_.end() ? Origin{} : it->second;
    }

private:
    std::map<std::pair<QString, QString>, Origin> codes_;
};

} // namespace

long long writeSchedules(db::Database &vorta, db::Database &tab, const Result &enterprise, Moment today)
{
    const Moment first = today.addMonths(-1).startOfMonth();
    const Moment current = today.startOfMonth();
    // The last day of the current month, so the whole month is planned, not just the days up to
    // today.
    const Moment last = current.addMonths(1).addDays(-1);

    // Who worked in the enterprise on some day of the two months.
    std::set<int> present;
    {
        db::Query q(vorta, QStringLiteral("select distinct USER_ID from PERS_HISTORY"
                                          " where DATE_START <= :pLast and (DATE_END is null or DATE_END >= :pFirst)"));
        q.bind(QStringLiteral(":pFirst"), first).bind(QStringLiteral(":pLast"), last).exec();
        while (q.next())
            present.insert(int(q.integer(0)));
    }

    db::Transaction t(tab);
    // Taken inside the transaction before the deletes, so two runs cannot interleave their deletes
    // and inserts; a dialect that returns an empty statement takes no lock.
    const QString lock = tab.dialect().exclusiveLock(kScheduleDemoLock);
    if (!lock.isEmpty())
        tab.exec(lock);
    const Origins origin(tab);
    const Origin office = origin("Пятидневка 08:00-17:00", "Дневная");
    const Origin firstShift = origin("Двухсменный", "Первая смена");
    const Origin secondShift = origin("Двухсменный", "Вторая смена");
    const Origin day12 = origin("Непрерывный 12 часов", "Дневная 12 ч");
    const Origin night12 = origin("Непрерывный 12 часов", "Ночная 12 ч");

    // Days are deleted before their headers, since the first delete finds them through the
    // headers.
    for (const QString &sql : {QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF in"
                                              " (select CODE from TABU_GRAPHS where MON >= :pM1 and MON <= :pM2)"),
                               QStringLiteral("delete from TABU_GRAPHS where MON >= :pM1 and MON <= :pM2")})
        db::Query(tab, sql).bind(QStringLiteral(":pM1"), first).bind(QStringLiteral(":pM2"), current).exec();

    std::vector<std::pair<int, EmployeePattern>> people;
    // Only employees with history in the two months get schedules.
    for (const auto &[user, pattern] : enterprise.patterns)
        if (present.count(user))
            people.emplace_back(user, pattern);
    // The deletes still commit when nobody is left to schedule.
    if (people.empty()) {
        t.commit();
        return 0;
    }
    const int headerCount = int(people.size()) * 2;
    // Header codes as one block of the generator.
    db::Query gen(tab, QStringLiteral("insert into TABU_GEN (NGEN, VGEN) values ('TABU_GEN_GR', :pN) "
                                      "on conflict (NGEN) do update set VGEN = TABU_GEN.VGEN + :pN returning VGEN"));
    // The upsert adds N and returns the new value, so the block is its last N codes: VGEN 100 and
    // 3 people give N = 6, 106 returned and codes 101 to 106. A missing row starts at N, giving
    // codes from 1.
    int code = gen.bind(QStringLiteral(":pN"), headerCount).scalar().toInt() - headerCount + 1;

    db::BulkInsert headers(
        tab, QStringLiteral("TABU_GRAPHS"),
        {QStringLiteral("CODE"), QStringLiteral("USER_ID"), QStringLiteral("MON"), QStringLiteral("COD_SHABL")});
    db::BulkInsert days(tab, QStringLiteral("TABU_TIMETABLE"),
                        {QStringLiteral("COD_GRAF"), QStringLiteral("DAT"), QStringLiteral("TIME_I"),
                         QStringLiteral("TIME_OUT"), QStringLiteral("TIME_ALL"), QStringLiteral("TIME_DIN1"),
                         QStringLiteral("TIME_DIN2"), QStringLiteral("TIME_DIN3"), QStringLiteral("TIME_DIN4"),
                         QStringLiteral("COD_SMEN"), QStringLiteral("COD_SHABL")});
    for (const auto &[user, pattern] : people) {
        for (Moment month : {first, current}) {
            // Office and day-night patterns start from their day templates; every other pattern
            // starts from the first shift of the two-shift template.
            const Origin base = pattern.pattern == WorkPattern::Office     ? office
                                : pattern.pattern == WorkPattern::DayNight ? day12
                                                                           : firstShift;
            const int header = code++;
            headers.add(header).add(user).add(month).add(base.templateCode);
            headers.endRow();
            for (Moment d = month; d < month.addMonths(1); d = d.addDays(1)) {
                const auto plan = plannedDay(pattern, d);
                Origin from = base;
                // A day off keeps all times on the date and has a zero TIME_ALL, which the pass
                // generator reads as a non-working day.
                if (!plan) {
                    days.add(header)
                        .add(d)
                        .add(d)
                        .add(d)
                        .add(Moment::zero())
                        .add(d)
                        .add(d)
                        .add(d)
                        .add(d)
                        .add(from.shiftCode)
                        .add(from.templateCode);
                    days.endRow();
                    continue;
                }
                // Shifts starting at noon or later take the second-shift or night-shift codes.
                if (pattern.pattern == WorkPattern::TwoShift && plan->start >= Duration::hours(12))
                    from = secondShift;
                if (pattern.pattern == WorkPattern::DayNight && plan->start >= Duration::hours(12))
                    from = night12;
                const Moment start = d + plan->start, end = d + plan->end;
                // The lunch lies after the start; an empty one stays on the day itself.
                Moment b1 = d + plan->lunchFrom, b2 = d + plan->lunchTo;
                // Example: a shift from 20:00 with lunch 00:00-00:30 gets that lunch on the next
                // date.
                if (b1 != b2 && b1 < start) {
                    b1 = b1.addDays(1);
                    b2 = b2.addDays(1);
                }
                // TIME_ALL keeps the shift length as a time on the zero date.
                days.add(header)
                    .add(d)
                    .add(start)
                    .add(end)
                    .add(Moment::onZeroDate(end - start))
                    .add(b1)
                    .add(b2)
                    .add(d)
                    .add(d)
                    .add(from.shiftCode)
                    .add(from.templateCode);
                days.endRow();
            }
        }
    }
    headers.flush();
    days.flush();
    t.commit();
    // Returns the headers written, two per employee.
    return headerCount;
}

} // namespace tabu::demo
