/*
 * Drives schedule construction through a per-session scratch table, TABU_BUFER, keyed by the
 * session id. Each editing call (fill, shift, multiply, saveRow) reads all scratch rows into a
 * date-keyed sequence, changes them with helper functions, and store rewrites the whole scratch
 * set. save checks that the sequence is complete, resolves the target employees, and storeFor
 * replaces their month headers (TABU_GRAPHS) and days (TABU_TIMETABLE) by copying from the scratch
 * rows in one transaction. The file also provides list and caption helpers and a read of one
 * stored month.
 */
#include "schedules/construction.h"

#include "base/collator.h"
#include "base/errors.h"
#include "base/helpers.h"
#include "core/departmenttree.h"
#include "core/protocol.h"
#include "core/timekeepers.h"
#include "schedules/calendar.h"

#include <algorithm>
#include <set>

namespace tabu::schedules {

namespace {

// Column order shared by the scratch table and TABU_TIMETABLE selects; readDay reads its indices
// 0..9 in this order.
const QString kBufColumns = QStringLiteral(
    "DAT, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4, "
    "COD_SMEN, COD_SHABL");

// Genitive month names, indexed by month minus one, used in year-mode captions such as "начиная с
// марта".
const QString kGenitive[12] = {QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
                               QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
                               QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
                               QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};

// Null times become Moment::zero(), so a ScheduleDay never holds an empty time. Columns 8 and 9
// are read as integers.
ScheduleDay readDay(const db::Query &q, int first)
{
    const auto m = [&](int i) { return q.moment(first + i).value_or(Moment::zero()); };
    ScheduleDay d;
    d.date = m(0);
    d.start = m(1);
    d.end = m(2);
    d.all = m(3);
    d.din1 = m(4);
    d.din2 = m(5);
    d.din3 = m(6);
    d.din4 = m(7);
    d.shiftCode = int(q.integer(first + 8));
    d.templateCode = int(q.integer(first + 9));
    return d;
}

// A stable sort by the Russian collator, so items with equal names keep the order the query
// returned.
void sortByName(std::vector<NamedItem> &items)
{
    const QCollator c = russianCollator();
    std::stable_sort(items.begin(), items.end(),
                     [&](const NamedItem &a, const NamedItem &b) { return c.compare(a.name, b.name) < 0; });
}

} // namespace

QString monthLabel(Moment month)
{
    return RusMonth(month.month()) + u' ' + QString::number(month.year()) + QStringLiteral(" г.");
}

// The dialect supplies the lock statement. An empty string means the dialect has none, and then
// nothing is executed.
void lockScheduleSaves(db::Database &db)
{
    const QString lock = db.dialect().exclusiveLock(kScheduleSaveLock);
    if (!lock.isEmpty())
        db.exec(lock);
}

QString constructionCaption(const ConstructionSetup &st, const QString &targetName, const QString &brigadeName)
{
    QString c = QStringLiteral("Построение рабочего графика на ");
    // Month mode names one month. Year mode names the year and, from the second month on, the
    // month the build starts with; month 1 adds nothing.
    if (!st.yearMode) {
        c += RusMonth(st.month) + u' ' + QString::number(st.year) + QStringLiteral("г.  ");
    } else {
        c += QString::number(st.year) + QStringLiteral("г. ");
        if (st.month > 1)
            c += QStringLiteral("начиная с ") + kGenitive[st.month - 1] + QStringLiteral(".  ");
    }
    switch (st.target.kind) {
    case ConstructionTarget::Kind::Employee:
        c += QStringLiteral("Сотрудник: ") + targetName;
        break;
    case ConstructionTarget::Kind::Group:
        c += QStringLiteral("Группа: ") + targetName;
        break;
    case ConstructionTarget::Kind::Department:
    case ConstructionTarget::Kind::Brigade:
        c += QStringLiteral("Подразделение: ") + targetName;
        // Department and brigade targets share the department name; a brigade adds its own name
        // after it.
        if (st.target.kind == ConstructionTarget::Kind::Brigade)
            c += QStringLiteral(" Бригада: ") + brigadeName;
        if (st.target.nested)
            c += QStringLiteral(" (включая вложенные)");
        break;
    }
    return c;
}

QString editCaption(const QString &label, const QString &fullName)
{
    return QStringLiteral("Редактирование рабочего графика на ") + label + QStringLiteral("  Сотрудник: ") + fullName;
}

// Reserves `count` consecutive values in one statement: it inserts the key or adds count to its
// VGEN and returns the new value. For example, VGEN at 100 with count 5 returns 105, so the block
// is 101..105; a new key returns 5, so the block is 1..5. The key is trimmed, upper-cased and
// bound as text of length 30.
int drawGenValues(db::Database &db, const QString &key, int count)
{
    db::Query q(db, QStringLiteral("insert into TABU_GEN (NGEN, VGEN) values (:pKey, :pN) "
                                   "on conflict (NGEN) do update set VGEN = TABU_GEN.VGEN + :pN "
                                   "returning VGEN"));
    q.bindText(QStringLiteral(":pKey"), key.trimmed().toUpper(), 30).bind(QStringLiteral(":pN"), count);
    const QVariant v = q.scalar();
    if (!v.isValid())
        throw DbError(QStringLiteral("Генератор ") + key + QStringLiteral(" не выдал значение"));
    return v.toInt() - count + 1;
}

ConstructionService::ConstructionService(core::Session &session, ConstructionSetup setup)
    : s_(session), setup_(std::move(setup))
{
    // A department with a brigade, or a group or an employee, is never taken with its sub-tree.
    if (setup_.target.kind != ConstructionTarget::Kind::Department)
        setup_.target.nested = false;
}

void ConstructionService::requireEdit() const
{
    if (!canEdit())
        throw UserError(kNoScheduleEditRight);
}

bool ConstructionService::departmentInScope(int department) const
{
    // Anything other than "ALL" is parsed as a list of codes, and the department must appear in
    // it.
    const QString &work = s_.keeper.workDepartments;
    // The list already holds every descendant of the departments given to the timekeeper.
    return work == u"ALL" || core::scopeCodes(work).contains(department);
}

void ConstructionService::requireTargetInScope() const
{
    const ConstructionTarget &t = setup_.target;
    const bool byDepartment = t.kind == ConstructionTarget::Kind::Department || t.kind == ConstructionTarget::Kind::Brigade;
    // The check applies only to department and brigade targets, and it is skipped when editing an
    // existing header (editHeader > 0).
    if (byDepartment && setup_.editHeader <= 0 && !departmentInScope(t.id))
        throw UserError(kDepartmentOutOfScope);
}

// ---------------------------------------------------------------- lists

std::vector<ScheduleTemplate> ConstructionService::templates()
{
    return ShiftTemplateService(s_, ShiftTemplateService::Use::Picker).templates();
}

std::vector<BuildShift> ConstructionService::shifts(int templateCode)
{
    ShiftTemplateService t(s_, ShiftTemplateService::Use::Picker);
    std::vector<BuildShift> out;
    for (const Shift &sh : t.shifts(templateCode))
        out.push_back({sh.code, sh.name, sh.period.value_or(1), t.days(sh.code)});
    return out;
}

std::vector<NamedItem> ConstructionService::brigades(int department)
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, KOD, NAIM from TABU_BRIGTAB where DEPARTMENT_ID = :pDep"));
    q.bind(QStringLiteral(":pDep"), department).exec();
    std::vector<NamedItem> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1) + QStringLiteral("  ") + q.text(2)});
    sortByName(out);
    return out;
}

