/*
 * Stores, checks and exchanges overtime records in TABU_OVERTIME, each tied to an accounting date
 * (DAT) and one of three kinds: before the working day, after it, or work on a day off.
 * kindChosen, startChanged and editedInRegister adjust a record as the user changes its kind,
 * start or date. check then measures it against the planned day from storedDay and may cut it to
 * the time outside the planned hours. save runs check inside its transaction before the insert or
 * update and the protocol record; importCsv sends each line through save, and list, forDay and
 * firstInMonth all select by DAT.
 */
#include "deviations/overtime.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "db/database.h"
#include "deviations/leavepasscsv.h"
#include "deviations/registerrows.h"

namespace tabu::deviations {

namespace {

// The column order here is the index order readAll reads by, 0 to 7.
const QString kColumns = QStringLiteral(
    "select CODE, USER_ID, DAT, TypeOver, DatBeg, DatEnd, WOrder, Reason from TABU_OVERTIME");

std::vector<Overtime> readAll(db::Query &q)
{
    q.exec();
    std::vector<Overtime> out;
    while (q.next()) {
        Overtime o;
        o.code = q.integer(0);
        o.userId = int(q.integer(1));
        o.dat = q.moment(2).value_or(Moment());
        o.typeOver = q.text(3);
        // Unlike leave passes, a null start or end stays nullopt here; check refuses such a record
        // when it is saved.
        o.datBeg = q.moment(4);
        o.datEnd = q.moment(5);
        o.wOrder = q.integer(6) == 1;
        o.reason = q.text(7);
        out.push_back(std::move(o));
    }
    return out;
}

bool validKind(const QString &k)
{
    return k == overtime_kind::kBefore || k == overtime_kind::kAfter || k == overtime_kind::kDayOff;
}

QString fieldMessage(const QString &field, Moment day)
{
    return QStringLiteral("Не верно заполнено поле \"") + field + QStringLiteral("\". Идет оформление сверхурочных на ")
           + day.toShortDate() + QStringLiteral(" !");
}

QString shown(const std::optional<Moment> &m)
{
    // An unset moment shows as empty text in protocol records.
    return m ? m->toString(kDateTimeFormat) : QString();
}

} // namespace

QString overtimeKindText(const QString &kind)
{
    if (kind == overtime_kind::kBefore)
        return QStringLiteral("до начала рабочего дня");
    if (kind == overtime_kind::kAfter)
        return QStringLiteral("после окончания рабочего дня");
    if (kind == overtime_kind::kDayOff)
        return QStringLiteral("работа в выходной");
    // An unknown kind gives empty text.
    return {};
}

void kindChosen(Overtime &o, const std::optional<StoredDay> &day)
{
    // After-work starts at the planned end and before-work ends at the planned start; without a
    // stored day these two kinds are left unchanged. A day-off record gets any missing end set to
    // the date's midnight, which check refuses until the times are entered.
    if (o.typeOver == overtime_kind::kAfter) {
        if (day)
            o.datBeg = day->end;
    } else if (o.typeOver == overtime_kind::kBefore) {
        if (day)
            o.datEnd = day->start;
    } else if (o.typeOver == overtime_kind::kDayOff) {
        if (!o.datBeg)
            o.datBeg = o.dat.startOfDay();
        if (!o.datEnd)
            o.datEnd = o.dat.startOfDay();
    }
}

void startChanged(Overtime &o, const std::optional<StoredDay> &day)
{
    // Acts only when both ends are set and the start has passed the end: before-work with a stored
    // day returns the end to the planned start, anything else moves the end to the start.
    if (!o.datBeg || !o.datEnd || *o.datBeg <= *o.datEnd)
        return;
    if (o.typeOver == overtime_kind::kBefore && day)
        o.datEnd = day->start;
    else
        o.datEnd = o.datBeg;
}

void editedInRegister(Overtime &o, bool dateChanged)
{
    // A changed date with no start gives the start at the new date's midnight; a start past the
    // end drags the end along.
    if (dateChanged && !o.datBeg)
        o.datBeg = o.dat.startOfDay();
    if (o.datBeg && o.datEnd && *o.datBeg > *o.datEnd)
        o.datEnd = o.datBeg;
}

void OvertimeService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для оформления сверхурочных!"));
}

