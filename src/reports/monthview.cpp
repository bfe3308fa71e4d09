/*
 * Builds the monthly timesheet view from the month sheet. loadMonthView checks the viewing right,
 * looks up the department's timesheet of the month and reads the month through loadMonthSheet. It
 * then splits each employee into a plan row and a fact row, each holding 31 day slots.
 * monthViewColumns lays out the fixed grid for a display mode, and monthViewCell turns one row and
 * one column into text and drawing hints, so the window loads once and then asks for each cell.
 * The other functions serve the dialog and side windows: the progress caption, the day range for
 * entries and exits, the error diary, the employee list and the check of the parameters dialog.
 */
#include "reports/monthview.h"

#include "base/collator.h"
#include "base/errors.h"
#include "core/timekeepers.h"
#include "db/database.h"

#include <algorithm>

namespace tabu::reports {

namespace {

// Indexed by the DayField value in monthViewColumns, so the titles must stay in the enum's order.
const char16_t *const kFieldTitles[kDayFields] = {u"Приход", u"Уход",       u"Перерыв",   u"Длител-ть", u"Вечерние",
                                                  u"Ночные", u"Сверхуроч.", u"Приказ", u"Празднич."};
// Indexed by the MonthTotal value, so the order must match the enum: Days first, then the hour
// totals.
const char16_t *const kTotalTitles[kMonthTotals] = {u"ИТОГО|Явок",     u"ИТОГО|Длител-ть", u"ИТОГО|Ночные",
                                                    u"ИТОГО|Вечерние", u"ИТОГО|Сверхуроч.", u"ИТОГО|Приказ",
                                                    u"ИТОГО|Празднич."};

// Either right T or right C is enough. A work-department setting that is empty or "ALL" lets any
// department through. Otherwise the department must be among the codes that scopeCodes gives for
// the setting, or UserError is thrown.
void requireViewRight(core::Session &s, int department)
{
    if (!s.keeper.hasRight(u'T') && !s.keeper.hasRight(u'C'))
        throw UserError(QStringLiteral("Нет права на просмотр табеля!"));
    const QString work = s.keeper.workDepartments.trimmed();
    if (work.isEmpty() || work == u"ALL")
        return;
    if (!core::scopeCodes(work).contains(department))
        throw UserError(QStringLiteral("Нет права на просмотр табеля этого подразделения!"));
}

// Days has no duration of its own and gives an empty Duration. totalHours handles Days before it
// gets here.
Duration slotValue(const MonthViewSlot &d, MonthTotal t)
{
    switch (t) {
    case MonthTotal::Duration: return d.work;
    case MonthTotal::Night: return d.night;
    case MonthTotal::Evening: return d.evening;
    case MonthTotal::Over: return d.over;
    case MonthTotal::Order: return d.order;
    case MonthTotal::Holiday: return d.holiday;
    case MonthTotal::Days: break;
    }
    return {};
}

// A time of day shown as "hh:mm"; empty when it is the day itself or unset.
QString timeText(const MonthViewSlot &d, Moment t)
{
    // A stored time equal to the day's own midnight means no time was recorded, so it shows blank
    // rather than "00:00".
    if (t == Moment() || t == d.date)
        return {};
    return t.toString(u"hh:mm");
}

} // namespace

// Only stored slots count, and only with at least one whole minute. A duration under a minute is
// not a worked day.
int MonthViewRow::workedDays() const
{
    return int(std::count_if(days.begin(), days.end(),
                             [](const MonthViewSlot &d) { return d.stored && d.work.wholeMinutes() != 0; }));
}

// Days returns the count of worked days. Other totals add hoursOf for each stored slot; for
// example, 8:30 and 7:45 give 8.5 + 7.75 = 16.25.
double MonthViewRow::totalHours(MonthTotal t) const
{
    if (t == MonthTotal::Days)
        return workedDays();
    double sum = 0;
    for (const MonthViewSlot &d : days)
        if (d.stored)
            sum += hoursOf(slotValue(d, t));
    return sum;
}

// Linear search over at most 31 days of the month.
bool MonthView::isDayOff(int day) const { return std::find(daysOff.begin(), daysOff.end(), day) != daysOff.end(); }
bool MonthView::isHoliday(int day) const { return std::find(holidays.begin(), holidays.end(), day) != holidays.end(); }

// The month sheet is read even when no timesheet is found, so the header still gets names, day
// count, days off, holidays and type names. Rows are built only when a timesheet exists.
MonthView loadMonthView(core::Session &s, const MonthViewRequest &r, const MonthLoadProgress &progress)
{
    requireViewRight(s, r.department);
    MonthView v;
    v.department = r.department;
    // MON is matched against the first day of the month, so any day of the requested month is
    // normalised first.
    v.first = r.month.startOfMonth();
    v.nightOn = s.params.nightOn;
    v.eveningOn = s.params.eveningOn;
    {
        db::Query q(*s.timesheet, QStringLiteral("select CODE, LastCalc from TABU_TIMESHEET where (DEPARTMENT_ID=:pDep) and (MON=:pDNPer)"));
        q.bind(QStringLiteral(":pDep"), r.department).bind(QStringLiteral(":pDNPer"), v.first).exec();
        // Only the first matching timesheet is taken; its CODE later selects the error diary.
        if (q.next()) {
            v.found = true;
            v.timesheet = int(q.integer(0));
            v.lastCalc = q.moment(1);
        }
    }
    MonthSheetRequest mr;
    mr.department = r.department;
    mr.month = v.first;
    mr.employee = r.employee;
    mr.brigade = r.brigade;
    mr.sortByName = true;
    mr.progress = progress;
    // Subtree stays off and no mapping column is asked for. Progress is passed through, so a false
    // answer throws MonthLoadCancelled out of this call.
    const MonthSheet m = loadMonthSheet(s, mr);
    v.departmentName = m.departmentName;
    v.brigadeName = m.brigadeName;
    v.last = m.last;
    v.daysInMonth = m.daysInMonth;
    v.daysOff = m.daysOff;
    v.holidays = m.holidays;
    // Fact cells with an absence code show the short name NAIM_K kept here.
    for (const auto &[code, k] : m.absenceKinds)
        v.typeNames.emplace(code, k.naimK);
    if (!v.found)
        return v;
    // Each kept employee adds exactly two rows, plan then fact. sortMonthView keeps that pair
    // together through its USER_ID and plan-first tie-breaks.
    for (const MonthEmployee &e : m.employees) {
        // Rows of someone the personnel list no longer holds are left out, as are brigade
        // members without a day in the brigade.
        if (!e.inPersonnel || (r.brigade && !e.anyDayInBrigade()))
            continue;
        MonthViewRow plan, fact;
        plan.userId = fact.userId = e.userId;
        plan.tabn = fact.tabn = e.tabn;
        plan.fullName = fact.fullName = e.fullName();
        plan.post = fact.post = e.job;
        fact.fact = true;
        for (const StoredDay &d : e.days) {
            // A day outside 1 to 31 would index past the 31-slot array, so it is skipped. A day
            // outside the brigade stays unstored, so it shows and counts nothing. Days past the
            // month's end are filtered later by monthViewCell.
            if (d.day < 1 || d.day > 31 || !d.inBrigade)
                continue;
            MonthViewSlot &p = plan.days[size_t(d.day - 1)];
            p.stored = true;
            p.date = d.date;
            p.arrive = d.planArrive;
            p.leave = d.planLeave;
            p.brk = d.planBreak;
            p.work = d.planWork;
            p.night = d.planNight;
            p.evening = d.planEvening;
            p.holiday = d.planHoliday;
            // Only the fact slot gets overtime, order hours and the absence type; in the plan slot
            // they stay zero.
            MonthViewSlot &f = fact.days[size_t(d.day - 1)];
            f.stored = true;
            f.date = d.date;
            f.arrive = d.factArrive;
            f.leave = d.factLeave;
            f.brk = d.factBreak;
            f.work = d.factWork;
            f.night = d.factNight;
            f.evening = d.factEvening;
            f.over = d.factOver;
            f.order = d.factOrder;
            f.holiday = d.factHoliday;
            f.type = d.absence;
        }
        v.rows.push_back(std::move(plan));
        v.rows.push_back(std::move(fact));
    }
    // Rows come out by full name, then USER_ID, with plan before fact.
    sortMonthView(v, true);
    return v;
}

// A single employee takes precedence over a brigade. An unknown brigade code gives an empty name
// inside the quotes.
QString monthLoadCaption(core::Session &s, const MonthViewRequest &r)
{
    if (r.employee)
        return QStringLiteral("Загрузка табеля  сотрудника");
    if (r.brigade) {
        db::Query q(*s.timesheet, QStringLiteral("select NAIM from TABU_BRIGTAB where CODE=:pBrig"));
        q.bind(QStringLiteral(":pBrig"), *r.brigade).exec();
        const QString name = q.next() ? q.text(0).trimmed() : QString();
        return QStringLiteral("Загрузка табеля для бригады \"") + name + QStringLiteral("\"...");
    }
    return QStringLiteral("Загрузка табеля для отдела \"") + departmentName(s, r.department) + QStringLiteral("\"...");
}

EntriesExitsDays entriesExitsDays(const MonthView &v, const MonthViewRow &row, int day)
{
    // Day 0, or any day past the month, gives the whole month from first to last.
    if (day < 1 || day > v.daysInMonth)
        return {v.first, v.last};
    const Moment date = v.first.addDays(day - 1);
    const MonthViewSlot &d = row.days[size_t(day - 1)];
    const Duration in = d.arrive.timeOfDay(), out = d.leave.timeOfDay();
    // An unstored slot is never overnight. For example, arrival 22:00 and departure 06:00 gives
    // the day through the next day, and so does arrival at 18:00 with departure at 23:00.
    const bool overnight = d.stored && (out < in || in >= Duration::hm(18, 0));
    return {date, overnight ? date.addDays(1) : date};
}

void sortMonthView(MonthView &v, bool byName)
{
    const QCollator c = russianCollator();
    // Equal keys keep their load order because the sort is stable. The USER_ID tie-break keeps two
    // namesakes' rows apart, and the final test puts plan (fact false) before fact.
    std::stable_sort(v.rows.begin(), v.rows.end(), [&](const MonthViewRow &a, const MonthViewRow &b) {
        const int k = byName ? c.compare(a.fullName, b.fullName) : c.compare(a.tabn, b.tabn);
        if (k != 0)
            return k < 0;
        if (a.userId != b.userId)
            return a.userId < b.userId;
        return !a.fact && b.fact;
    });
}

// The column set is the same in every mode; only visibility changes, so a column index means the
// same thing in every mode. It has 4 leading columns, 31 days of 9 fields plus a separator each,
// and 7 totals: 4 + 310 + 7 = 321.
std::vector<MonthViewColumn> monthViewColumns(const MonthView &v, MonthViewMode mode, bool showPost)
{
    std::vector<MonthViewColumn> out;
    out.push_back({ColumnKind::Tabn, 0, DayField::Arrive, MonthTotal::Days, QStringLiteral("Таб.№")});
    out.push_back({ColumnKind::Name, 0, DayField::Arrive, MonthTotal::Days, QStringLiteral("ФИО")});
    out.push_back({ColumnKind::Post, 0, DayField::Arrive, MonthTotal::Days, QStringLiteral("Должность"), showPost});
    out.push_back({ColumnKind::RowKind, 0, DayField::Arrive, MonthTotal::Days, QStringLiteral(" ")});
    for (int day = 1; day <= 31; ++day) {
        const bool inMonth = day <= v.daysInMonth;
        for (int f = 0; f < kDayFields; ++f) {
            const auto field = DayField(f);
            // The night and evening switches below apply in every mode, including All.
            bool visible = inMonth && mode != MonthViewMode::TotalsOnly;
            if (mode == MonthViewMode::DurationOnly
                && (field == DayField::Arrive || field == DayField::Leave || field == DayField::Break))
                visible = false;
            if ((field == DayField::Night && !v.nightOn) || (field == DayField::Evening && !v.eveningOn))
                visible = false;
            out.push_back({ColumnKind::Day, day, field, MonthTotal::Days,
                           QStringLiteral("%1|%2").arg(day).arg(QString::fromUtf16(kFieldTitles[f])), visible});
        }
        // Each day's nine fields are followed by one separator, hidden together with the day.
        out.push_back({ColumnKind::Separator, day, DayField::Arrive, MonthTotal::Days, QString(),
                       inMonth && mode != MonthViewMode::TotalsOnly});
    }
    // Total columns are always visible. MonthTotal(t) relies on kTotalTitles following the enum
    // order.
    for (int t = 0; t < kMonthTotals; ++t)
        out.push_back({ColumnKind::Total, 0, DayField::Arrive, MonthTotal(t), QString::fromUtf16(kTotalTitles[t])});
    return out;
}

MonthViewCell monthViewCell(const MonthView &v, const MonthViewRow &row, const MonthViewColumn &c)
{
    MonthViewCell cell;
    switch (c.kind) {
    case ColumnKind::Tabn:
    case ColumnKind::Name:
    case ColumnKind::Post:
        // On the fact row the identity columns stay blank with the button-face fill, so each
        // employee's number, name and post show once, on the plan row.
        if (row.fact) {
            cell.background = CellBackground::ButtonFace;
            return cell;
        }
        cell.text = c.kind == ColumnKind::Tabn ? row.tabn : c.kind == ColumnKind::Name ? row.fullName : row.post;
        return cell;
    case ColumnKind::RowKind:
        cell.text = row.fact ? QStringLiteral("факт") : QStringLiteral("план");
        cell.background = CellBackground::ButtonFace;
        return cell;
    case ColumnKind::Separator:
        return cell;
    case ColumnKind::Total:
        // For example, totalHours of 16.25 shows as "16.25"; worked days show as a whole number.
        cell.text = c.total == MonthTotal::Days ? QString::number(row.workedDays())
                                                : QString::number(row.totalHours(c.total), 'f', 2);
        return cell;
    case ColumnKind::Day:
        break;
    }
    // A day past the month's end, or a slot with no stored row, gives the default empty cell.
    if (c.day < 1 || c.day > v.daysInMonth)
        return cell;
    const MonthViewSlot &d = row.days[size_t(c.day - 1)];
    if (!d.stored)
        return cell;
    // On a fact row with an absence code, only the arrival, departure and break columns are
    // replaced by the type's short name on aqua. An unknown code shows its number. Duration and
    // the other hours still show their values.
    const bool typed = row.fact && d.type > 0
                       && (c.field == DayField::Arrive || c.field == DayField::Leave || c.field == DayField::Break);
    if (typed) {
        const auto it = v.typeNames.find(d.type);
        cell.text = it != v.typeNames.end() ? it->second : QString::number(d.type);
        cell.background = CellBackground::Aqua;
        return cell;
    }
    // Break and duration show blank when they are under a minute. Evening, night, overtime, order
    // and holiday always show toHMM, zero included.
    auto durationText = [](Duration x) { return x.wholeMinutes() == 0 ? QString() : x.toHMM(); };
    switch (c.field) {
    case DayField::Arrive: cell.text = timeText(d, d.arrive); break;
    case DayField::Leave: cell.text = timeText(d, d.leave); break;
    case DayField::Break: cell.text = durationText(d.brk); break;
    case DayField::Duration:
        cell.text = durationText(d.work);
        cell.bold = true;
        break;
    case DayField::Evening:
        cell.text = d.evening.toHMM();
        cell.colour = CellColour::Navy;
        break;
    case DayField::Night:
        cell.text = d.night.toHMM();
        cell.colour = CellColour::Navy;
        cell.bold = true;
        break;
    case DayField::Over: cell.text = d.over.toHMM(); break;
    case DayField::Order: cell.text = d.order.toHMM(); break;
    case DayField::Holiday:
        cell.text = d.holiday.toHMM();
        cell.colour = CellColour::Maroon;
        break;
    }
    return cell;
}

std::vector<MonthViewError> monthViewErrors(core::Session &s, const MonthView &v, int userId)
{
    std::vector<MonthViewError> out;
    // Without a timesheet there is no COD_TS to select by, so the result is empty.
    if (!v.found)
        return out;
    db::Query q(*s.timesheet, QStringLiteral("select ErrDay, Comm, Correct from TABU_ERRDIARY where (COD_TS=:pcod) and "
                                             "(USER_ID=:pID) order by ErrDay, CODE"));
    q.bind(QStringLiteral(":pcod"), v.timesheet).bind(QStringLiteral(":pID"), userId).exec();
    // Rows come in by ErrDay, then CODE. A row counts as corrected only when Correct trims to "1".
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), q.text(2).trimmed() == u"1"});
    return out;
}

