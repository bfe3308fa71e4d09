#include "schedules/replacement.h"

#include "base/errors.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "db/generator.h"
#include "schedules/calendar.h"

#include <algorithm>
#include <map>
#include <set>

namespace tabu::schedules {

namespace {

const QString kReplaceText = QStringLiteral("Замена рабочих графиков");

QString shortYear(Moment d)
{
    return d.toString(u"dd.MM.yy");
}

struct ShiftInfo {
    int period = 1;
    std::vector<std::pair<int, ShiftDayTimes>> days; // NPP and times, in NPP order
};

ShiftInfo readShift(db::Database &db, int shift)
{
    ShiftInfo info;
    db::Query p(db, QStringLiteral("select PERIOD from TABU_SMENA where CODE=:pID"));
    p.bind(QStringLiteral(":pID"), shift).exec();
    if (!p.next())
        throw UserError(QStringLiteral("Выберите смену!"));
    info.period = std::max(1, int(p.integer(0)));
    p.finish();
    db::Query q(db, QStringLiteral("select NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4"
                                   " from TABU_SH_FIELD where COD_SMEN=:pID order by NPP"));
    q.bind(QStringLiteral(":pID"), shift).exec();
    while (q.next()) {
        auto t = [&](int i) { return q.moment(i).value_or(Moment()); };
        info.days.emplace_back(int(q.integer(0)), ShiftDayTimes{t(1), t(2), t(3), t(4), t(5), t(6), t(7)});
    }
    return info;
}

} // namespace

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
    QString s = QStringLiteral(" c ") + shortYear(c.from.value_or(Moment())) + QStringLiteral(" по ")
                + shortYear(c.to.value_or(Moment()));
    switch (c.mode) {
    case Mode::Department:
        s += QStringLiteral(" Подразделение: ") + c.departmentName;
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
    std::set<int64_t> present;
    for (const PlannedDay &d : days)
        present.insert(d.date.dayNumber());
    QString list;
    for (Moment d = from.startOfDay(); d <= to; d = d.addDays(1)) {
        if (!present.count(d.dayNumber()))
            list += u' ' + d.toShortDate() + u',';
        if (list.size() > 200)
            break;
    }
    return list;
}

PlannedDay pastedDay(const PlannedDay &copied, Moment date)
{
    const Moment d = date.startOfDay();
    PlannedDay out = copied;
    out.date = d;
    out.start = d + copied.start.timeOfDay();
    out.end = out.start + (copied.end - copied.start);
    out.all = Moment::onZeroDate(copied.end - copied.start);
    out.din1 = d + copied.din1.timeOfDay();
    out.din2 = d + copied.din2.timeOfDay();
    out.din3 = d + copied.din3.timeOfDay();
    out.din4 = d + copied.din4.timeOfDay();
    return normalisedPlannedDay(out);
}

void multiplyDay(std::vector<PlannedDay> &days, int row, int count, Moment to)
{
    if (row < 0 || row >= int(days.size()) || count <= 0)
        return;
    count = std::min(count, 30);
    const PlannedDay source = days[size_t(row)];
    const Moment last = std::min(source.date.addDays(count), to.startOfDay());
    // The days after the row up to the last one are replaced by copies.
    std::erase_if(days, [&](const PlannedDay &d) { return d.date > source.date && d.date <= last; });
    for (Moment d = source.date.addDays(1); d <= last; d = d.addDays(1))
        days.push_back(pastedDay(source, d));
    std::sort(days.begin(), days.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });
}

void shiftDays(std::vector<PlannedDay> &days, int count, bool forward, Moment from, Moment to, int templ, int shift)
{
    if (count <= 0)
        return;
    count = std::min(count, 30);
    from = from.startOfDay();
    to = to.startOfDay();
    const int64_t step = forward ? count : -count;
    std::vector<PlannedDay> out;
    for (const PlannedDay &d : days) {
        const Moment date = d.date.addDays(step);
        if (date < from || date > to)
            continue;
        out.push_back(pastedDay(d, date));
    }
    // The freed days at the start (forward) or the end (back) of the interval.
    for (int k = 0; k < count; ++k) {
        const Moment date = forward ? from.addDays(k) : to.addDays(-k);
        if (date >= from && date <= to)
            out.push_back(PlannedDay::dayOff(date, templ, shift));
    }
    std::sort(out.begin(), out.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });
    days = std::move(out);
}

