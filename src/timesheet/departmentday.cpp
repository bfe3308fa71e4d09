/*
 * Serves the department days of a monthly timesheet: opening shows stored rows or calculates them,
 * recalculation redoes a day or one employee, and closing a month fills the remaining days with
 * planned values before marking it closed. Each entry point resolves the department name, the
 * keeper's rights and the month's timesheet, turning a failure into a DayRefusal of a given kind.
 * A calculation loads the department day in bulk, runs calculateEmployeeDay per employee, and
 * writes diary errors, stored rows, the last calculated day and a protocol entry in one
 * transaction under CalcLock. Display rows go to TABU_TEMP under the session number.
 */
#include "timesheet/departmentday.h"

#include "base/collator.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/generator.h"
#include "timesheet/dayloader.h"
#include "timesheet/normtime.h"

#include <QCollator>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tabu::timesheet {

namespace {

const QString kClosed = QStringLiteral("Табель закрыт! Изменения запрещены.");
const QString kNoRight = QStringLiteral("Вы не имеете прав на изменение табеля!");
const QString kCancelled = QStringLiteral("Расчет табеля прерван.");

// Copies the identity fields from the input and the plan and fact values from the outcome; the
// outcome's errors and leftOut flag are handled by the callers.
EmployeeRows rowsOf(const EmployeeDayInput &e, const EmployeeDayOutcome &o)
{
    EmployeeRows r;
    r.userId = e.userId;
    r.tabn = e.tabn;
    r.fio = e.fio;
    r.job = e.job;
    r.professionId = e.professionId;
    r.subdivId = e.subdivId;
    r.plan = o.plan;
    r.fact = o.fact;
    return r;
}

// Writes all entries in one bulk insert and issues no statement for an empty list. ErrDay takes
// the day of the month and DAT the full date. The texts are clipped to 255, 32 and 195 characters,
// and Correct starts as "0", which closeMonth counts as unprocessed.
void writeErrors(db::Database &db, int codTab, Moment day, const std::vector<DiaryEntry> &errors)
{
    if (errors.empty())
        return;
    db::BulkInsert ins(db, QStringLiteral("TABU_ERRDIARY"),
                       {QStringLiteral("COD_TS"), QStringLiteral("USER_ID"), QStringLiteral("ErrDay"),
                        QStringLiteral("DAT"), QStringLiteral("Comm"), QStringLiteral("TABN"), QStringLiteral("FIO"),
                        QStringLiteral("Correct")});
    for (const DiaryEntry &e : errors) {
        ins.add(codTab).add(e.userId).add(day.day()).add(day).add(Clip(e.text, 255)).add(Clip(e.tabn, 32));
        ins.add(Clip(e.fio, 195)).add(QStringLiteral("0")).endRow();
    }
    ins.flush();
}

} // namespace

// Runs before the rights check in every caller that uses it, so an unknown department is reported
// as NotFound rather than NoRight.
QString DepartmentDayService::departmentName(int dep) const
{
    db::Query q(*s_.vorta, QStringLiteral("select NAME from DEPARTMENT where CODE=:pDep"));
    q.bind(QStringLiteral(":pDep"), dep).exec();
    if (!q.next())
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Подразделение %1 не найдено").arg(dep));
    return q.text(0);
}

// Diary entries are matched by timesheet code and day of the month, in CODE order; only the text
// "1" in Correct marks an entry as processed.
std::vector<DiaryRow> DepartmentDayService::dayErrors(int codTab, Moment day) const
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, USER_ID, Comm, TABN, FIO, Correct from TABU_ERRDIARY "
                                              "where COD_TS=:pcod and ErrDay=:pday order by CODE"));
    q.bind(QStringLiteral(":pcod"), codTab).bind(QStringLiteral(":pday"), day.day()).exec();
    std::vector<DiaryRow> out;
    while (q.next())
        out.push_back({int(q.integer(0)), int(q.integer(1)), q.text(2), q.text(3), q.text(4), q.text(5) == u"1"});
    return out;
}