std::vector<MonthViewPerson> monthViewEmployees(core::Session &s, int department, Moment month)
{
    const Moment first = month.startOfMonth();
    // The last day is one month on from the first, minus a day, so for example February spans 28
    // or 29 days.
    const Moment last = first.addMonths(1).addDays(-1);
    // A service-history row counts when it overlaps the month; a null DATE_END is open-ended.
    // Distinct removes repeats caused by several history rows of one person.
    db::Query q(*s.vorta, QStringLiteral("select distinct p.USER_ID, p.TABN, p.F_NAME, p.S_NAME, p.M_NAME from PERSONNEL p "
                                         "join PERS_HISTORY h on h.USER_ID=p.USER_ID where h.DEPARTMENT_ID=:pDep and "
                                         "h.DATE_START<=:pD2 and (h.DATE_END is null or h.DATE_END>=:pD1)"));
    q.bind(QStringLiteral(":pDep"), department).bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
    std::vector<MonthViewPerson> out;
    while (q.next()) {
        QStringList parts;
        // Empty name parts are dropped, so a missing middle name leaves no double blank.
        for (int i = 2; i <= 4; ++i)
            if (const QString t = q.text(i).trimmed(); !t.isEmpty())
                parts << t;
        out.push_back({int(q.integer(0)), q.text(1).trimmed(), parts.join(u' ')});
    }
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(), [&](const MonthViewPerson &a, const MonthViewPerson &b) {
        return c.compare(a.fullName, b.fullName) < 0;
    });
    return out;
}

