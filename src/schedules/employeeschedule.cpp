/*
 * Reads, edits, copies, stores and deletes employees' monthly schedules: one header per employee
 * and month in TABU_GRAPHS, with the days that point to it in TABU_TIMETABLE. It also reads and
 * writes the tolerances in STATE and builds the lists and the search the windows use. Personnel
 * and structure data come from the vorta database; schedule data live in the timesheet database. A
 * method that changes data first checks the right it needs, validates its input and asks the user
 * through Interaction. It then does its deletes and inserts in one transaction, writes a protocol
 * record inside that same transaction where there is one, and commits. The free helpers are shared
 * by these methods and by other schedule code: converting days, shifting a month, walking the
 * department tree, resolving a target's employees and bulk-inserting days.
 */
#include "schedules/employeeschedule.h"

#include "access/procedures.h"
#include "base/collator.h"
#include "base/errors.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "db/generator.h"
#include "schedules/calendar.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

namespace tabu::schedules {

namespace {

// Action texts of the protocol records: a single change or copy, a single deletion, and a bulk
// deletion.
const QString kChangeText = QStringLiteral("Изменение рабочего графика");
const QString kDeleteText = QStringLiteral("Удаление рабочего графика");
const QString kBulkDeleteText = QStringLiteral("Удаление рабочих графиков");
// The ten day columns in the order readDay expects them; a query selecting them must keep this
// order, since readDay reads them by position.
const QString kDayColumns = QStringLiteral(
    "DAT, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4, COD_SMEN, COD_SHABL");

// Reads a nullable timestamp column; a NULL gives the caller's fallback instead of an empty value.
Moment m(const db::Query &q, int i, Moment fallback)
{
    return q.moment(i).value_or(fallback);
}

// A stored day read from the columns of kDayColumns starting at `first`. Empty times of
// an old row count as the day's midnight.
PlannedDay readDay(const db::Query &q, int first)
{
    PlannedDay d;
    // The date is cut to midnight. An empty start, end or pause falls back to that midnight, while
    // the total falls back to the zero moment, so an old row reads as a zero-length day.
    d.date = m(q, first, Moment()).startOfDay();
    d.start = m(q, first + 1, d.date);
    d.end = m(q, first + 2, d.date);
    d.all = m(q, first + 3, Moment::zero());
    d.din1 = m(q, first + 4, d.date);
    d.din2 = m(q, first + 5, d.date);
    d.din3 = m(q, first + 6, d.date);
    d.din4 = m(q, first + 7, d.date);
    d.shift = int(q.integer(first + 8));
    d.templ = int(q.integer(first + 9));
    return d;
}

// Column order follows kHeaderSelect: code, employee, month, template code, then the template's
// short name.
ScheduleHeader readHeader(const db::Query &q)
{
    ScheduleHeader h;
    h.code = int(q.integer(0));
    h.userId = int(q.integer(1));
    // The month is normalised to its first day, so comparisons with startOfMonth values match even
    // if a stored value carries a day or time.
    h.month = q.moment(2).value_or(Moment()).startOfMonth();
    h.templ = int(q.integer(3));
    h.templateName = q.text(4);
    return h;
}

// Left join, so a header whose template is missing or zero is still returned, with an empty
// template name.
const QString kHeaderSelect = QStringLiteral("select g.CODE, g.USER_ID, g.MON, g.COD_SHABL, s.NAIM_K from TABU_GRAPHS g"
                                             " left join TABU_SHABL s on s.CODE = g.COD_SHABL");

// Midnight of the month's last day. For a 30-day month it gives day 30 at 00:00; callers that need
// the very last moment add a day and subtract a millisecond.
Moment monthEnd(Moment month)
{
    return month.startOfMonth().addMonths(1).addDays(-1);
}

// Every date of [from, to] exactly once, or the first problem found.
bool coversExactly(const std::vector<PlannedDay> &days, Moment from, Moment to)
{
    // Days are keyed by day number, so two entries on the same date count as a duplicate even if
    // their times differ.
    std::set<int64_t> seen;
    for (const PlannedDay &d : days) {
        // Fails at the first day outside [from, to] or at the first repeated date.
        if (d.date < from || d.date > to || !seen.insert(d.date.dayNumber()).second)
            return false;
    }
    // With no out-of-range dates and no duplicates, the count alone proves coverage. For a 30-day
    // month, 30 distinct in-range dates pass, while 29 fail because 29 is not 30.
    return int64_t(seen.size()) == to.dayNumber() - from.dayNumber() + 1;
}

// An empty value means "not set" and is accepted; only a set value is range-checked.
void requireMinutes(const std::optional<int> &v)
{
    // The columns are small integers; a negative interval has no meaning.
    if (v && (*v < 0 || *v > 32767))
        throw UserError(QStringLiteral("Допустимый интервал задается целым числом минут от 0 до 32767!"));
}

// An unset tolerance is written as SQL NULL with an integer type, so the column is cleared rather
// than set to zero.
void bindOptional(db::Query &q, const QString &name, const std::optional<int> &v)
{
    if (v)
        q.bind(name, *v);
    else
        q.bindNull(name, QMetaType::Int);
}

// Month and year as used in the bulk deletion question and protocol text.
QString monthYear(Moment month)
{
    return month.toString(u"MM.yyyy");
}

} // namespace

// Builds the day off through the shared ScheduleDay builder, so both day representations use one
// rule.
PlannedDay PlannedDay::dayOff(Moment date, int templ, int shift)
{
    return toPlannedDay(schedules::dayOff(date, templ, shift));
}

// Field-by-field copy; PlannedDay's shift and templ map to ScheduleDay's shiftCode and
// templateCode.
ScheduleDay toScheduleDay(const PlannedDay &d)
{
    return {d.date, d.start, d.end, d.all, d.din1, d.din2, d.din3, d.din4, d.shift, d.templ};
}

// The inverse of toScheduleDay, with the same field order.
PlannedDay toPlannedDay(const ScheduleDay &d)
{
    return {d.date, d.start, d.end, d.all, d.din1, d.din2, d.din3, d.din4, d.shiftCode, d.templateCode};
}

// Normalisation is done once, in the ScheduleDay form, and converted back, so both forms get
// identical rules.
PlannedDay normalisedPlannedDay(const PlannedDay &in)
{
    return toPlannedDay(normalisedRow(toScheduleDay(in)));
}

// Works on the normalised day, so the lengths come from consistent times.
Duration plannedNetLength(const PlannedDay &in)
{
    const PlannedDay d = normalisedPlannedDay(in);
    // A day whose start equals its end is treated as a day off with zero length.
    if (d.start == d.end)
        return {};
    // Net length is the span minus both pauses. Example: 08:00–17:00 with a pause of 12:00–13:00
    // and an empty second pause gives 9 h − 1 h − 0 = 8 h.
    return (d.end - d.start) - (d.din2 - d.din1) - (d.din4 - d.din3);
}

PlannedDay dayFromShiftDay(Moment date, const ShiftDayTimes &t, int shift, int templ)
{
    return toPlannedDay(dayFromShift(date, t, shift, templ));
}

// Moves a month of days onto another month by day-of-month number, keeping each day's times of day
// and filling the target's trailing days as days off.
std::vector<PlannedDay> shiftedMonth(const std::vector<PlannedDay> &source, Moment targetMonth, int templ, int shift)
{
    const Moment first = targetMonth.startOfMonth();
    // The target month's length decides which source days fit.
    const int length = daysInMonth(first.year(), first.month());
    std::vector<PlannedDay> out;
    int largest = 0;
    for (const PlannedDay &s : source) {
        const int n = s.date.day();
        // A source day number the target month lacks is dropped: day 31 copied onto a 30-day month
        // disappears.
        if (n > length)
            continue;
        const Moment date = first.addDays(n - 1);
        PlannedDay d = s;
        d.date = date;
        // Only the time of day is kept, re-anchored to the new date.
        d.start = date + s.start.timeOfDay();
        d.end = date + s.end.timeOfDay();
        // An end earlier than the start is a shift past midnight, so the end moves to the next
        // day. Example: 22:00–06:00 becomes 22:00 to 06:00 of the following date.
        if (d.end < d.start)
            d.end = d.end.addDays(1);
        // The total is recomputed from the adjusted span and stored as a moment on the zero date,
        // which is the form TIME_ALL uses.
        d.all = Moment::onZeroDate(d.end - d.start);
        // Pauses get the new date without the overnight shift applied to the end.
        d.din1 = date + s.din1.timeOfDay();
        d.din2 = date + s.din2.timeOfDay();
        d.din3 = date + s.din3.timeOfDay();
        d.din4 = date + s.din4.timeOfDay();
        out.push_back(d);
        largest = std::max(largest, n);
    }
    // Only numbers after the largest copied day are filled. A 28-day source onto a 31-day month
    // adds days 29–31 as days off; a gap below the largest number stays a gap.
    for (int n = largest + 1; n <= length; ++n)
        out.push_back(PlannedDay::dayOff(first.addDays(n - 1), templ, shift));
    // Source order is not trusted, so the result is sorted by date.
    std::sort(out.begin(), out.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });
    return out;
}

