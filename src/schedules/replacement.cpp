/*
 * Checks the replacement conditions, builds and edits the day sequence of an interval, and writes
 * that sequence over the stored schedules of the employees the conditions pick. The grid commands
 * turn the window's PlannedDay list into a DaySequence keyed by day number, run the shared
 * sequence operation, then turn the result back into a list. replace is the writing entry point.
 * It checks rights and conditions, asks the user, reduces the input to one sorted day per date of
 * the interval and refuses gaps. Then, inside one transaction under the schedule-save lock, it
 * either updates interrupted-schedule rows directly or runs replaceFor for each employee, writing
 * protocol entries before the commit.
 */
#include "schedules/replacement.h"

#include "base/errors.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "db/generator.h"
#include "schedules/calendar.h"
#include "schedules/shifttemplates.h"

#include <algorithm>
#include <map>
#include <set>

namespace tabu::schedules {

namespace {

// Action text of every protocol entry that replace writes.
const QString kReplaceText = QStringLiteral("Замена рабочих графиков");

QString shortYear(Moment d)
{
    return d.toString(u"dd.MM.yy");
}

// The day sequence of [from, to] as the builder holds it, and back in date order.
DaySequence sequenceOf(const std::vector<PlannedDay> &days)
{
    DaySequence seq;
    // Keyed by the day number of the date's midnight, so two days on one date leave only the later
    // one in the sequence.
    for (const PlannedDay &d : days)
        seq[d.date.startOfDay().dayNumber()] = toScheduleDay(d);
    return seq;
}

std::vector<PlannedDay> daysOf(const DaySequence &seq)
{
    std::vector<PlannedDay> out;
    out.reserve(seq.size());
    for (const auto &[key, day] : seq)
        out.push_back(toPlannedDay(day));
    return out;
}

} // namespace

// The checks run in a fixed order and only the first failure is reported: the period, then the
// group, then the brigade before the department. A department request with neither a department
// nor a brigade therefore reports the missing brigade. Modes AllEmployees, Selected and
// Interrupted need only a valid period, and a one-day period (to equal to from) passes.
void checkConditions(const ReplacementConditions &c)
{
    using Mode = ReplacementConditions::Mode;
    if (!c.from || !c.to || c.to->startOfDay() < c.from->startOfDay())
        throw UserError(QStringLiteral("Не корректный период!"));
    if (c.mode == Mode::Group && c.group <= 0)
        throw UserError(QStringLiteral("Не указана группа!"));
    if (c.mode == Mode::Department && c.onlyBrigade && c.brigade <= 0)
        throw UserError(QStringLiteral("Не выбрана бригада!"));
    if (c.mode == Mode::Department && c.department <= 0)
        throw UserError(QStringLiteral("Выберите подразделение!"));
}

QString replacementDescription(const ReplacementConditions &c)
{
    using Mode = ReplacementConditions::Mode;
    // Starts with a space because replace appends it straight after the question's verb and the
    // protocol stores it as it is; an absent date falls back to a default Moment instead of
    // failing.
    QString s = QStringLiteral(" c ") + shortYear(c.from.value_or(Moment())) + QStringLiteral(" по ")
                + shortYear(c.to.value_or(Moment()));
    switch (c.mode) {
    case Mode::Department:
        s += QStringLiteral(" Подразделение: ") + c.departmentName;
        // The brigade name is added only with onlyBrigade set, even if a brigade code is filled
        // in.
        if (c.onlyBrigade)
            s += QStringLiteral(" Бригада: ") + c.brigadeName;
        break;
    case Mode::Group:
        s += QStringLiteral(" Группа: ") + c.groupName;
        break;
    case Mode::Interrupted:
        s += QStringLiteral(" все прерывные графики");
        break;
    case Mode::AllEmployees:
        s += QStringLiteral(" всем подотчетным сотрудникам");
        break;
    case Mode::Selected:
        s += QStringLiteral(" выбранным сотрудникам");
        break;
    }
    return s;
}

QString missingDays(const std::vector<PlannedDay> &days, Moment from, Moment to)
{
    // Dates are compared as day numbers. The present set takes each day's date as it is held,
    // while the walk goes from the midnight of from through to, one day at a time.
    std::set<int64_t> present;
    for (const PlannedDay &d : days)
        present.insert(d.date.dayNumber());
    QString list;
    for (Moment d = from.startOfDay(); d <= to; d = d.addDays(1)) {
        if (!present.count(d.dayNumber()))
            list += u' ' + d.toShortDate() + u',';
        // The length is checked after appending, so the list can pass 200 characters by one entry
        // before the walk stops.
        if (list.size() > 200)
            break;
    }
    return list;
}

PlannedDay pastedDay(const PlannedDay &copied, Moment date)
{
    // The target keeps every field of the copied day but takes the new date at midnight. The
    // source row goes through normalisedRow and copyRow before pasteRow lays it on that target.
    ScheduleDay target = toScheduleDay(copied);
    target.date = date.startOfDay();
    return toPlannedDay(pasteRow(target, copyRow(normalisedRow(toScheduleDay(copied)))));
}

void multiplyDay(std::vector<PlannedDay> &days, int row, int count, Moment to)
{
    // An out-of-range row or a non-positive count leaves the days untouched.
    if (row < 0 || row >= int(days.size()) || count <= 0)
        return;
    DaySequence seq = sequenceOf(days);
    const Moment date = days[size_t(row)].date;
    // The affected range runs from the chosen day's midnight to the midnight of to, and the count
    // is capped at kMaxMultiplyDays. Rebuilding days from the sequence returns them in date order
    // with one entry per date.
    multiplyRow(seq, {date.startOfDay(), to.startOfDay()}, date, std::min(count, kMaxMultiplyDays));
    days = daysOf(seq);
}

void shiftDays(std::vector<PlannedDay> &days, int count, bool forward, Moment from, Moment to, int templ, int shift)
{
    // A zero or negative count does nothing.
    if (count <= 0)
        return;
    DaySequence seq = sequenceOf(days);
    // The count is capped at kMaxShiftDays; templ and shift are passed on for the days freed at
    // the other end.
    shiftSequence(seq, {from.startOfDay(), to.startOfDay()}, std::min(count, kMaxShiftDays), forward, templ, shift);
    days = daysOf(seq);
}

std::vector<PlannedDay> ReplacementService::build(Moment from, Moment to, const ReplacementBuild &b)
{
    // The interval is both the period and the filled interval of the construction.
    const Period period{from.startOfDay(), to.startOfDay()};
    FillRequest r;
    // A non-positive template code becomes 0. That skips loading shifts, so r.shifts stays empty
    // and checkFill judges the request without them.
    r.templateCode = b.templ > 0 ? b.templ : 0;
    r.bindToWeekdays = b.weekdayBinding;
    r.zeroOnHolidays = b.zeroOnHolidays;
    r.rotation = b.rotation;
    r.firstRotation = b.firstRotation;
    r.cycle = b.cycle;
    if (r.templateCode) {
        ShiftTemplateService t(s_, ShiftTemplateService::Use::Picker);
        std::map<int, BuildShift> ofTemplate;
        for (const Shift &sh : t.shifts(r.templateCode))
            ofTemplate[sh.code] = {sh.code, sh.name, std::max(1, sh.period.value_or(1)), t.days(sh.code)};
        // Codes that are not shifts of the chosen template are skipped without a message, so the
        // order can shrink or become empty.
        const auto add = [&](int code) {
            const auto it = ofTemplate.find(code);
            if (it != ofTemplate.end())
                r.shifts.push_back(it->second);
        };
        if (!b.rotation) {
            add(b.shift);
        } else {
            // The rotation order; without one the starting shift simply repeats.
            for (int code : b.order.empty() ? std::vector<int>{b.shift} : b.order)
                add(code);
            // startShift ends as the index of the last entry matching the starting shift, since
            // the loop does not stop at the first match. It stays -1 when the starting shift is
            // not in the order.
            r.startShift = -1;
            for (size_t i = 0; i < r.shifts.size(); ++i)
                if (r.shifts[i].code == b.shift)
                    r.startShift = int(i);
        }
    }
    // A problem found by checkFill reaches the user as a UserError with its text.
    if (const auto problem = checkFill(r))
        throw UserError(problem->text);
    CalendarFacts facts;
    // The calendar is read only when holidays should become days off; otherwise the predicate asks
    // a default-constructed CalendarFacts.
    if (b.zeroOnHolidays)
        facts = CalendarService(s_).facts(period.first, period.last);
    std::vector<PlannedDay> out;
    for (const ScheduleDay &d : buildDays(period, r, [&facts](Moment d) { return facts.isCalendarDayOff(d); }))
        out.push_back(toPlannedDay(d));
    return out;
}

std::vector<SelectedEmployee> ReplacementService::employees(const ReplacementConditions &c)
{
    using Mode = ReplacementConditions::Mode;
    std::vector<SelectedEmployee> out;
    // Both dates are dereferenced, so checkConditions must have passed first, as it does in
    // replace.
    const Moment from = c.from->startOfDay(), to = c.to->startOfDay();
    switch (c.mode) {
    case Mode::AllEmployees:
        // Everyone core::scopeEmployees returns for today's date, not for the replacement period.
        for (const core::EmployeeItem &e : core::scopeEmployees(s_, s_.clock->today()))
            out.push_back({e.userId, e.fio});
        break;
    case Mode::Selected:
        // Selected employees are taken with whatever names nameTargets filled in.
        out = c.selected;
        break;
    case Mode::Department:
    case Mode::Group: {
        ScheduleTarget t;
        if (c.mode == Mode::Group) {
            t.kind = ScheduleTarget::Kind::Group;
            t.id = c.group;
        } else {
            t.kind = ScheduleTarget::Kind::Department;
            t.id = c.department;
            // The brigade is 0 when onlyBrigade is off, even if a brigade code is set.
            t.brigade = c.onlyBrigade ? c.brigade : 0;
        }
        // Employees are found for the replacement period and come without names; the protocol
        // entries of these modes use only the description.
        for (int id : targetEmployees(s_, t, from, to))
            out.push_back({id, QString()});
        break;
    }
    case Mode::Interrupted:
        // Interrupted mode is written through replaceInterrupted, which does not work per
        // employee, so the list stays empty.
        break;
    }
    return out;
}

void ReplacementService::nameTargets(ReplacementConditions &c)
{
    // Runs the lookup with the code bound to :pID and reads only the first row. It returns that
    // row's columns trimmed, with blank ones dropped. When there is no row it throws a UserError
    // with the given message.
    auto name = [](db::Database &db, const QString &sql, int code, const QString &missing) {
        db::Query q(db, sql);
        q.bind(QStringLiteral(":pID"), code).exec();
        if (!q.next())
            throw UserError(missing);
        QStringList parts;
        for (int i = 0; i < q.columnCount(); ++i)
            if (!q.text(i).trimmed().isEmpty())
                parts << q.text(i).trimmed();
        return parts;
    };
    // Each target code above 0 is looked up whatever the mode, so a leftover code from another
    // mode can still raise its error.
    if (c.department > 0)
        c.departmentName = name(*s_.vorta, QStringLiteral("select NAME from DEPARTMENT where CODE=:pID"), c.department,
                                QStringLiteral("Подразделение не найдено!"))
                               .join(u' ');
    // The brigade's two columns are joined with two spaces.
    if (c.brigade > 0)
        c.brigadeName = name(*s_.timesheet, QStringLiteral("select KOD, NAIM from TABU_BRIGTAB where CODE=:pID"),
                             c.brigade, QStringLiteral("Не выбрана бригада!"))
                            .join(QStringLiteral("  "));
    if (c.group > 0)
        c.groupName = name(*s_.timesheet, QStringLiteral("select NAIM from TABU_CLIGROUP where CODE=:pID"), c.group,
                           QStringLiteral("Не указана группа!"))
                          .join(u' ');
    // Names of selected employees are rebuilt from the three personnel name columns, skipping
    // blank parts; the first unknown user id stops the whole call.
    for (SelectedEmployee &e : c.selected)
        e.name = name(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pID"),
                      e.userId, QStringLiteral("Сотрудник не найден!"))
                     .join(u' ');
}

// Precondition: days are sorted by date and contiguous within each month, as replace ensures,
// because the delete below takes each month group's first and last day as its range. Example: days
// 25.01 to 03.02 for an employee with a January header but none for February. January days 25 to
// 31 are stored under the existing header. A February header is created, 04.02 to the month's end
// are filled with days off, and 01 to 03.02 are stored. The call returns 10.
int ReplacementService::replaceFor(int userId, int templ, const std::vector<PlannedDay> &days)
{
    db::Database &db = *s_.timesheet;
    std::map<int64_t, std::vector<PlannedDay>> byMonth; // first day of the month -> its days
    for (const PlannedDay &d : days)
        byMonth[d.date.startOfMonth().dayNumber()].push_back(d);
    int written = 0;
    for (const auto &[monthDay, monthDays] : byMonth) {
        const Moment month = Moment::zero().addDays(monthDay);
        int header = 0;
        {
            db::Query q(db, QStringLiteral("select CODE from TABU_GRAPHS where USER_ID=:pID and MON=:pMon"));
            q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pMon"), month).exec();
            // With no header for this employee and month, header stays 0 and a new one is created
            // below.
            if (q.next())
                header = int(q.integer(0));
        }
        if (!header) {
            // The new header takes its code from the TABU_GEN_GR generator and records templ as
            // the month's template.
            header = db::GetGenValue(db, QStringLiteral("TABU_GEN_GR"));
            db::Query(db, QStringLiteral("insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL)"
                                         " values (:pCode, :pID, :pMon, :pShabl)"))
                .bind(QStringLiteral(":pCode"), header)
                .bind(QStringLiteral(":pID"), userId)
                .bind(QStringLiteral(":pMon"), month)
                .bind(QStringLiteral(":pShabl"), templ)
                .exec();
            // The rest of a new month gets days off, so that every day of it has its row.
            std::set<int64_t> covered;
            for (const PlannedDay &d : monthDays)
                covered.insert(d.date.dayNumber());
            std::vector<PlannedDay> rest;
            const Moment next = month.addMonths(1);
            for (Moment d = month; d < next; d = d.addDays(1))
                if (!covered.count(d.dayNumber()))
                    rest.push_back(PlannedDay::dayOff(d, templ));
            // These filler days lie outside this month's interval days, so the delete below leaves
            // them in place.
            insertDays(db, header, rest);
        }
        // Only the stored rows of the interval part of the month are removed before the new ones
        // are inserted, so an existing header keeps its other days.
        db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF=:pID and DAT>=:pD1 and DAT<=:pD2"))
            .bind(QStringLiteral(":pID"), header)
            .bind(QStringLiteral(":pD1"), monthDays.front().date)
            .bind(QStringLiteral(":pD2"), monthDays.back().date)
            .exec();
        insertDays(db, header, monthDays);
        // Only interval days count; the filler days off of a new month are not included.
        written += int(monthDays.size());
    }
    return written;
}

int ReplacementService::replaceInterrupted(const std::vector<PlannedDay> &days)
{
    // Updates existing stored rows in place and creates no headers or rows, so an employee with no
    // stored row on a date still has none afterwards.
    db::Database &db = *s_.timesheet;
    std::set<int> active;
    // Only employees in today's scope are touched; rows of other employees on the same date are
    // skipped.
    for (const core::EmployeeItem &e : core::scopeEmployees(s_, s_.clock->today()))
        active.insert(e.userId);
    // Prepared once and rebound for every row.
    db::Query u(db, QStringLiteral("update TABU_TIMETABLE set TIME_I=:pI, TIME_OUT=:pO, TIME_ALL=:pA, TIME_DIN1=:pB1,"
                                   " TIME_DIN2=:pB2, TIME_DIN3=:pB3, TIME_DIN4=:pB4, COD_SMEN=:pSmen, COD_SHABL=:pShabl"
                                   " where CODE=:pCode"));
    int written = 0;
    for (const PlannedDay &d : days) {
        std::vector<long long> rows;
        {
            // A row qualifies when no template with Continual '1' matches its COD_SHABL. That
            // includes rows whose template code matches no template at all.
            db::Query q(db,
                        QStringLiteral("select t.CODE, g.USER_ID from TABU_TIMETABLE t"
                                       " join TABU_GRAPHS g on g.CODE = t.COD_GRAF where t.DAT=:pDat and not exists"
                                       " (select 1 from TABU_SHABL s where s.CODE = t.COD_SHABL and s.Continual = '1')"
                                       " order by t.CODE"));
            q.bind(QStringLiteral(":pDat"), d.date).exec();
            while (q.next())
                if (active.count(int(q.integer(1))))
                    rows.push_back(q.integer(0));
        }
        // The codes are collected and the select is closed before any update runs against the same
        // table.
        for (long long code : rows) {
            u.bind(QStringLiteral(":pI"), d.start)
                .bind(QStringLiteral(":pO"), d.end)
                .bind(QStringLiteral(":pA"), d.all)
                .bind(QStringLiteral(":pB1"), d.din1)
                .bind(QStringLiteral(":pB2"), d.din2)
                .bind(QStringLiteral(":pB3"), d.din3)
                .bind(QStringLiteral(":pB4"), d.din4)
                .bind(QStringLiteral(":pSmen"), d.shift)
                .bind(QStringLiteral(":pShabl"), d.templ)
                .bind(QStringLiteral(":pCode"), code)
                .exec();
            // Counts updated rows, so one input day counts once for every matching employee row.
            ++written;
        }
    }
    return written;
}

int ReplacementService::replace(const ReplacementConditions &c, int templ, const std::vector<PlannedDay> &input,
                                Interaction &ui)
{
    using Mode = ReplacementConditions::Mode;
    if (!canReplace())
        throw UserError(kNoReplaceRight);
    checkConditions(c);
    if (templ <= 0)
        throw UserError(QStringLiteral("Не указан шаблон!"));
    // An empty selection warns and returns -1, the same value as a declined question, instead of
    // throwing.
    if (c.mode == Mode::Selected && c.selected.empty()) {
        ui.warn(QStringLiteral("Список выбранных сотрудников пуст!"));
        return -1;
    }
    const QString description = replacementDescription(c);
    const QString question = (c.mode == Mode::Interrupted ? QStringLiteral("Заменить")
                                                          : QStringLiteral("Заменить график"))
                             + description + QStringLiteral(" ?");
    if (!ui.confirm(question))
        return -1;

    const Moment from = c.from->startOfDay(), to = c.to->startOfDay();
    std::vector<PlannedDay> days;
    std::set<int64_t> seen;
    // Input days outside [from, to] are dropped, and for a date given twice the first one in input
    // order wins; each kept day is normalised.
    for (const PlannedDay &d : input)
        if (d.date >= from && d.date <= to && seen.insert(d.date.startOfDay().dayNumber()).second)
            days.push_back(normalisedPlannedDay(d));
    // replaceFor needs this order, since it takes each month's delete range from that month's
    // first and last day.
    std::sort(days.begin(), days.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });
    // Any date of the interval without a day stops the call before anything is stored.
    const QString missing = missingDays(days, from, to);
    if (!missing.isEmpty())
        throw UserError(QStringLiteral("Сохранение невозможно! Не создан график за ") + missing.chopped(1)
                        + QStringLiteral("."));

