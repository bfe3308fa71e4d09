/*
 * Serves the administration of stored monthly timesheets from two databases. Timesheet tables are
 * read and changed through s_.timesheet, and department and personnel names come from s_.vorta.
 * The listing methods read rows into TimesheetInfo through the shared column list and infoOf, then
 * add department names with one lookup per distinct department. reopen and deleteOld check the
 * keeper's right, ask through Interaction, and only then run their changes and a protocol record
 * in one transaction, so a No answer leaves the tables untouched. The keeper's workDepartments
 * scope filters the list and guards reopening and the deletion of one department.
 */
#include "timesheet/calccontrol.h"

#include "access/departments.h"
#include "base/collator.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "timesheet/calclock.h"
#include "timesheet/departmentday.h"
#include "xlsx/reportpath.h"
#include "xlsx/rulang.h"
#include "xlsx/writer.h"

#include <QCollator>

#include <algorithm>
#include <map>
#include <set>

namespace tabu::timesheet {

namespace {

// infoOf reads these columns by position. Column 8 is 1 only when the timesheet has no diary row
// whose Correct is null or other than '1', and 0 otherwise. Every caller appends its own where
// clause after the trailing space.
const QString kTimesheetColumns = QStringLiteral(
    "select t.CODE, t.DEPARTMENT_ID, t.MON, t.LastCalc, t.Nickname, t.STATUS_ID, t.CloseDate, t.NicknameClose, "
    "case when exists (select 1 from TABU_ERRDIARY e where e.COD_TS=t.CODE and (e.Correct is null or "
    "e.Correct<>'1')) then 0 else 1 end "
    "from TABU_TIMESHEET t ");

// Lower-cased Russian month name from RusMonth plus the year, such as "март 2024". The protocol
// texts and the readiness header use it.
QString periodText(Moment month)
{
    return RusMonth(month.month()).toLower() + u' ' + QString::number(month.year());
}

// "января 2024" / "март 2024", as the period fields of the deletion window show them.
QString monthYear(Moment m, bool genitive)
{
    // The genitive form follows "с" in the deletion question ("с января 2024г."), and the
    // nominative form follows "по".
    const QString name = genitive ? xlsx::monthNameGenitive(xlsx::Lang::Russian, m.month())
                                  : xlsx::monthName(xlsx::Lang::Russian, m.month());
    return name.toLower() + u' ' + QString::number(m.year());
}

// A keeper whose workDepartments is the literal "ALL" reaches every department. Otherwise
// core::scopeCodes parses the text, and the department must be one of the resulting codes.
bool inScope(const core::Session &s, int dep)
{
    const QString &work = s.keeper.workDepartments;
    return work == u"ALL" || core::scopeCodes(work).contains(dep);
}

} // namespace

// Each LockOrder maps to a fixed clause, so no caller text reaches the SQL. The second column of
// each clause breaks ties.
QString lockOrderClause(LockOrder o)
{
    switch (o) {
    case LockOrder::Department:
        return QStringLiteral("order by DEPARTMENT_ID, DATE_START");
    case LockOrder::Start:
        return QStringLiteral("order by DATE_START, WorkDay");
    case LockOrder::Day:
        return QStringLiteral("order by WorkDay, DATE_START");
    case LockOrder::Nick:
        return QStringLiteral("order by NickName, WorkDay");
    }
    // Reached only for a value outside the enum. It matches the Day order, which is the default of
    // locks().
    return QStringLiteral("order by WorkDay, DATE_START");
}

// Returns an empty name when the code has no DEPARTMENT row, and callers store that empty name as
// it is.
QString CalcControlService::departmentName(int dep)
{
    db::Query q(*s_.vorta, QStringLiteral("select NAME from DEPARTMENT where CODE=:pDep"));
    q.bind(QStringLiteral(":pDep"), dep).exec();
    return q.next() ? q.text(0) : QString();
}

// Reads the columns by position, as kTimesheetColumns lists them. A null MON becomes a default
// Moment, STATUS_ID 1 means closed, and the computed column 8 sets allProcessed.
TimesheetInfo CalcControlService::infoOf(const db::Query &q)
{
    TimesheetInfo i;
    i.code = int(q.integer(0));
    i.department = int(q.integer(1));
    i.month = q.moment(2).value_or(Moment());
    i.lastCalc = q.moment(3);
    i.nick = q.text(4);
    i.closed = q.integer(5) == 1;
    i.closeDate = q.moment(6);
    i.nickClose = q.text(7);
    i.allProcessed = q.integer(8) == 1;
    return i;
}

std::vector<TimesheetInfo> CalcControlService::timesheets(Moment from, Moment to, std::optional<int> department)
{
    // Both bounds are compared at the start of the day, so a timesheet is included when its MON
    // lies in [from, to].
    QString sql = kTimesheetColumns + QStringLiteral("where t.MON>=:pd1 and t.MON<=:pd2");
    if (department)
        sql += QStringLiteral(" and t.DEPARTMENT_ID=:pDep");
    db::Query q(*s_.timesheet, sql);
    q.bind(QStringLiteral(":pd1"), from.startOfDay()).bind(QStringLiteral(":pd2"), to.startOfDay());
    if (department)
        q.bind(QStringLiteral(":pDep"), *department);
    q.exec();
    std::vector<TimesheetInfo> out;
    std::map<int, QString> names;
    while (q.next()) {
        TimesheetInfo i = infoOf(q);
        // Rows outside the keeper's scope are dropped before any department name is looked up.
        if (!inScope(s_, i.department))
            continue;
        out.push_back(std::move(i));
    }
    // names caches one DEPARTMENT query per distinct department, so twelve months of one
    // department cost a single lookup.
    for (TimesheetInfo &i : out) {
        auto it = names.find(i.department);
        if (it == names.end())
            it = names.emplace(i.department, departmentName(i.department)).first;
        i.departmentName = it->second;
    }
    const QCollator coll = russianCollator();
    // Orders by month first, then by department name under the Russian collator, which follows the
    // alphabet rather than code points. stable_sort keeps the database order for rows equal in
    // both.
    std::stable_sort(out.begin(), out.end(), [&](const TimesheetInfo &a, const TimesheetInfo &b) {
        if (a.month != b.month)
            return a.month < b.month;
        return coll.compare(a.departmentName, b.departmentName) < 0;
    });
    return out;
}

// Returns nullopt when no header has this code. Unlike timesheets(), this method applies no scope
// filter.
std::optional<TimesheetInfo> CalcControlService::timesheet(int code)
{
    db::Query q(*s_.timesheet, kTimesheetColumns + QStringLiteral("where t.CODE=:pcod"));
    q.bind(QStringLiteral(":pcod"), code).exec();
    if (!q.next())
        return std::nullopt;
    TimesheetInfo i = infoOf(q);
    i.departmentName = departmentName(i.department);
    return i;
}

std::optional<TimesheetInfo> CalcControlService::timesheetOf(int department, Moment month)
{
    db::Query q(*s_.timesheet, kTimesheetColumns + QStringLiteral("where t.DEPARTMENT_ID=:pDep and t.MON=:pmon"));
    // monthOf turns the given date into its month's first day, which is the form MON is matched
    // in.
    q.bind(QStringLiteral(":pDep"), department).bind(QStringLiteral(":pmon"), monthOf(month)).exec();
    if (!q.next())
        return std::nullopt;
    TimesheetInfo i = infoOf(q);
    i.departmentName = departmentName(i.department);
    return i;
}

bool CalcControlService::close(int department, Moment month, Interaction &ui)
{
    // Only the right is checked here. Everything else, including any questions and messages, is
    // left to DepartmentDayService::closeMonth.
    if (!canControl())
        throw DayRefusal(DayRefusal::NoRight, QStringLiteral("Недостаточно прав для контроля расчета табелей!"));
    return DepartmentDayService(s_).closeMonth(department, month, ui);
}

bool CalcControlService::reopen(int code, Interaction &ui)
{
    if (!canReopen())
        throw DayRefusal(DayRefusal::NoRight,
                         QStringLiteral("Открыть закрытый табель может только старший табельщик!"));
    // The header is reloaded, so the scope and the closed state are checked against the stored
    // row.
    const std::optional<TimesheetInfo> t = timesheet(code);
    if (!t)
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель не найден!"));
    if (!inScope(s_, t->department))
        throw DayRefusal(DayRefusal::NoRight,
                         QStringLiteral("Подразделение не входит в список подразделений табельщика!"));
    // An open timesheet is reported to the user rather than thrown, and the method returns false.
    if (!t->closed) {
        ui.inform(QStringLiteral("Табель не закрыт."));
        return false;
    }
    if (!ui.confirm(QStringLiteral("Вы действительно хотите открыть закрытый табель?\rЭту операцию разрешено выполнять "
                                   "только в экстренных случаях.")))
        return false;
    // Setting status 0 with a null CloseDate and NicknameClose clears what closing stored. The
    // update and the protocol record commit together at tx.commit().
    db::Database &db = *s_.timesheet;
    db::Transaction tx(db);
    db::Query(db, QStringLiteral("update TABU_TIMESHEET set STATUS_ID=:pSt, CloseDate=:pDt, NicknameClose=:pOper "
                                 "where CODE=:pcod"))
        .bind(QStringLiteral(":pSt"), 0)
        .bind(QStringLiteral(":pDt"), std::optional<Moment>())
        .bindNull(QStringLiteral(":pOper"))
        .bind(QStringLiteral(":pcod"), code)
        .exec();
    core::Protocol(db, *s_.clock)
        .write(core::event::kTimesheetOpen, QStringLiteral("Открытие табеля"),
               QStringLiteral("Табель за ") + periodText(t->month) + QStringLiteral(" для ") + t->departmentName,
               s_.actor(), QString());
    tx.commit();
    return true;
}

std::vector<ReadyDay> CalcControlService::readiness(int code)
{
    // Collects the ErrDay numbers that still have an unprocessed diary error. These are compared
    // below with the day of the month of each stored date.
    std::set<int> open;
    {
        db::Query q(*s_.timesheet, QStringLiteral("select distinct ErrDay from TABU_ERRDIARY where COD_TS=:pCod and "
                                                  "(Correct is null or Correct<>'1')"));
        q.bind(QStringLiteral(":pCod"), code).exec();
        while (q.next())
            open.insert(int(q.integer(0)));
    }
    // Produces one ReadyDay per distinct stored date, in date order. For example, with open = {3,
    // 17}, the 17th gets allProcessed false and the workbook shows "Нет" for it.
    db::Query q(*s_.timesheet, QStringLiteral("select distinct DAT from TABU_TSHEETDAYS where COD_TS=:pCd order by DAT"));
    q.bind(QStringLiteral(":pCd"), code).exec();
    std::vector<ReadyDay> out;
    while (q.next()) {
        // A null DAT becomes a default Moment, and the time of day is dropped before the day of
        // the month is taken.
        const Moment d = q.moment(0).value_or(Moment()).startOfDay();
        out.push_back({d, !open.contains(d.day())});
    }
    return out;
}

ReadinessHeader CalcControlService::readinessHeader(int code)
{
    const std::optional<TimesheetInfo> t = timesheet(code);
    if (!t)
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель не найден!"));
    ReadinessHeader h;
    h.department = t->departmentName;
    h.period = QStringLiteral("Табель за ") + periodText(t->month);
    // For a timesheet never calculated, the text ends right after the dash.
    h.lastCalc = QStringLiteral("Последняя рассчитанная дата - ") + (t->lastCalc ? t->lastCalc->toShortDate() : QString());
    return h;
}

xlsx::Workbook CalcControlService::readinessWorkbook(const ReadinessHeader &h, const std::vector<ReadyDay> &days)
{
    xlsx::Workbook book;
    xlsx::Sheet &sh = book.addSheet(QStringLiteral("Лист1"));
    const xlsx::Style bold = xlsx::Style().setBold();
    // The title rows go in A1, A2, A4 and A5, leaving A3 and A6 blank. The table header is in row
    // 7, and the days start on the row below it.
    sh.set(xlsx::CellRef("A1"), QStringLiteral("Готовность табеля по дням"), bold);
    sh.set(xlsx::CellRef("A2"), h.department, bold);
    sh.set(xlsx::CellRef("A4"), h.period, bold);
    sh.set(xlsx::CellRef("A5"), h.lastCalc, bold);
    const xlsx::Style grid =
        xlsx::Style().setBorders(xlsx::Border::Thin).setAlign(xlsx::HAlign::Center, xlsx::VAlign::Center);
    const xlsx::Style head = xlsx::Style(grid).setBold().setWrap();
    sh.set(xlsx::CellRef("A7"), QStringLiteral("Дата"), head);
    sh.set(xlsx::CellRef("B7"), QStringLiteral("Все ошибки обработаны"), head);
    int row = 7; // zero-based row 7 is the worksheet's row 8
    for (const ReadyDay &d : days) {
        sh.set(row, 0, d.day.toString(u"dd.MM.yyyy"), grid);
        sh.set(row, 1, d.allProcessed ? QStringLiteral("Да") : QStringLiteral("Нет"), grid);
        ++row;
    }
    // Column widths for the date column and the yes/no column.
    sh.setColumnWidth(0, 14);
    sh.setColumnWidth(1, 16);
    return book;
}

QString CalcControlService::writeReadiness(int code, Interaction &ui, const QString &path, bool force)
{
    // The workbook is built before a path is chosen, so an unknown code throws NotFound from
    // readinessHeader before any file is touched.
    const xlsx::Workbook book = readinessWorkbook(readinessHeader(code), readiness(code));
    QString target = path;
    if (target.isEmpty()) {
        const std::optional<TimesheetInfo> t = timesheet(code);
        // The default name is "Готовность табеля <department> <MM.yyyy>". simplified() collapses
        // the spaces left when the timesheet is not found, and DelForbidSimbol is handed to
        // reportPath as the filter for the name.
        const QString base = QStringLiteral("Готовность табеля ") + (t ? t->departmentName : QString()) + u' '
                             + (t ? t->month.toString(u"MM.yyyy") : QString());
        target = xlsx::reportPath(s_.outputFolder(), base.simplified(), QStringLiteral("xlsx"), &DelForbidSimbol);
    }
    OutputFileOptions options;
    options.protectedFiles = s_.protectedFiles();
    options.replace = force;
    // The standard output name skips the replace check. For any other path, mayWriteOutputFile
    // decides, with force passed as options.replace, and a refusal returns an empty path.
    if (target != QString::fromUtf16(kStandardOutputName) && !mayWriteOutputFile(target, options, ui))
        return {};
    xlsx::writeWorkbook(book, target, options);
    return target;
}

bool CalcControlService::rangeHoldsToday(Moment firstMonth, Moment lastMonth) const
{
    // Today comes from the session clock, not the server. For example, months January to March
    // with today on 31 March give first 1 Jan and lastDay 31 Mar, so the result is true.
    const Moment today = s_.clock->now().startOfDay();
    const Moment first = monthOf(firstMonth);
    const Moment lastDay = monthOf(lastMonth).addMonths(1).addDays(-1);
    return first <= today && today <= lastDay;
}

std::optional<DeletedTimesheets> CalcControlService::deleteOld(const OldTimesheets &c, Interaction &ui)
{
    if (!canDelete())
        throw UserError(QStringLiteral("Недостаточно прав для удаления табелей!"));
    // All implies department mode. Mode::None takes the employee branch, as Employee does.
    const bool all = c.mode == OldTimesheets::Mode::All;
    const bool depMode = c.mode == OldTimesheets::Mode::Department || all;
    // The checks run in this order and throw at the first failure, before any question is asked.
    if (all && s_.keeper.workDepartments != u"ALL")
        throw UserError(QStringLiteral("Подразделение не входит в список подразделений табельщика!"));
    if (depMode && !all && !c.department)
        throw UserError(QStringLiteral("Укажите подразделение!"));
    if (!depMode && !c.userId)
        throw UserError(QStringLiteral("Укажите сотрудника!"));
    if (!c.firstMonth || !c.lastMonth)
        throw UserError(QStringLiteral("Задайте период!"));
    const Moment first = monthOf(*c.firstMonth), last = monthOf(*c.lastMonth);
    if (first > last)
        throw UserError(QStringLiteral("Некорректный период!"));
    if (depMode && !all && !inScope(s_, *c.department))
        throw UserError(QStringLiteral("Подразделение не входит в список подразделений табельщика!"));

    // The first question is asked only when today lies in the range. A No ends with nullopt and
    // nothing deleted.
    if (rangeHoldsToday(first, last)
        && !ui.confirm(QStringLiteral("Период удаляемых табелей захватывает текущий месяц. Продолжить удаление?")))
        return std::nullopt;

    // what becomes the confirmation text, and it is also the protocol text after clipping to 255
    // characters.
    QString what;
    if (all) {
        what = QStringLiteral("табели всех подразделений");
    } else if (depMode) {
        what = QStringLiteral("табель подразделения \"") + departmentName(*c.department) + u'"';
        if (c.withChildren)
            what += QStringLiteral(", включая вложенные,");
    } else {
        // An unknown user id leaves the name empty, but the question is still asked.
        db::Query q(*s_.vorta, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pID"));
        q.bind(QStringLiteral(":pID"), *c.userId).exec();
        what = QStringLiteral("табель сотрудника ") + (q.next() ? core::joinName(q.text(0), q.text(1), q.text(2)) : QString());
    }
    what += QStringLiteral(" за период с ") + monthYear(first, true) + QStringLiteral("г. по ") + monthYear(last, false)
            + QStringLiteral("г.");
    if (!ui.confirm(QStringLiteral("Удалить ") + what + QStringLiteral(" ?")))
        return std::nullopt;

    db::Database &db = *s_.timesheet;
    DeletedTimesheets res;
    // The last day of the last month, used only as the upper date bound in the employee branch.
    const Moment lastDay = last.addMonths(1).addDays(-1);
    db::Transaction tx(db);
    // Department mode removes whole timesheets, one department and month at a time.
    if (depMode) {
        QList<int> deps;
        if (all) {
            // With All, the departments are those that have a timesheet in the range, read from
            // the timesheet database rather than from the structure tree.
            db::Query q(db, QStringLiteral("select distinct DEPARTMENT_ID from TABU_TIMESHEET where MON>=:pD1 and "
                                           "MON<=:pD2"));
            q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
            while (q.next())
                deps << int(q.integer(0));
        } else if (c.withChildren) {
            // With children, the department list comes from the structure tree loaded from the
            // vorta database.
            deps = access::StructureTree::load(*s_.vorta, false).descendants(*c.department);
        } else {
            deps << *c.department;
        }
        for (int dep : deps) {
            // Steps month by month from the first month. For example, Nov 2023 to Feb 2024 gives
            // four header lookups per department; a month with no header is skipped.
            for (Moment m = first; m <= last; m = m.addMonths(1)) {
                db::Query q(db, QStringLiteral("select CODE from TABU_TIMESHEET where MON=:pdat and DEPARTMENT_ID=:pDep"));
                q.bind(QStringLiteral(":pdat"), m).bind(QStringLiteral(":pDep"), dep).exec();
                if (!q.next())
                    continue;
                const int code = int(q.integer(0));
                // The select is finished before the deletes run on the same database.
                q.finish();
                // The days and errors of a timesheet go with its header.
                for (const auto &[table, counter] :
                     {std::pair{QStringLiteral("TABU_TSHEETDAYS"), &res.days},
                      std::pair{QStringLiteral("TABU_ERRDIARY"), &res.errors}}) {
                    db::Query d(db, QStringLiteral("delete from ") + table + QStringLiteral(" where COD_TS=:pcod"));
                    d.bind(QStringLiteral(":pcod"), code).exec();
                    *counter += int(d.rowsAffected());
                }
                // The header goes last, after its days and errors, and is counted in
                // res.timesheets.
                db::Query d(db, QStringLiteral("delete from TABU_TIMESHEET where CODE=:pcod"));
                d.bind(QStringLiteral(":pcod"), code).exec();
                res.timesheets += int(d.rowsAffected());
            }
        }
    } else {
        // Employee mode keeps the headers. It deletes this user's diary rows in timesheets whose
        // month lies in the range, then the user's stored days dated from first to lastDay.
        db::Query e(db, QStringLiteral("delete from TABU_ERRDIARY where USER_ID=:pID and COD_TS in (select CODE from "
                                       "TABU_TIMESHEET where MON>=:pD1 and MON<=:pD2)"));
        e.bind(QStringLiteral(":pID"), *c.userId)
            .bind(QStringLiteral(":pD1"), first)
            .bind(QStringLiteral(":pD2"), lastDay)
            .exec();
        res.errors = int(e.rowsAffected());
        db::Query d(db, QStringLiteral("delete from TABU_TSHEETDAYS where USER_ID=:pID and DAT>=:pD1 and DAT<=:pD2"));
        d.bind(QStringLiteral(":pID"), *c.userId)
            .bind(QStringLiteral(":pD1"), first)
            .bind(QStringLiteral(":pD2"), lastDay)
            .exec();
        res.days = int(d.rowsAffected());
    }
    // One protocol record covers the whole deletion and commits together with the deletes.
    core::Protocol(db, *s_.clock)
        .write(core::event::kTimesheetDelete, QStringLiteral("Удаление табеля"), Clip(what, 255), s_.actor(),
               QString());
    tx.commit();
    return res;
}

std::optional<Moment> CalcControlService::firstStoredMonth()
{
    // min over an empty table is null, which gives nullopt.
    db::Query q(*s_.timesheet, QStringLiteral("select min(MON) from TABU_TIMESHEET"));
    q.exec();
    if (!q.next() || q.isNull(0))
        return std::nullopt;
    return q.moment(0);
}

std::vector<LockRow> CalcControlService::locks(LockOrder order)
{
    // A null start or work day becomes a default Moment. Department names are cached per
    // department, as in timesheets().
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, DEPARTMENT_ID, DATE_START, WorkDay, NickName from "
                                              "TABU_TSHEETINWORK ")
                                   + lockOrderClause(order));
    q.exec();
    std::vector<LockRow> out;
    while (q.next())
        out.push_back({int(q.integer(0)), int(q.integer(1)), QString(), q.moment(2).value_or(Moment()),
                       q.moment(3).value_or(Moment()), q.text(4)});
    std::map<int, QString> names;
    for (LockRow &r : out) {
        auto it = names.find(r.department);
        if (it == names.end())
            it = names.emplace(r.department, departmentName(r.department)).first;
        r.departmentName = it->second;
    }
    return out;
}