// Depth-first pre-order list of a department and its descendants down to `depth` levels; depth 0
// gives only the root, depth 1 the root and its direct children.
std::vector<int> departmentSubtree(db::Database &vorta, int root, int depth)
{
    std::vector<int> out;
    std::set<int> seen;
    std::function<void(int, int)> walk = [&](int dep, int level) {
        // The seen set also keeps a department reached twice from being listed twice.
        if (!seen.insert(dep).second)
            return; // a cycle in the stored structure
        out.push_back(dep);
        // The level check comes after the push, so nodes at the depth limit are listed but their
        // children are not queried.
        if (level >= depth)
            return;
        // Children are read fully and the query is closed before recursing, so nested walks never
        // run while this query is open.
        std::vector<int> children;
        {
            db::Query q(vorta,
                        QStringLiteral("select CHILD_ID from STRUCTURE where PARENT_ID=:pID order by POS, CHILD_ID"));
            q.bind(QStringLiteral(":pID"), dep).exec();
            while (q.next())
                children.push_back(int(q.integer(0)));
        }
        for (int c : children)
            walk(c, level + 1);
    };
    // The root is listed first, at level 0.
    walk(root, 0);
    return out;
}

// Resolves a target to employee ids, each once, in the order first met: membership start for a
// brigade, id for a group or a department, and departments in tree order.
std::vector<int> targetEmployees(core::Session &s, const ScheduleTarget &t, Moment from, Moment to)
{
    std::vector<int> out;
    std::set<int> seen;
    // Keeps the first occurrence only, so an employee in several departments or memberships is
    // listed once.
    auto add = [&](int id) {
        if (seen.insert(id).second)
            out.push_back(id);
    };
    // The last millisecond of `to`, so a history row starting any time on the period's last day
    // still overlaps.
    const Moment last = to.startOfDay().addDays(1) - Duration::ms(1);
    switch (t.kind) {
    case ScheduleTarget::Kind::Employee:
        add(t.id);
        break;
    case ScheduleTarget::Kind::Group: {
        db::Query q(*s.timesheet,
                    QStringLiteral("select USER_ID from TABU_CLIINGR where COD_GR=:pID order by USER_ID"));
        q.bind(QStringLiteral(":pID"), t.id).exec();
        while (q.next())
            add(int(q.integer(0)));
        break;
    }
    case ScheduleTarget::Kind::Department:
        // A positive brigade code selects the brigade's members in the period, and the department
        // id is not used.
        if (t.brigade > 0) {
            db::Query q(*s.timesheet, QStringLiteral("select USER_ID from TABU_CLIINBRIG where COD_BRIG=:pID"
                                                     " and DATE_START<=:pD2 and (DATE_END is null or DATE_END>=:pD1)"
                                                     " order by DATE_START, CODE"));
            q.bind(QStringLiteral(":pID"), t.brigade)
                .bind(QStringLiteral(":pD1"), from.startOfDay())
                .bind(QStringLiteral(":pD2"), last)
                .exec();
            while (q.next())
                add(int(q.integer(0)));
        } else {
            // Without `nested` only the department itself is searched; with it, its sub-tree down
            // to kMaxNestedLevels. Everyone whose history overlaps the period is included, even if
            // they left during it.
            for (int dep : departmentSubtree(*s.vorta, t.id, t.nested ? kMaxNestedLevels : 0)) {
                db::Query q(*s.vorta,
                            QStringLiteral("select distinct USER_ID from PERS_HISTORY where DEPARTMENT_ID=:pID"
                                           " and DATE_START<=:pD2 and (DATE_END is null or DATE_END>=:pD1)"
                                           " order by USER_ID"));
                q.bind(QStringLiteral(":pID"), dep)
                    .bind(QStringLiteral(":pD1"), from.startOfDay())
                    .bind(QStringLiteral(":pD2"), last)
                    .exec();
                while (q.next())
                    add(int(q.integer(0)));
            }
        }
        break;
    }
    return out;
}

