#include "timesheet/errorprocessing.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "db/database.h"
#include "timesheet/calclock.h"

namespace tabu::timesheet {

namespace {

const QString kNoProcessRight = QStringLiteral("Вы не имеете прав на изменение табеля!");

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
    return Clip(caption(d) + QStringLiteral(". Ошибка: ") + fio + u' ' + nErr, 255);
}

void ErrorProcessingService::markRow(int codTab, int code, bool processed)
{
    requireProcess();
    db::Query(*s_.timesheet, QStringLiteral("update TABU_ERRDIARY set Correct=:pc where CODE=:pcode and COD_TS=:pcod"))
        .bind(QStringLiteral(":pc"), processed ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral(":pcode"), code)
        .bind(QStringLiteral(":pcod"), codTab)
        .exec();
}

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
    if (edit)
        edit();
    days.recalculateEmployee(d.department, day, d.userId);
    core::Protocol(t, *s_.clock)
        .write(core::event::kErrorProcessing, QStringLiteral("Обработка ошибки в табеле с исправлением"),
               protocolObject(d, fio, nErr), s_.actor(), QString());
    markAll(d);
    tx.commit();
}

} // namespace tabu::timesheet
