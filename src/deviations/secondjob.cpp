/*
 * Reads, checks and stores second-job registrations in TABU_PLURAL. Every read goes through
 * kColumns and readAll, so the select's column order and readAll's indexes must stay in step. save
 * normalises the accounting date, runs check against the employee's stored day, then writes the
 * row and its protocol record in one transaction. remove loads the row first so the protocol text
 * can name its interval, then hands the question and deletion to deleteRegistration. plannedSpan
 * and the editing helper are free functions; the monthly second-job sheet also calls plannedSpan.
 */
#include "deviations/secondjob.h"

#include "base/helpers.h"
#include "core/protocol.h"
#include "db/database.h"
#include "deviations/registerrows.h"

namespace tabu::deviations {

namespace {

// readAll reads these columns by position 0 to 7, so any change here must be matched there.
const QString kColumns = QStringLiteral(
    "select CODE, USER_ID, DAT, DatBeg, DatEnd, TEven, TNight, Reason from TABU_PLURAL");

std::vector<SecondJob> readAll(db::Query &q)
{
    q.exec();
    std::vector<SecondJob> out;
    while (q.next()) {
        SecondJob j;
        j.code = q.integer(0);
        j.userId = int(q.integer(1));
        j.dat = q.moment(2);
        j.datBeg = q.moment(3);
        j.datEnd = q.moment(4);
        // TEven and TNight are stored as integers; only the value 1 reads as true.
        j.tEven = q.integer(5) == 1;
        j.tNight = q.integer(6) == 1;
        j.reason = q.text(7);
        out.push_back(std::move(j));
    }
    return out;
}

QString shown(const std::optional<Moment> &m)
{
    return m ? m->toString(kDateTimeFormat) : QString();
}

} // namespace

void secondJobEdited(SecondJob &j, bool dateChanged)
{
    // Only a date change fills the start, and only when the start is empty, so a start the user
    // has already typed is kept. Example: choosing a date on a new row gives it a start at that
    // date's 00:00.
    if (dateChanged && j.dat && !j.datBeg)
        j.datBeg = j.dat->startOfDay();
    // The end is pulled up to the start rather than refused, which leaves start equal to end;
    // check still refuses that on save.
    if (j.datBeg && j.datEnd && *j.datBeg > *j.datEnd)
        j.datEnd = j.datBeg;
}

QString secondJobOverlapText(Moment start, Moment end)
{
    return QStringLiteral("Не корректно указано время совместительства! У сотрудника на этот день введен график с ")
           + start.toString(kTimeFormat) + QStringLiteral(" по ") + end.toString(kTimeFormat);
}

PlannedSpan plannedSpan(const StoredDay &day)
{
    // Only the time of day of day.start is used, placed on the stored day's date. Example: start
    // 08:00 with a length of 9 hours gives 08:00–17:00 on that date.
    const Moment s = day.day + day.start.timeOfDay();
    return {s, s + day.length};
}

void SecondJobService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для оформления работы по совместительству!"));
}

std::vector<SecondJob> SecondJobService::list(int userId, Moment from, Moment to)
{
    db::Query q(*s_.timesheet, kColumns
                                   + QStringLiteral("\nwhere USER_ID = :pID and DAT >= :pD1 and DAT <= :pD2\n"
                                                    "order by DatBeg, CODE"));
    q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pD1"), from).bind(QStringLiteral(":pD2"), to);
    return readAll(q);
}

std::vector<SecondJob> SecondJobService::forDay(int userId, Moment day)
{
    // DAT is stored at 00:00, so the day's midnight is used as both ends of the closed range.
    const Moment d = day.startOfDay();
    return list(userId, d, d);
}