std::vector<PlannedDay> ReplacementService::build(Moment from, Moment to, const ReplacementBuild &b)
{
    if (b.templ <= 0)
        throw UserError(QStringLiteral("Выберите шаблон!"));
    if (!b.rotation && b.shift <= 0)
        throw UserError(QStringLiteral("Выберите смену!"));
    if (b.rotation && !b.firstRotation)
        throw UserError(QStringLiteral("Укажите дату первой ротации!"));
    if (b.rotation && b.shift <= 0)
        throw UserError(QStringLiteral("Выберите смену, с которой начинается график!"));
    from = from.startOfDay();
    to = to.startOfDay();
    const CalendarFacts facts = CalendarService(s_).facts(from, to);
    const int64_t length = to.dayNumber() - from.dayNumber() + 1;

    int current = b.shift;
    ShiftInfo shift = readShift(*s_.timesheet, current);
    // Weekday binding is decided once, from the (starting) shift.
    const bool byWeekday = b.weekdayBinding && shift.period == 7;
    const bool repeat = b.rotation || shift.period < length;
    size_t next = 0;
    auto advance = [&] {
        if (shift.days.empty())
            return;
        ++next;
        if (repeat && next >= shift.days.size())
            next = 0;
    };
    const Moment firstRotation = b.firstRotation.value_or(Moment()).startOfDay();
    if (b.rotation && !byWeekday) {
        const int skip = shift.period - firstRotation.day() + 1;
        for (int k = 0; k < skip; ++k)
            advance();
    }
    bool rotated = false;
    int dayInCycle = 1;
    std::vector<PlannedDay> out;
    for (Moment d = from; d <= to; d = d.addDays(1)) {
        if (b.rotation) {
            const bool rotate = !rotated ? d == firstRotation
                                         : dayInCycle == (b.cycle > 0 ? b.cycle : shift.period) + 1;
            if (rotate) {
                const auto it = std::find(b.order.begin(), b.order.end(), current);
                if (!b.order.empty())
                    current = (it == b.order.end() || it + 1 == b.order.end()) ? b.order.front() : *(it + 1);
                shift = readShift(*s_.timesheet, current);
                next = 0;
                dayInCycle = 1;
                rotated = true;
            }
        }
        if (b.zeroOnHolidays && facts.isCalendarDayOff(d)) {
            out.push_back(PlannedDay::dayOff(d, b.templ, current));
            if (!byWeekday)
                advance();
        } else if (byWeekday) {
            const auto it = std::find_if(shift.days.begin(), shift.days.end(),
                                         [&](const auto &p) { return p.first == d.dayOfWeek(); });
            if (it != shift.days.end())
                out.push_back(dayFromShiftDay(d, it->second, current, b.templ));
        } else {
            if (next >= shift.days.size())
                break; // a shift laid once ran out of days
            out.push_back(dayFromShiftDay(d, shift.days[next].second, current, b.templ));
            advance();
        }
        ++dayInCycle;
    }
    return out;
}

std::vector<SelectedEmployee> ReplacementService::employees(const ReplacementConditions &c)
{
    using Mode = ReplacementConditions::Mode;
    std::vector<SelectedEmployee> out;
    const Moment from = c.from->startOfDay(), to = c.to->startOfDay();
    switch (c.mode) {
    case Mode::AllEmployees:
        for (const core::EmployeeItem &e : core::scopeEmployees(s_, s_.clock->today()))
            out.push_back({e.userId, e.fio});
        break;
    case Mode::Selected:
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
            t.brigade = c.onlyBrigade ? c.brigade : 0;
        }
        for (int id : targetEmployees(s_, t, from, to))
            out.push_back({id, QString()});
        break;
    }
    case Mode::Interrupted:
        break;
    }
    return out;
}

