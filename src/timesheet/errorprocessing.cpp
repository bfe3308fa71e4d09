/*
 * Reads and updates the error diary of one employee's day in a department timesheet. It also lists
 * the day's errors and door events for the error window, and it marks errors processed or corrects
 * the day. Every change first checks the calculation right ("C"). A correction also checks the
 * register's own right letter and requires the timesheet to be open. Only then does storeLocked
 * take the calculation lock, run the optional register edit, recalculate the employee, write the
 * protocol record and mark all the day's errors inside one transaction.
 */
#include "timesheet/errorprocessing.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "access/procedures.h"
#include "core/protocol.h"
#include "db/database.h"
#include "timesheet/calclock.h"

namespace tabu::timesheet {

namespace {

// Refusal text shared by requireProcess for a missing calculation right.
const QString kNoProcessRight = QStringLiteral("Вы не имеете прав на изменение табеля!");

// Refusal text for each register when its own right is missing. An out-of-range enum value falls
// through to an empty string.
QString registerRefusal(RegisterEdit r)
{
    switch (r) {
    case RegisterEdit::PlannedDay:
        return QStringLiteral("Недостаточно прав для изменения рабочих графиков!");
    case RegisterEdit::LeavePass:
        return QStringLiteral("Недостаточно прав для оформления увольнительных!");
    case RegisterEdit::Overtime:
        return QStringLiteral("Недостаточно прав для оформления сверхурочных!");
    case RegisterEdit::Absence:
        return QStringLiteral("Недостаточно прав для ввода отсутствий по уважительным причинам!");
    }
    return {};
}

} // namespace

// Right letter checked against the keeper's rights by canEdit and editAndRecalculate. An
// out-of-range value gives '\0'.
QChar registerRight(RegisterEdit r)
{
    switch (r) {
    case RegisterEdit::PlannedDay:
        return u'E';
    case RegisterEdit::LeavePass:
        return u'L';
    case RegisterEdit::Overtime:
        return u'Y';
    case RegisterEdit::Absence:
        return u'B';
    }
    return u'\0';
}

// Event code 7 has a trailing space, so its label is five characters like the code 8 label. Codes
// 9 and 10 appear only when doorEvents is asked for permissions. Any other code gives an empty
// label.
QString doorEventKind(int event)
{
    switch (event) {
    case 7:
        return QStringLiteral("вход ");
    case 8:
        return QStringLiteral("выход");
    case 9:
        return QStringLiteral("разр.вход");
    case 10:
        return QStringLiteral("разр.выход");
    case 166:
        return QStringLiteral("въезд");
    case 167:
        return QStringLiteral("выезд");
    }
    return {};
}

// Example: {"a","b","c","d"} gives first "a    b" and second "c    d    ". A single text fills
// only first, and an empty list gives two empty strings.
std::pair<QString, QString> errorLines(const QStringList &texts)
{
    QString first, second;
    if (!texts.isEmpty())
        first = texts[0];
    if (texts.size() > 1)
        first += QStringLiteral("    ") + texts[1];
    for (qsizetype i = 2; i < texts.size(); ++i)
        second += texts[i] + QStringLiteral("    ");
    return {first, second};
}

void ErrorProcessingService::requireProcess() const
{
    if (!canProcess())
        throw DayRefusal(DayRefusal::NoRight, kNoProcessRight);
}

// Only the first STATUS_ID row is read. A missing row refuses with NotFound, status 1 refuses with
// Closed, and any other status lets the change go on.
void ErrorProcessingService::requireOpen(const ErrorDay &d) const
{
    db::Query q(*s_.timesheet, QStringLiteral("select STATUS_ID from TABU_TIMESHEET where CODE=:pcod"));
    q.bind(QStringLiteral(":pcod"), d.codTab).exec();
    if (!q.next())
        throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Табель за этот день не рассчитан!"));
    if (q.integer(0) == 1)
        throw DayRefusal(DayRefusal::Closed, QStringLiteral("Табель закрыт! Изменения запрещены."));
}

QStringList ErrorProcessingService::employeeErrors(const ErrorDay &d) const
{
    // ErrDay holds the day of the month, so it is compared with d.day.day(). Ordering by CODE
    // keeps the errors in the order they were written.
    db::Query q(*s_.timesheet, QStringLiteral("select COMM from TABU_ERRDIARY where COD_TS=:pcod and USER_ID=:pID "
                                              "and ErrDay=:pday order by CODE"));
    q.bind(QStringLiteral(":pcod"), d.codTab)
        .bind(QStringLiteral(":pID"), d.userId)
        .bind(QStringLiteral(":pday"), d.day.day())
        .exec();
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

std::optional<EmployeeRows> ErrorProcessingService::storedDay(const ErrorDay &d) const
{
    // Returns the first stored row of this user. The row is moved out of the temporary vector,
    // which lives until the loop ends.
    for (EmployeeRows &r : readStoredDay(*s_.timesheet, d.codTab, d.day.startOfDay()))
        if (r.userId == d.userId)
            return std::move(r);
    return std::nullopt;
}

QString ErrorProcessingService::caption(const ErrorDay &d) const
{
    return QStringLiteral("Табель за ") + d.day.toShortDate() + QStringLiteral(" для отдела \"")
           + DepartmentDayService(s_).departmentName(d.department) + u'"';
}

QString ErrorProcessingService::protocolObject(const ErrorDay &d, const QString &fio, const QString &nErr) const
{
    // The object text of the protocol record is clipped to 255 characters.
    return Clip(caption(d) + QStringLiteral(". Ошибка: ") + fio + u' ' + nErr, 255);
}

// Example: a plan of 08:00–17:00 gives 00:00–21:00. A plan starting at 02:00 starts the span at
// 22:00 the day before. Equal start and end, as on a day off, end the span at the next 00:00.
EventInterval ErrorProcessingService::eventInterval(const ErrorDay &d, const std::optional<EmployeeRows> &stored) const
{
    const Moment day = d.day.startOfDay();
    if (!stored)
        return {day, day.addDays(2)};
    const Moment start = stored->plan.in;
    const Moment end = stored->plan.out;
    const Moment from = std::min(day, start - Duration::hours(4));
    const Moment to = start == end ? day.addDays(1) : end + Duration::hours(4);
    return {from, to};
}

int ErrorProcessingService::contourOf(const ErrorDay &d) const
{
    db::Database &v = *s_.vorta;
    const Moment day = d.day.startOfDay();
    // Takes the newest post overlapping the day, by DATE_START and then CODE, so overlapping
    // history rows resolve to one.
    db::Query post(v, QStringLiteral("select PROFESSION_ID from PERS_HISTORY where USER_ID=:pID and DEPARTMENT_ID=:pDep "
                                     "and DATE_START<=:pd2 and (DATE_END is null or DATE_END>=:pd1) "
                                     "order by DATE_START desc, CODE desc"));
    post.bind(QStringLiteral(":pID"), d.userId)
        .bind(QStringLiteral(":pDep"), d.department)
        .bind(QStringLiteral(":pd1"), day)
        .bind(QStringLiteral(":pd2"), day)
        .exec();
    // A null post, or a post whose state has no contour, falls back to the department's COD_KONT.
    // That value counts only when it is above zero; otherwise the result is -1.
    if (post.next() && !post.isNull(0)) {
        const access::DefState st = access::SqlProcedures(v).FindDefState(d.department, int(post.integer(0)));
        if (st.hasContour())
            return *st.cdKont;
    }
    db::Query dep(v, QStringLiteral("select COD_KONT from DEPARTMENT where CODE=:pDep"));
    dep.bind(QStringLiteral(":pDep"), d.department).exec();
    if (dep.next() && !dep.isNull(0) && dep.integer(0) > 0)
        return int(dep.integer(0));
    return -1;
}

std::vector<ErrorDoorEvent> ErrorProcessingService::doorEvents(const ErrorDay &d, int contour, const EventInterval &span,
                                                               bool permissions) const
{
    db::Database &v = *s_.vorta;
    const Moment day = d.day.startOfDay();
    // The cards of the day itself, whatever span is listed.
    const access::UserCards cards = access::SqlProcedures(v).FindUserCard(
        day, day + Duration::hours(23) + Duration::minutes(59) + Duration::seconds(59) + Duration::ms(59), d.userId);
    // Without a first card the query is not run and the list is empty.
    if (cards.card1 == 0)
        return {};
    // Only these two fixed literals are placed into the SQL text. Everything else is bound.
    const QString kinds = permissions ? QStringLiteral("(7,8,9,10,166,167)") : QStringLiteral("(7,8,166,167)");
    db::Query q(v, QStringLiteral("select N, DT, EV_N, POBJ_N, CLI_N, POBJ_TEXT from LOGTAB where "
                                  "((CLI_N=:pC1) or (CLI_N=:pC2)) and (EV_N in ")
                       + kinds
                       + QStringLiteral(") and (DT>=:pD1) and (DT<=:pD2) and (POBJ_N in (select SNS_N from "
                                        "TABU_D_IN_KONT where COD_KONT=:pKont)) order by DT, N"));
    q.bind(QStringLiteral(":pC1"), cards.card1)
        .bind(QStringLiteral(":pC2"), cards.card2 ? cards.card2 : -1)
        .bind(QStringLiteral(":pD1"), span.from)
        .bind(QStringLiteral(":pD2"), span.to)
        .bind(QStringLiteral(":pKont"), contour)
        .exec();
    std::vector<ErrorDoorEvent> out;
    while (q.next()) {
        ErrorDoorEvent e;
        // A row without a time gets a default Moment rather than being dropped.
        e.at = q.moment(1).value_or(Moment());
        e.event = int(q.integer(2));
        e.kind = doorEventKind(e.event);
        e.door = q.text(5);
        out.push_back(std::move(e));
    }
    return out;
}

// The value is written as the text "1" or "0", the same form markAll uses.
void ErrorProcessingService::markRow(int codTab, int code, bool processed)
{
    requireProcess();
    db::Query(*s_.timesheet, QStringLiteral("update TABU_ERRDIARY set Correct=:pc where CODE=:pcode and COD_TS=:pcod"))
        .bind(QStringLiteral(":pc"), processed ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral(":pcode"), code)
        .bind(QStringLiteral(":pcod"), codTab)
        .exec();
}

// markAll has no rights check of its own. Both of its callers run requireProcess first.
void ErrorProcessingService::markAll(const ErrorDay &d)
{
    db::Query(*s_.timesheet, QStringLiteral("update TABU_ERRDIARY set Correct='1' where COD_TS=:pcod and ErrDay=:pday "
                                            "and USER_ID=:pID"))
        .bind(QStringLiteral(":pcod"), d.codTab)
        .bind(QStringLiteral(":pday"), d.day.day())
        .bind(QStringLiteral(":pID"), d.userId)
        .exec();
}

void ErrorProcessingService::markWithoutCorrection(const ErrorDay &d, const QString &fio, const QString &nErr)
{
    requireProcess();
    db::Database &t = *s_.timesheet;
    // Commit comes only after both the marks and the protocol record are written.
    db::Transaction tx(t);
    markAll(d);
    core::Protocol(t, *s_.clock)
        .write(core::event::kErrorProcessing, QStringLiteral("Обработка ошибок в табеле без исправления"),
               protocolObject(d, fio, nErr), s_.actor(), QString());
    tx.commit();
}

void ErrorProcessingService::recalculateAndStore(const ErrorDay &d, const QString &fio, const QString &nErr)
{
    requireProcess();
    requireOpen(d);
    storeLocked(d, {}, fio, nErr);
}

void ErrorProcessingService::editAndRecalculate(RegisterEdit r, const ErrorDay &d, const std::function<void()> &edit,
                                                const QString &fio, const QString &nErr)
{
    // The checks run in this order: calculation right, register right, then open timesheet. A
    // refusal therefore comes before any lock is taken or edit is made.
    requireProcess();
    if (!s_.keeper.hasRight(registerRight(r)))
        throw DayRefusal(DayRefusal::NoRight, registerRefusal(r));
    requireOpen(d);
    storeLocked(d, edit, fio, nErr);
}

void ErrorProcessingService::storeLocked(const ErrorDay &d, const std::function<void()> &edit, const QString &fio,
                                         const QString &nErr)
{
    db::Database &t = *s_.timesheet;
    const Moment day = d.day.startOfDay();
    DepartmentDayService days(s_);
    // The day is not recalculated while a department calculation of it runs elsewhere;
    // the lock is committed on its own, before the transaction of the correction.
    CalcLock lock(t, d.department, day);
    lock.take(s_.keeper.nick, days.departmentName(d.department));

    db::Transaction tx(t);
    // recalculateAndStore passes an empty function, so only the recalculation runs.
    if (edit)
        edit();
    days.recalculateEmployee(d.department, day, d.userId);
    core::Protocol(t, *s_.clock)
        .write(core::event::kErrorProcessing, QStringLiteral("Обработка ошибки в табеле с исправлением"),
               protocolObject(d, fio, nErr), s_.actor(), QString());
    // Marking comes after the recalculation, so the errors it has just written are marked
    // processed too.
    markAll(d);
    tx.commit();
}

} // namespace tabu::timesheet