// Returns an empty map when the table does not exist. If a code repeats, the last row read wins.
std::map<int, QString> DepartmentDayService::absenceShortNames() const
{
    std::map<int, QString> names;
    if (!s_.timesheet->tableExists(QStringLiteral("TABU_TIPE_ABS")))
        return names;
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_K from TABU_TIPE_ABS"));
    q.exec();
    while (q.next())
        names[int(q.integer(0))] = q.text(1).trimmed();
    return names;
}

// The keeper's department list is either the literal ALL or a list of codes read by scopeCodes.
void DepartmentDayService::requireDepartment(int dep) const
{
    const QString &work = s_.keeper.workDepartments;
    if (work == u"ALL" || core::scopeCodes(work).contains(dep))
        return;
    throw DayRefusal(DayRefusal::NoRight, QStringLiteral("Подразделение не входит в список подразделений табельщика!"));
}

void DepartmentDayService::requireOpen(const DepTab &tab) const
{
    if (tab.closed())
        throw DayRefusal(DayRefusal::Closed, kClosed);
}

// The checks run in a set order: the department must exist and be the keeper's, then the lock is
// taken, then the month's timesheet must exist. Stored rows are shown without recalculation even
// when the timesheet is closed. A day with nothing stored is calculated only when the timesheet is
// open and the keeper may calculate.
DayStatus DepartmentDayService::openDay(int dep, Moment day, const DayProgress &progress)
{
    day = day.startOfDay();
    const QString name = departmentName(dep);
    requireDepartment(dep);
    CalcLock lock(*s_.timesheet, dep, day);
    lock.take(s_.keeper.nick, name);
    const DepTab tab = FindDepTab(*s_.timesheet, dep, monthOf(day), s_.keeper.nick, canCalculate());
    // A CdTab of 0 means the month has no timesheet for this department.
    if (tab.CdTab == 0)
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель за этот день не рассчитан!"));
    const std::vector<EmployeeRows> stored = readStoredDay(*s_.timesheet, tab.CdTab, day);
    if (!stored.empty())
        return loadStored(dep, day, tab, stored);
    if (tab.closed())
        throw DayRefusal(DayRefusal::Closed, QStringLiteral("Табель не рассчитан, но закрыт!"));
    if (!canCalculate())
        throw DayRefusal(DayRefusal::NoRight,
                         QStringLiteral("Табель за этот день не рассчитан и у вас нет прав на его расчет!"));
    // A first calculation has no processed errors to keep.
    return calculateLocked(dep, day, name, tab, false, progress, lock);
}

DayStatus DepartmentDayService::recalculateDay(int dep, Moment day, bool keepProcessed, const DayProgress &progress)
{
    day = day.startOfDay();
    // The right to calculate is checked before any database work, unlike openDay.
    if (!canCalculate())
        throw DayRefusal(DayRefusal::NoRight, kNoRight);
    const QString name = departmentName(dep);
    requireDepartment(dep);
    // A closed timesheet is refused before the lock is taken, and again under it.
    requireOpen(FindDepTab(*s_.timesheet, dep, monthOf(day), s_.keeper.nick, false));
    CalcLock lock(*s_.timesheet, dep, day);
    lock.take(s_.keeper.nick, name);
    const DepTab tab = FindDepTab(*s_.timesheet, dep, monthOf(day), s_.keeper.nick, true);
    requireOpen(tab);
    // In a period run with a start time set, a day that already has a protocol entry carrying this
    // department's period comment since that time is reported as alreadyDone, and nothing stored
    // is touched.
    if (periodRun_ && doneSince_ && calculatedSince(dep, day, name)) {
        DayStatus st;
        st.codTab = tab.CdTab;
        st.closed = tab.closed();
        st.lastCalc = tab.lastCalc;
        st.alreadyDone = true;
        return st;
    }
    return calculateLocked(dep, day, name, tab, keepProcessed, progress, lock);
}

// This text is written to the protocol by calculateLocked and searched for by calculatedSince, so
// both must produce it identically.
QString DepartmentDayService::periodComment(int dep) const
{
    return QStringLiteral("расчет за период, подразделение %1").arg(dep);
}

