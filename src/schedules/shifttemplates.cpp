/*
 * Reads and edits schedule templates, their shifts and each shift's numbered cycle days in the
 * timesheet database. The reads check the view right and the edits check the edit right before
 * touching the tables. Saving a shift resizes its cycle to the shift's period through fitDays.
 * Shift and day edits set changed_, and finish turns a series of them into one protocol entry and
 * clears the flag. Deletions refuse any template or shift still named by stored schedule headers
 * or days.
 */
#include "schedules/shifttemplates.h"

#include "base/collator.h"
#include "base/errors.h"
#include "core/protocol.h"
#include "db/generator.h"

#include <algorithm>

namespace tabu::schedules {

namespace {

const QString kDayColumns = QStringLiteral("TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4");

// An absent time counts as midnight of the zero date.
Moment timeAt(const db::Query &q, int i)
{
    return q.moment(i).value_or(Moment::zero());
}

template <class T>
void sortByName(std::vector<T> &rows)
{
    const QCollator c = russianCollator();
    // stable_sort keeps the query's row order for names that compare equal.
    std::stable_sort(rows.begin(), rows.end(), [&](const T &a, const T &b) { return c.compare(a.name, b.name) < 0; });
}

} // namespace

void ShiftTemplateService::requireEdit() const
{
    if (!canEdit())
        throw UserError(kNoEditRight);
}

void ShiftTemplateService::requireView() const
{
    if (!canView())
        throw UserError(kNoViewRight);
}

std::vector<ScheduleTemplate> ShiftTemplateService::templates()
{
    requireView();
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_K, Continual from TABU_SHABL"));
    q.exec();
    std::vector<ScheduleTemplate> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1), q.text(2) == u"1"});
    sortByName(out);
    return out;
}

std::optional<ScheduleTemplate> ShiftTemplateService::findTemplate(int code)
{
    requireView();
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM_K, Continual from TABU_SHABL where CODE = :pCode"));
    q.bind(QStringLiteral(":pCode"), code).exec();
    // An unknown code gives nullopt rather than an error.
    if (!q.next())
        return std::nullopt;
    return ScheduleTemplate{int(q.integer(0)), q.text(1), q.text(2) == u"1"};
}

std::vector<Shift> ShiftTemplateService::shifts(int templateCode)
{
    requireView();
    db::Query q(
        *s_.timesheet,
        QStringLiteral("select CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven from TABU_SMENA where COD_SH = :pSh"));
    q.bind(QStringLiteral(":pSh"), templateCode).exec();
    std::vector<Shift> out;
    while (q.next()) {
        Shift s;
        s.code = int(q.integer(0));
        s.templateCode = int(q.integer(1));
        s.name = q.text(2);
        // A NULL PERIOD leaves period empty; build treats that as a one-day cycle.
        if (!q.isNull(3))
            s.period = int(q.integer(3));
        // The night and evening flags are true only for the value 1.
        s.countNight = q.integer(4) == 1;
        s.countEvening = q.integer(5) == 1;
        out.push_back(s);
    }
    sortByName(out);
    return out;
}

std::vector<ShiftDay> ShiftTemplateService::days(int shiftCode)
{
    requireView();
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, COD_SMEN, NPP, ") + kDayColumns
                                   + QStringLiteral(" from TABU_SH_FIELD where COD_SMEN = :pSm order by NPP"));
    q.bind(QStringLiteral(":pSm"), shiftCode).exec();
    std::vector<ShiftDay> out;
    while (q.next()) {
        ShiftDay d;
        d.code = int(q.integer(0));
        d.shiftCode = int(q.integer(1));
        d.npp = int(q.integer(2));
        // Columns 3 to 9 follow kDayColumns order. NULL times become midnight of the zero date, so
        // a row with no times reads as a day off.
        d.times = {timeAt(q, 3), timeAt(q, 4), timeAt(q, 5), timeAt(q, 6), timeAt(q, 7), timeAt(q, 8), timeAt(q, 9)};
        out.push_back(d);
    }
    return out;
}

