/*
 * Looks up employees in PERSONNEL on the vorta database, the planned day in the timesheet
 * schedule, and card events in the door log. findEmployee, employeeByTabn and employeeName build
 * an Employee from PERSONNEL rows; storedDay joins a month's schedule header to its day rows;
 * eventWindow or typedEventWindow give the span that doorEvents then reads; locateMonth finds the
 * department view of an employee's month.
 */
#include "deviations/leavepassday.h"

#include "access/procedures.h"
#include "base/errors.h"
#include "db/database.h"

namespace tabu::deviations {

namespace {

// Joins the three name columns from first on, each trimmed, blanks skipped: "A", "", "C" gives "A
// C".
QString joinName(const db::Query &q, int first)
{
    QStringList parts;
    for (int i = first; i < first + 3; ++i) {
        const QString p = q.text(i).trimmed();
        if (!p.isEmpty())
            parts << p;
    }
    return parts.join(u' ');
}

} // namespace

std::optional<Employee> findEmployee(core::Session &s, int userId)
{
    db::Query q(*s.vorta, QStringLiteral("select USER_ID, TABN_REAL, F_NAME, S_NAME, M_NAME from PERSONNEL\n"
                                         "where USER_ID = :pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        return std::nullopt;
    return Employee{int(q.integer(0)), q.text(1), joinName(q, 2)};
}

Employee employeeByTabn(core::Session &s, const QString &tabn)
{
    const QString number = tabn.trimmed();
    db::Query q(*s.vorta, QStringLiteral("select USER_ID, TABN_REAL, F_NAME, S_NAME, M_NAME, INDICATION from PERSONNEL\n"
                                         "where TABN_REAL = :pTabn order by USER_ID"));
    q.bind(QStringLiteral(":pTabn"), number).exec();
    std::optional<Employee> found;
    bool foundWorking = false;
    while (q.next()) {
        const bool working = q.text(5) == u"1";
        // Rows come by USER_ID; the first row is kept until a working one (INDICATION "1")
        // appears. Ids 5 (not working), 7 and 9 (working) give 7; when none is working the lowest
        // id wins.
        if (!found || (working && !foundWorking)) {
            found = Employee{int(q.integer(0)), q.text(1), joinName(q, 2)};
            foundWorking = working;
        }
    }
    if (!found)
        throw UserError(QStringLiteral("Сотрудник с таб.№ ") + number + QStringLiteral(" не найден!"));
    return *found;
}

QString employeeName(core::Session &s, int userId)
{
    const auto e = findEmployee(s, userId);
    return e ? e->fullName : QString::number(userId);
}

std::optional<StoredDay> storedDay(core::Session &s, int userId, Moment day)
{
    const Moment d = day.startOfDay();
    // The month header is matched by the month's first day; of several timetable rows for the day,
    // the lowest t.CODE is taken.
    db::Query q(*s.timesheet,
                QStringLiteral("select t.TIME_I, t.TIME_OUT, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.TIME_DIN3,"
                               " t.TIME_DIN4, m.NAIM_K\n"
                               "from TABU_GRAPHS g join TABU_TIMETABLE t on t.COD_GRAF = g.CODE\n"
                               "left join TABU_SMENA m on m.CODE = t.COD_SMEN\n"
                               "where g.USER_ID = :pID and g.MON = :pMon and t.DAT = :pD\n"
                               "order by t.CODE"));
    q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pMon"), d.startOfMonth()).bind(QStringLiteral(":pD"), d);
    q.exec();
    if (!q.next())
        return std::nullopt;
    StoredDay sd;
    sd.day = d;
    // A null start or end becomes the day's midnight, so both null makes dayOff() true.
    sd.start = q.moment(0).value_or(d);
    sd.end = q.moment(1).value_or(d);
    // Only the time of TIME_ALL counts as the length; a null gives zero, so working() is false.
    sd.length = q.moment(2).value_or(Moment()).timeOfDay();
    for (int i = 0; i < 4; ++i)
        sd.breaks[i] = q.moment(3 + i).value_or(Moment());
    sd.shiftName = q.text(7);
    return sd;
}

EventWindow eventWindow(Moment day, const std::optional<StoredDay> &stored)
{
    const Moment d = day.startOfDay();
    // A day off (start == end) falls back to the whole day; a planned 08:00 to 17:00 gives 04:00
    // to 21:00.
    if (stored && !stored->dayOff())
        return {stored->start - Duration::hours(4), stored->end + Duration::hours(4)};
    return {d, d + Duration::hm(23, 59)};
}

EventWindow typedEventWindow(Moment day, std::optional<Moment> fromDate, const QString &fromTime,
                             std::optional<Moment> toDate, const QString &toTime)
{
    const Moment d = day.startOfDay();
    auto at = [](Moment date, const QString &time) {
        const auto t = Duration::parse(time.trimmed());
        // A time that cannot be parsed, is negative or reaches 24 hours leaves the date's
        // midnight: "25:00" gives 00:00.
        if (!t || *t >= Duration::days(1) || t->isNegative())
            return date;
        return date + *t;
    };
    EventWindow w;
    w.from = fromDate ? at(fromDate->startOfDay(), fromTime) : d;
    w.to = toDate ? at(toDate->startOfDay(), toTime) : d.addDays(1);
    return w;
}

std::vector<DoorEvent> doorEvents(core::Session &s, Interaction &ui, int userId, const EventWindow &window)
{
    const access::UserCards cards = access::SqlProcedures(*s.vorta).FindUserCard(window.from, window.to, userId);
    // card1 of 0 means no card in the window; the user is told and no query runs.
    if (cards.card1 == 0) {
        ui.inform(kNoCardText);
        return {};
    }
    db::Query q(*s.vorta, QStringLiteral("select DT, EV_N, POBJ_TEXT from LOGTAB\n"
                                         "where CLI_N in (:pCard1, :pCard2) and DT >= :pD1 and DT <= :pD2\n"
                                         " and EV_N in (7, 8, 166, 167)\n"
                                         "order by DT, N"));
    q.bind(QStringLiteral(":pCard1"), cards.card1)
        .bind(QStringLiteral(":pCard2"), cards.card2 ? cards.card2 : -1)
        .bind(QStringLiteral(":pD1"), window.from)
        .bind(QStringLiteral(":pD2"), window.to)
        .exec();
    std::vector<DoorEvent> out;
    while (q.next()) {
        DoorEvent e;
        e.at = q.moment(0).value_or(Moment());
        e.event = int(q.integer(1));
        // The query admits only events 7, 8, 166 and 167, so the default case is 167.
        switch (e.event) {
        case 7: e.direction = QStringLiteral("вход"); break;
        case 8: e.direction = QStringLiteral("выход"); break;
        case 166: e.direction = QStringLiteral("въезд"); break;
        default: e.direction = QStringLiteral("выезд"); break;
        }
        e.door = q.text(2);
        out.push_back(std::move(e));
    }
    return out;
}

BrowserLocation locateMonth(core::Session &s, int userId, Moment month, const ViewInterval &view)
{
    const Moment first = month.startOfMonth();
    // Only the month's first day is tested, so a month is refused when its first day lies outside
    // the interval even if later days lie inside.
    if (first < view.begin() || first > view.end())
        throw UserError(kMonthOutsideInterval);
    const ViewInterval monthOnly{first.year(), first.month(), first.year(), first.month()};
    try {
        return EmployeeBrowser(s).locate(userId, monthOnly);
    } catch (const UserError &) {
        throw UserError(kEmployeeNotFound);
    }
}

} // namespace tabu::deviations