// The same object text serves the protocol entry and the calculatedSince lookup; for example, the
// day 05.03 of "Склад" yields Табель за 05.03… для отдела "Склад".
QString dayCalculationObject(Moment day, const QString &departmentName)
{
    return QStringLiteral("Табель за ") + day.toShortDate() + QStringLiteral(" для отдела \"") + departmentName + u'"';
}

// Counts the calculation protocol entries for this day and department written since doneSince_
// with the period comment; any count above zero counts as done.
bool DepartmentDayService::calculatedSince(int dep, Moment day, const QString &name) const
{
    db::Query q(*s_.timesheet, QStringLiteral("select count(*) from TABU_TKEEPING where OBJ=:pObj and DT>=:pSince "
                                              "and COD_EVENT=:pEv and COMM=:pComm"));
    // Bound as the protocol binds it, clipped to the column.
    q.bindText(QStringLiteral(":pObj"), dayCalculationObject(day, name), 255)
        .bind(QStringLiteral(":pSince"), *doneSince_)
        .bind(QStringLiteral(":pEv"), core::event::kTimesheetCalculation)
        .bind(QStringLiteral(":pComm"), periodComment(dep));
    return q.scalar().toInt() > 0;
}

DayStatus DepartmentDayService::calculateLocked(int dep, Moment day, const QString &name, const DepTab &tab,
                                                bool keepProcessed, const DayProgress &progress, CalcLock &lock)
{
    db::Database &t = *s_.timesheet;
    DayStatus st;
    st.codTab = tab.CdTab;
    st.closed = tab.closed();
    st.calculated = true;

    // Every write below, including the display table, shares this transaction and is committed
    // only at the end.
    db::Transaction tx(t);
    // Period runs turn display filling off, so only interactive calculations replace the session's
    // TABU_TEMP rows.
    if (fillDisplay_)
        db::Query(t, QStringLiteral("delete from TABU_TEMP where U_ID=:pUID"))
            .bind(QStringLiteral(":pUID"), s_.sessionId)
            .exec();
    std::unordered_set<int> processed;
    std::unordered_map<int, EmployeeRows> kept;
    // When processed errors are kept, DelNoCheckError runs first, then the users with an entry
    // marked Correct='1' are collected, and their stored rows are read back to be reused
    // unchanged.
    if (keepProcessed) {
        DelNoCheckError(t, tab.CdTab, day.day());
        db::Query q(
            t, QStringLiteral(
                   "select distinct USER_ID from TABU_ERRDIARY where Correct='1' and COD_TS=:pCd and ErrDay=:pDay"));
        q.bind(QStringLiteral(":pCd"), tab.CdTab).bind(QStringLiteral(":pDay"), day.day()).exec();
        while (q.next())
            processed.insert(int(q.integer(0)));
        if (!processed.empty())
            for (EmployeeRows &r : readStoredDay(t, tab.CdTab, day))
                if (processed.count(r.userId))
                    kept.emplace(r.userId, std::move(r));
    } else {
        // Otherwise the whole day's diary for this timesheet is cleared before the new errors are
        // written.
        db::Query(t, QStringLiteral("delete from TABU_ERRDIARY where COD_TS=:pcod and ErrDay=:pday"))
            .bind(QStringLiteral(":pcod"), tab.CdTab)
            .bind(QStringLiteral(":pday"), day.day())
            .exec();
    }
    // storeDayRows replaces the day's stored rows below.
    DepartmentDay d = loadDepartmentDay(s_, dep, day);
    d.ctx.CodTab = tab.CdTab;
    d.ctx.departmentName = name;
    std::vector<EmployeeRows> rows;
    rows.reserve(d.employees.size());
    std::vector<DiaryEntry> errors;
    const int total = int(d.employees.size());
    for (int i = 0; i < total; ++i) {
        const EmployeeDayInput &e = d.employees[size_t(i)];
        // Returning false from the progress callback throws before the commit, so nothing from
        // this run is committed.
        if (progress && !progress(i, total))
            throw UserError(kCancelled);
        // For a kept employee no calculation runs and no new errors are added. Only the name and
        // post are refreshed, and the planned overtime is zeroed.
        if (const auto it = kept.find(e.userId); it != kept.end()) {
            // Processed errors keep the stored row as the timekeeper left it.
            EmployeeRows r = it->second;
            r.fio = e.fio;
            r.job = e.job;
            r.professionId = e.professionId;
            r.plan.ov = r.plan.ov2 = Duration();
            rows.push_back(std::move(r));
            continue;
        }
        EmployeeDayOutcome o = calculateEmployeeDay(d.ctx, e);
        for (DiaryEntry &x : o.errors)
            errors.push_back(std::move(x));
        // A left-out employee still contributes its diary errors but gets no timesheet row.
        if (!o.leftOut)
            rows.push_back(rowsOf(e, o));
    }
    if (fillDisplay_)
        insertDisplayRows(t, s_.sessionId, day, rows);
    // The order is errors, then the stored rows, then the last calculated day, then the protocol,
    // all inside the same transaction.
    writeErrors(t, tab.CdTab, day, errors);
    storeDayRows(t, tab.CdTab, day, rows);
    advanceLastCalc(t, tab.CdTab, day);
    core::Protocol(t, *s_.clock)
        .write(core::event::kTimesheetCalculation, QStringLiteral("Расчет табеля"), dayCalculationObject(day, name),
               s_.actor(), periodRun_ ? periodComment(dep) : QString());
    // A final progress call with done equal to total can still cancel after all writes and before
    // the commit.
    if (progress && !progress(total, total))
        throw UserError(kCancelled);
    // The lock's release is tied to the transaction before the commit, and the lock learns of the
    // commit only after it succeeds.
    lock.releaseWith(tx);
    tx.commit();
    lock.committed();
    st.employees = int(rows.size());
    st.errors = int(errors.size());
    // Keeps the later of the stored last day and this day. Example: with the 10th stored,
    // recalculating the 5th leaves the 10th; with the 3rd stored, it becomes the 5th.
    st.lastCalc = tab.lastCalc && *tab.lastCalc > day ? tab.lastCalc : std::optional<Moment>(day);
    return st;
}