int ShiftTemplateService::saveTemplate(const ScheduleTemplate &t)
{
    requireEdit();
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    int code = t.code;
    const QString flag = t.continual ? QStringLiteral("1") : QStringLiteral("0");
    // Code 0 means a new template. It gets a generator code, a protocol entry and a first shift
    // through saveShift, all before this call's commit.
    if (code == 0) {
        code = db::GetGenValue(db, QStringLiteral("TABU_GEN_SHABL"));
        db::Query(db,
                  QStringLiteral("insert into TABU_SHABL (CODE, NAIM_K, Continual) values (:pCode, :pName, :pCont)"))
            .bind(QStringLiteral(":pCode"), code)
            .bindText(QStringLiteral(":pName"), t.name, kTemplateNameLen)
            .bind(QStringLiteral(":pCont"), flag)
            .exec();
        core::Protocol(db, *s_.clock)
            .write(core::event::kTemplateEdit, QStringLiteral("Ввод шаблона рабочего графика"), t.name, s_.actor());
        Shift first;
        first.templateCode = code;
        first.name = kFirstShiftName;
        // saveShift checks that the template exists, which the insert above satisfies. It also
        // sets changed_, so a later finish logs a template change as well.
        saveShift(first);
    } else {
        db::Query q(db,
                    QStringLiteral("update TABU_SHABL set NAIM_K = :pName, Continual = :pCont where CODE = :pCode"));
        q.bind(QStringLiteral(":pCode"), code)
            .bindText(QStringLiteral(":pName"), t.name, kTemplateNameLen)
            .bind(QStringLiteral(":pCont"), flag)
            .exec();
        // Updating an unknown code throws; renaming an existing template writes no protocol entry
        // here.
        if (q.rowsAffected() == 0)
            throw UserError(QStringLiteral("Шаблон не найден!"));
    }
    tr.commit();
    return code;
}

// column is used only when it equals one of the fixed column names, and only then is it put into
// the SQL. COD_SHABL is looked for in headers and days, COD_SMEN only in days, and a table that
// does not exist is skipped.
bool ShiftTemplateService::usedByStoredSchedules(const QString &column, int code)
{
    // Stored schedule headers name their template; stored days name template and shift.
    struct Use {
        const char16_t *table, *column;
    };
    static const Use uses[] = {
        {u"TABU_GRAPHS", u"COD_SHABL"}, {u"TABU_TIMETABLE", u"COD_SHABL"}, {u"TABU_TIMETABLE", u"COD_SMEN"}};
    db::Database &db = *s_.timesheet;
    for (const Use &u : uses) {
        const QString table = QString::fromUtf16(u.table);
        if (column != QString::fromUtf16(u.column) || !db.tableExists(table))
            continue;
        db::Query q(db, QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + column
                            + QStringLiteral(" = :pCode limit 1"));
        // Any row found is enough; the first hit ends the search.
        if (q.bind(QStringLiteral(":pCode"), code).scalar().isValid())
            return true;
    }
    return false;
}

bool ShiftTemplateService::deleteTemplate(int code, Interaction &ui)
{
    requireEdit();
    // The user is asked before the transaction opens and before the template is looked up, so
    // declining touches nothing.
    if (!ui.confirm(QStringLiteral("Удалить запись?")))
        return false;
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    const auto t = findTemplate(code);
    // A template that is already gone returns false without a message and without a commit.
    if (!t)
        return false;
    // A template named in stored schedules, directly or through any of its shifts, is kept, with a
    // message instead of an error.
    if (usedByStoredSchedules(QStringLiteral("COD_SHABL"), code)) {
        tr.rollback();
        ui.inform(kTemplateInUse);
        return false;
    }
    for (const Shift &s : shifts(code)) {
        if (usedByStoredSchedules(QStringLiteral("COD_SMEN"), s.code)) {
            tr.rollback();
            ui.inform(kTemplateInUse);
            return false;
        }
    }
    // Rows go children first: cycle days, then shifts, then the template.
    db::Query(db,
              QStringLiteral(
                  "delete from TABU_SH_FIELD where COD_SMEN in (select CODE from TABU_SMENA where COD_SH = :pCode)"))
        .bind(QStringLiteral(":pCode"), code)
        .exec();
    db::Query(db, QStringLiteral("delete from TABU_SMENA where COD_SH = :pCode"))
        .bind(QStringLiteral(":pCode"), code)
        .exec();
    db::Query(db, QStringLiteral("delete from TABU_SHABL where CODE = :pCode"))
        .bind(QStringLiteral(":pCode"), code)
        .exec();
    // The protocol uses the name read before the delete.
    core::Protocol(db, *s_.clock)
        .write(core::event::kTemplateDelete, QStringLiteral("Удаление шаблона рабочего графика"), t->name, s_.actor());
    tr.commit();
    return true;
}