// Writes all days of one header in a single bulk insert. The eleven values added per row must
// follow the column list order given to BulkInsert.
void insertDays(db::Database &db, int headerCode, const std::vector<PlannedDay> &days)
{
    db::BulkInsert ins(db, QStringLiteral("TABU_TIMETABLE"),
                       {QStringLiteral("COD_GRAF"), QStringLiteral("DAT"), QStringLiteral("TIME_I"),
                        QStringLiteral("TIME_OUT"), QStringLiteral("TIME_ALL"), QStringLiteral("TIME_DIN1"),
                        QStringLiteral("TIME_DIN2"), QStringLiteral("TIME_DIN3"), QStringLiteral("TIME_DIN4"),
                        QStringLiteral("COD_SMEN"), QStringLiteral("COD_SHABL")});
    for (const PlannedDay &d : days) {
        ins.add(headerCode)
            .add(d.date)
            .add(d.start)
            .add(d.end)
            .add(d.all)
            .add(d.din1)
            .add(d.din2)
            .add(d.din3)
            .add(d.din4)
            .add(d.shift)
            .add(d.templ);
        ins.endRow();
    }
    // Called once after the last row, so all rows are written before the function returns.
    ins.flush();
}

// Removes every header of the employee for that month, with its days, not only the first one.
void deleteMonthHeaders(db::Database &db, int userId, Moment month)
{
    const Moment mon = month.startOfMonth();
    // Days go first, because their subquery finds them through the headers; deleting the headers
    // first would leave their days behind.
    db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF in"
                                 " (select CODE from TABU_GRAPHS where USER_ID=:pID and MON=:pMon)"))
        .bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pMon"), mon)
        .exec();
    db::Query(db, QStringLiteral("delete from TABU_GRAPHS where USER_ID=:pID and MON=:pMon"))
        .bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pMon"), mon)
        .exec();
}

// ---- EmployeeScheduleService ----

void EmployeeScheduleService::requireView() const
{
    if (!canView())
        throw UserError(kNoScheduleViewRight);
}

void EmployeeScheduleService::requireEdit() const
{
    if (!canEdit())
        throw UserError(kNoScheduleEditRight);
}

void EmployeeScheduleService::requireDelete() const
{
    if (!canDelete())
        throw UserError(kNoScheduleDeleteRight);
}

