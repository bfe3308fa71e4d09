/*
 * Lists the stored monthly timesheets of a month range for the timesheet list, optionally for one
 * department, and limits them to the timekeeper's work departments unless those are empty or
 * "ALL". Department names come from the DEPARTMENT table of the second database, and a timesheet
 * with any uncorrected diary error is flagged. The same where clause and the same bindings serve
 * both the error query and the list query. Sorting uses fixed order clauses, the default period
 * comes from the INI, and the brigades of a department are listed for the report filter.
 */
#include "reports/timesheetlist.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "base/settings.h"
#include "db/database.h"

#include <QHash>
#include <QSet>

namespace tabu::reports {

QString TimesheetRow::periodText() const
{
    // The month name comes from RusMonth, followed by the year and " г.".
    return RusMonth(month.month()) + u' ' + QString::number(month.year()) + QStringLiteral(" г.");
}

QString orderClause(TimesheetSort sort)
{
    switch (sort) {
    case TimesheetSort::Department: return QStringLiteral(" order by DEPARTMENT_ID, MON");
    case TimesheetSort::Period: return QStringLiteral(" order by MON, DEPARTMENT_ID");
    case TimesheetSort::LastCalc: return QStringLiteral(" order by LastCalc, DEPARTMENT_ID");
    case TimesheetSort::Nickname: return QStringLiteral(" order by Nickname, DEPARTMENT_ID");
    case TimesheetSort::Status: return QStringLiteral(" order by STATUS_ID, DEPARTMENT_ID");
    case TimesheetSort::CloseDate: return QStringLiteral(" order by CloseDate, DEPARTMENT_ID");
    case TimesheetSort::NicknameClose: return QStringLiteral(" order by NicknameClose, DEPARTMENT_ID");
    }
    // Reached only for a value outside the enumerators, and falls back to the department sort.
    return QStringLiteral(" order by DEPARTMENT_ID, MON");
}

TimesheetFilter defaultTimesheetFilter(const IniFile &ini, Moment today)
{
    auto offset = [&](const QString &key) {
        // A missing key or a value outside 0 to 5 gives 1. For example, "от" = 3 moves the start
        // back three months, while "до" = 7 is read as 1.
        const int v = ini.readInteger(ini::kViewInterval, key, 1);
        return v >= 0 && v <= 5 ? v : 1;
    };
    // Starting from the first day of the month means the moved dates are also the first of their
    // months.
    const Moment month = today.startOfMonth();
    const Moment from = month.addMonths(-offset(QStringLiteral("от")));
    const Moment to = month.addMonths(offset(QStringLiteral("до")));
    return TimesheetFilter{from.year(), from.month(), to.year(), to.month(), std::nullopt};
}

std::vector<TimesheetRow> TimesheetListService::list(const TimesheetFilter &f, TimesheetSort sort)
{
    // The filter's zeros are not a valid date, so a missing first month is refused. An invalid
    // last month falls back to the first, which lists a single month.
    const auto d1 = Moment::fromYmd(f.fromYear, f.fromMonth, 1);
    if (!d1)
        throw UserError(QStringLiteral("Не указан начальный месяц!"));
    const Moment d2 = Moment::fromYmd(f.toYear, f.toMonth, 1).value_or(*d1);
    // The work departments are bound one by one: a list from the database never becomes
    // part of a statement's text.
    QList<int> deps;
    const bool all = s_.keeper.workDepartments.trimmed().isEmpty() || s_.keeper.workDepartments.trimmed() == u"ALL";
    if (!all) {
        // Entries that are not integers are skipped. When none is left, nothing is listed at all,
        // rather than every department.
        for (const QString &p : s_.keeper.workDepartments.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = p.trimmed().toInt(&ok);
            if (ok)
                deps << v;
        }
        if (deps.isEmpty())
            return {};
    }
    QString where = QStringLiteral(" where MON>=:pd1 and MON<=:pd2");
    if (f.department)
        where += QStringLiteral(" and DEPARTMENT_ID=:pDep");
    QStringList marks;
    // Each work department gets its own parameter :pW0, :pW1, and so on. bindAll binds the same
    // names in both queries that use where.
    for (qsizetype i = 0; i < deps.size(); ++i)
        marks << QStringLiteral(":pW%1").arg(i);
    if (!all)
        where += QStringLiteral(" and DEPARTMENT_ID in (") + marks.join(u',') + u')';
    auto bindAll = [&](db::Query &q) {
        q.bind(QStringLiteral(":pd1"), *d1).bind(QStringLiteral(":pd2"), d2);
        if (f.department)
            q.bind(QStringLiteral(":pDep"), *f.department);
        for (qsizetype i = 0; i < deps.size(); ++i)
            q.bind(marks[i], deps[i]);
    };
    db::Database &t = *s_.timesheet;
    QSet<int> withErrors;
    {
        // The subquery applies the list's filter, so withErrors holds only timesheets of this list
        // that have a diary row with Correct '0'.
        db::Query q(t, QStringLiteral("select distinct COD_TS from TABU_ERRDIARY where Correct='0' and COD_TS in "
                                      "(select CODE from TABU_TIMESHEET")
                           + where + u')');
        bindAll(q);
        q.exec();
        while (q.next())
            withErrors.insert(int(q.integer(0)));
    }
    QHash<int, QString> names;
    {
        // Every department is read. The full name is used only when the session asks for full
        // names and the field is non-empty.
        db::Query q(*s_.vorta, QStringLiteral("select CODE, NAME, FULL_NAME from DEPARTMENT"));
        q.exec();
        while (q.next()) {
            const QString full = q.text(2).trimmed();
            names.insert(int(q.integer(0)), s_.fullDepartmentNames && !full.isEmpty() ? full : q.text(1).trimmed());
        }
    }
    db::Query q(t, QStringLiteral("select CODE, DEPARTMENT_ID, MON, LastCalc, Nickname, STATUS_ID, CloseDate, "
                                  "NicknameClose from TABU_TIMESHEET")
                       + where + orderClause(sort));
    bindAll(q);
    q.exec();
    std::vector<TimesheetRow> out;
    while (q.next()) {
        TimesheetRow r;
        r.code = int(q.integer(0));
        r.department = int(q.integer(1));
        // A department code missing from DEPARTMENT gives an empty name through QHash::value.
        r.departmentName = names.value(r.department);
        // An unreadable month becomes a default Moment instead of skipping the row.
        r.month = q.moment(2).value_or(Moment());
        r.lastCalc = q.moment(3);
        r.nickname = q.text(4);
        // Only STATUS_ID 1 counts as closed; any other value, NULL included, counts as open.
        r.closed = q.integer(5) == 1;
        r.closeDate = q.moment(6);
        r.nicknameClose = q.text(7);
        r.allErrorsProcessed = !withErrors.contains(r.code);
        out.push_back(r);
    }
    return out;
}

std::vector<std::pair<int, QString>> TimesheetListService::brigades(int department)
{
    // The brigades come ordered by CODE, and their names are trimmed.
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, NAIM from TABU_BRIGTAB where DEPARTMENT_ID=:pDep order by CODE"));
    q.bind(QStringLiteral(":pDep"), department).exec();
    std::vector<std::pair<int, QString>> out;
    while (q.next())
        out.emplace_back(int(q.integer(0)), q.text(1).trimmed());
    return out;
}

} // namespace tabu::reports