int ShiftTemplateService::saveShift(const Shift &shift)
{
    requireEdit();
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    // An absent or non-positive period is stored as 1, and the cycle is fitted to the same value.
    const int period = shift.period && *shift.period > 0 ? *shift.period : 1;
    int code = shift.code;
    if (code == 0) {
        // templateCode is used only for a new shift, which needs an existing template; an update
        // leaves COD_SH as stored.
        if (!db::Query(db, QStringLiteral("select 1 from TABU_SHABL where CODE = :pSh"))
                 .bind(QStringLiteral(":pSh"), shift.templateCode)
                 .scalar()
                 .isValid())
            throw UserError(QStringLiteral("Шаблон не найден!"));
        code = db::GetGenValue(db, QStringLiteral("TABU_GEN_SMEN"));
        db::Query(db, QStringLiteral("insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven)"
                                     " values (:pCode, :pSh, :pName, :pPeriod, :pNight, :pEven)"))
            .bind(QStringLiteral(":pCode"), code)
            .bind(QStringLiteral(":pSh"), shift.templateCode)
            .bindText(QStringLiteral(":pName"), shift.name, kShiftNameLen)
            .bind(QStringLiteral(":pPeriod"), period)
            .bind(QStringLiteral(":pNight"), shift.countNight ? 1 : 0)
            .bind(QStringLiteral(":pEven"), shift.countEvening ? 1 : 0)
            .exec();
    } else {
        db::Query q(db, QStringLiteral("update TABU_SMENA set NAIM_K = :pName, PERIOD = :pPeriod, TNight = :pNight,"
                                       " TEven = :pEven where CODE = :pCode"));
        q.bind(QStringLiteral(":pCode"), code)
            .bindText(QStringLiteral(":pName"), shift.name, kShiftNameLen)
            .bind(QStringLiteral(":pPeriod"), period)
            .bind(QStringLiteral(":pNight"), shift.countNight ? 1 : 0)
            .bind(QStringLiteral(":pEven"), shift.countEvening ? 1 : 0)
            .exec();
        if (q.rowsAffected() == 0)
            throw UserError(QStringLiteral("Смена не найдена!"));
    }
    // Runs inside the same transaction, so the shift row and its day count change together.
    fitDays(code, period);
    tr.commit();
    // changed_ is set only after a successful commit.
    changed_ = true;
    return code;
}

// Example: growing a cycle from 3 to 5 days adds rows with NPP 4 and 5, and shrinking from 5 to 3
// deletes every row after the first three by NPP. New rows get no times, which days() reads as
// days off. New NPPs continue after the highest existing one, not after the count, so gaps in NPP
// remain.
void ShiftTemplateService::fitDays(int shiftCode, int period)
{
    db::Database &db = *s_.timesheet;
    // Surplus days go from the end of the cycle.
    db::Query(db, QStringLiteral("delete from TABU_SH_FIELD where COD_SMEN = :pSm and CODE not in ("
                                 "select CODE from TABU_SH_FIELD where COD_SMEN = :pSm order by NPP limit :pN)"))
        .bind(QStringLiteral(":pSm"), shiftCode)
        .bind(QStringLiteral(":pN"), period)
        .exec();
    db::Query count(db,
                    QStringLiteral("select count(*), coalesce(max(NPP), 0) from TABU_SH_FIELD where COD_SMEN = :pSm"));
    count.bind(QStringLiteral(":pSm"), shiftCode).exec();
    count.next();
    int have = int(count.integer(0));
    int next = int(count.integer(1)) + 1;
    // The count query is finished before the inserts start.
    count.finish();
    db::Query add(db, QStringLiteral("insert into TABU_SH_FIELD (COD_SMEN, NPP) values (:pSm, :pNpp)"));
    for (; have < period; ++have, ++next)
        add.bind(QStringLiteral(":pSm"), shiftCode).bind(QStringLiteral(":pNpp"), next).exec();
}

