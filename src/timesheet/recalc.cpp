/*
 * Lists a department's employees for the window and recalculates one employee over a range of days
 * inside one month of the department's timesheet. checkEmployeeRecalc validates the request.
 * recalculateEmployeePeriod runs that check again, locks every day, re-reads the header and
 * deletes the employee's stored days and diary errors in the range. It then runs the employee-day
 * calculation day by day, storing the rows and his own errors inside one transaction that also
 * takes the protocol entry.
 */
#include "timesheet/recalc.h"

#include "base/collator.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "timesheet/dayloader.h"
#include "timesheet/departmentday.h"
#include "timesheet/employeeday.h"
#include "timesheet/tabprocs.h"

#include <QCollator>

#include <algorithm>
#include <memory>
#include <vector>

namespace tabu::timesheet {

namespace {

Moment monthOfRequest(const EmployeeRecalc &r)
{
    // The explicit month wins when given, otherwise the month of from. The checks and both header
    // lookups rely on this one value.
    return (r.month ? *r.month : monthOf(r.from)).startOfDay();
}

// Gives an empty name when the personnel row is missing. It is used only when no calculated day
// supplied the name.
QString employeeFio(core::Session &s, int userId)
{
    db::Query q(*s.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        return QString();
    return core::joinName(q.text(0), q.text(1), q.text(2));
}

} // namespace

std::vector<DepartmentEmployee> departmentEmployees(core::Session &s, int department, Moment from, Moment to)
{
    // A history row counts when its period overlaps [from, to]: it starts by the end and is either
    // open or ends on or after the start. distinct folds repeats caused by several overlapping
    // history rows.
    db::Query q(*s.vorta, QStringLiteral("select distinct p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN from "
                                         "PERS_HISTORY h join PERSONNEL p on p.USER_ID=h.USER_ID where "
                                         "h.DEPARTMENT_ID=:pDep and h.DATE_START<=:pde and (h.DATE_END is null or "
                                         "h.DATE_END>=:pdb)"));
    q.bind(QStringLiteral(":pDep"), department)
        .bind(QStringLiteral(":pde"), to)
        .bind(QStringLiteral(":pdb"), from)
        .exec();
    std::vector<DepartmentEmployee> out;
    while (q.next())
        out.push_back({int(q.integer(0)), core::joinName(q.text(1), q.text(2), q.text(3)), q.text(4)});
    const QCollator coll = russianCollator();
    // The stable sort leaves equal names in the order the query returned them.
    std::stable_sort(out.begin(), out.end(),
                     [&](const DepartmentEmployee &a, const DepartmentEmployee &b) { return coll.compare(a.fio, b.fio) < 0; });
    return out;
}

std::vector<DepartmentEmployee> allEmployees(core::Session &s)
{
    db::Query q(*s.vorta, QStringLiteral("select USER_ID, F_NAME, S_NAME, M_NAME, TABN from PERSONNEL"));
    q.exec();
    std::vector<DepartmentEmployee> out;
    while (q.next())
        out.push_back({int(q.integer(0)), core::joinName(q.text(1), q.text(2), q.text(3)), q.text(4)});
    const QCollator coll = russianCollator();
    std::stable_sort(out.begin(), out.end(),
                     [&](const DepartmentEmployee &a, const DepartmentEmployee &b) { return coll.compare(a.fio, b.fio) < 0; });
    return out;
}

void checkEmployeeRecalc(core::Session &s, const EmployeeRecalc &r)
{
    if (r.userId <= 0)
        throw UserError(QStringLiteral("Не выбран сотрудник!"));
    const Moment first = monthOfRequest(r);
    // The last day of the month is the first of the next month minus one day, e.g. 1 March gives
    // 31 March.
    const Moment last = first.addMonths(1).addDays(-1);
    // Only date parts are compared, so the times on from and to are ignored. Both ends must lie
    // inside the month.
    if (r.from.startOfDay() < first || r.to.startOfDay() > last)
        throw UserError(QStringLiteral("Дата выходит за границы месяца!"));
    if (r.to.startOfDay() < r.from.startOfDay())
        throw UserError(QStringLiteral("Некорректный период!"));
    if (!s.keeper.hasRight(u'C'))
        throw DayRefusal(DayRefusal::NoRight, QStringLiteral("Вы не имеете прав на изменение табеля!"));
    const QString &work = s.keeper.workDepartments;
    // The scope ALL grants every department. Otherwise the department must be among the codes
    // parsed from the scope.
    if (work != u"ALL" && !core::scopeCodes(work).contains(r.department))
        throw DayRefusal(DayRefusal::NoRight,
                         QStringLiteral("Подразделение не входит в список подразделений табельщика!"));
    const DepTab tab = FindDepTab(*s.timesheet, r.department, first, s.keeper.nick, false);
    // A missing header (code 0) and one without a last calculated date both mean nothing to
    // recalculate. FAdd is false, so no header is created here.
    if (tab.CdTab == 0 || !tab.lastCalc)
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель за этот день не рассчитан!"));
    if (tab.closed())
        throw DayRefusal(DayRefusal::Closed, QStringLiteral("Табель закрыт! Изменения запрещены."));
    // A range ending exactly on the last calculated date is accepted.
    if (r.to.startOfDay() > tab.lastCalc->startOfDay())
        throw PastLastCalc(tab.lastCalc->startOfDay());
}

EmployeeRecalcResult recalculateEmployeePeriod(core::Session &s, const EmployeeRecalc &r,
                                               const std::function<void(int done, int total)> &progress)
{
    checkEmployeeRecalc(s, r);
    db::Database &t = *s.timesheet;
    const Moment from = r.from.startOfDay(), to = r.to.startOfDay();
    const QString depName = DepartmentDayService(s).departmentName(r.department);

    // Every day of the range is locked before anything changes, so that no department
    // calculation of one of them runs beside this one; the locks go when this returns.
    std::vector<std::unique_ptr<CalcLock>> locks;
    // One lock is taken per day. If take throws partway, the locks already taken go with the
    // vector.
    for (Moment d = from; d <= to; d = d.addDays(1)) {
        locks.push_back(std::make_unique<CalcLock>(t, r.department, d));
        locks.back()->take(s.keeper.nick, depName);
    }
    // Under the locks the timesheet is read again: it may have been closed meanwhile.
    const DepTab tab = FindDepTab(t, r.department, monthOfRequest(r), s.keeper.nick, false);
    if (tab.closed())
        throw DayRefusal(DayRefusal::Closed, QStringLiteral("Табель закрыт! Изменения запрещены."));

    EmployeeRecalcResult res;
    // The day count is inclusive: the 3rd to the 5th is 2 whole days of difference plus 1, so 3.
    res.days = int((to - from).msecs() / Duration::days(1).msecs()) + 1;
    QString fio;

    db::Transaction tx(t);
    // All his stored days in the range are removed first. A day on which he is no longer in the
    // department, or is left out, therefore ends up with no row.
    db::Query(t, QStringLiteral("delete from TABU_TSHEETDAYS where COD_TS=:pcod and USER_ID=:pID and DAT>=:pd1 and "
                                "DAT<=:pd2"))
        .bind(QStringLiteral(":pcod"), tab.CdTab)
        .bind(QStringLiteral(":pID"), r.userId)
        .bind(QStringLiteral(":pd1"), from)
        .bind(QStringLiteral(":pd2"), to)
        .exec();
    // Diary rows are keyed by day of month. Since both ends lie in one month, these day numbers
    // cover exactly the range.
    db::Query(t, QStringLiteral("delete from TABU_ERRDIARY where COD_TS=:pcod and USER_ID=:pID and ErrDay>=:pday1 and "
                                "ErrDay<=:pday2"))
        .bind(QStringLiteral(":pcod"), tab.CdTab)
        .bind(QStringLiteral(":pID"), r.userId)
        .bind(QStringLiteral(":pday1"), from.day())
        .bind(QStringLiteral(":pday2"), to.day())
        .exec();

    int done = 0;
    for (Moment d = from; d <= to; d = d.addDays(1)) {
        // Only the days on which the service history places him in the department.
        DepartmentDay day = loadDepartmentDay(s, r.department, d, r.userId);
        if (!day.employees.empty()) {
            // The day context is pointed at the header read under the locks.
            day.ctx.CodTab = tab.CdTab;
            const EmployeeDayInput &e = day.employees.front();
            fio = e.fio;
            const EmployeeDayOutcome o = calculateEmployeeDay(day.ctx, e);
            // A left-out outcome stores nothing and writes no errors for that day.
            if (!o.leftOut) {
                // The employee's own errors; general errors of the department day
                // belong to the department calculation and are left to it.
                for (const DiaryEntry &err : o.errors) {
                    if (err.userId != r.userId)
                        continue;
                    InsTabErr(t, tab.CdTab, err.userId, d.day(), d, err.text, err.tabn, err.fio);
                    ++res.errors;
                }
                EmployeeRows row;
                row.userId = e.userId;
                row.tabn = e.tabn;
                row.fio = e.fio;
                row.job = e.job;
                row.professionId = e.professionId;
                row.subdivId = e.subdivId;
                row.plan = o.plan;
                row.fact = o.fact;
                // onlyUser limits storeDayRows' delete and insert to this employee, leaving the
                // department's other rows of the day as they are.
                storeDayRows(t, tab.CdTab, d, {row}, r.userId);
                ++res.stored;
            }
        }
        // Called once per day of the range, including days with nothing stored, so done ends at
        // res.days.
        if (progress)
            progress(++done, res.days);
    }
    // fio comes from the last day that loaded the employee. Without one, the personnel directory
    // supplies it for the protocol text.
    if (fio.isEmpty())
        fio = employeeFio(s, r.userId);
    core::Protocol(t, *s.clock)
        .write(core::event::kTimesheetCalculation, QStringLiteral("Расчет табеля"),
               QStringLiteral("Табель за период ") + from.toShortDate() + u'-' + to.toShortDate()
                   + QStringLiteral(" для сотрудника ") + fio,
               s.actor(), QStringLiteral("пересчет"));
    // The commit follows the protocol write, so the entry is in the same transaction as the
    // deletions and the new rows.
    tx.commit();
    return res;
}

} // namespace tabu::timesheet
