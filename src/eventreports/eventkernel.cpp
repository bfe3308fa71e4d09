/*
 * Shared helpers of the event reports: rights and department-scope checks, department lists, the
 * per-day employee calculation loop, contour door events, people lookup and time formatting.
 * forEachEmployeeDay loads each department day, clears its error-diary code, lets the caller
 * adjust it, then runs calculateEmployeeDay for every employee and hands the day, input and
 * outcome to the visitor. Those references are valid only during the visitor call. The time
 * formatters share a digit writer that is used for non-negative values only.
 */
#include "eventreports/eventkernel.h"

#include "access/departments.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/interaction.h"
#include "core/parameters.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "timesheet/employeeday.h"
#include "xlsx/reportpath.h"
#include "xlsx/writer.h"

#include "base/helpers.h"
#include "base/collator.h"

#include <QCollator>

#include <algorithm>
#include <set>

namespace tabu::eventreports {

bool canMakeReports(const core::Session &s)
{
    // The timekeeper's right 'R' decides both this check and the refusal in requireReportRight.
    return s.keeper.hasRight(u'R');
}

void requireReportRight(const core::Session &s)
{
    if (!canMakeReports(s))
        throw UserError(QStringLiteral("Нет права на формирование отчетов!"));
}

void requireDepartment(const core::Session &s, int dep)
{
    const QString &work = s.keeper.workDepartments;
    // workDepartments is either the literal ALL or a code list that scopeCodes parses; any
    // department outside it is refused.
    if (work == u"ALL" || core::scopeCodes(work).contains(dep))
        return;
    throw UserError(QStringLiteral("Подразделение недоступно табельщику!"));
}

std::vector<int> reportDepartments(core::Session &s, int dep, bool withChildren)
{
    if (!withChildren)
        return {dep};
    // With children, the list comes entirely from descendants(dep) of a structure tree that is
    // loaded again on every call.
    const QList<int> all = access::StructureTree::load(*s.vorta, true).descendants(dep);
    return std::vector<int>(all.begin(), all.end());
}

std::vector<int> ownDepartments(const core::Session &s)
{
    // Reads departments, not workDepartments, and trims the field before comparing, so ' ALL ' is
    // refused as well.
    if (s.keeper.departments.trimmed() == u"ALL")
        throw UserError(QStringLiteral("Выбор опции \"По подотчетным\" запрещен для табельщика, которому разрешено "
                                       "работать со всеми подразделениями! Укажите конкретное подразделение!"));
    std::vector<int> out;
    // Parts that are not integers are skipped and repeats are kept once, in first-seen order: '12,
    // 5,x,12' gives {12, 5}.
    for (const QString &part : s.keeper.departments.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok && std::find(out.begin(), out.end(), code) == out.end())
            out.push_back(code);
    }
    return out;
}

QString departmentName(core::Session &s, int dep)
{
    db::Query q(*s.vorta, QStringLiteral("select NAME, FULL_NAME from DEPARTMENT where CODE=:pDep"));
    q.bind(QStringLiteral(":pDep"), dep).exec();
    // An unknown code falls back to the code itself as text.
    if (!q.next())
        return QString::number(dep);
    const QString full = q.value(1).toString().trimmed();
    // The full name is used only when the session asks for full names and that name is not blank;
    // otherwise the short NAME is used.
    return s.fullDepartmentNames && !full.isEmpty() ? full : q.value(0).toString().trimmed();
}

void forEachEmployeeDay(core::Session &s, int dep, Moment from, Moment to, std::optional<int> onlyUser,
                        const DayVisitor &visit, const DayAdjust &adjust)
{
    // d is compared with to as given, so a to that carries a time of day still includes its own
    // date.
    for (Moment d = from.startOfDay(); d <= to; d = d.addDays(1)) {
        timesheet::DepartmentDay day = timesheet::loadDepartmentDay(s, dep, d, onlyUser);
        day.ctx.CodTab = 0; // the reports keep nothing in the error diary
        // adjust runs after the diary code is cleared and before any employee is calculated, so a
        // report's tolerances apply to every employee of that day.
        if (adjust)
            adjust(day);
        for (const timesheet::EmployeeDayInput &in : day.employees) {
            const timesheet::EmployeeDayOutcome out = timesheet::calculateEmployeeDay(day.ctx, in);
            // The view refers to locals of this iteration, so a visitor must copy whatever it
            // keeps.
            visit(EmployeeDayView{day, in, out});
        }
    }
}

int contourOf(const timesheet::DayContext &ctx, const timesheet::EmployeeDayInput &in)
{
    // As the calculation does: a post whose contour is -1 has none of its own.
    const int post = in.post.cdKont.value_or(-1);
    // A post contour of 3 wins; an absent or -1 post contour falls back to the department's
    // CDKont, which may itself be -1.
    return post != -1 ? post : ctx.CDKont;
}