// Returns the id as text when the employee is unknown, so captions and protocol texts always have
// a name.
QString EmployeeScheduleService::employeeName(int userId)
{
    db::Query q(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    // Empty or blank name parts are skipped, so no double spaces appear.
    if (!q.next())
        return QString::number(userId);
    QStringList parts;
    for (int i = 0; i < 3; ++i)
        if (!q.text(i).trimmed().isEmpty())
            parts << q.text(i).trimmed();
    return parts.join(u' ');
}

// Headers whose month lies between `from`'s month and `to`'s day, in month order.
std::vector<ScheduleHeader> EmployeeScheduleService::headers(int userId, Moment from, Moment to)
{
    requireView();
    db::Query q(*s_.timesheet, kHeaderSelect
                                   + QStringLiteral(" where g.USER_ID=:pID and g.MON>=:pD1 and g.MON<=:pD2"
                                                    " order by g.MON"));
    // `from` is cut to its month start so a mid-month `from` still includes that month's header.
    q.bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pD1"), from.startOfMonth())
        .bind(QStringLiteral(":pD2"), to.startOfDay())
        .exec();
    std::vector<ScheduleHeader> out;
    while (q.next())
        out.push_back(readHeader(q));
    return out;
}

// Checks no right itself; the methods here that call it check their own right first.
std::optional<ScheduleHeader> EmployeeScheduleService::header(int code)
{
    db::Query q(*s_.timesheet, kHeaderSelect + QStringLiteral(" where g.CODE=:pID"));
    q.bind(QStringLiteral(":pID"), code).exec();
    if (!q.next())
        return std::nullopt;
    return readHeader(q);
}

// The month is normalised so any date within the month finds its header.
std::optional<ScheduleHeader> EmployeeScheduleService::headerOf(int userId, Moment month)
{
    db::Query q(*s_.timesheet, kHeaderSelect + QStringLiteral(" where g.USER_ID=:pID and g.MON=:pMon"));
    q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pMon"), month.startOfMonth()).exec();
    if (!q.next())
        return std::nullopt;
    return readHeader(q);
}

// Days of one header, ordered by date; several rows of one date keep their insertion order through
// CODE.
std::vector<PlannedDay> EmployeeScheduleService::days(int headerCode)
{
    requireView();
    db::Query q(*s_.timesheet, QStringLiteral("select ") + kDayColumns
                                   + QStringLiteral(" from TABU_TIMETABLE where COD_GRAF=:pID order by DAT, CODE"));
    q.bind(QStringLiteral(":pID"), headerCode).exec();
    std::vector<PlannedDay> out;
    while (q.next())
        out.push_back(readDay(q, 0));
    return out;
}

// Replaces all days of an existing header with `input`, which must cover the header's month
// exactly.
void EmployeeScheduleService::saveMonth(int headerCode, const std::vector<PlannedDay> &input)
{
    requireEdit();
    const auto h = header(headerCode);
    if (!h)
        throw UserError(QStringLiteral("График не найден!"));
    // Both checks run before any transaction, so a refused save changes nothing.
    if (!coversExactly(input, h->month, monthEnd(h->month)))
        throw UserError(kIncompleteMonth);
    std::vector<PlannedDay> days;
    for (const PlannedDay &d : input)
        days.push_back(normalisedPlannedDay(d));
    // Days are normalised and then stored in date order whatever order the window sent them in.
    std::sort(days.begin(), days.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });

    db::Database &db = *s_.timesheet;
    // The delete, the insert and the protocol record commit together or not at all.
    db::Transaction tr(db);
    lockScheduleSaves(db);
    db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF=:pID"))
        .bind(QStringLiteral(":pID"), headerCode)
        .exec();
    insertDays(db, headerCode, days);
    // The protocol object names the employee and the header's month label.
    core::Protocol(db, *s_.clock)
        .write(core::event::kScheduleChange, kChangeText,
               QStringLiteral("график сотрудника ") + employeeName(h->userId) + QStringLiteral(" за ") + h->label(),
               s_.actor(), QString());
    tr.commit();
}

// Builds the day a shift gives on `date`. Row NPP is matched against the day of week; with no
// match the shift's first row is used, and with no rows the day is a day off.
PlannedDay EmployeeScheduleService::dayOfShift(int shiftCode, Moment date, int templ)
{
    requireView();
    db::Query q(*s_.timesheet, QStringLiteral("select NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3,"
                                              " TIME_DIN4 from TABU_SH_FIELD where COD_SMEN=:pID order by NPP"));
    q.bind(QStringLiteral(":pID"), shiftCode).exec();
    std::optional<ShiftDayTimes> first, match;
    while (q.next()) {
        // Empty times in a shift row become the empty moment, not midnight; dayFromShiftDay
        // receives them as they are.
        ShiftDayTimes t{m(q, 1, Moment()), m(q, 2, Moment()), m(q, 3, Moment()), m(q, 4, Moment()),
                        m(q, 5, Moment()), m(q, 6, Moment()), m(q, 7, Moment())};
        if (!first)
            first = t;
        // If several rows have the same NPP, the last one wins. A shift with only one row, NPP 1,
        // matches on one weekday and supplies the fallback on all others.
        if (q.integer(0) == date.dayOfWeek())
            match = t;
    }
    // The first row by NPP is the fallback when no row matches the weekday.
    const auto t = match ? match : first;
    if (!t)
        return PlannedDay::dayOff(date, templ, shiftCode);
    return dayFromShiftDay(date, *t, shiftCode, templ);
}

// Deletes one header with its days after confirmation; false when the header is unknown or the
// user refuses.
bool EmployeeScheduleService::deleteHeader(int headerCode, Interaction &ui)
{
    requireDelete();
    const auto h = header(headerCode);
    // An unknown header returns false without asking.
    if (!h)
        return false;
    if (!ui.confirm(QStringLiteral("Удалить график?")))
        return false;
    // The protocol text is built before the transaction opens, from the header read above.
    const QString object = QStringLiteral("график сотрудника ") + employeeName(h->userId) + QStringLiteral(" за ")
                           + h->label();
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    // Days before the header, in one transaction with the protocol record.
    db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF=:pID"))
        .bind(QStringLiteral(":pID"), headerCode)
        .exec();
    db::Query(db, QStringLiteral("delete from TABU_GRAPHS where CODE=:pID"))
        .bind(QStringLiteral(":pID"), headerCode)
        .exec();
    core::Protocol(db, *s_.clock).write(core::event::kScheduleDelete, kDeleteText, object, s_.actor(), QString());
    tr.commit();
    return true;
}

