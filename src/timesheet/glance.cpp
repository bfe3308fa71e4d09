#include "timesheet/glance.h"

#include "base/errors.h"
#include "core/timekeepers.h"
#include "timesheet/tabprocs.h"

#include <algorithm>
#include <unordered_map>

namespace tabu::timesheet {

namespace {

// A list of integers as one bound JSON array that the engine unpacks: a department of
// any size stays one statement with one value.
QString jsonList(const std::vector<int> &ids)
{
    QString list;
    list.reserve(int(ids.size()) * 7 + 2);
    list += u'[';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += u']';
    return list;
}

// sql with {name} replaced by the unpacking of the JSON parameter :name, a select of
// one column `id` (for short lists, such as the departments of a sub-tree).
QString withList(const db::Database &db, QString sql, const QString &name)
{
    const QString param = u':' + name;
    const QString unpack = db.engine() == db::Engine::SQLite
                               ? QStringLiteral("select value as id from json_each(%1)").arg(param)
                               : QStringLiteral("select cast(value as integer) as id from "
                                                "json_array_elements_text(cast(%1 as json))")
                                     .arg(param);
    sql.replace(u'{' + name + u'}', unpack);
    return sql;
}

// Restricts column to the ids of the JSON parameter :param: a join clause and a
// condition, one of them empty. PostgreSQL joins the unpacked list (tested with `in` it
// may unpack the whole list again for every row), SQLite tests `in`, which it turns
// into a temporary index (joined, it may scan the list for every row).
struct IdFilter {
    QString join, where;
};

IdFilter restrictTo(const db::Database &db, const QString &column, const QString &param)
{
    if (db.engine() == db::Engine::SQLite)
        return {QString(), QStringLiteral(" and %1 in (select value from json_each(%2))").arg(column, param)};
    return {QStringLiteral(" join (select cast(value as integer) as id from json_array_elements_text(cast(%1 as json)))"
                           " ids on ids.id=%2")
                .arg(param, column),
            QString()};
}

// Seconds of a duration column of a stored day row d. The calculation stores a duration
// on the day it belongs to (the day plus the duration); a value on the zero date counts
// from there, so that rows written either way add up alike.
QString durationSeconds(const db::Database &db, const QString &column)
{
    if (db.engine() == db::Engine::SQLite)
        return QStringLiteral("((julianday(%1)-julianday(case when %1>=d.DAT then d.DAT else '1899-12-30 00:00:00.000' "
                              "end))*86400)")
            .arg(column);
    return QStringLiteral("extract(epoch from (%1 - case when %1>=d.DAT then d.DAT else timestamp '1899-12-30' end))")
        .arg(column);
}

// The seconds of a duration column summed over the group.
QString sumSeconds(const db::Database &db, const QString &column)
{
    const QString type = db.engine() == db::Engine::SQLite ? QStringLiteral("integer") : QStringLiteral("bigint");
    return QStringLiteral("cast(round(coalesce(sum(%1),0)) as %2)").arg(durationSeconds(db, column), type);
}

// A duration column is longer than zero (whole seconds are what the days store).
QString positive(const db::Database &db, const QString &column)
{
    return QStringLiteral("(%1 is not null and %2>0.5)").arg(column, durationSeconds(db, column));
}

// The grouped stored rows of the days [from, to] of the department's timesheets.
std::vector<GlanceDay> storedDays(db::Database &t, const QString &deps, Moment from, Moment to)
{
    const QString sql = withList(
        t,
        QStringLiteral("select d.DAT, count(*), ") + sumSeconds(t, QStringLiteral("d.PlanWorkTime")) + u','
            + sumSeconds(t, QStringLiteral("d.FactWorkTime"))
            + QStringLiteral(", sum(case when d.COD_ABS<>0 then 1 else 0 end), sum(case when d.COD_ABS=0 and ")
            + positive(t, QStringLiteral("d.PlanWorkTime")) + QStringLiteral(" and not ")
            + positive(t, QStringLiteral("d.FactWorkTime"))
            + QStringLiteral(" then 1 else 0 end) from TABU_TSHEETDAYS d join TABU_TIMESHEET s on s.CODE=d.COD_TS "
                             "where s.DEPARTMENT_ID in ({pDeps}) and d.DAT>=:pFrom and d.DAT<=:pTo "
                             "group by d.DAT order by d.DAT"),
        QStringLiteral("pDeps"));
    db::Query q(t, sql);
    q.bind(QStringLiteral(":pDeps"), deps).bind(QStringLiteral(":pFrom"), from).bind(QStringLiteral(":pTo"), to);
    q.exec();
    std::vector<GlanceDay> days;
    while (q.next()) {
        GlanceDay g;
        g.day = q.moment(0).value_or(Moment()).startOfDay();
        g.employees = int(q.integer(1));
        g.planned = Duration::seconds(q.integer(2));
        g.worked = Duration::seconds(q.integer(3));
        g.absentExcused = int(q.integer(4));
        g.absentUnexcused = int(q.integer(5));
        days.push_back(g);
    }
    return days;
}

} // namespace

GlanceService::GlanceService(db::Database &vorta, db::Database &timesheet, const Clock &clock, const QString &scope)
    : vorta_(vorta), timesheet_(timesheet), clock_(clock), scope_(scope)
{
}

GlanceService::GlanceService(const core::Session &s)
    : vorta_(*s.vorta), timesheet_(*s.timesheet), clock_(s.clock ? *s.clock : SystemClock::instance()),
      scope_(s.keeper.workDepartments)
{
}

bool GlanceService::canView(int dep) const
{
    return scope_ == u"ALL" || core::scopeCodes(scope_).contains(dep);
}

DepartmentGlance GlanceService::load(int dep) const
{
    if (!canView(dep))
        throw UserError(QStringLiteral("Подразделение %1 недоступно табельщику").arg(dep));
    DepartmentGlance g;
    g.department = dep;
    g.at = clock_.now();
    const Moment day = g.at.startOfDay();

    // The department and everything below it (a union stops on cycles in the stored tree).
    std::vector<int> deps;
    {
        db::Query q(vorta_, QStringLiteral("with recursive sub(c) as (select cast(:pDep as integer) union "
                                           "select s.CHILD_ID from STRUCTURE s join sub on s.PARENT_ID=sub.c) "
                                           "select c from sub"));
        q.bind(QStringLiteral(":pDep"), dep).exec();
        while (q.next())
            deps.push_back(int(q.integer(0)));
    }
    const QString depList = jsonList(deps);

    // Today's staff: service history covering the day.
    const QString historyOfDay = QStringLiteral(
        "select h.USER_ID from PERS_HISTORY h where h.DEPARTMENT_ID in ({pDeps}) and h.DATE_START<=:pD2 "
        "and (h.DATE_END is null or h.DATE_END>=:pD1)");
    std::vector<int> users;
    {
        db::Query q(vorta_, withList(vorta_, historyOfDay, QStringLiteral("pDeps")));
        q.bind(QStringLiteral(":pDeps"), depList).bind(QStringLiteral(":pD1"), day).bind(QStringLiteral(":pD2"), day);
        q.exec();
        while (q.next())
            users.push_back(int(q.integer(0)));
        std::sort(users.begin(), users.end());
        users.erase(std::unique(users.begin(), users.end()), users.end());
    }
    g.staff = int(users.size());

    struct Person {
        std::optional<Moment> start;      // planned start of a working day today
        std::optional<Moment> firstEntry; // today's first entry
        int lastEvent = 0;                // 7 entry, 8 exit
        bool absence = false;
    };
    std::unordered_map<int, Person> people;
    people.reserve(users.size());
    for (int u : users)
        people.emplace(u, Person{});

    // Passes of today up to now through the cards valid today.
    {
        const QString sql = withList(
            vorta_,
            QStringLiteral("select c.USER_ID, l.DT, l.EV_N from LOGTAB l join HIST_PCARD c on c.CLI_N=l.CLI_N "
                           "where l.DT>=:pD1 and l.DT<=:pNow and l.EV_N in (7,8) "
                           "and c.DATE_START<=:pNow2 and (c.DATE_END is null or c.DATE_END>=:pD3) "
                           "and c.USER_ID in (")
                + historyOfDay + QStringLiteral(") order by l.DT, l.N"),
            QStringLiteral("pDeps"));
        db::Query q(vorta_, sql);
        q.bind(QStringLiteral(":pDeps"), depList)
            .bind(QStringLiteral(":pD1"), day)
            .bind(QStringLiteral(":pD2"), day)
            .bind(QStringLiteral(":pD3"), day)
            .bind(QStringLiteral(":pNow"), g.at)
            .bind(QStringLiteral(":pNow2"), g.at);
        q.exec();
        while (q.next()) {
            const auto it = people.find(int(q.integer(0)));
            if (it == people.end())
                continue;
            const int ev = int(q.integer(2));
            if (ev == 7 && !it->second.firstEntry)
                it->second.firstEntry = q.moment(1);
            it->second.lastEvent = ev;
        }
    }

    const QString userList = jsonList(users);
    // Planned days of today from the schedule of this month: a working day ends after it starts.
    {
        const Moment month = day.addDays(1 - day.day());
        const IdFilter f = restrictTo(timesheet_, QStringLiteral("g.USER_ID"), QStringLiteral(":pUsers"));
        db::Query q(timesheet_, QStringLiteral("select g.USER_ID, t.TIME_I, t.TIME_OUT from TABU_TIMETABLE t "
                                               "join TABU_GRAPHS g on g.CODE=t.COD_GRAF")
                                    + f.join + QStringLiteral(" where t.DAT=:pDay and g.MON=:pMon") + f.where
                                    + QStringLiteral(" order by t.CODE desc"));
        q.bind(QStringLiteral(":pDay"), day).bind(QStringLiteral(":pMon"), month).bind(QStringLiteral(":pUsers"), userList);
        q.exec();
        std::unordered_map<int, bool> seen;
        while (q.next()) {
            const int u = int(q.integer(0));
            if (!seen.emplace(u, true).second)
                continue; // the newest stored row of the day wins
            const auto b = q.moment(1), e = q.moment(2);
            if (b && e && *b < *e)
                people[u].start = *b;
        }
    }
    if (timesheet_.tableExists(QStringLiteral("TABU_ABSENCE"))) {
        const IdFilter f = restrictTo(timesheet_, QStringLiteral("a.USER_ID"), QStringLiteral(":pUsers"));
        db::Query q(timesheet_, QStringLiteral("select a.USER_ID from TABU_ABSENCE a") + f.join
                                    + QStringLiteral(" where a.DAT_N<=:pD and (a.DAT_K>=:pD2 or a.DAT_K is null)")
                                    + f.where);
        q.bind(QStringLiteral(":pD"), day).bind(QStringLiteral(":pD2"), day).bind(QStringLiteral(":pUsers"), userList);
        q.exec();
        while (q.next()) {
            const auto it = people.find(int(q.integer(0)));
            if (it != people.end())
                it->second.absence = true;
        }
    }

    for (const auto &[id, p] : people) {
        if (p.lastEvent == 7)
            ++g.present;
        if (!p.start)
            continue;
        ++g.planned;
        if (p.firstEntry) {
            if (*p.start < *p.firstEntry)
                ++g.late;
        } else if (p.absence) {
            ++g.absentExcused;
        } else if (!(g.at < *p.start)) {
            ++g.absentUnexcused;
        }
    }

    // The stored timesheet: the last calculated day up to today and the two weeks to today.
    {
        db::Query q(timesheet_, withList(timesheet_,
                                         QStringLiteral("select max(d.DAT) from TABU_TSHEETDAYS d join TABU_TIMESHEET s "
                                                        "on s.CODE=d.COD_TS where s.DEPARTMENT_ID in ({pDeps}) "
                                                        "and d.DAT<:pTomorrow"),
                                         QStringLiteral("pDeps")));
        q.bind(QStringLiteral(":pDeps"), depList).bind(QStringLiteral(":pTomorrow"), day.addDays(1));
        q.exec();
        const std::optional<Moment> last = q.next() && !q.isNull(0) ? q.moment(0) : std::nullopt;
        const Moment from = day.addDays(1 - kHistoryDays);
        std::vector<GlanceDay> stored = storedDays(timesheet_, depList, from, day.addDays(1) - Duration::ms(1));
        if (last) {
            const Moment lastDay = last->startOfDay();
            if (lastDay < from) {
                std::vector<GlanceDay> one = storedDays(timesheet_, depList, lastDay, lastDay.addDays(1) - Duration::ms(1));
                if (!one.empty())
                    g.lastCalculated = one.front();
            } else {
                for (const GlanceDay &s : stored)
                    if (s.day == lastDay)
                        g.lastCalculated = s;
            }
        }
        g.history.resize(kHistoryDays);
        for (int i = 0; i < kHistoryDays; ++i)
            g.history[size_t(i)].day = from.addDays(i);
        for (const GlanceDay &s : stored) {
            const int64_t i = (s.day - from).msecs() / Duration::days(1).msecs();
            if (i >= 0 && i < kHistoryDays)
                g.history[size_t(i)] = s;
        }
    }
    return g;
}

GlanceSource glanceSource(const core::Session &s)
{
    GlanceSource g;
    if (s.vorta)
        g.vorta = s.vorta->sameDatabase();
    if (s.timesheet)
        g.timesheet = s.timesheet->sameDatabase();
    g.clock = s.clock ? s.clock : &SystemClock::instance();
    g.scope = s.keeper.workDepartments;
    return g;
}

GlanceReader::GlanceReader(GlanceSource source) : source_(std::move(source)) {}

GlanceReader::~GlanceReader() = default;

bool GlanceReader::canView(int dep) const
{
    return source_.scope == u"ALL" || core::scopeCodes(source_.scope).contains(dep);
}

DepartmentGlance GlanceReader::load(int dep)
{
    try {
        if (!vorta_)
            vorta_ = db::Database::openReadOnly(source_.vorta);
        if (!timesheet_)
            timesheet_ = db::Database::openReadOnly(source_.timesheet);
        return GlanceService(*vorta_, *timesheet_, *source_.clock, source_.scope).load(dep);
    } catch (const DbError &) {
        // A server that went away, or a file replaced under us: start afresh next time.
        timesheet_.reset();
        vorta_.reset();
        throw;
    }
}

} // namespace tabu::timesheet
