/*
 * Writes demo second-job registrations into TABU_PLURAL of the timesheet database and matching
 * card passes into LOGTAB of the access database. It first reads one door, one card for each
 * employee and the planned days of the previous and current month. It then draws registrations
 * with a seeded Random and fits each one to the planned day it falls on. The registrations are
 * committed in one timesheet transaction before the passes go into a separate access-database
 * transaction, so a failure while writing the passes leaves the committed registrations in place.
 */
#include "demo/demo_secondjobs.h"

#include "demo/demo.h"

#include <map>
#include <vector>

namespace tabu::demo {

namespace {

// Reason texts; each registration takes one, picked by the random generator.
const char16_t *const kReasons[] = {u"Уборка территории", u"Охрана склада", u"Подмена кладовщика",
                                    u"Погрузочные работы", u"Дежурство"};

// A planned day of one employee, keyed in `days` by user and day number.
struct Day {
    Moment start, end; // the planned interval (start = end on a day off)
};

} // namespace

// Returns zero counts when the table is missing, or when it has rows and replace is false;
// otherwise every existing registration is deleted before new ones are written.
SecondJobsWritten writeSecondJobs(db::Database &vorta, db::Database &timesheet, quint64 seed, Moment today,
                                  bool replace)
{
    SecondJobsWritten out;
    if (!timesheet.tableExists(QStringLiteral("TABU_PLURAL")))
        return out;
    // A count, not a column check: any row at all blocks a run without replace.
    if (db::Query(timesheet, QStringLiteral("select count(*) from TABU_PLURAL")).scalar().toLongLong() > 0 && !replace)
        return out;
    const Moment last = today.startOfDay();
    // The window runs from the first day of the previous month up to midnight starting today, so a
    // day in mid-month gives about six weeks.
    const Moment first = last.startOfMonth().addMonths(-1);

    // The door the registrations pass: the first reader of the first contour.
    int reader = 0;
    QString doorText;
    {
        // Reader stays 0 when the contour table has no rows; then only registrations are written
        // and no passes.
        db::Query q(vorta, QStringLiteral("select SNS_N from TABU_D_IN_KONT order by COD_KONT, SNS_N limit 1"));
        q.exec();
        if (q.next())
            reader = int(q.integer(0));
        db::Query d(vorta, QStringLiteral("select OPIS from DOORSTAB where SNSN = :pR"));
        d.bind(QStringLiteral(":pR"), reader);
        doorText = d.scalar().toString();
    }
    // Cards valid over the period, the first of each employee.
    std::map<int, int> cards;
    {
        // Only cards with CARD_STS = 1 that started by the window's first day and had not ended
        // before its last day qualify; with the DATE_START order, emplace keeps each user's
        // earliest such card.
        db::Query q(vorta, QStringLiteral("select USER_ID, CLI_N from HIST_PCARD where CARD_STS = 1\n"
                                          "and DATE_START <= :pD1 and (DATE_END is null or DATE_END >= :pD2)\n"
                                          "order by USER_ID, DATE_START"));
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        while (q.next())
            cards.emplace(int(q.integer(0)), int(q.integer(1)));
    }
    // Stored days of the two months.
    std::map<std::pair<int, int64_t>, Day> days;
    {
        // Joins the schedule headers of the two months to their day rows; emplace keeps the first
        // row when a user has two for the same day.
        db::Query q(timesheet,
                    QStringLiteral("select g.USER_ID, t.DAT, t.TIME_I, t.TIME_ALL\n"
                                   "from TABU_GRAPHS g join TABU_TIMETABLE t on t.COD_GRAF = g.CODE\n"
                                   "where g.MON >= :pM1 and g.MON <= :pM2 and t.DAT >= :pD1 and t.DAT <= :pD2"));
        q.bind(QStringLiteral(":pM1"), first).bind(QStringLiteral(":pM2"), last.startOfMonth());
        q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
        while (q.next()) {
            const Moment d = q.moment(1).value_or(Moment()).startOfDay();
            // The end is the start plus TIME_ALL, not a stored end. TIME_I 08:00 with TIME_ALL
            // 09:00 gives 08:00–17:00, and TIME_I 20:00 with 12:00 ends at 08:00 next day. A null
            // TIME_I puts the start at midnight of the day.
            const Moment s = d + q.moment(2).value_or(d).timeOfDay();
            days.emplace(std::make_pair(int(q.integer(0)), d.dayNumber()),
                         Day{s, s + q.moment(3).value_or(Moment()).timeOfDay()});
        }
    }

    // The draws depend only on the seed, so the same seed over the same stored data gives the same
    // registrations.
    Random rnd(seed ^ 0x5ec0dULL);
    db::Transaction t(timesheet);
    timesheet.exec(QStringLiteral("delete from TABU_PLURAL"));
    db::BulkInsert regs(timesheet, QStringLiteral("TABU_PLURAL"),
                        {QStringLiteral("USER_ID"), QStringLiteral("DAT"), QStringLiteral("DatBeg"),
                         QStringLiteral("DatEnd"), QStringLiteral("TEven"), QStringLiteral("TNight"),
                         QStringLiteral("Reason")});
    // A pass collected for the access database: its time, event number and the employee's card.
    struct Ev {
        Moment at;
        int ev, card;
    };
    std::vector<Ev> events;
    // Whole days in the window, from its length in hours divided by 24; a zero or negative span
    // skips every employee.
    const int spanDays = int((last - first).wholeHours() / 24);
    for (const auto &[userId, card] : cards) {
        // Employees who fail the chance draw get no second job at all.
        if (!rnd.chance(50) || spanDays <= 0)
            continue;
        // Each chosen employee gets count attempts; an attempt whose kind does not fit the planned
        // day is dropped, so fewer rows may be written.
        const int count = rnd.between(2, 6);
        for (int i = 0; i < count; ++i) {
            const Moment d = first.addDays(rnd.below(spanDays));
            const int kind = rnd.below(3), hours = rnd.between(2, 4);
            const auto &reason = rnd.pick(kReasons);
            const auto it = days.find({userId, d.dayNumber()});
            Moment beg, end;
            bool even = false, night = false;
            // Kind 0 needs a working day (start before end): a planned 08:00–17:00 day with 3
            // hours gives 18:00–21:00, flagged as evening time.
            if (kind == 0 && it != days.end() && it->second.start < it->second.end) {
                // An evening after the planned day.
                beg = it->second.end + Duration::hours(1);
                end = beg + Duration::hours(hours);
                even = true;
            } else if (kind == 1 && (it == days.end() || it->second.start == it->second.end)) {
                beg = d + Duration::hours(9);
                end = d + Duration::hours(9 + 2 * hours);
            } else if (kind == 2 && (it == days.end() || it->second.end <= d + Duration::hours(20))) {
                // A night from 22:00, when the main job does not reach into it.
                const auto next = days.find({userId, d.addDays(1).dayNumber()});
                // Skipped when the next day's planned start is before 06:00, where the 22:00–06:00
                // night would meet it.
                if (next != days.end() && next->second.start < d.addDays(1) + Duration::hours(6))
                    continue;
                beg = d + Duration::hours(22);
                // Eight hours from 22:00 ends at 06:00 next day and is flagged as night time.
                end = beg + Duration::hours(8);
                night = true;
            } else {
                continue;
            }
            // Registrations ending at or after the start of today are dropped, so all of them lie
            // in the past.
            if (end >= last)
                continue;
            // Values follow the BulkInsert column list: user, day, begin, end, evening flag, night
            // flag, reason.
            regs.add(userId).add(d).add(beg).add(end).add(even ? 1 : 0).add(night ? 1 : 0);
            regs.add(QString::fromUtf16(reason)).endRow();
            // Passes are collected only when a door was found; each lies a few random minutes
            // outside the registration, one before its begin and one after its end.
            if (reader > 0) {
                events.push_back({beg - Duration::minutes(rnd.between(3, 15)), 7, card});
                events.push_back({end + Duration::minutes(rnd.between(2, 12)), 8, card});
            }
        }
    }
    // Pending rows are flushed before the commit, and rowsWritten is read after the flush so it
    // counts them.
    regs.flush();
    t.commit();
    out.registrations = regs.rowsWritten();

    // Runs only when passes were collected, so without a door the access database is not touched.
    if (!events.empty()) {
        db::Transaction tv(vorta);
        db::BulkInsert log(vorta, QStringLiteral("LOGTAB"),
                           {QStringLiteral("DT"), QStringLiteral("EV_N"), QStringLiteral("POBJ_N"),
                            QStringLiteral("CLI_N"), QStringLiteral("POBJ_TEXT")});
        for (const Ev &e : events)
            log.add(e.at).add(e.ev).add(reader).add(e.card).add(doorText.left(100)).endRow();
        log.flush();
        tv.commit();
        out.events = log.rowsWritten();
    }
    return out;
}

} // namespace tabu::demo