// Stores a fresh month for one employee: any existing headers of that month are removed, then a
// new header with a new code and the given days is inserted.
void EmployeeScheduleService::replaceMonth(int userId, Moment month, int templ, const std::vector<PlannedDay> &days)
{
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db); // a savepoint inside the caller's transaction
    deleteMonthHeaders(db, userId, month);
    // The header code is drawn from the TABU_GEN_GR generator before the insert that uses it.
    const int code = db::GetGenValue(db, QStringLiteral("TABU_GEN_GR"));
    db::Query(db, QStringLiteral(
                      "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:pCode, :pID, :pMon, :pShabl)"))
        .bind(QStringLiteral(":pCode"), code)
        .bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pMon"), month.startOfMonth())
        .bind(QStringLiteral(":pShabl"), templ)
        .exec();
    insertDays(db, code, days);
    tr.commit();
}

namespace {

// The human-readable target used in both the confirmation question and the protocol text.
QString targetText(const ScheduleTarget &t)
{
    switch (t.kind) {
    case ScheduleTarget::Kind::Employee:
        return QStringLiteral("сотрудника: ") + t.name;
    case ScheduleTarget::Kind::Group:
        return QStringLiteral("группы: ") + t.name;
    case ScheduleTarget::Kind::Department: {
        QString s = QStringLiteral("подразделения: ") + t.name;
        if (t.brigade > 0)
            s += QStringLiteral(" бригады: ") + t.brigadeName;
        else if (t.nested)
            s += QStringLiteral(" (включая вложенные)");
        return s;
    }
    }
    return {};
}

} // namespace

// Copies a header's days onto every employee of a target for the same month. Returns −1 when the
// user refuses, otherwise the number of employees written, which may be 0.
int EmployeeScheduleService::copyToTarget(int headerCode, const ScheduleTarget &target, Interaction &ui)
{
    requireEdit();
    const auto h = header(headerCode);
    if (!h)
        throw UserError(QStringLiteral("График не выбран"));
    // Days are read before the question, so a missing view right fails before anything is asked.
    const std::vector<PlannedDay> source = days(headerCode);
    const QString question = QStringLiteral("Копировать рабочий график на ") + monthName(h->month.month()) + u' '
                             + QString::number(h->month.year()) + QStringLiteral("г. для ") + targetText(target)
                             + QStringLiteral(" ?");
    if (!ui.confirm(question))
        return -1;
    // Employees are resolved over the whole month of the source header.
    const std::vector<int> users = targetEmployees(s_, target, h->month, monthEnd(h->month));
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    lockScheduleSaves(db);
    // Each employee gets the source days unchanged, with the source header's template, replacing
    // whatever that month held.
    for (int user : users)
        replaceMonth(user, h->month, h->templ, source);
    core::Protocol(db, *s_.clock)
        .write(core::event::kScheduleChange, kChangeText,
               QStringLiteral("Копирование графика на ") + h->label() + QStringLiteral(" для ") + targetText(target),
               s_.actor(), QString());
    tr.commit();
    return int(users.size());
}

// Returns the shifted days for the window to show; nothing is stored here.
std::vector<PlannedDay> EmployeeScheduleService::shiftedCopy(int headerCode, Moment targetMonth, int shift)
{
    requireEdit();
    const auto h = header(headerCode);
    if (!h)
        throw UserError(QStringLiteral("График не выбран"));
    // Trailing days the source lacks become days off with the source template and the given shift.
    return shiftedMonth(days(headerCode), targetMonth, h->templ, shift);
}

// Stores a built month for every employee of a target; returns −1 when refused, otherwise the
// employee count.
int EmployeeScheduleService::storeForTarget(Moment month, int templ, const std::vector<PlannedDay> &input,
                                            const ScheduleTarget &target, const QString &caption, Interaction &ui)
{
    requireEdit();
    // Template and completeness are checked before the question, so nothing is asked for a save
    // that must fail.
    if (templ <= 0)
        throw UserError(QStringLiteral("Не указан шаблон!"));
    const Moment first = month.startOfMonth();
    if (!coversExactly(input, first, monthEnd(first)))
        throw UserError(kIncompleteMonth);
    // The question reuses the caption from its first " на" on; for a caption "Построение рабочего
    // графика на …" it asks "Сохранить график на … ?". Without " на" the whole caption is
    // appended.
    const int at = caption.indexOf(QStringLiteral(" на"));
    if (!ui.confirm(QStringLiteral("Сохранить график") + (at >= 0 ? caption.mid(at) : caption) + QStringLiteral(" ?")))
        return -1;
    std::vector<PlannedDay> days;
    for (const PlannedDay &d : input)
        days.push_back(normalisedPlannedDay(d));
    std::sort(days.begin(), days.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });
    // Employees are resolved only after confirmation, so a refusal costs no queries on the
    // personnel data.
    const std::vector<int> users = targetEmployees(s_, target, first, monthEnd(first));
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    lockScheduleSaves(db);
    for (int user : users)
        replaceMonth(user, first, templ, days);
    core::Protocol(db, *s_.clock).write(core::event::kScheduleChange, kChangeText, caption, s_.actor(), QString());
    tr.commit();
    return int(users.size());
}

// ---- The one-day editor ----

std::optional<PlannedDay> EmployeeScheduleService::dayOf(int userId, Moment date)
{
    requireView();
    // With several rows for the date, the first by CODE is returned.
    db::Query q(*s_.timesheet,
                QStringLiteral("select t.DAT, t.TIME_I, t.TIME_OUT, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2,"
                               " t.TIME_DIN3, t.TIME_DIN4, t.COD_SMEN, t.COD_SHABL from TABU_TIMETABLE t"
                               " join TABU_GRAPHS g on g.CODE = t.COD_GRAF"
                               " where g.USER_ID=:pID and g.MON=:pMon and t.DAT=:pDat order by t.CODE"));
    q.bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pMon"), date.startOfMonth())
        .bind(QStringLiteral(":pDat"), date.startOfDay())
        .exec();
    // No header or no day row for that date gives nullopt.
    if (!q.next())
        return std::nullopt;
    return readDay(q, 0);
}