std::vector<timesheet::DoorEvent> contourEvents(const timesheet::DayContext &ctx, int contour,
                                                const timesheet::EmployeeDayInput &in, Moment from, Moment to)
{
    std::vector<timesheet::DoorEvent> out;
    const auto it = ctx.contourReaders.find(contour);
    // A contour with no reader list yields no events.
    if (it == ctx.contourReaders.end())
        return out;
    for (const timesheet::RawDoorEvent &e : in.events) {
        // The window is half-open, so an event exactly at to belongs to the next window.
        if (e.DT < from || e.DT >= to)
            continue;
        if (e.EV_N != timesheet::DoorEvent::kEntry && e.EV_N != timesheet::DoorEvent::kExit)
            continue;
        // binary_search requires each contour's reader list to be sorted.
        if (std::binary_search(it->second.begin(), it->second.end(), e.reader))
            out.push_back({e.DT, e.EV_N});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.DT < b.DT; });
    return out;
}

xlsx::Lang reportLanguage(core::Session &s)
{
    return xlsx::langFromParameter(core::ParametersService(s).load().row.reportLanguage);
}

QString saveReport(core::Session &s, const xlsx::Workbook &book, const QString &folder, const QString &baseName,
                   Interaction &ui)
{
    OutputFileOptions options;
    options.protectedFiles = s.protectedFiles();
    return xlsx::saveReportWorkbook(book, folder, baseName, options, ui);
}

std::vector<PersonItem> peopleOf(core::Session &s, int dep, Moment from, Moment to)
{
    const QString &work = s.keeper.workDepartments;
    const bool all = work == u"ALL";
    // Scope is filtered per row here, not in the query: a dep of 0 matches every history row in
    // the period, and rows outside the work departments are then skipped.
    const QList<int> scope = all ? QList<int>{} : core::scopeCodes(work);
    db::Query q(*s.vorta, QStringLiteral("select distinct p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN_REAL, "
                                         "h.DEPARTMENT_ID from PERSONNEL p join PERS_HISTORY h on h.USER_ID=p.USER_ID\n"
                                         "where (:pDep=0 or h.DEPARTMENT_ID=:pDep) and h.DATE_START<=:pd2"
                                         " and (h.DATE_END is null or h.DATE_END>=:pd1)"));
    q.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pd1"), from).bind(QStringLiteral(":pd2"), to).exec();
    std::vector<PersonItem> out;
    std::set<int> seen;
    while (q.next()) {
        const int id = int(q.integer(0));
        if (!all && !scope.contains(int(q.integer(5))))
            continue;
        // A person with several matching history rows is listed once, from the first row that
        // passes the scope filter.
        if (!seen.insert(id).second)
            continue;
        out.push_back({id,
                       QStringList{q.text(1).trimmed(), q.text(2).trimmed(), q.text(3).trimmed()}.join(u' ').simplified(),
                       q.text(4).trimmed()});
    }
    const QCollator coll = russianCollator();
    std::sort(out.begin(), out.end(), [&](const PersonItem &a, const PersonItem &b) {
        const int c = coll.compare(a.fio, b.fio);
        // Equal names fall back to the code, so their order does not depend on query order.
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return out;
}

namespace {

// Appends n in decimal, at least `width` digits with leading zeros (n >= 0).
char *putNumber(char *p, int64_t n, int width)
{
    char digits[24];
    int k = 0;
    // The do-while writes at least one digit, so 0 gives '0'; digits are gathered least
    // significant first and copied out reversed.
    do {
        digits[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    // Pads up to width with zeros: n = 5 with width 2 gives '05'.
    while (k < width)
        digits[k++] = '0';
    while (k > 0)
        *p++ = digits[--k];
    return p;
}

// "h:nn" (hourWidth 1) or "hh:nn" (hourWidth 2) of a count of minutes that is not negative.
// Reports format tens of thousands of these; a plain digit loop spares QString::arg.
QString clockText(int64_t minutes, int hourWidth)
{
    char buf[32];
    // 125 minutes gives '2:05' with hourWidth 1 and '02:05' with hourWidth 2; larger hours simply
    // take more digits, so 6000 minutes gives '100:00'.
    char *p = putNumber(buf, minutes / 60, hourWidth);
    *p++ = ':';
    p = putNumber(p, minutes % 60, 2);
    return QString::fromLatin1(buf, p - buf);
}

} // namespace

QString hmm(Moment t)
{
    // Only the hour and minute of the moment are used; seconds are dropped.
    return clockText(int64_t(t.hour()) * 60 + t.minute(), 1);
}

QString hhmm(Duration d)
{
    const int64_t m = d.wholeMinutes();
    if (m < 0) // as QString::arg writes negative parts
        return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
    return clockText(m, 2);
}

QString hoursMinutes(int64_t minutes)
{
    // 61 minutes gives '1:01'; the hours are not padded.
    return clockText(std::max<int64_t>(0, minutes), 1);
}

} // namespace tabu::eventreports