std::optional<SecondJob> SecondJobService::find(qint64 code)
{
    db::Query q(*s_.timesheet, kColumns + QStringLiteral("\nwhere CODE = :pCode"));
    q.bind(QStringLiteral(":pCode"), code);
    auto rows = readAll(q);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<SecondJob> SecondJobService::firstInMonth(int userId, Moment month)
{
    // pD2 is the month's last day at 00:00, so the comparison DatBeg <= pD2 is against that
    // midnight, not the end of the day.
    const Moment first = month.startOfMonth();
    db::Query q(*s_.timesheet, kColumns
                                   + QStringLiteral("\nwhere USER_ID = :pID and DatEnd >= :pD1 and DatBeg <= :pD2\n"
                                                    "order by DatBeg, CODE limit 1"));
    q.bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pD1"), first)
        .bind(QStringLiteral(":pD2"), first.addMonths(1).addDays(-1));
    auto rows = readAll(q);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

SecondJob SecondJobService::newSecondJob(int userId, Moment day)
{
    SecondJob j;
    j.userId = userId;
    j.dat = day.startOfDay();
    return j;
}

void SecondJobService::check(const SecondJob &j)
{
    if (!j.dat)
        throw UserError(kSecondJobNoDate);
    // A missing start or end cannot make an interval: the end is not after the start.
    if (!j.datBeg || !j.datEnd || *j.datBeg >= *j.datEnd)
        throw UserError(kSecondJobEndNotAfterStart);
    // Exactly 24 hours passes; anything longer is refused.
    if (*j.datEnd - *j.datBeg > Duration::days(1))
        throw UserError(kSecondJobLongerThanDay);
    // With no stored day for the date there is no planned interval, so no overlap is checked.
    if (const auto sd = storedDay(s_, j.userId, *j.dat)) {
        const PlannedSpan p = plannedSpan(*sd);
        // The overlap test is strict on both sides, so touching ends pass. Example: against
        // planned 08:00–17:00, a registration from 17:00 to 20:00 is accepted.
        if (*j.datBeg<p.end && * j.datEnd> p.start)
            throw UserError(secondJobOverlapText(p.start, p.end));
    }
}

QString SecondJobService::protocolObject(const SecondJob &j)
{
    return employeeName(s_, j.userId) + QStringLiteral(": с ") + shown(j.datBeg) + QStringLiteral(" по ")
           + shown(j.datEnd);
}

void SecondJobService::save(SecondJob &j)
{
    requireEdit();
    // The employee is checked before the date is touched or any rule runs.
    if (j.userId <= 0 || !findEmployee(s_, j.userId))
        throw UserError(kEmployeeNotFound);
    // The date is cut to midnight before check, so storedDay and the stored DAT both use the 00:00
    // value.
    if (j.dat)
        j.dat = j.dat->startOfDay();
    check(j);
    db::Transaction t(*s_.timesheet);
    // A code of 0 marks a registration not stored yet; it selects the insert with its returning
    // clause.
    const bool isNew = j.code == 0;
    const QString sql = isNew ? QStringLiteral(
                            "insert into TABU_PLURAL (USER_ID, DAT, DatBeg, DatEnd, TEven, TNight, Reason)\n"
                            "values (:pID, :pD, :pD1, :pD2, :pEven, :pNight, :pReason) returning CODE")
                              : QStringLiteral(
                                  "update TABU_PLURAL set USER_ID = :pID, DAT = :pD, DatBeg = :pD1, DatEnd = :pD2,\n"
                                  " TEven = :pEven, TNight = :pNight, Reason = :pReason where CODE = :pCode");
    db::Query q(*s_.timesheet, sql);
    q.bind(QStringLiteral(":pID"), j.userId)
        .bind(QStringLiteral(":pD"), j.dat)
        .bind(QStringLiteral(":pD1"), j.datBeg)
        .bind(QStringLiteral(":pD2"), j.datEnd)
        .bind(QStringLiteral(":pEven"), j.tEven ? 1 : 0)
        .bind(QStringLiteral(":pNight"), j.tNight ? 1 : 0)
        .bindText(QStringLiteral(":pReason"), j.reason, 255);
    if (isNew) {
        // The insert's returning CODE is read as the scalar and becomes the new registration's
        // code.
        j.code = q.scalar().toLongLong();
    } else {
        // Only the update has :pCode, so it is bound here and not in the shared bind chain.
        q.bind(QStringLiteral(":pCode"), j.code).exec();
        // Zero affected rows means the row no longer exists. The throw leaves before commit, so no
        // protocol record is written.
        if (q.rowsAffected() == 0)
            throw UserError(
                QStringLiteral("Запись о работе по совместительству не найдена: её удалили в другом месте."));
    }
    // The caller's reason is cut to the same 255 characters that were bound for the column.
    j.reason = Clip(j.reason, 255);
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kSecondJobEdit,
               isNew ? QStringLiteral("Ввод работы по совместительству")
                     : QStringLiteral("Изменение работы по совместительству"),
               protocolObject(j), s_.actor());
    t.commit();
}

bool SecondJobService::remove(qint64 code, Interaction &ui)
{
    requireEdit();
    // A code that no longer exists returns false without asking, the same result as the user
    // answering No.
    const auto j = find(code);
    if (!j)
        return false;
    return deleteRegistration(s_, ui,
                              {QStringLiteral("TABU_PLURAL"), code, core::event::kSecondJobDelete,
                               QStringLiteral("Удаление работы по совместительству"), protocolObject(*j)});
}

} // namespace tabu::deviations