// Replaces one date's rows in the employee's existing header; it writes no protocol record, which
// recordDayChange writes separately.
PlannedDay EmployeeScheduleService::saveDay(int userId, const PlannedDay &day)
{
    requireEdit();
    // The header is looked up by the day's month; a month without a header is refused.
    const auto h = headerOf(userId, day.date);
    if (!h)
        throw UserError(QStringLiteral("У сотрудника нет графика на ") + monthLabel(day.date.startOfMonth()));
    // The normalised day is both stored and returned, so the window shows what was saved.
    PlannedDay d = normalisedPlannedDay(day);
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    // All rows of that date go, so a date with duplicate rows ends with exactly one.
    db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF=:pID and DAT=:pDat"))
        .bind(QStringLiteral(":pID"), h->code)
        .bind(QStringLiteral(":pDat"), d.date)
        .exec();
    insertDays(db, h->code, {d});
    tr.commit();
    return d;
}

// The protocol object is the caption followed by the short date of the changed day.
void EmployeeScheduleService::recordDayChange(const QString &caption, Moment date)
{
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kScheduleChange, kChangeText, caption + QStringLiteral(" за ") + date.toShortDate(),
               s_.actor(), QString());
}

// ---- Tolerances ----

Tolerances EmployeeScheduleService::tolerances(int department, int profession)
{
    // Maps the stored procedure's fields to late arrival, early leaving and maximum absence, in
    // that order.
    const access::DefState st = access::SqlProcedures(*s_.vorta).FindDefState(department, profession);
    return Tolerances{st.pIn, st.rOut, st.maxAb};
}

// Updates a department and profession's tolerances after confirmation. It inserts a STATE row only
// when none exists and a positive contour is given.
bool EmployeeScheduleService::saveTolerances(int department, const QString &departmentName, int profession,
                                             const QString &professionName, int contour, const Tolerances &t,
                                             Interaction &ui)
{
    requireEdit();
    // All three values are range-checked before the question, so an invalid value is refused
    // without asking.
    requireMinutes(t.lateArrival);
    requireMinutes(t.earlyLeaving);
    requireMinutes(t.maxAbsence);
    if (!ui.confirm(QStringLiteral("Изменить допустимые интервалы для должности \"") + professionName
                    + QStringLiteral("\" в подразделении ") + departmentName + QStringLiteral("?")))
        return false;
    db::Database &v = *s_.vorta;
    db::Transaction tr(v);
    db::Query u(v, QStringLiteral("update STATE set P_IN=:pIn, R_OUT=:pOut, MAX_AB=:pAb"
                                  " where COD_DEP=:pDep and PROFESSION_ID=:pJob"));
    bindOptional(u, QStringLiteral(":pIn"), t.lateArrival);
    bindOptional(u, QStringLiteral(":pOut"), t.earlyLeaving);
    bindOptional(u, QStringLiteral(":pAb"), t.maxAbsence);
    u.bind(QStringLiteral(":pDep"), department).bind(QStringLiteral(":pJob"), profession).exec();
    // When no row exists and the contour is 0 or less, nothing is inserted, yet the method still
    // returns true.
    if (u.rowsAffected() == 0 && contour > 0) {
        db::Query i(v, QStringLiteral("insert into STATE (COD_DEP, PROFESSION_ID, COD_KONT, P_IN, R_OUT, MAX_AB)"
                                      " values (:pDep, :pJob, :pKont, :pIn, :pOut, :pAb)"));
        bindOptional(i, QStringLiteral(":pIn"), t.lateArrival);
        bindOptional(i, QStringLiteral(":pOut"), t.earlyLeaving);
        bindOptional(i, QStringLiteral(":pAb"), t.maxAbsence);
        i.bind(QStringLiteral(":pDep"), department)
            .bind(QStringLiteral(":pJob"), profession)
            .bind(QStringLiteral(":pKont"), contour)
            .exec();
    }
    tr.commit();
    return true;
}

// ---- Bulk deletion ----