bool CalcControlService::deleteLock(int code, Interaction &ui)
{
    if (!canManageLocks())
        throw UserError(QStringLiteral("Недостаточно прав для удаления блокировки расчета!"));
    if (!ui.confirm(QStringLiteral("Удалить запись?")))
        return false;
    // Removes the row by its code alone, whoever holds it and however old it is. No transaction is
    // opened and no protocol record is written.
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_TSHEETINWORK where CODE=:pcod"))
        .bind(QStringLiteral(":pcod"), code)
        .exec();
    return true;
}

std::optional<Moment> CalcControlService::lastCalcDate(int department, Moment month)
{
    // Both a missing timesheet and a never-calculated one return nullopt.
    db::Query q(*s_.timesheet,
                QStringLiteral("select CODE, LastCalc from TABU_TIMESHEET where DEPARTMENT_ID=:pDep and MON=:pDNPer"));
    q.bind(QStringLiteral(":pDep"), department).bind(QStringLiteral(":pDNPer"), monthOf(month)).exec();
    if (!q.next())
        return std::nullopt;
    return q.moment(1);
}

std::optional<ParamsCheck> checkTimesheetParams(std::optional<int> department, std::optional<Moment> month,
                                                std::optional<Moment> date)
{
    // A code of zero or below counts as no department. Department and month failures are warnings;
    // the date failures are errors.
    if (!department || *department <= 0)
        return ParamsCheck{QStringLiteral("Не выбран отдел!"), Interaction::Level::Warning};
    if (!month)
        return ParamsCheck{QStringLiteral("Не указан месяц!"), Interaction::Level::Warning};
    if (!date)
        return ParamsCheck{QStringLiteral("Не указана дата!"), Interaction::Level::Error};
    const Moment first = monthOf(*month);
    const Moment last = first.addMonths(1).addDays(-1);
    // For example, month March 2024 accepts 1 to 31 March and refuses 1 April.
    if (date->startOfDay() < first || date->startOfDay() > last)
        return ParamsCheck{QStringLiteral("Дата выходит за границы периода!"), Interaction::Level::Error};
    return std::nullopt;
}

} // namespace tabu::timesheet