// Shows stored rows with names and posts refreshed from the access-control database, then replaces
// the session's TABU_TEMP rows in a short transaction of their own.
DayStatus DepartmentDayService::loadStored(int dep, Moment day, const DepTab &tab,
                                           const std::vector<EmployeeRows> &stored)
{
    db::Database &t = *s_.timesheet;
    DayStatus st;
    st.codTab = tab.CdTab;
    st.closed = tab.closed();
    st.lastCalc = tab.lastCalc;
    // Names and posts come from the access-control database as they are now; the post
    // from the service history of the day.
    struct Who {
        QString fio, job;
        int professionId = 0;
    };
    std::unordered_map<int, Who> who;
    {
        db::Query q(*s_.vorta, QStringLiteral("select p.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, h.PROFESSION_ID, f.NAME "
                                              "from PERS_HISTORY h join PERSONNEL p on p.USER_ID=h.USER_ID "
                                              "left join PROFESSION f on f.PROFESSION_ID=h.PROFESSION_ID "
                                              "where h.DEPARTMENT_ID=:pDep and h.DATE_START<=:pd2 "
                                              "and (h.DATE_END is null or h.DATE_END>=:pd1)"));
        q.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pd1"), day).bind(QStringLiteral(":pd2"), day).exec();
        while (q.next())
            who[int(q.integer(0))] = {q.text(1) + u' ' + q.text(2) + u' ' + q.text(3), q.text(5), int(q.integer(4))};
    }
    std::vector<EmployeeRows> rows;
    rows.reserve(stored.size());
    for (const EmployeeRows &r0 : stored) {
        EmployeeRows r = r0;
        if (const auto it = who.find(r.userId); it != who.end()) {
            r.fio = it->second.fio;
            r.job = it->second.job;
            r.professionId = it->second.professionId;
        } else {
            // An employee who has left the department but is still in PERSONNEL keeps the stored
            // post and gets only a fresh name.
            db::Query q(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pID"));
            q.bind(QStringLiteral(":pID"), r.userId).exec();
            if (!q.next())
                continue; // no longer in the personnel list
            r.fio = q.text(0) + u' ' + q.text(1) + u' ' + q.text(2);
        }
        rows.push_back(std::move(r));
    }
    db::Transaction tx(t);
    db::Query(t, QStringLiteral("delete from TABU_TEMP where U_ID=:pUID"))
        .bind(QStringLiteral(":pUID"), s_.sessionId)
        .exec();
    insertDisplayRows(t, s_.sessionId, day, rows);
    tx.commit();
    st.employees = int(rows.size());
    return st;
}

// Recalculates a single employee without taking the calculation lock. It checks that the timesheet
// exists and is open, then the keeper's rights, then the department. Only this employee's diary
// entries are replaced; the display row and stored row change only when the employee is not left
// out.
void DepartmentDayService::recalculateEmployee(int dep, Moment day, int userId)
{
    day = day.startOfDay();
    db::Database &t = *s_.timesheet;
    const DepTab tab = FindDepTab(t, dep, monthOf(day), s_.keeper.nick, false);
    if (tab.CdTab == 0)
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель за этот день не рассчитан!"));
    requireOpen(tab);
    if (!canCalculate())
        throw DayRefusal(DayRefusal::NoRight, kNoRight);
    requireDepartment(dep);
    DepartmentDay d = loadDepartmentDay(s_, dep, day, userId);
    // Loading with onlyUser yields no employee when the user is not in the department's service
    // history for that day.
    if (d.employees.empty())
        throw UserError(QStringLiteral("Сотрудник не работает в подразделении в этот день."));
    d.ctx.CodTab = tab.CdTab;
    const EmployeeDayInput &e = d.employees.front();
    const EmployeeDayOutcome o = calculateEmployeeDay(d.ctx, e);

    db::Transaction tx(t);
    db::Query(t, QStringLiteral("delete from TABU_ERRDIARY where COD_TS=:pcod and ErrDay=:pday and USER_ID=:pID"))
        .bind(QStringLiteral(":pcod"), tab.CdTab)
        .bind(QStringLiteral(":pday"), day.day())
        .bind(QStringLiteral(":pID"), userId)
        .exec();
    writeErrors(t, tab.CdTab, day, o.errors);
    if (!o.leftOut) {
        // Only this user's display row of the session is replaced before SaveOneTSheet is called
        // with the same session and user.
        db::Query(t, QStringLiteral("delete from TABU_TEMP where U_ID=:pUID and USER_ID=:pID"))
            .bind(QStringLiteral(":pUID"), s_.sessionId)
            .bind(QStringLiteral(":pID"), userId)
            .exec();
        const std::vector<EmployeeRows> rows{rowsOf(e, o)};
        insertDisplayRows(t, s_.sessionId, day, rows);
        SaveOneTSheet(t, s_.sessionId, userId, tab.CdTab, day);
        core::Protocol(t, *s_.clock)
            .write(core::event::kTimesheetCalculation, QStringLiteral("Расчет табеля"),
                   QStringLiteral("Табель за ") + day.toShortDate() + QStringLiteral(" для сотрудника ") + e.fio,
                   s_.actor(), QStringLiteral("пересчет"));
    }
    tx.commit();
}

// Takes the day from the earliest d1_in among the session's plan rows (PL_FT '0'), or a default
// Moment when there are none. Each employee then yields two rows, plan then fact.
std::vector<DayDisplayRow> DepartmentDayService::displayRows() const
{
    db::Query q(*s_.timesheet, QStringLiteral("select min(d1_in) from TABU_TEMP where U_ID=:pUID and PL_FT='0'"));
    q.bind(QStringLiteral(":pUID"), s_.sessionId);
    const auto first = db::Database::fromStorage(q.scalar());
    const Moment day = first ? first->startOfDay() : Moment();
    std::vector<DayDisplayRow> out;
    for (const EmployeeRows &r : readDisplayRows(*s_.timesheet, s_.sessionId, day)) {
        for (int f = 0; f < 2; ++f)
            out.push_back({r.userId, r.tabn, r.fio, r.job, r.professionId, r.subdivId, f == 1, f ? r.fact : r.plan});
    }
    const QCollator coll = russianCollator();
    // The sort is by name under the Russian collator, then by personnel number, with plan before
    // fact. Being stable, it keeps the read order of rows that compare equal.
    std::stable_sort(out.begin(), out.end(), [&](const DayDisplayRow &a, const DayDisplayRow &b) {
        if (const int c = coll.compare(a.fio, b.fio))
            return c < 0;
        if (const int c = coll.compare(a.tabn, b.tabn))
            return c < 0;
        return !a.fact && b.fact;
    });
    return out;
}

// Days form the outer loop and departments the inner one, so two departments over three days give
// six results in order day 1 A, day 1 B, day 2 A, and so on. Each day is recalculated keeping
// processed errors, with display filling off. A refusal records its kind and text; any other
// exception records only a message, and the status stays empty.
std::vector<PeriodDay> calculatePeriod(core::Session &s, const std::vector<int> &departments, Moment from, Moment to,
                                       const std::function<void(const PeriodDay &)> &onDay,
                                       const std::function<bool(int dep, Moment day, int done, int total)> &progress)
{
    std::vector<PeriodDay> out;
    DepartmentDayService service(s);
    service.setFillDisplay(false);
    for (Moment day = from.startOfDay(); day <= to; day = day.addDays(1)) {
        for (int dep : departments) {
            PeriodDay r;
            r.department = dep;
            r.day = day;
            try {
                DayProgress p;
                if (progress)
                    p = [&](int done, int total) { return progress(dep, day, done, total); };
                r.status = service.recalculateDay(dep, day, true, p);
            } catch (const DayRefusal &e) {
                r.refusal = e.kind();
                r.message = e.text();
            } catch (const std::exception &e) {
                r.message = failureText(e, QStringLiteral("формировании табеля"));
            }
            if (onDay)
                onDay(r);
            out.push_back(std::move(r));
        }
    }
    return out;
}

// Fills one day with planned values while closing a month. It takes the day's lock row directly
// inside its own transaction, clears the day's stored rows and diary, and removes its lock row
// before committing.
void DepartmentDayService::closeDay(int codTab, int dep, Moment day)
{
    day = day.startOfDay();
    db::Database &t = *s_.timesheet;
    db::Transaction tx(t);
    DepartmentDay d = loadDepartmentDay(s_, dep, day);
    // The lock row lives as long as the caller's transaction at most: a failure rolls
    // it back with everything else.
    const Moment now = serverNow(t);
    // Lock rows at least a day old are treated as abandoned: a lock from 08:00 yesterday is
    // deleted at 09:00 today.
    db::Query(t,
              QStringLiteral(
                  "delete from TABU_TSHEETINWORK where DEPARTMENT_ID=:pDep and WorkDay=:pWD and DATE_START<=:pStale"))
        .bind(QStringLiteral(":pDep"), dep)
        .bind(QStringLiteral(":pWD"), day)
        .bind(QStringLiteral(":pStale"), now - Duration::days(1))
        .exec();
    const int code = db::GetGenValue(t, QStringLiteral("TABU_GEN_TSInWork"));
    db::Query lock(
        t,
        QStringLiteral("insert into TABU_TSHEETINWORK (CODE, DEPARTMENT_ID, WorkDay, DATE_START, NickName) "
                       "values (:pCod, :pDep, :pDay, :pNow, :pOper) on conflict (DEPARTMENT_ID, WorkDay) do nothing"));
    lock.bind(QStringLiteral(":pCod"), code).bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pDay"), day);
    lock.bind(QStringLiteral(":pNow"), now).bindText(QStringLiteral(":pOper"), s_.keeper.nick, 25).exec();
    // The insert affects no row when another lock for this department and day exists;
    // CalcLock::check supplies the refusal text.
    if (lock.rowsAffected() != 1) {
        CalcLock probe(t, dep, day);
        throw DayRefusal(DayRefusal::Locked, probe.check(d.ctx.departmentName).value_or(QString()));
    }
    // Here both tables are cleared by the full date DAT, whereas the other methods match the diary
    // on ErrDay, the day of the month.
    db::Query(t, QStringLiteral("delete from TABU_TSHEETDAYS where COD_TS=:pcod and DAT=:pdat"))
        .bind(QStringLiteral(":pcod"), codTab)
        .bind(QStringLiteral(":pdat"), day)
        .exec();
    db::Query(t, QStringLiteral("delete from TABU_ERRDIARY where COD_TS=:pcod and DAT=:pdat"))
        .bind(QStringLiteral(":pcod"), codTab)
        .bind(QStringLiteral(":pdat"), day)
        .exec();
    std::vector<EmployeeRows> rows;
    std::vector<DiaryEntry> errors;
    for (const EmployeeDayInput &e : d.employees) {
        // An employee without a planned day gets a diary error instead of a row.
        if (!e.plan) {
            errors.push_back({e.userId,
                              day.toShortDate() + QStringLiteral(" график не найден! Табель не может быть рассчитан."),
                              e.tabn, e.fio});
            continue;
        }
        EmployeeDayOutcome o;
        o.plan = o.fact = DisplayValues{};
        const PlacedPlan p = placePlannedDay(day, *e.plan);
        ShiftFlags shift;
        // A day with a shift code counts as a known shift even when the code is missing from the
        // context's shifts; its flags then stay false.
        if (e.plan->COD_SMEN > 0) {
            const auto it = d.ctx.shifts.find(e.plan->COD_SMEN);
            if (it != d.ctx.shifts.end())
                shift = it->second;
            shift.known = true;
        }
        const NormTime norm = CalcNormTime(day, p.DBegin, p.EndD, p.DN, p.DK, p.DN2, p.DK2, d.ctx.UpD, shift,
                                           d.ctx.FHol, d.ctx.FNextHol, d.ctx.windows);
        o.plan.in = p.DBegin;
        o.plan.out = p.EndD;
        o.plan.br = p.breakTime;
        o.plan.dur = norm.DNorma;
        o.plan.n = norm.NNight;
        o.plan.ev = norm.NEven;
        o.plan.hol = norm.NHol;
        o.fact = o.plan;
        // Closing keeps an absence on a day without planned time when it applies on days
        // off, or on a holiday when it applies on holidays.
        AbsenceHit abs = e.absence;
        // An absence is dropped on a day with no planned time unless it applies on days off, or
        // the day is a holiday and it applies on holidays.
        if (abs.code != 0 && norm.DNorma.isZero() && !(abs.WDay || (d.ctx.FHol && abs.PDay)))
            abs.code = 0;
        if (abs.code != 0) {
            o.fact.tp = abs.code;
            // An absence without WTime zeroes the fact and puts both times at the start of the
            // day. One with WTime keeps the planned figures and adds only the absence code.
            if (!abs.WTime) {
                o.fact = DisplayValues{};
                o.fact.in = o.fact.out = day;
                o.fact.tp = abs.code;
            }
        }
        rows.push_back(rowsOf(e, o));
    }
    writeErrors(t, codTab, day, errors);
    storeDayRows(t, codTab, day, rows);
    db::Query(t, QStringLiteral("delete from TABU_TSHEETINWORK where CODE=:pcod"))
        .bind(QStringLiteral(":pcod"), code)
        .exec();
    tx.commit();
}

// Closes a month after checks and confirmations; it returns false when the user declines or
// something blocks the close, and true once it is closed. Unprocessed diary entries (Correct null
// or not '1') and live lock rows block it. The remaining days are then filled and the timesheet is
// marked closed in one transaction.
bool DepartmentDayService::closeMonth(int dep, Moment month, Interaction &ui)
{
    db::Database &t = *s_.timesheet;
    const QString name = departmentName(dep);
    if (!canCalculate())
        throw DayRefusal(DayRefusal::NoRight, kNoRight);
    requireDepartment(dep);
    const Moment mon = monthOf(month);
    const DepTab tab = FindDepTab(t, dep, mon, s_.keeper.nick, false);
    if (tab.CdTab == 0)
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель за этот день не рассчитан!"));
    if (tab.closed()) {
        ui.inform(QStringLiteral("Табель уже закрыт."));
        return false;
    }
    if (db::Query(t, QStringLiteral(
                         "select count(*) from TABU_ERRDIARY where COD_TS=:pcod and (Correct is null or Correct<>'1')"))
            .bind(QStringLiteral(":pcod"), tab.CdTab)
            .scalar()
            .toInt()
        > 0) {
        ui.warn(QStringLiteral("Найдены необработанные ошибки! Табель не закрыт."));
        return false;
    }
    // The days to fill: after the last calculated one, or the whole month when none is.
    const Moment monthEnd = mon.addMonths(1).addDays(-1);
    // Example: with the 20th of a 31-day month calculated, the 21st to the 31st are filled. With
    // the 31st calculated, the first day falls in the next month, nothing is filled, and the plain
    // confirmation is asked.
    const Moment first = tab.lastCalc ? tab.lastCalc->startOfDay().addDays(1) : mon;
    const bool fill = first <= monthEnd;
    const QString question =
        fill ? QStringLiteral("Табель не рассчитан до конца месяца. На период с ") + first.toShortDate()
                   + QStringLiteral(" по ") + monthEnd.toShortDate()
                   + QStringLiteral(
                       " будет выполнено автоматическое заполнение плановыми показателями.\n Продолжить закрытие?")
             : QStringLiteral("Вы действительно хотите закрыть табель подразделения ") + name
                   + QStringLiteral("?\nПосле этой операции его нельзя будет изменить.");
    if (!ui.confirm(question))
        return false;
    {
        // Stale locks of the department are removed, and any that remain are listed for the user.
        // This happens outside the closing transaction.
        const Moment now = serverNow(t);
        db::Query(t, QStringLiteral("delete from TABU_TSHEETINWORK where DEPARTMENT_ID=:pDep and DATE_START<=:pStale"))
            .bind(QStringLiteral(":pDep"), dep)
            .bind(QStringLiteral(":pStale"), now - Duration::days(1))
            .exec();
        db::Query q(t,
                    QStringLiteral(
                        "select WorkDay, NickName from TABU_TSHEETINWORK where DEPARTMENT_ID=:pDep order by WorkDay"));
        q.bind(QStringLiteral(":pDep"), dep).exec();
        QString busy;
        while (q.next())
            busy += q.moment(0).value_or(Moment()).toShortDate() + QStringLiteral("  табельщиком ") + q.text(1) + u'\n';
        if (!busy.isEmpty()) {
            ui.inform(QStringLiteral("В данный момент табель для подразделения \"") + name
                      + QStringLiteral("\" загружается или рассчитывается по следующим дням: \n") + busy
                      + QStringLiteral("Закрыть его не возможно. Обратитесь к администратору!"));
            return false;
        }
    }
    try {
        db::Transaction tx(t);
        if (fill)
            for (Moment d = first; d <= monthEnd; d = d.addDays(1))
                closeDay(tab.CdTab, dep, d);
        // STATUS_ID becomes 1, with today's date and the keeper's nickname clipped to 25
        // characters.
        db::Query(t,
                  QStringLiteral(
                      "update TABU_TIMESHEET set STATUS_ID=1, CloseDate=:pDate, NicknameClose=:pNick where CODE=:pcod"))
            .bind(QStringLiteral(":pDate"), s_.clock->today())
            .bindText(QStringLiteral(":pNick"), s_.keeper.nick, 25)
            .bind(QStringLiteral(":pcod"), tab.CdTab)
            .exec();
        core::Protocol(t, *s_.clock)
            .write(core::event::kTimesheetClose, QStringLiteral("Закрытие табеля"),
                   QStringLiteral("Табель за ") + RusMonth(mon.month()) + u' ' + QString::number(mon.year())
                       + QStringLiteral(" для ") + name,
                   s_.actor());
        tx.commit();
    } catch (const UserError &e) {
        throw UserError(QStringLiteral("Табель не закрыт! Ошибка при закрытии табеля подразделения ") + name
                        + QStringLiteral(": \n") + e.text());
    } catch (const DbError &e) {
        throw UserError(QStringLiteral("Табель не закрыт! Ошибка при закрытии табеля подразделения ") + name
                        + QStringLiteral(": \n") + e.text());
    }
    ui.inform(fill ? QStringLiteral("Табель закрыт. На период с ") + first.toShortDate() + QStringLiteral(" по ")
                         + monthEnd.toShortDate() + QStringLiteral(" выполнено автоматическое заполнение.")
                   : QStringLiteral("Табель полностью рассчитан и закрыт."));
    return true;
}

} // namespace tabu::timesheet