int EmployeeScheduleService::deleteOld(const OldSchedulesChoice &c, Interaction &ui)
{
    // Deletes headers and days of a range of months for everyone, for dismissed employees, for a
    // department or for one employee. It returns −1 when refused, otherwise the number of headers
    // deleted.
    requireDelete();
    using Who = OldSchedulesChoice::Who;
    if (c.who == Who::Department && c.department <= 0)
        throw UserError(QStringLiteral("Выберите подразделение!"));
    if (c.who == Who::Employee && c.employee <= 0)
        throw UserError(QStringLiteral("Выберите сотрудника!"));
    if (!c.from || !c.to)
        throw UserError(QStringLiteral("Задайте период!"));
    const Moment from = c.from->startOfMonth(), to = c.to->startOfMonth();
    // A second question when the period reaches the current month or later.
    if (to >= s_.clock->today().startOfMonth()
        && !ui.confirm(QStringLiteral("Период удаляемых графиков захватывает текущий месяц. Продолжить удаление?")))
        return -1;

    // A timekeeper whose work departments are not "ALL" is limited to their employees.
    const bool limited = s_.keeper.workDepartments != u"ALL";
    QString what;
    switch (c.who) {
    case Who::All:
        what = QStringLiteral("Удалить все графики");
        break;
    case Who::Dismissed:
        what = QStringLiteral("Удалить все графики уволенных сотрудников");
        break;
    case Who::Department:
        what = QStringLiteral("Удалить графики подразделения \"") + c.departmentName + u'"'
               + (c.nested ? QStringLiteral(", включая вложенные,") : QString());
        break;
    case Who::Employee:
        what = QStringLiteral("Удалить графики сотрудника ") + c.employeeName;
        break;
    }
    // The limited scope is spelled out only where the choice itself names no department or
    // employee.
    if (limited && (c.who == Who::All || c.who == Who::Dismissed))
        what += QStringLiteral(" подотчетных подразделений");
    const QString period = QStringLiteral(" за период с ") + monthYear(from) + QStringLiteral(" по ") + monthYear(to);
    if (!ui.confirm(what + period + QStringLiteral(" ?")))
        return -1;

    // The last millisecond of the last month, so history overlapping any moment of the period
    // counts.
    const Moment periodEnd = monthEnd(to).addDays(1) - Duration::ms(1);
    // Whose headers go: nullopt means everybody's.
    std::optional<std::set<int>> users;
    // Employees whose department history overlaps the period in any of the given departments.
    auto historyOf = [&](const std::vector<int> &deps) {
        std::set<int> out;
        for (int dep : deps) {
            db::Query q(*s_.vorta, QStringLiteral("select distinct USER_ID from PERS_HISTORY where DEPARTMENT_ID=:pID"
                                                  " and DATE_START<=:pD2 and (DATE_END is null or DATE_END>=:pD1)"));
            q.bind(QStringLiteral(":pID"), dep)
                .bind(QStringLiteral(":pD1"), from)
                .bind(QStringLiteral(":pD2"), periodEnd)
                .exec();
            while (q.next())
                out.insert(int(q.integer(0)));
        }
        return out;
    };
    // All and Dismissed leave `users` empty here, meaning no employee filter.
    if (c.who == Who::Employee)
        users = std::set<int>{c.employee};
    else if (c.who == Who::Department)
        users = historyOf(departmentSubtree(*s_.vorta, c.department, c.nested ? 1000 : 0));
    // The limit narrows any choice: it replaces "everybody" by the scope's employees, and
    // otherwise keeps only the chosen employees who are also in scope.
    if (limited) {
        // An operator limited to some departments deletes only for their employees.
        std::vector<int> deps;
        for (int d : core::scopeCodes(s_.keeper.workDepartments))
            deps.push_back(d);
        const std::set<int> mine = historyOf(deps);
        if (!users)
            users = mine;
        else {
            std::set<int> both;
            std::set_intersection(users->begin(), users->end(), mine.begin(), mine.end(),
                                  std::inserter(both, both.end()));
            users = both;
        }
    }

    db::Database &db = *s_.timesheet;
    QString select = QStringLiteral("select CODE, USER_ID from TABU_GRAPHS where MON>=:pD1 and MON<=:pD2");
    // The dismissed filter is part of the where clause, so both delete paths below apply it.
    if (c.who == Who::Dismissed)
        select += QStringLiteral(" and USER_ID in (select USER_ID from TABU_PERSONNEL where CLI_KIND=:pKind)");
    db::Transaction tr(db);
    long long deleted = 0;
    if (!users) {
        // Everybody's (or every dismissed employee's) headers of the period: two set-based
        // statements instead of a round trip per header.
        const QString which = select.mid(select.indexOf(QStringLiteral(" where ")));
        // `which` is the where clause of `select`, for example " where MON>=:pD1 and MON<=:pD2",
        // plus the dismissed subquery when chosen. The days statement wraps it in a subquery on
        // TABU_GRAPHS and runs first, while the headers still exist.
        for (const QString &sql :
             {QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF in (select CODE from TABU_GRAPHS") + which
                  + u')',
              QStringLiteral("delete from TABU_GRAPHS") + which}) {
            db::Query q(db, sql);
            q.bind(QStringLiteral(":pD1"), from).bind(QStringLiteral(":pD2"), to);
            if (c.who == Who::Dismissed)
                q.bind(QStringLiteral(":pKind"), s_.params.dismissedUserType);
            q.exec();
            deleted = q.rowsAffected(); // the headers, from the second statement
        }
    } else {
        std::vector<int> codes;
        {
            // Headers of the period are read and filtered by `users` in memory, not in SQL.
            db::Query q(db, select + QStringLiteral(" order by CODE"));
            q.bind(QStringLiteral(":pD1"), from).bind(QStringLiteral(":pD2"), to);
            if (c.who == Who::Dismissed)
                q.bind(QStringLiteral(":pKind"), s_.params.dismissedUserType);
            q.exec();
            // Column 1 is the employee and column 0 the header code.
            while (q.next())
                if (users->count(int(q.integer(1))))
                    codes.push_back(int(q.integer(0)));
        }
        // Both statements are prepared once and rebound for each header; each header's days go
        // before the header itself.
        db::Query delDays(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF=:pID"));
        db::Query delHeader(db, QStringLiteral("delete from TABU_GRAPHS where CODE=:pID"));
        for (int code : codes) {
            delDays.bind(QStringLiteral(":pID"), code).exec();
            delHeader.bind(QStringLiteral(":pID"), code).exec();
        }
        // The count is the number of headers, matching what the set-based path reports.
        deleted = static_cast<long long>(codes.size());
    }
    const QString count = QString::number(deleted);
    core::Protocol(db, *s_.clock)
        .write(core::event::kScheduleDelete, kBulkDeleteText, what + period, s_.actor(),
               QStringLiteral("Удалено ") + count + QStringLiteral(" графиков"));
    tr.commit();
    // Shown only after the commit succeeded.
    ui.inform(QStringLiteral("Удаление графиков завершено. Удалено ") + count + QStringLiteral(" графиков."));
    return int(deleted);
}

// ---- Lists for the windows ----

std::vector<EmployeeRow> EmployeeScheduleService::departmentEmployees(int department, Moment from, Moment to)
{
    requireView();
    // The last millisecond of `to`, so history starting on the last day overlaps.
    const Moment last = to.startOfDay().addDays(1) - Duration::ms(1);
    std::vector<EmployeeRow> out;
    {
        // Distinct rows, so an employee with several history rows in the period appears once,
        // unless their names or number differ between rows.
        db::Query q(*s_.vorta, QStringLiteral("select distinct p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN_REAL"
                                              " from PERS_HISTORY h join PERSONNEL p on p.USER_ID = h.USER_ID"
                                              " where h.DEPARTMENT_ID=:pID and h.DATE_START<=:pD2"
                                              " and (h.DATE_END is null or h.DATE_END>=:pD1)"));
        q.bind(QStringLiteral(":pID"), department)
            .bind(QStringLiteral(":pD1"), from.startOfDay())
            .bind(QStringLiteral(":pD2"), last)
            .exec();
        while (q.next()) {
            QStringList parts;
            for (int i = 1; i <= 3; ++i)
                if (!q.text(i).trimmed().isEmpty())
                    parts << q.text(i).trimmed();
            out.push_back({int(q.integer(0)), parts.join(u' '), q.text(4), QString()});
        }
    }
    // Names are sorted with the Russian collator; equal names are ordered by id so the order is
    // stable.
    const QCollator c = russianCollator();
    std::sort(out.begin(), out.end(), [&](const EmployeeRow &a, const EmployeeRow &b) {
        const int r = c.compare(a.name, b.name);
        return r != 0 ? r < 0 : a.userId < b.userId;
    });
    // The latest brigade membership overlapping the period wins, by start date and then by code.
    db::Query b(*s_.timesheet, QStringLiteral("select b.KOD, b.NAIM from TABU_CLIINBRIG m"
                                              " join TABU_BRIGTAB b on b.CODE = m.COD_BRIG where m.USER_ID=:pID"
                                              " and m.DATE_START<=:pD2 and (m.DATE_END is null or m.DATE_END>=:pD1)"
                                              " order by m.DATE_START desc, m.CODE desc"));
    for (EmployeeRow &e : out) {
        b.bind(QStringLiteral(":pID"), e.userId)
            .bind(QStringLiteral(":pD1"), from.startOfDay())
            .bind(QStringLiteral(":pD2"), last)
            .exec();
        // An employee without a membership keeps an empty brigade text.
        if (b.next())
            e.brigade = b.text(0).trimmed() + u' ' + b.text(1).trimmed();
        // The query is finished before it is rebound for the next employee.
        b.finish();
    }
    return out;
}

std::vector<NamedItem> EmployeeScheduleService::groups()
{
    std::vector<NamedItem> out;
    // Groups are sorted by name with the collator, not by SQL.
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM from TABU_CLIGROUP"));
    q.exec();
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1)});
    const QCollator c = russianCollator();
    std::sort(out.begin(), out.end(),
              [&](const NamedItem &a, const NamedItem &b) { return c.compare(a.name, b.name) < 0; });
    return out;
}

