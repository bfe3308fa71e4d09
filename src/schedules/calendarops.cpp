/*
 * Implements the two bulk calendar operations on stored schedule days. The swap reads each
 * employee's pair of rows (driving date and partner date) with one join, collects all pairs first,
 * then writes each row's columns into the other row with the times re-dated by the day distance.
 * Shortening either updates, in one statement, the rows that start and end exactly at the given
 * window, or reads the date's non-empty rows and rewrites the ones that shortenDay returns a
 * result for. Both write a protocol record in the same transaction before committing.
 */
#include "schedules/calendarops.h"

#include "base/errors.h"
#include "core/protocol.h"
#include "db/database.h"
#include "schedules/calendar.h"

#include <array>
#include <set>

namespace tabu::schedules {

namespace {

// Event text shared by both operations' protocol records; the next two strings name which
// operation the record is about.
const QString kScheduleChangeText = QStringLiteral("Изменение рабочего графика");
const QString kSwapObject = QStringLiteral("Перенос выходных");
const QString kShortenObject = QStringLiteral("Сокращение графика в предпраздничные дни");

// The moved columns of a planned day, in this order.
constexpr int kTimes = 7; // TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1 ... TIME_DIN4
// Position of TIME_ALL within StoredDay::times; redated treats this one column differently from
// the other six.
constexpr int kAll = 2;   // index of TIME_ALL

// One TABU_TIMETABLE row as the swap moves it. Shift and template stay QVariant so that a NULL
// read from the database can be written back as NULL rather than as 0.
struct StoredDay {
    long long code = 0;
    std::array<std::optional<Moment>, kTimes> times;
    QVariant shift, templ;
};

// Reads ten consecutive columns starting at `first`, in kDayCols order: the code, the seven times,
// COD_SMEN and COD_SHABL. The swap query puts two such blocks side by side, so the second one
// starts at 10.
StoredDay readDay(const db::Query &q, int first)
{
    StoredDay d;
    d.code = q.integer(first);
    for (int i = 0; i < kTimes; ++i)
        d.times[size_t(i)] = q.moment(first + 1 + i);
    d.shift = q.value(first + 1 + kTimes);
    d.templ = q.value(first + 2 + kTimes);
    return d;
}

// The day's values moved by `shift` days. TIME_ALL is a duration kept on the zero date
// and stays as it is, unless it was stored on the planned day itself.
StoredDay redated(StoredDay d, int64_t shift)
{
    for (int i = 0; i < kTimes; ++i) {
        std::optional<Moment> &m = d.times[size_t(i)];
        // Null times stay null. TIME_ALL below the zero date plus seven days is taken to be a
        // duration and is left alone. For example, an 8-hour length stored as zero date + 8h does
        // not move, while a TIME_ALL stored on the planned date itself moves with the others.
        if (!m || (i == kAll && *m < Moment::zero().addDays(7)))
            continue;
        *m = m->addDays(shift);
    }
    return d;
}

// Overwrites every moved column of the row `code` with v. The placeholders :p0..:p6 follow the
// order of StoredDay::times, so that array and this column list must stay in step.
void writeDay(db::Database &db, long long code, const StoredDay &v)
{
    db::Query q(db, QStringLiteral("update TABU_TIMETABLE set TIME_I=:p0, TIME_OUT=:p1, TIME_ALL=:p2,"
                                   " TIME_DIN1=:p3, TIME_DIN2=:p4, TIME_DIN3=:p5, TIME_DIN4=:p6,"
                                   " COD_SMEN=:pSmen, COD_SHABL=:pShabl where CODE=:pCode"));
    for (int i = 0; i < kTimes; ++i)
        q.bind(QStringLiteral(":p") + QString::number(i), v.times[size_t(i)]);
    // A null shift or template is bound as a typed Int null, so the column becomes NULL instead of
    // a converted 0.
    if (v.shift.isNull())
        q.bindNull(QStringLiteral(":pSmen"), QMetaType::Int);
    else
        q.bind(QStringLiteral(":pSmen"), v.shift.toInt());
    if (v.templ.isNull())
        q.bindNull(QStringLiteral(":pShabl"), QMetaType::Int);
    else
        q.bind(QStringLiteral(":pShabl"), v.templ.toInt());
    q.bind(QStringLiteral(":pCode"), code).exec();
}

// Column order expected by readDay; kTimes and the offset of the second block in swapDays depend
// on it.
const QString kDayCols = QStringLiteral("CODE, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4, COD_SMEN, COD_SHABL");

// Qualifies each column with the table alias. "t" gives "t.CODE, t.TIME_I, ..., t.COD_SHABL",
// which lets one select carry both rows of a pair.
QString prefixed(const QString &alias)
{
    QStringList cols = kDayCols.split(QStringLiteral(", "));
    for (QString &c : cols)
        c = alias + u'.' + c;
    return cols.join(QStringLiteral(", "));
}

// Days built from a continuous template are left alone by the "interrupted" choices.
const QString kInterruptedOnly = QStringLiteral(
    " and not exists (select 1 from TABU_SHABL s where s.CODE = t.COD_SHABL and s.Continual = '1')");

// Formats the reduction as zero-padded hours and minutes for the protocol text. Any seconds are
// dropped; for example, 90 minutes gives "01:30".
QString reductionText(Duration r)
{
    const int64_t min = r.msecs() / 60'000;
    return QStringLiteral("%1:%2").arg(min / 60, 2, 10, QChar(u'0')).arg(min % 60, 2, 10, QChar(u'0'));
}

} // namespace

SwapOutcome CalendarOperations::swapDays(std::optional<Moment> first, std::optional<Moment> second, bool onlyInterrupted)
{
    if (!canSwap())
        throw UserError(kNoSwapRight);
    const auto [driving, partner] = swapOrder(first, second);
    SwapOutcome out{driving, partner, 0};
    // Day distance between the dates. For example, with driving 1 May and partner 4 May the shift
    // is 3: the partner row's values move back 3 days onto 1 May, and the driving row's values
    // move forward 3 days.
    const int64_t shift = partner.dayNumber() - driving.dayNumber();

    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    // Each driving day with the same employee's day of the partner date, under the header
    // of the partner date's month; employees without either day drop out of the join.
    db::Query q(db, QStringLiteral("select ") + prefixed(QStringLiteral("t")) + QStringLiteral(", ")
                        + prefixed(QStringLiteral("p")) + QStringLiteral(
                            "\nfrom TABU_TIMETABLE t"
                            "\njoin TABU_GRAPHS g on g.CODE = t.COD_GRAF"
                            "\njoin TABU_GRAPHS gp on gp.USER_ID = g.USER_ID and gp.MON = :pMon"
                            "\njoin TABU_TIMETABLE p on p.COD_GRAF = gp.CODE and p.DAT = :pPartner"
                            "\nwhere t.DAT = :pDriving")
                        + (onlyInterrupted ? kInterruptedOnly : QString())
                        + QStringLiteral("\norder by t.CODE, p.CODE"));
    q.bind(QStringLiteral(":pMon"), partner.startOfMonth())
        .bind(QStringLiteral(":pPartner"), partner)
        .bind(QStringLiteral(":pDriving"), driving)
        .exec();
    std::vector<std::pair<StoredDay, StoredDay>> pairs;
    std::set<long long> used;
    while (q.next()) {
        // The second day starts after the first block's ten columns (1 + kTimes + 2).
        StoredDay a = readDay(q, 0), b = readDay(q, 1 + kTimes + 2);
        // A stored day takes part in one exchange only, even if a month holds a date twice.
        if (a.code == b.code || used.count(a.code) || used.count(b.code))
            continue;
        used.insert(a.code);
        used.insert(b.code);
        pairs.emplace_back(std::move(a), std::move(b));
    }
    // All pairs are read and the cursor is closed before any row is updated, so the updates never
    // touch rows the query is still returning.
    q.finish();
    for (const auto &[a, b] : pairs) {
        // The driving row receives the partner's values brought back to the driving date; the next
        // line does the reverse. Both rows keep their own CODE and header.
        writeDay(db, a.code, redated(b, -shift));
        writeDay(db, b.code, redated(a, shift));
        ++out.swapped;
    }
    // The record names both dates and how many pairs were exchanged, and it is written before the
    // commit.
    core::Protocol(db, *s_.clock)
        .write(core::event::kScheduleChange, kScheduleChangeText, kSwapObject, s_.actor(),
               driving.toShortDate() + QStringLiteral(" - ") + partner.toShortDate() + QStringLiteral(": изменены ")
                   + QString::number(out.swapped));
    tr.commit();
    return out;
}

// Validates rights, date, window and reduction before opening the transaction, so rejected input
// writes nothing.
int CalendarOperations::shorten(std::optional<Moment> date, Duration reduction, ShorteningChoice choice,
                                std::optional<Duration> start, std::optional<Duration> end)
{
    if (!canShorten())
        throw UserError(kNoShortenRight);
    if (!date)
        throw UserError(kNoDate);
    const Moment day = date->startOfDay();
    std::pair<Moment, Moment> window;
    if (choice == ShorteningChoice::StartAndEnd) {
        // Start and end are times of day: each must lie in [0, 24h). A missing or negative value
        // is also rejected.
        if (!start || !end || start->isNegative() || end->isNegative() || *start >= Duration::days(1)
            || *end >= Duration::days(1))
            throw UserError(kBadTime);
        window = shorteningWindow(day, *start, *end);
    }
    checkReduction(reduction);

    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    int changed = 0;
    QString detail = day.toShortDate() + QStringLiteral(" на ") + reductionText(reduction);
    if (choice == ShorteningChoice::StartAndEnd) {
        const auto [s, e] = window;
        detail += QStringLiteral(", графики ") + s.toString(u"hh:mm") + QStringLiteral(" - ") + e.toString(u"hh:mm");
        // A window not longer than the reduction would end at or before its start.
        if (e - s > reduction) {
            db::Query u(db, QStringLiteral("update TABU_TIMETABLE set TIME_OUT=:pOut, TIME_ALL=:pAll"
                                           " where DAT=:pDat and TIME_I=:pI and TIME_OUT=:pE"));
            u.bind(QStringLiteral(":pOut"), e - reduction)
                .bind(QStringLiteral(":pAll"), Moment::onZeroDate((e - reduction) - s))
                .bind(QStringLiteral(":pDat"), day)
                .bind(QStringLiteral(":pI"), s)
                .bind(QStringLiteral(":pE"), e)
                .exec();
            // The count comes from the database, because the matching rows are never read here.
            changed = int(u.rowsAffected());
        }
    } else {
        // Rows whose start equals their end are excluded, which keeps days with no working time
        // out. The interrupted choice adds the continuous-template filter.
        db::Query q(db, QStringLiteral("select t.CODE, t.TIME_I, t.TIME_OUT, t.TIME_ALL from TABU_TIMETABLE t"
                                       " where t.DAT=:pDat and t.TIME_I<>t.TIME_OUT")
                            + (choice == ShorteningChoice::Interrupted ? kInterruptedOnly : QString())
                            + QStringLiteral(" order by t.CODE"));
        q.bind(QStringLiteral(":pDat"), day).exec();
        std::vector<std::pair<long long, ShortenedDay>> rows;
        while (q.next()) {
            const auto i = q.moment(1), o = q.moment(2), all = q.moment(3);
            // A row missing any of the three times is left unchanged.
            if (!i || !o || !all)
                continue;
            // Rows for which shortenDay gives no result are not collected, so they are neither
            // updated nor counted.
            if (const auto sd = shortenDay(*i, *o, *all, reduction))
                rows.emplace_back(q.integer(0), *sd);
        }
        q.finish();
        db::Query u(db, QStringLiteral("update TABU_TIMETABLE set TIME_OUT=:pOut, TIME_ALL=:pAll where CODE=:pCode"));
        for (const auto &[code, sd] : rows) {
            u.bind(QStringLiteral(":pOut"), sd.end).bind(QStringLiteral(":pAll"), sd.length)
                .bind(QStringLiteral(":pCode"), code).exec();
            ++changed;
        }
        if (choice == ShorteningChoice::Interrupted)
            detail += QStringLiteral(", прерывные графики");
    }
    core::Protocol(db, *s_.clock)
        .write(core::event::kScheduleChange, kScheduleChangeText, kShortenObject, s_.actor(),
               detail + QStringLiteral(": изменены ") + QString::number(changed));
    tr.commit();
    return changed;
}

} // namespace tabu::schedules