void ReplacementService::nameTargets(ReplacementConditions &c)
{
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
    if (c.department > 0)
        c.departmentName = name(*s_.vorta, QStringLiteral("select NAME from DEPARTMENT where CODE=:pID"), c.department,
                                QStringLiteral("Подразделение не найдено!"))
                               .join(u' ');
    if (c.brigade > 0)
        c.brigadeName = name(*s_.timesheet, QStringLiteral("select KOD, NAIM from TABU_BRIGTAB where CODE=:pID"),
                             c.brigade, QStringLiteral("Не выбрана бригада!"))
                            .join(QStringLiteral("  "));
    if (c.group > 0)
        c.groupName = name(*s_.timesheet, QStringLiteral("select NAIM from TABU_CLIGROUP where CODE=:pID"), c.group,
                           QStringLiteral("Не указана группа!"))
                          .join(u' ');
    for (SelectedEmployee &e : c.selected)
        e.name = name(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pID"),
                      e.userId, QStringLiteral("Сотрудник не найден!"))
                     .join(u' ');
}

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
            if (q.next())
                header = int(q.integer(0));
        }
        if (!header) {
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
            insertDays(db, header, rest);
        }
        db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF=:pID and DAT>=:pD1 and DAT<=:pD2"))
            .bind(QStringLiteral(":pID"), header)
            .bind(QStringLiteral(":pD1"), monthDays.front().date)
            .bind(QStringLiteral(":pD2"), monthDays.back().date)
            .exec();
        insertDays(db, header, monthDays);
        written += int(monthDays.size());
    }
    return written;
}

int ReplacementService::replaceInterrupted(const std::vector<PlannedDay> &days)
{
    db::Database &db = *s_.timesheet;
    std::set<int> active;
    for (const core::EmployeeItem &e : core::scopeEmployees(s_, s_.clock->today()))
        active.insert(e.userId);
    db::Query u(db, QStringLiteral("update TABU_TIMETABLE set TIME_I=:pI, TIME_OUT=:pO, TIME_ALL=:pA, TIME_DIN1=:pB1,"
                                   " TIME_DIN2=:pB2, TIME_DIN3=:pB3, TIME_DIN4=:pB4, COD_SMEN=:pSmen, COD_SHABL=:pShabl"
                                   " where CODE=:pCode"));
    int written = 0;
    for (const PlannedDay &d : days) {
        std::vector<long long> rows;
        {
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
    for (const PlannedDay &d : input)
        if (d.date >= from && d.date <= to && seen.insert(d.date.startOfDay().dayNumber()).second)
            days.push_back(normalisedPlannedDay(d));
    std::sort(days.begin(), days.end(), [](const PlannedDay &a, const PlannedDay &b) { return a.date < b.date; });
    const QString missing = missingDays(days, from, to);
    if (!missing.isEmpty())
        throw UserError(QStringLiteral("Сохранение невозможно! Не создан график за ") + missing.chopped(1)
                        + QStringLiteral("."));

    db::Database &db = *s_.timesheet;
    core::Protocol protocol(db, *s_.clock);
    db::Transaction tr(db);
    lockScheduleSaves(db); // other writes of the same months wait until this one commits
    int written = 0;
    if (c.mode == Mode::Interrupted) {
        written = replaceInterrupted(days);
        protocol.write(core::event::kScheduleChange, kReplaceText, description, s_.actor());
    } else {
        const std::vector<SelectedEmployee> people = employees(c);
        for (const SelectedEmployee &e : people) {
            written += replaceFor(e.userId, templ, days);
            if (c.mode == Mode::Selected)
                protocol.write(core::event::kScheduleChange, kReplaceText, description + u' ' + e.name, s_.actor());
        }
        if (c.mode != Mode::Selected)
            protocol.write(core::event::kScheduleChange, kReplaceText, description, s_.actor());
    }
    tr.commit();
    ui.inform(QStringLiteral("Замена выполнена."));
    return written;
}

} // namespace tabu::schedules