std::vector<NamedItem> EmployeeScheduleService::brigades(int department)
{
    std::vector<NamedItem> out;
    // Brigades keep the code order from SQL; display text is KOD and NAIM separated by two spaces.
    db::Query q(*s_.timesheet,
                QStringLiteral("select CODE, KOD, NAIM from TABU_BRIGTAB where DEPARTMENT_ID=:pID order by KOD, CODE"));
    q.bind(QStringLiteral(":pID"), department).exec();
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1).trimmed() + QStringLiteral("  ") + q.text(2).trimmed()});
    return out;
}

// ---- Search ----

FoundSchedule EmployeeScheduleService::find(std::optional<int> userId, std::optional<Moment> month, Moment intervalFrom,
                                            Moment intervalTo)
{
    // Returns the employee's department in the month and, if present, that month's header code.
    requireView();
    if (!userId || *userId <= 0)
        throw UserError(QStringLiteral("Выберите сотрудника!"));
    if (!month)
        throw UserError(QStringLiteral("Выберите месяц!"));
    const Moment mon = month->startOfMonth();
    // The month must lie between the interval's first month and its last day.
    if (mon < intervalFrom.startOfMonth() || mon > intervalTo.startOfDay())
        throw UserError(QStringLiteral("Дата выходит за границы интервала! Поиск не возможен."));
    FoundSchedule f;
    // The latest history row overlapping the month gives the department.
    db::Query q(*s_.vorta,
                QStringLiteral("select DEPARTMENT_ID from PERS_HISTORY where USER_ID=:pID and DATE_START<=:pD2"
                               " and (DATE_END is null or DATE_END>=:pD1) order by DATE_START desc, CODE desc"));
    q.bind(QStringLiteral(":pID"), *userId)
        .bind(QStringLiteral(":pD1"), mon)
        .bind(QStringLiteral(":pD2"), monthEnd(mon).addDays(1) - Duration::ms(1))
        .exec();
    // No history in the month means the employee is not found, even if a header exists.
    if (!q.next())
        throw UserError(QStringLiteral("Сотрудник не найден!"));
    f.department = int(q.integer(0));
    // headerCode keeps its default when the month has no header.
    if (const auto h = headerOf(*userId, mon))
        f.headerCode = h->code;
    return f;
}

} // namespace tabu::schedules