MonthViewRequest checkMonthViewChoice(core::Session &s, const MonthViewChoice &c)
{
    // The checks run in the dialog's order, and the first failure is thrown.
    if (!c.department)
        throw UserError(QStringLiteral("Не выбран отдел!"));
    if (!c.month)
        throw UserError(QStringLiteral("Не указан месяц!"));
    MonthViewRequest r;
    r.department = *c.department;
    r.month = c.month->startOfMonth();
    // Kind 1 requires the employee to be in monthViewEmployees for the department and month. Kind
    // 3 requires a brigade. Any other kind gives the whole department with no filter.
    if (c.kind == 1) {
        if (!c.employee)
            throw UserError(QStringLiteral("Не выбран сотрудник!"));
        const auto people = monthViewEmployees(s, *c.department, r.month);
        if (std::none_of(people.begin(), people.end(), [&](const MonthViewPerson &p) { return p.userId == *c.employee; }))
            throw UserError(QStringLiteral("В пределах указанного периода такой сотрудник не числился в подразделении \"")
                            + c.departmentName + QStringLiteral("\"!"));
        r.employee = c.employee;
    } else if (c.kind == 3) {
        if (!c.brigade)
            throw UserError(QStringLiteral("Не выбрана бригада!"));
        r.brigade = c.brigade;
    }
    return r;
}

} // namespace tabu::reports