void ShiftTemplateService::deleteShift(int code)
{
    requireEdit();
    // The usage check runs before the transaction, and cycle days are removed before the shift
    // row.
    if (usedByStoredSchedules(QStringLiteral("COD_SMEN"), code))
        throw UserError(kShiftInUse);
    db::Database &db = *s_.timesheet;
    db::Transaction tr(db);
    db::Query(db, QStringLiteral("delete from TABU_SH_FIELD where COD_SMEN = :pCode"))
        .bind(QStringLiteral(":pCode"), code)
        .exec();
    db::Query(db, QStringLiteral("delete from TABU_SMENA where CODE = :pCode"))
        .bind(QStringLiteral(":pCode"), code)
        .exec();
    tr.commit();
    changed_ = true;
}

// Has no right check or transaction of its own; saveDay and copyForward supply both. An unknown
// day code throws.
void ShiftTemplateService::writeDay(int dayCode, const ShiftDayTimes &t)
{
    db::Query q(
        *s_.timesheet,
        QStringLiteral("update TABU_SH_FIELD set TIME_I = :pI, TIME_OUT = :pOut, TIME_ALL = :pAll, TIME_DIN1 = :pD1,"
                       " TIME_DIN2 = :pD2, TIME_DIN3 = :pD3, TIME_DIN4 = :pD4 where CODE = :pCode"));
    q.bind(QStringLiteral(":pI"), t.start)
        .bind(QStringLiteral(":pOut"), t.end)
        .bind(QStringLiteral(":pAll"), t.all)
        .bind(QStringLiteral(":pD1"), t.din1)
        .bind(QStringLiteral(":pD2"), t.din2)
        .bind(QStringLiteral(":pD3"), t.din3)
        .bind(QStringLiteral(":pD4"), t.din4)
        .bind(QStringLiteral(":pCode"), dayCode)
        .exec();
    if (q.rowsAffected() == 0)
        throw UserError(QStringLiteral("День смены не найден!"));
}

ShiftDayTimes ShiftTemplateService::saveDay(int dayCode, const ShiftDayTimes &times)
{
    requireEdit();
    // The day is stored in normalised form, and that form is returned so the caller can show what
    // was saved.
    const ShiftDayTimes t = normalisedDay(times);
    db::Transaction tr(*s_.timesheet);
    writeDay(dayCode, t);
    tr.commit();
    changed_ = true;
    return t;
}

int ShiftTemplateService::copyForward(int shiftCode, int npp, int count)
{
    requireEdit();
    // A count outside 0 to kMaxCopyDays throws; 0 copies nothing.
    if (count < 0 || count > kMaxCopyDays)
        throw UserError(QStringLiteral("Количество дней должно быть от 0 до %1!").arg(kMaxCopyDays));
    const std::vector<ShiftDay> all = days(shiftCode);
    const auto src = std::find_if(all.begin(), all.end(), [&](const ShiftDay &d) { return d.npp == npp; });
    if (src == all.end())
        throw UserError(QStringLiteral("День смены не найден!"));
    const ShiftDayTimes t = normalisedDay(src->times);
    db::Transaction tr(*s_.timesheet);
    int written = 0;
    // Copies to the days that follow the source in NPP order and stops at the end of the cycle.
    // Example: in a 7-day cycle, npp 5 with count 10 writes days 6 and 7 and returns 2.
    for (auto it = src + 1; it != all.end() && written < count; ++it, ++written)
        writeDay(it->code, t);
    tr.commit();
    // changed_ stays as it was when nothing was written.
    if (written > 0)
        changed_ = true;
    return written;
}

void ShiftTemplateService::finish(const QString &currentTemplateName)
{
    // Nothing is logged without a change since the last finish; the template name is the caller's
    // and is not looked up.
    if (!changed_)
        return;
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kTemplateEdit, QStringLiteral("Изменение шаблона рабочего графика"), currentTemplateName,
               s_.actor());
    changed_ = false;
}

} // namespace tabu::schedules
