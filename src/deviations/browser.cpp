/*
 * Computes the browser's viewing interval from INI offsets and lists the employees of a
 * department, or of its sub-tree, over that interval from the access-control database. It also
 * looks up single employees by personnel number or user id. For a sub-tree list,
 * personnel::FindDepChildAll first fills this session's DepCh rows, and the query selects by U_ID
 * equal to the session id. The destructor deletes those rows only when such a list was built. Each
 * list is stable-sorted with the Russian collator.
 */
#include "deviations/browser.h"

#include "base/collator.h"
#include "base/errors.h"
#include "base/settings.h"
#include "core/selectiondepth.h"
#include "core/timekeepers.h"
#include "db/database.h"
#include "personnel/structure.h"

#include <algorithm>
#include <set>

namespace tabu::deviations {

namespace {

Moment firstOf(int year, int month)
{
    return Moment::date(year, month, 1);
}

// Months before (negative) or after the current one, from an INI key; 1 when the value
// is missing or not in 0..5.
int offsetOf(const IniFile &ini, const QString &key)
{
    const int v = ini.readInteger(ini::kViewInterval, key, 1);
    // Values 0..5 are kept; 7 or a missing key gives 1.
    return v >= 0 && v <= 5 ? v : 1;
}

BrowserEmployee employeeFrom(db::Query &q)
{
    // Columns are read by position, so every query feeding this selects USER_ID, TABN_REAL,
    // F_NAME, S_NAME, M_NAME in that order.
    BrowserEmployee e;
    e.userId = int(q.integer(0));
    e.tabn = q.text(1);
    e.fName = q.text(2);
    e.sName = q.text(3);
    e.mName = q.text(4);
    return e;
}

} // namespace

Moment ViewInterval::begin() const
{
    return firstOf(fromYear, fromMonth);
}

Moment ViewInterval::endExclusive() const
{
    // For a last month of 2024-12 this gives 2025-01-01, and end() gives 2024-12-31.
    return firstOf(toYear, toMonth).addMonths(1);
}

Moment ViewInterval::end() const
{
    return endExclusive().addDays(-1);
}

ViewInterval defaultViewInterval(const IniFile &ini, Moment today)
{
    // With today 15.03.2024, "от" 2 and "до" 1, the interval runs from January to April 2024.
    const Moment month = today.startOfMonth();
    const Moment from = month.addMonths(-offsetOf(ini, QStringLiteral("от")));
    const Moment to = month.addMonths(offsetOf(ini, QStringLiteral("до")));
    return ViewInterval{from.year(), from.month(), to.year(), to.month()};
}

const QStringList &genitiveMonths()
{
    // Index 0 is January, so month m uses index m - 1.
    static const QStringList names = {
        QStringLiteral("января"), QStringLiteral("февраля"), QStringLiteral("марта"),    QStringLiteral("апреля"),
        QStringLiteral("мая"),    QStringLiteral("июня"),    QStringLiteral("июля"),     QStringLiteral("августа"),
        QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")};
    return names;
}

QString BrowserEmployee::fullName() const
{
    // Only trailing blanks are cut, so an empty name and patronymic give "Иванов", while an empty
    // surname leaves a leading blank.
    QString s = fName + u' ' + sName + u' ' + mName;
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

EmployeeBrowser::EmployeeBrowser(core::Session &s) : s_(s) {}

EmployeeBrowser::~EmployeeBrowser()
{
    // Rows exist only after a sub-tree list. A failure is swallowed so the destructor never
    // throws.
    if (!wroteSubtree_)
        return;
    try {
        db::Query(*s_.vorta, QStringLiteral("delete from DepCh\nwhere U_ID=:pUID"))
            .bind(QStringLiteral(":pUID"), s_.sessionId)
            .exec();
    } catch (const std::exception &) {
        // Left for the clean-up of service tables.
    }
}

int EmployeeBrowser::selectionDepth() const
{
    // Without an INI file the depth is 1.
    return s_.ini ? core::readSelectionDepth(*s_.ini) : 1;
}

QString EmployeeBrowser::listTitle(int count)
{
    return QStringLiteral("  Сотрудники (") + QString::number(count) + QStringLiteral(" чел)");
}

void EmployeeBrowser::sort(std::vector<BrowserEmployee> &list, BrowserOrder order)
{
    const QCollator c = russianCollator();
    // Number order compares tabn as collated text, then falls back to the name keys; stable_sort
    // keeps the query's order for full ties.
    std::stable_sort(list.begin(), list.end(), [&](const BrowserEmployee &a, const BrowserEmployee &b) {
        if (order == BrowserOrder::Number) {
            if (const int r = c.compare(a.tabn, b.tabn))
                return r < 0;
        }
        if (const int r = c.compare(a.fName, b.fName))
            return r < 0;
        if (const int r = c.compare(a.sName, b.sName))
            return r < 0;
        return c.compare(a.mName, b.mName) < 0;
    });
}

std::vector<BrowserEmployee> EmployeeBrowser::employees(int department, int nodeDepth, const ViewInterval &interval,
                                                        BrowserOrder order)
{
    db::Database &v = *s_.vorta;
    // A whole-subtree scope fills DepCh first and sets the flag the destructor checks; otherwise
    // only the one department is matched.
    const bool subtree = core::employeeScope(nodeDepth, selectionDepth()) == core::EmployeeScope::WholeSubtree;
    QString where;
    if (subtree) {
        personnel::FindDepChildAll(s_, department, true, true);
        wroteSubtree_ = true;
        where = QStringLiteral("(h.DEPARTMENT_ID in (select DEPARTMENT_ID from DepCh where U_ID=:pUID))");
    } else {
        where = QStringLiteral("(h.DEPARTMENT_ID = :pDep)");
    }
    // A history row whose last day is the interval's first still overlaps it; rows store
    // dates at 00:00, so the end of the interval is the last day itself.
    db::Query q(v, QStringLiteral("select distinct p.USER_ID, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME\n"
                                  "from PERS_HISTORY h inner join PERSONNEL p on h.USER_ID = p.USER_ID\n"
                                  "where (h.DATE_START <= :pD2) and ((h.DATE_END is null) or (h.DATE_END >= :pD1))\n"
                                  "  and ")
                       + where);
    // end() is the last day at 00:00, matching the 00:00 dates of the history rows.
    q.bind(QStringLiteral(":pD1"), interval.begin()).bind(QStringLiteral(":pD2"), interval.end());
    if (subtree)
        q.bind(QStringLiteral(":pUID"), s_.sessionId);
    else
        q.bind(QStringLiteral(":pDep"), department);
    q.exec();
    std::vector<BrowserEmployee> out;
    // "distinct" gives one entry per employee even when several history rows overlap the interval.
    while (q.next())
        out.push_back(employeeFrom(q));
    sort(out, order);
    return out;
}

int EmployeeBrowser::userIdOfNumber(const QString &tabn)
{
    // Several employees with the same number give the lowest USER_ID here, unlike the import,
    // which refuses them.
    db::Query q(*s_.vorta, QStringLiteral("select USER_ID from PERSONNEL where TABN_REAL = :pTab order by USER_ID"));
    q.bind(QStringLiteral(":pTab"), tabn.trimmed()).exec();
    if (!q.next())
        throw UserError(QStringLiteral("Сотрудник с таб.№ ") + tabn.trimmed() + QStringLiteral(" не найден!"));
    return int(q.integer(0));
}

BrowserLocation EmployeeBrowser::locate(int userId, const ViewInterval &interval)
{
    db::Query q(*s_.vorta, QStringLiteral("select DEPARTMENT_ID from PERS_HISTORY\n"
                                          "where (USER_ID = :pID) and (DATE_START <= :pD2)\n"
                                          "  and ((DATE_END is null) or (DATE_END >= :pD1))\n"
                                          "order by DATE_START, CODE"));
    // Rows are ordered by start and then CODE, so the earliest overlapping row gives the
    // department.
    q.bind(QStringLiteral(":pID"), userId)
        .bind(QStringLiteral(":pD1"), interval.begin())
        .bind(QStringLiteral(":pD2"), interval.end())
        .exec();
    if (!q.next())
        throw UserError(kNotInAnyDepartment);
    return BrowserLocation{int(q.integer(0)), userId};
}

std::vector<BrowserEmployee> EmployeeBrowser::activeEmployees()
{
    // Only INDICATION '1' is listed, regardless of any interval, ordered by name.
    db::Query q(*s_.vorta, QStringLiteral("select USER_ID, TABN_REAL, F_NAME, S_NAME, M_NAME\n"
                                          "from PERSONNEL where INDICATION = '1'"));
    q.exec();
    std::vector<BrowserEmployee> out;
    while (q.next())
        out.push_back(employeeFrom(q));
    sort(out, BrowserOrder::Name);
    return out;
}

std::optional<BrowserEmployee> EmployeeBrowser::employee(int userId)
{
    db::Query q(*s_.vorta, QStringLiteral("select USER_ID, TABN_REAL, F_NAME, S_NAME, M_NAME\n"
                                          "from PERSONNEL where USER_ID = :pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    // An unknown user id gives nullopt rather than a refusal.
    if (!q.next())
        return std::nullopt;
    return employeeFrom(q);
}

} // namespace tabu::deviations