    db::Database &db = *s_.timesheet;
    core::Protocol protocol(db, *s_.clock);
    // The transaction opens before the lock is taken, so the lock lasts until commit. Commit is
    // reached only after every write and protocol entry has succeeded.
    db::Transaction tr(db);
    lockScheduleSaves(db); // other writes of the same months wait until this one commits
    int written = 0;
    if (c.mode == Mode::Interrupted) {
        written = replaceInterrupted(days);
        // Interrupted mode logs one entry for the whole replacement.
        protocol.write(core::event::kScheduleChange, kReplaceText, description, s_.actor());
    } else {
        const std::vector<SelectedEmployee> people = employees(c);
        for (const SelectedEmployee &e : people) {
            written += replaceFor(e.userId, templ, days);
            // Selected mode logs one entry per employee with that employee's name appended; the
            // other modes log a single entry after the loop.
            if (c.mode == Mode::Selected)
                protocol.write(core::event::kScheduleChange, kReplaceText, description + u' ' + e.name, s_.actor());
        }
        if (c.mode != Mode::Selected)
            protocol.write(core::event::kScheduleChange, kReplaceText, description, s_.actor());
    }
    tr.commit();
    ui.inform(QStringLiteral("Замена выполнена."));
    // The total counts stored day rows written across all employees.
    return written;
}

} // namespace tabu::schedules