std::vector<NamedItem> ConstructionService::groups()
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM from TABU_CLIGROUP"));
    q.exec();
    std::vector<NamedItem> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.text(1)});
    sortByName(out);
    return out;
}

std::vector<NamedItem> ConstructionService::activeEmployees()
{
    db::Query q(*s_.timesheet, QStringLiteral("select USER_ID, F_NAME, S_NAME, M_NAME from TABU_PERSONNEL"
                                              " where CLI_KIND is null or CLI_KIND <> :pFire"));
    q.bind(QStringLiteral(":pFire"), s_.params.dismissedUserType).exec();
    std::vector<NamedItem> out;
    while (q.next())
        out.push_back({int(q.integer(0)), QStringList{q.text(1), q.text(2), q.text(3)}.join(u' ').trimmed()});
    sortByName(out);
    return out;
}

QString ConstructionService::departmentName(int department)
{
    db::Query q(*s_.vorta, QStringLiteral("select NAME from DEPARTMENT where CODE = :pDep"));
    return q.bind(QStringLiteral(":pDep"), department).scalar().toString();
}

QString ConstructionService::employeeName(int userId)
{
    // The directory's copy, else the access-control database's own record.
    for (db::Database *db : {s_.timesheet, s_.vorta}) {
        // Either database pointer may be null, and a null one is skipped. If neither has the
        // person, the numeric id is returned as the name.
        if (!db)
            continue;
        db::Query q(*db, db == s_.timesheet
                             ? QStringLiteral("select F_NAME, S_NAME, M_NAME from TABU_PERSONNEL where USER_ID = :pU")
                             : QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID = :pU"));
        q.bind(QStringLiteral(":pU"), userId).exec();
        if (q.next())
            return QStringList{q.text(0), q.text(1), q.text(2)}.join(u' ').simplified();
    }
    return QString::number(userId);
}

QString ConstructionService::groupName(int group)
{
    return db::Query(*s_.timesheet, QStringLiteral("select NAIM from TABU_CLIGROUP where CODE = :pG"))
        .bind(QStringLiteral(":pG"), group)
        .scalar()
        .toString();
}

std::optional<std::pair<NamedItem, int>> ConstructionService::brigade(int code)
{
    db::Query q(*s_.timesheet, QStringLiteral("select KOD, NAIM, DEPARTMENT_ID from TABU_BRIGTAB where CODE = :pC"));
    q.bind(QStringLiteral(":pC"), code).exec();
    if (!q.next())
        return std::nullopt;
    // Returns the brigade's display name together with its department code; it is nullopt when the
    // code matches no row.
    return std::pair{NamedItem{code, q.text(0) + QStringLiteral("  ") + q.text(1)}, int(q.integer(2))};
}

QString ConstructionService::defaultCaption()
{
    const ConstructionTarget &t = setup_.target;
    QString name, brigadeName;
    switch (t.kind) {
    case ConstructionTarget::Kind::Employee:
        name = employeeName(t.id);
        break;
    case ConstructionTarget::Kind::Group:
        name = groupName(t.id);
        break;
    case ConstructionTarget::Kind::Brigade:
        // An unknown brigade leaves its name empty. The brigade case then falls through so that
        // the department name is filled too.
        if (const auto b = brigade(t.brigade))
            brigadeName = b->first.name;
        [[fallthrough]];
    case ConstructionTarget::Kind::Department:
        name = departmentName(t.id);
        break;
    }
    return constructionCaption(setup_, name, brigadeName);
}

std::optional<StoredMonth> readStoredMonth(core::Session &s, int userId, Moment month)
{
    // Either right G or right E is enough to read.
    if (!s.keeper.hasRight(u'G') && !s.keeper.hasRight(u'E'))
        throw UserError(QStringLiteral("Недостаточно прав для просмотра рабочих графиков!"));
    db::Query h(*s.timesheet, QStringLiteral("select g.CODE, g.COD_SHABL, t.NAIM_K from TABU_GRAPHS g"
                                             " left join TABU_SHABL t on t.CODE = g.COD_SHABL"
                                             " where g.USER_ID = :pU and g.MON = :pMon"));
    h.bind(QStringLiteral(":pU"), userId).bind(QStringLiteral(":pMon"), month.startOfMonth()).exec();
    // A month with no header gives nullopt; a header with no days gives an empty days list.
    if (!h.next())
        return std::nullopt;
    StoredMonth m;
    m.header = int(h.integer(0));
    m.templateCode = int(h.integer(1));
    m.templateName = h.text(2);
    db::Query q(*s.timesheet, QStringLiteral("select ") + kBufColumns
                                  + QStringLiteral(", (select NAIM_K from TABU_SMENA where CODE = COD_SMEN)"
                                                   " from TABU_TIMETABLE where COD_GRAF = :pGr order by DAT"));
    q.bind(QStringLiteral(":pGr"), m.header).exec();
    while (q.next()) {
        m.days.push_back(readDay(q, 0));
        // Column 10 is the shift's short name. It is stored per shift code, so repeated codes just
        // overwrite the same entry.
        if (!q.isNull(10))
            m.shiftNames[m.days.back().shiftCode] = q.text(10);
    }
    return m;
}

std::vector<core::DepartmentNode> ConstructionService::departmentTree()
{
    // "ALL" gives every department; an empty list gives none.
    const bool all = s_.keeper.workDepartments == u"ALL";
    // "ALL" passes an empty code list with the all flag set; any other value passes its parsed
    // codes.
    return core::buildDepartmentTree(*s_.vorta, all, all ? QList<int>{} : core::scopeCodes(s_.keeper.workDepartments),
                                     s_.fullDepartmentNames);
}

bool ConstructionService::zeroOnHolidaysRemembered() const
{
    // Reads back the choice that fill stores; without an ini, or with any other value, the result
    // is false.
    return s_.ini && s_.ini->readString(kScheduleIniSection, kZeroOnHolidayKey) == u"Да";
}

// ---------------------------------------------------------------- scratch area

DaySequence ConstructionService::rows()
{
    db::Query q(*s_.timesheet, QStringLiteral("select ") + kBufColumns
                                   + QStringLiteral(" from TABU_BUFER where U_ID = :pUID order by DAT"));
    q.bind(QStringLiteral(":pUID"), s_.sessionId).exec();
    DaySequence seq;
    while (q.next()) {
        const ScheduleDay d = readDay(q, 0);
        seq[d.date.dayNumber()] = d;
    }
    return seq;
}

// Replaces the session's whole scratch set: it deletes first, then bulk-inserts every day of seq
// inside one transaction. The column list must match the order of the add() calls.
void ConstructionService::store(const DaySequence &seq)
{
    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    db::Query(db, QStringLiteral("delete from TABU_BUFER where U_ID = :pUID"))
        .bind(QStringLiteral(":pUID"), s_.sessionId)
        .exec();
    db::BulkInsert ins(db, QStringLiteral("TABU_BUFER"),
                       {QStringLiteral("U_ID"), QStringLiteral("DAT"), QStringLiteral("TIME_I"),
                        QStringLiteral("TIME_OUT"), QStringLiteral("TIME_ALL"), QStringLiteral("TIME_DIN1"),
                        QStringLiteral("TIME_DIN2"), QStringLiteral("TIME_DIN3"), QStringLiteral("TIME_DIN4"),
                        QStringLiteral("COD_SMEN"), QStringLiteral("COD_SHABL")});
    for (const auto &[key, d] : seq) {
        ins.add(s_.sessionId)
            .add(d.date)
            .add(d.start)
            .add(d.end)
            .add(d.all)
            .add(d.din1)
            .add(d.din2)
            .add(d.din3)
            .add(d.din4)
            .add(d.shiftCode)
            .add(d.templateCode);
        ins.endRow();
    }
    ins.flush();
    t.commit();
}

// Loads a stored month's days into the scratch area, replacing whatever the session held.
void ConstructionService::loadStored(int headerCode)
{
    requireEdit();
    db::Query q(*s_.timesheet, QStringLiteral("select ") + kBufColumns
                                   + QStringLiteral(" from TABU_TIMETABLE where COD_GRAF = :pGr order by DAT"));
    q.bind(QStringLiteral(":pGr"), headerCode).exec();
    DaySequence seq;
    while (q.next()) {
        const ScheduleDay d = readDay(q, 0);
        seq[d.date.dayNumber()] = d;
    }
    store(seq);
}

bool ConstructionService::fill(const FillRequest &request, Interaction &ui)
{
    requireEdit();
    requireTargetInScope();
    // The holiday choice is remembered before checkFill runs, so it is kept even when the fill is
    // refused.
    if (s_.ini) {
        s_.ini->writeString(kScheduleIniSection, kZeroOnHolidayKey,
                            request.zeroOnHolidays ? QStringLiteral("Да") : QStringLiteral("Нет"));
        s_.ini->save();
    }
    if (const auto problem = checkFill(request)) {
        if (problem->warning)
            ui.warn(problem->text);
        else
            ui.error(problem->text);
        return false;
    }
    // facts is declared before the lambda that captures it by reference and outlives fillSequence.
    // Without zeroOnHolidays, holiday stays empty and no calendar is read.
    const Period p = period();
    std::function<bool(Moment)> holiday;
    CalendarFacts facts;
    if (request.zeroOnHolidays) {
        facts = CalendarService(s_).facts(p.first, p.last);
        holiday = [&facts](Moment d) { return facts.isCalendarDayOff(d); };
    }
    DaySequence seq = rows();
    fillSequence(seq, p, request, holiday);
    store(seq);
    return true;
}

void ConstructionService::shift(int days, bool forward, int templateCode, int shiftCode)
{
    requireEdit();
    // A non-positive count is a no-op; larger counts are capped at kMaxShiftDays.
    if (days <= 0)
        return;
    DaySequence seq = rows();
    shiftSequence(seq, period(), std::min(days, kMaxShiftDays), forward, templateCode, shiftCode);
    store(seq);
}

void ConstructionService::multiply(Moment date, int count)
{
    requireEdit();
    // Same pattern as shift: nothing happens for count ≤ 0, and the count is capped at
    // kMaxMultiplyDays.
    if (count <= 0)
        return;
    DaySequence seq = rows();
    multiplyRow(seq, period(), date, std::min(count, kMaxMultiplyDays));
    store(seq);
}

ScheduleDay ConstructionService::saveRow(const ScheduleDay &row)
{
    requireEdit();
    const ScheduleDay n = normalisedRow(row);
    // The normalised date is what gets checked and used as the key, so the stored row replaces any
    // day with that date.
    if (!period().contains(n.date))
        throw UserError(QStringLiteral("Дата ") + n.date.toShortDate() + QStringLiteral(" вне периода графика!"));
    DaySequence seq = rows();
    seq[n.date.dayNumber()] = n;
    store(seq);
    return n;
}

void ConstructionService::deleteRow(Moment date)
{
    requireEdit();
    // Deletes directly without rewriting the set; startOfDay matches the date as the scratch rows
    // store it.
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_BUFER where U_ID = :pUID and DAT = :pDat"))
        .bind(QStringLiteral(":pUID"), s_.sessionId)
        .bind(QStringLiteral(":pDat"), date.startOfDay())
        .exec();
}

void ConstructionService::clear()
{
    // Empties the session's scratch rows without an edit-right check.
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_BUFER where U_ID = :pUID"))
        .bind(QStringLiteral(":pUID"), s_.sessionId)
        .exec();
}

// ---------------------------------------------------------------- storing

std::vector<int> ConstructionService::targetEmployees()
{
    // Returns the target's user ids in first-seen order; `seen` drops the repeats that overlapping
    // queries return.
    const Period p = period();
    std::vector<int> out;
    std::set<int> seen;
    const auto take = [&](db::Query &q) {
        while (q.next()) {
            const int id = int(q.integer(0));
            if (seen.insert(id).second)
                out.push_back(id);
        }
    };
    const ConstructionTarget &t = setup_.target;
    // When editing a stored month for a known employee, only that employee is targeted, whatever
    // the target kind.
    if (setup_.editHeader > 0 && setup_.editEmployee > 0)
        return {setup_.editEmployee};
    switch (t.kind) {
    case ConstructionTarget::Kind::Employee:
        out.push_back(t.id);
        break;
    case ConstructionTarget::Kind::Group: {
        db::Query q(*s_.timesheet,
                    QStringLiteral("select USER_ID from TABU_CLIINGR where COD_GR = :pGr order by USER_ID"));
        q.bind(QStringLiteral(":pGr"), t.id).exec();
        take(q);
        break;
    }
    case ConstructionTarget::Kind::Brigade: {
        // Members whose membership overlaps the period at all, ordered by when they joined.
        db::Query q(*s_.timesheet,
                    QStringLiteral("select USER_ID from TABU_CLIINBRIG where COD_BRIG = :pBr"
                                   " and DATE_START <= :pLast and (DATE_END is null or DATE_END >= :pFirst)"
                                   " order by DATE_START, CODE"));
        q.bind(QStringLiteral(":pBr"), t.brigade)
            .bind(QStringLiteral(":pFirst"), p.first)
            .bind(QStringLiteral(":pLast"), p.last)
            .exec();
        take(q);
        break;
    }
    case ConstructionTarget::Kind::Department: {
        // nested selects kMaxNestedLevels of sub-departments, otherwise depth 0. The history query
        // is re-run for each department, and a person found in several departments keeps the first
        // position.
        const std::vector<int> departments = departmentSubtree(*s_.vorta, t.id, t.nested ? kMaxNestedLevels : 0);
        // Everyone who belonged to the department on some day of the period, leavers too.
        db::Query q(*s_.vorta,
                    QStringLiteral("select USER_ID, min(DATE_START) from PERS_HISTORY where DEPARTMENT_ID = :pDep"
                                   " and DATE_START <= :pLast and (DATE_END is null or DATE_END >= :pFirst)"
                                   " group by USER_ID order by 2, 1"));
        for (int dep : departments) {
            q.bind(QStringLiteral(":pDep"), dep)
                .bind(QStringLiteral(":pFirst"), p.first)
                .bind(QStringLiteral(":pLast"), p.last)
                .exec();
            take(q);
        }
        break;
    }
    }
    return out;
}

// Every check, including confirmation, open grid and completeness, returns before anything is
// written; the only writes happen inside the transaction that follows.
SaveOutcome ConstructionService::save(int templateCode, Interaction &ui, bool gridOpen)
{
    requireEdit();
    requireTargetInScope();
    if (templateCode == 0) {
        ui.error(kNoTemplate);
        return SaveOutcome::NoTemplate;
    }
    const QString caption = setup_.caption;
    // The prompt reuses the caption from " на" onward, giving "Сохранить график на … ?"; a caption
    // without it gives just "Сохранить график ?".
    const int on = caption.indexOf(QStringLiteral(" на"));
    if (!ui.confirm(QStringLiteral("Сохранить график") + (on >= 0 ? caption.mid(on) : QString())
                    + QStringLiteral(" ?")))
        return SaveOutcome::Cancelled;
    if (!gridOpen)
        return SaveOutcome::Closed;
    DaySequence seq = rows();
    const Completeness c = checkComplete(seq, period());
    if (!c.complete()) {
        ui.warn(c.message());
        return SaveOutcome::Incomplete;
    }
    // Days adjusted by the completeness check go into the sequence, and the scratch area is
    // rewritten only when there are any, so storeFor copies the adjusted values.
    for (const ScheduleDay &d : c.changed)
        seq[d.date.dayNumber()] = d;
    const std::vector<int> employees = targetEmployees();

    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    if (!c.changed.empty())
        store(seq);
    storeFor(employees, templateCode);
    core::Protocol(db, *s_.clock)
        .write(core::event::kScheduleChange, QStringLiteral("Изменение рабочего графика"), caption, s_.actor());
    t.commit();
    return SaveOutcome::Saved;
}

void ConstructionService::storeFor(const std::vector<int> &employees, int templateCode)
{
    db::Database &db = *s_.timesheet;
    // Saves of the same months take turns: the second one replaces what the first stored.
    lockScheduleSaves(db);

    const Period p = period();
    const auto pUid = QStringLiteral(":pUID");
    const QString copyDays = QStringLiteral(
        "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_OUT, TIME_DIN1, TIME_DIN2, TIME_DIN3,"
        " TIME_DIN4, COD_SMEN, COD_SHABL)\n"
        "select g.CODE, b.DAT, b.TIME_I, b.TIME_ALL, b.TIME_OUT, b.TIME_DIN1, b.TIME_DIN2, b.TIME_DIN3, b.TIME_DIN4,"
        " b.COD_SMEN, b.COD_SHABL\n"
        "from TABU_GRAPHS g, TABU_BUFER b\n"
        "where g.CODE between :pC1 and :pC2 and g.MON = :pMon and b.U_ID = :pUID and b.DAT >= :pMon and b.DAT < "
        ":pNext");

    // Editing a single month whose header still exists: the template is updated, the days are
    // replaced by the scratch rows of the period, and the method returns. If the update hits no
    // row, the full path below runs.
    if (setup_.editHeader > 0 && !setup_.yearMode) {
        // The stored month keeps its header; its days are replaced. A header removed
        // meanwhile is stored anew below.
        db::Query up(db, QStringLiteral("update TABU_GRAPHS set COD_SHABL = :pSh where CODE = :pGr"));
        up.bind(QStringLiteral(":pSh"), templateCode).bind(QStringLiteral(":pGr"), setup_.editHeader).exec();
        if (up.rowsAffected() > 0) {
            db::Query(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF = :pGr"))
                .bind(QStringLiteral(":pGr"), setup_.editHeader)
                .exec();
            db::Query(db,
                      QStringLiteral("insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_ALL, TIME_OUT, TIME_DIN1,"
                                     " TIME_DIN2, TIME_DIN3, TIME_DIN4, COD_SMEN, COD_SHABL)\n"
                                     "select :pGr, DAT, TIME_I, TIME_ALL, TIME_OUT, TIME_DIN1, TIME_DIN2, TIME_DIN3,"
                                     " TIME_DIN4, COD_SMEN, COD_SHABL\nfrom TABU_BUFER where U_ID = :pUID"
                                     " and DAT >= :pFirst and DAT <= :pLast"))
                .bind(QStringLiteral(":pGr"), setup_.editHeader)
                .bind(pUid, s_.sessionId)
                .bind(QStringLiteral(":pFirst"), p.first)
                .bind(QStringLiteral(":pLast"), p.last)
                .exec();
            return;
        }
    }
    if (employees.empty())
        return;

    // One entry per month from p.first to p.last, stepping a month at a time. The copy below
    // compares these moments with both MON and the scratch dates.
    std::vector<Moment> months;
    for (Moment m = p.first; m <= p.last; m = m.addMonths(1))
        months.push_back(m);
    const Moment lastMonth = months.back();

    // The months' old headers go with their days.
    db::Query delDays(db, QStringLiteral("delete from TABU_TIMETABLE where COD_GRAF in (select CODE from TABU_GRAPHS"
                                         " where USER_ID = :pU and MON >= :pM1 and MON <= :pM2)"));
    db::Query delHeaders(db,
                         QStringLiteral("delete from TABU_GRAPHS where USER_ID = :pU and MON >= :pM1 and MON <= :pM2"));
    // Days are deleted before their headers because the days select their headers through
    // COD_GRAF.
    for (int u : employees) {
        for (db::Query *q : {&delDays, &delHeaders})
            q->bind(QStringLiteral(":pU"), u)
                .bind(QStringLiteral(":pM1"), p.first)
                .bind(QStringLiteral(":pM2"), lastMonth)
                .exec();
    }

    // New headers, their codes drawn as one block from the generator.
    const int total = int(employees.size() * months.size());
    const int first = drawGenValues(db, QStringLiteral("TABU_GEN_GR"), total);
    db::BulkInsert headers(
        db, QStringLiteral("TABU_GRAPHS"),
        {QStringLiteral("CODE"), QStringLiteral("USER_ID"), QStringLiteral("MON"), QStringLiteral("COD_SHABL")});
    int code = first;
    for (int u : employees) {
        for (Moment m : months) {
            headers.add(code++).add(u).add(m).add(templateCode);
            headers.endRow();
        }
    }
    headers.flush();

    // Each month's days are copied from the scratch area under all its new headers at once.
    db::Query copy(db, copyDays);
    // The code range together with MON picks the month's new headers, and the cross join copies
    // that month's scratch days under every one of them in a single insert.
    for (Moment m : months) {
        copy.bind(QStringLiteral(":pC1"), first)
            .bind(QStringLiteral(":pC2"), first + total - 1)
            .bind(QStringLiteral(":pMon"), m)
            .bind(pUid, s_.sessionId)
            .bind(QStringLiteral(":pNext"), m.addMonths(1))
            .exec();
    }
}

} // namespace tabu::schedules