std::vector<Overtime> OvertimeService::list(int userId, Moment from, Moment to)
{
    // Selection is by accounting date, not by the interval, so overtime running past midnight is
    // listed under its DAT; ordered by start, then CODE.
    db::Query q(*s_.timesheet, kColumns
                                   + QStringLiteral("\nwhere USER_ID = :pID and DAT >= :pD1 and DAT <= :pD2\n"
                                                    "order by DatBeg, CODE"));
    q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pD1"), from).bind(QStringLiteral(":pD2"), to);
    return readAll(q);
}

std::vector<Overtime> OvertimeService::forDay(int userId, Moment day)
{
    const Moment d = day.startOfDay();
    // DAT is stored at midnight (check truncates it), so the span from d to d selects exactly that
    // date.
    return list(userId, d, d);
}

std::optional<Overtime> OvertimeService::find(qint64 code)
{
    db::Query q(*s_.timesheet, kColumns + QStringLiteral("\nwhere CODE = :pCode"));
    q.bind(QStringLiteral(":pCode"), code);
    auto rows = readAll(q);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<Overtime> OvertimeService::firstInMonth(int userId, Moment month)
{
    const Moment first = month.startOfMonth();
    // The month's last day at midnight is the upper bound, which covers every DAT of the month.
    const auto rows = list(userId, first, first.addMonths(1).addDays(-1));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

Overtime OvertimeService::newOvertime(int userId, Moment day)
{
    Overtime o;
    o.userId = userId;
    o.dat = day.startOfDay();
    // The end stays unset for the user to enter; a stored day off presets the day-off kind.
    o.datBeg = o.dat;
    if (const auto sd = storedDay(s_, userId, o.dat); sd && sd->dayOff())
        o.typeOver = overtime_kind::kDayOff;
    return o;
}

void OvertimeService::check(Overtime &o)
{
    // The date is cut to midnight before any test, so records are compared and stored by date
    // alone.
    o.dat = o.dat.startOfDay();
    // 1, 2: the interval belongs to the accounting date.
    if (!o.datBeg || o.dat > *o.datBeg)
        throw OvertimeRefusal(fieldMessage(QStringLiteral("С"), o.dat));
    // The start may not be before the date's midnight, and the end may reach at most 00:00 two
    // days later.
    if (o.datEnd && *o.datEnd > o.dat.addDays(2))
        throw OvertimeRefusal(fieldMessage(QStringLiteral("По"), o.dat));
    // 3: one registration per employee, date and kind.
    if (!o.typeOver.isEmpty()) {
        // The record's own CODE is left out of the count so an edit does not find itself; a record
        // with an empty kind is not counted against others.
        db::Query q(*s_.timesheet,
                    QStringLiteral("select count(*) from TABU_OVERTIME\n"
                                   "where USER_ID = :pID and DAT = :pD and TypeOver = :pType and CODE <> :pCode"));
        q.bind(QStringLiteral(":pID"), o.userId)
            .bind(QStringLiteral(":pD"), o.dat)
            .bind(QStringLiteral(":pType"), o.typeOver)
            .bind(QStringLiteral(":pCode"), o.code);
        if (q.scalar().toLongLong() > 0)
            throw OvertimeRefusal(kOvertimeDuplicate, true);
    }
    // 4, 5
    if (!o.datEnd || *o.datBeg >= *o.datEnd)
        throw OvertimeRefusal(kOvertimeEndNotAfterStart);
    if (!validKind(o.typeOver))
        throw OvertimeRefusal(kOvertimeNoKind);
    // 6, 7: the kind against the stored day.
    const auto sd = storedDay(s_, o.userId, o.dat);
    // With a stored day the kind must fit it; without one only day-off overtime passes.
    if (sd) {
        if (o.typeOver == overtime_kind::kDayOff) {
            if (sd->working())
                throw OvertimeRefusal(
                    QStringLiteral("Не корректный тип сверхурочных! У сотрудника на этот день введен график с ")
                    + sd->start.toString(kTimeFormat) + QStringLiteral(" по ") + sd->end.toString(kTimeFormat));
        } else {
            if (!sd->working())
                throw OvertimeRefusal(kOvertimeDayOff);
            const bool before = o.typeOver == overtime_kind::kBefore;
            // Before-work must start before the planned start, and after-work must end after the
            // planned end.
            if ((before && *o.datBeg >= sd->start) || (!before && *o.datEnd <= sd->end))
                throw OvertimeRefusal(
                    QStringLiteral("Не корректно введены сверхурочные! График сотрудника на этот день: с ")
                    + sd->start.toString(kTimeFormat) + QStringLiteral(" по ") + sd->end.toString(kTimeFormat));
            // Time inside the planned day is not overtime: cut it off.
            if (before && *o.datEnd > sd->start)
                o.datEnd = sd->start;
            // With a planned 08:00 to 17:00, after-work 16:00 to 19:00 is kept as 17:00 to 19:00,
            // and before-work 07:00 to 09:00 as 07:00 to 08:00; the 24-hour limit is then tested
            // on the cut interval.
            if (!before && *o.datBeg < sd->end)
                o.datBeg = sd->end;
        }
    } else if (o.typeOver != overtime_kind::kDayOff) {
        throw OvertimeRefusal(kOvertimeNoSchedule);
    }
    // 8
    if (*o.datEnd - *o.datBeg > Duration::days(1))
        throw OvertimeRefusal(kOvertimeLongerThanDay);
}

QString OvertimeService::protocolObject(const Overtime &o, bool withKind)
{
    // Delete records leave the kind out (withKind false); a record made by order gets " по
    // приказу".
    QString object = employeeName(s_, o.userId) + QStringLiteral(": ");
    if (withKind)
        object += overtimeKindText(o.typeOver) + u' ';
    object += QStringLiteral("с ") + shown(o.datBeg) + QStringLiteral(" по ") + shown(o.datEnd);
    if (o.wOrder)
        object += QStringLiteral(" по приказу");
    return object;
}

void OvertimeService::save(Overtime &o)
{
    requireEdit();
    // Rights and the employee are checked before the transaction; check runs inside it, so the
    // duplicate count and the write belong to the same transaction.
    if (o.userId <= 0 || !findEmployee(s_, o.userId))
        throw UserError(QStringLiteral("Сотрудник не найден!"));
    db::Transaction t(*s_.timesheet);
    // check may change o, cutting the date to midnight and the ends to the planned day, so the
    // adjusted record is what is stored and returned.
    check(o);
    const bool isNew = o.code == 0;
    const QString sql =
        isNew ? QStringLiteral("insert into TABU_OVERTIME (USER_ID, DAT, TypeOver, DatBeg, DatEnd, WOrder, Reason)\n"
                               "values (:pID, :pD, :pType, :pD1, :pD2, :pOrder, :pReason) returning CODE")
              : QStringLiteral("update TABU_OVERTIME set USER_ID = :pID, DAT = :pD, TypeOver = :pType, DatBeg = :pD1,\n"
                               " DatEnd = :pD2, WOrder = :pOrder, Reason = :pReason where CODE = :pCode");
    db::Query q(*s_.timesheet, sql);
    q.bind(QStringLiteral(":pID"), o.userId)
        .bind(QStringLiteral(":pD"), o.dat)
        .bind(QStringLiteral(":pType"), o.typeOver)
        .bind(QStringLiteral(":pD1"), o.datBeg)
        .bind(QStringLiteral(":pD2"), o.datEnd)
        .bind(QStringLiteral(":pOrder"), o.wOrder ? 1 : 0)
        .bindText(QStringLiteral(":pReason"), o.reason, 255);
    if (isNew) {
        // The insert returns the new CODE; only the update text has :pCode, so it is bound just
        // here.
        o.code = q.scalar().toLongLong();
    } else {
        q.bind(QStringLiteral(":pCode"), o.code).exec();
        // No changed row means the record is gone, so the edit is refused and nothing is
        // committed.
        if (q.rowsAffected() == 0)
            throw UserError(QStringLiteral("Запись о сверхурочных не найдена: её удалили в другом месте."));
    }
    // The reason is cut to the 255 characters given to bindText so the returned record matches
    // what is stored.
    o.reason = Clip(o.reason, 255);
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kOvertimeEdit,
               isNew ? QStringLiteral("Ввод сверхурочных") : QStringLiteral("Изменение сверхурочных"),
               protocolObject(o, true), s_.actor());
    t.commit();
}

bool OvertimeService::remove(qint64 code, Interaction &ui)
{
    requireEdit();
    const auto o = find(code);
    if (!o)
        return false;
    return deleteRegistration(s_, ui,
                              {QStringLiteral("TABU_OVERTIME"), code, core::event::kOvertimeDelete,
                               QStringLiteral("Удаление оформленных сверхурочных"), protocolObject(*o, false)});
}

QStringList OvertimeService::csvHeader()
{
    return {QStringLiteral("TABN"),   QStringLiteral("DAT"),    QStringLiteral("TypeOver"), QStringLiteral("DatBeg"),
            QStringLiteral("DatEnd"), QStringLiteral("WOrder"), QStringLiteral("Reason")};
}

int OvertimeService::importCsv(const QByteArray &data)
{
    requireEdit();
    const auto rows = readCsv(data, csvHeader());
    db::Transaction t(*s_.timesheet);
    int stored = 0;
    for (const CsvRow &row : rows) {
        try {
            Overtime o;
            o.userId = employeeByTabn(s_, row.fields[0]).userId;
            const auto dat = parseCsvMoment(row.fields[1]);
            // A value with a time, such as one ending in 10:00, has a non-zero time of day and is
            // refused; a date alone parses to its midnight.
            if (!dat || dat->timeOfDay() != Duration())
                throw UserError(QStringLiteral("дата учета ожидается в виде ДД.ММ.ГГГГ."));
            o.dat = *dat;
            o.typeOver = row.fields[2].trimmed();
            // An empty kind passes here and is refused later by check, inside save.
            if (!o.typeOver.isEmpty() && !validKind(o.typeOver))
                throw UserError(QStringLiteral("тип сверхурочных должен быть 0, 1 или 2."));
            o.datBeg = parseCsvMoment(row.fields[3]);
            o.datEnd = parseCsvMoment(row.fields[4]);
            // A blank start or end stays unset and check refuses it later; only present but
            // unreadable text is refused here.
            if ((!o.datBeg && !row.fields[3].trimmed().isEmpty()) || (!o.datEnd && !row.fields[4].trimmed().isEmpty()))
                throw UserError(QStringLiteral("дата и время ожидаются в виде ДД.ММ.ГГГГ ЧЧ:ММ."));
            const QString order = row.fields[5].trimmed();
            if (order != u"0" && order != u"1" && !order.isEmpty())
                throw UserError(QStringLiteral("признак \"по приказу\" должен быть 0 или 1."));
            // A blank flag means not by order.
            o.wOrder = order == u"1";
            o.reason = row.fields[6];
            save(o);
            ++stored;
        } catch (const UserError &e) {
            // rejectLine throws, so the first bad line leaves the loop and the commit below is
            // never reached.
            rejectLine(row.line, e.text());
        }
    }
    t.commit();
    return stored;
}

QByteArray OvertimeService::exportCsv(Moment from, Moment to, std::optional<int> userId)
{
    db::Query q(*s_.timesheet,
                kColumns
                    + QStringLiteral("\nwhere DAT >= :pD1 and DAT <= :pD2 and (:pAll = 1 or USER_ID = :pID)\n"
                                     "order by DatBeg, CODE"));
    // With no userId, :pAll is 1 and the USER_ID test is skipped; with one, only that employee's
    // rows match.
    q.bind(QStringLiteral(":pD1"), from)
        .bind(QStringLiteral(":pD2"), to)
        .bind(QStringLiteral(":pAll"), userId ? 0 : 1)
        .bind(QStringLiteral(":pID"), userId.value_or(0));
    const auto rows = readAll(q);
    QString out = csvLine(csvHeader()) + u'\n';
    QHash<int, QString> tabn;
    // Unset moments are written blank, which import reads back as unset.
    const auto full = [](const std::optional<Moment> &m) { return m ? m->toString(u"dd.MM.yyyy hh:mm") : QString(); };
    for (const Overtime &o : rows) {
        if (!tabn.contains(o.userId)) {
            const auto e = findEmployee(s_, o.userId);
            tabn.insert(o.userId, e ? e->tabn : QString::number(o.userId));
        }
        out += csvLine({tabn.value(o.userId), o.dat.toShortDate(), o.typeOver, full(o.datBeg), full(o.datEnd),
                        o.wOrder ? QStringLiteral("1") : QStringLiteral("0"), o.reason})
               + u'\n';
    }
    return out.toUtf8();
}

} // namespace tabu::deviations
