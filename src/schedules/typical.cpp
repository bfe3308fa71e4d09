/*
 * Computes, stores and edits the typical schedule: each day's hours come from calendar facts,
 * twelve month rows go into TABU_TIPGRAPH with one column per day, and are read back in month
 * order. show() generates only a year that has no rows, recalculate() deletes and regenerates in
 * one transaction, and setHours() overwrites one day column of an existing month row.
 */
#include "schedules/typical.h"

#include "base/errors.h"
#include "db/database.h"

namespace tabu::schedules {

namespace {

// Builds ", d1, d2, ..., d31" with a leading comma so it follows MON directly; in read() this puts
// day d at result column d.
QString dayColumns()
{
    QString c;
    for (int d = 1; d <= 31; ++d)
        c += QStringLiteral(", d%1").arg(d);
    return c;
}

} // namespace

int TypicalMonth::workDays() const
{
    int n = 0;
    // Only days with a value above zero count; empty days, such as 29..31 of a 28-day February,
    // count in none of the totals.
    for (const auto &h : hours)
        n += h && *h > 0 ? 1 : 0;
    return n;
}

int TypicalMonth::daysOff() const
{
    int n = 0;
    for (const auto &h : hours)
        n += h && *h == 0 ? 1 : 0;
    return n;
}

int TypicalMonth::totalHours() const
{
    int n = 0;
    for (const auto &h : hours)
        n += h.value_or(0);
    return n;
}

int typicalHours(Moment day, const CalendarFacts &facts)
{
    // Zero cases are tested first, so a Saturday that is not a worked weekend gives 0 even when
    // also marked shortened; a weekday before a holiday gives 7.
    const bool weekend = day.dayOfWeek() >= 6 && !facts.isWorkingWeekend(day);
    if (weekend || facts.isExtraDayOff(day) || facts.isHoliday(day))
        return 0;
    return facts.isHoliday(day.addDays(1)) || facts.isShortened(day) ? 7 : 8;
}

std::vector<TypicalMonth> buildTypicalYear(int year, const CalendarFacts &facts)
{
    std::vector<TypicalMonth> out;
    for (int m = 1; m <= 12; ++m) {
        TypicalMonth tm;
        tm.month = Moment::date(year, m, 1);
        for (int d = 1; d <= daysInMonth(year, m); ++d)
            tm.hours[d - 1] = typicalHours(Moment::date(year, m, d), facts);
        out.push_back(tm);
    }
    return out;
}

std::vector<TypicalMonth> TypicalSchedule::read(int year)
{
    db::Query q(*s_.timesheet, QStringLiteral("select MON") + dayColumns()
                                   + QStringLiteral(" from TABU_TIPGRAPH\nwhere MON >= :pD1 and MON < :pD2\norder by MON"));
    // The upper bound 31 December still takes the December row, because MON holds the first of
    // each month.
    q.bind(QStringLiteral(":pD1"), Moment::date(year, 1, 1)).bind(QStringLiteral(":pD2"), Moment::date(year, 12, 31)).exec();
    std::vector<TypicalMonth> out;
    while (q.next()) {
        TypicalMonth tm;
        tm.month = q.moment(0).value_or(Moment());
        for (int d = 1; d <= 31; ++d)
            if (!q.isNull(d))
                tm.hours[d - 1] = int(q.integer(d));
        out.push_back(tm);
    }
    return out;
}

void TypicalSchedule::generate(int year)
{
    const auto months = buildTypicalYear(year, CalendarService(s_).facts(Moment::date(year, 1, 1), Moment::date(year + 1, 1, 1)));
    QString params;
    for (int d = 1; d <= 31; ++d)
        params += QStringLiteral(", :pd%1").arg(d);
    // One insert is prepared and run once per month; all 31 day parameters are bound again each
    // time, nulls included, so no hours carry over from the previous month.
    db::Query q(*s_.timesheet, QStringLiteral("insert into TABU_TIPGRAPH (MON") + dayColumns() + QStringLiteral(") values (:pMon")
                                   + params + u')');
    for (const TypicalMonth &tm : months) {
        q.bind(QStringLiteral(":pMon"), tm.month);
        for (int d = 1; d <= 31; ++d) {
            if (tm.hours[d - 1])
                q.bind(QStringLiteral(":pd%1").arg(d), *tm.hours[d - 1]);
            else
                q.bindNull(QStringLiteral(":pd%1").arg(d), QMetaType::Int);
        }
        q.exec();
    }
}

std::vector<TypicalMonth> TypicalSchedule::show(int year)
{
    auto rows = read(year);
    if (!rows.empty())
        return rows;
    try {
        db::Transaction t(*s_.timesheet);
        generate(year);
        t.commit();
    } catch (const UserError &) {
        // A UserError passes through unchanged; any other exception becomes the failure message
        // below.
        throw;
    } catch (const std::exception &e) {
        // Another program may have generated the year at the same moment: its rows
        // stand. Otherwise the failure is reported with whatever rows exist.
        rows = read(year);
        if (!rows.empty())
            return rows;
        throw UserError(kTypicalFailure + QString::fromUtf8(e.what()));
    }
    return read(year);
}

std::vector<TypicalMonth> TypicalSchedule::recalculate(int year)
{
    try {
        db::Transaction t(*s_.timesheet);
        // The delete and the new inserts share one transaction, and commit is reached only when
        // both succeed.
        db::Query(*s_.timesheet, QStringLiteral("delete from TABU_TIPGRAPH where MON >= :pD1 and MON < :pD2"))
            .bind(QStringLiteral(":pD1"), Moment::date(year, 1, 1)).bind(QStringLiteral(":pD2"), Moment::date(year, 12, 31))
            .exec();
        generate(year);
        t.commit();
    } catch (const UserError &) {
        throw;
    } catch (const std::exception &e) {
        throw UserError(kTypicalFailure + QString::fromUtf8(e.what()));
    }
    return read(year);
}

void TypicalSchedule::setHours(Moment month, int day, std::optional<int> hours)
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения типового графика!"));
    const Moment mon = month.startOfMonth();
    if (day < 1 || day > daysInMonth(mon.year(), mon.month()))
        throw UserError(QStringLiteral("В этом месяце нет %1-го числа!").arg(day));
    if (hours && (*hours < 0 || *hours > 24))
        throw UserError(QStringLiteral("Количество часов должно быть от 0 до 24!"));
    // The day goes into the column name only after the range check above, so it is always d1..d31
    // for a day the month has.
    db::Query q(*s_.timesheet, QStringLiteral("update TABU_TIPGRAPH set d%1=:pH where MON=:pMon").arg(day));
    if (hours)
        q.bind(QStringLiteral(":pH"), *hours);
    else
        q.bindNull(QStringLiteral(":pH"), QMetaType::Int);
    q.bind(QStringLiteral(":pMon"), mon).exec();
    // No updated row means the month was never generated; no row is created here.
    if (q.rowsAffected() == 0)
        throw UserError(QStringLiteral("Типовой график на этот месяц не сформирован!"));
}

} // namespace tabu::schedules
