/*
 * Builds the data of a printed month sheet for a department, or a department and its descendants,
 * from every timesheet those departments have for the month. loadMonthSheet fixes the order. It
 * reads the absence kinds and days off first, then for each timesheet the stored days, followed by
 * that timesheet's unpaid leave and brigade names. After all timesheets it optionally filters to a
 * brigade, adds posts from the access-control database, and sorts. The helpers after readDays
 * change only employees already read, so they must follow it. A Steps object counts progress over
 * the whole load, and the caller's callback can cancel it by returning false, which throws
 * MonthLoadCancelled.
 */
#include "reports/monthsheet.h"

#include "access/departments.h"
#include "base/collator.h"
#include "base/errors.h"
#include "db/database.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace tabu::reports {

namespace {

// The columns of TABU_TIPE_ABS that describe a type; any other column maps types to the
// summary columns of a report layout.
const QStringList kTypeColumns = {QStringLiteral("CODE"),  QStringLiteral("NAIM_K"), QStringLiteral("NAIM_D"),
                                  QStringLiteral("WTIME"), QStringLiteral("WDAY"),   QStringLiteral("PDAY"),
                                  QStringLiteral("INREP")};

// Only text that trims to "1" is true. Null, empty, "0" or "Y" are all false.
bool flag(const QVariant &v)
{
    return v.toString().trimmed() == u"1";
}

// Employee posts come from the access-control database, which knows nothing of the
// timesheet: the ids are bound in batches of this size.
constexpr int kBatch = 200;

// The progress of one reading: one step per stored day row, one per further table read.
class Steps {
public:
    // Keeps a reference to the callback, which must outlive this object. loadMonthSheet passes the
    // one held in the request.
    explicit Steps(const MonthLoadProgress &progress) : progress_(progress) {}
    bool wanted() const { return bool(progress_); }
    void start(int total)
    {
        // A total of at least 1 keeps the callback from ever receiving a zero total. start reports
        // 0 done at once.
        total_ = std::max(total, 1);
        advance(0);
    }
    void advance(int n = 1)
    {
        done_ += n;
        // done is clamped to the total when reported. Without a callback, advance only counts and
        // never throws.
        if (progress_ && !progress_(std::min(done_, total_), total_))
            throw MonthLoadCancelled();
    }

private:
    const MonthLoadProgress &progress_;
    int done_ = 0, total_ = 1;
};

// A brigade membership from start on. A missing end means it is still open, and both ends count as
// covered.
struct Membership {
    Moment start;
    std::optional<Moment> end;
    bool covers(Moment day) const { return start <= day && (!end || *end >= day); }
};

} // namespace

// Parts are trimmed and empty ones skipped, so " A", "" and "B" give "A B".
QString MonthEmployee::fullName() const
{
    QStringList parts;
    for (const QString &p : {fName, sName, mName})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    return parts.join(u' ');
}

// False for an employee with no days.
bool MonthEmployee::anyDayInBrigade() const
{
    return std::any_of(days.begin(), days.end(), [](const StoredDay &d) { return d.inBrigade; });
}

const AbsenceKind *MonthSheet::kind(int code) const
{
    const auto it = absenceKinds.find(code);
    return it == absenceKinds.end() ? nullptr : &it->second;
}

// Works from whole minutes, split into hours and a fraction. 90 minutes gives 1 + 30/60 = 1.5.
double hoursOf(Duration d)
{
    const int64_t minutes = d.wholeMinutes();
    return double(minutes / 60) + double(minutes % 60) / 60.0;
}

QString departmentName(core::Session &s, int department)
{
    // An unknown department gives an empty name. The full name is used only when the session asks
    // for full names and the full name is not blank.
    db::Query q(*s.vorta, QStringLiteral("select NAME, FULL_NAME from DEPARTMENT where CODE=:pDep"));
    q.bind(QStringLiteral(":pDep"), department).exec();
    if (!q.next())
        return {};
    const QString full = q.text(1).trimmed();
    return s.fullDepartmentNames && !full.isEmpty() ? full : q.text(0).trimmed();
}

void daysOffAndHolidays(core::Session &s, Moment month, std::vector<int> &daysOff, std::vector<int> &holidays)
{
    const Moment first = month.startOfMonth();
    const int n = daysInMonth(first.year(), first.month());
    const Moment last = first.addDays(n - 1);
    // Both vectors are indexed by day of month 1..n, and index 0 is unused.
    std::vector<bool> off(size_t(n) + 1), hol(size_t(n) + 1);
    for (int d = 1; d <= n; ++d)
        off[size_t(d)] = first.addDays(d - 1).dayOfWeek() >= 6;
    db::Query extra(*s.timesheet, QStringLiteral("select DAT from TABU_NEWWEEKEND where DAT>=:pD1 and DAT<=:pD2"));
    extra.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).exec();
    while (extra.next())
        if (const auto d = extra.moment(0))
            off[size_t(d->day())] = true;
    db::Query h(*s.timesheet, QStringLiteral("select D from TABU_HLDTAB where M=:pM"));
    // Holidays are stored by month and day only, so they recur every year. A day beyond the month,
    // such as 30 in February, is dropped.
    h.bind(QStringLiteral(":pM"), first.month()).exec();
    while (h.next()) {
        const int d = int(h.integer(0));
        if (d >= 1 && d <= n)
            hol[size_t(d)] = true;
    }
    // Both outputs are cleared and refilled in ascending day order. A day can appear in both
    // lists.
    daysOff.clear();
    holidays.clear();
    for (int d = 1; d <= n; ++d) {
        if (off[size_t(d)])
            daysOff.push_back(d);
        if (hol[size_t(d)])
            holidays.push_back(d);
    }
}

namespace {

// Each kind's reportColumn is set only when a mapping column is given and its value for that type
// is not null.
std::map<int, AbsenceKind> readKinds(core::Session &s, const QString &mappingColumn)
{
    QString column;
    if (!mappingColumn.trimmed().isEmpty()) {
        // The mapping column must be one of the table's own; its name is then taken in the
        // database's spelling, never as given.
        db::Query probe(*s.timesheet, QStringLiteral("select * from TABU_TIPE_ABS where 1 = 0"));
        probe.exec();
        for (int i = 0; i < probe.columnCount(); ++i) {
            const QString name = probe.columnName(i);
            // The same test as ReportLayoutService::mappingColumns. The name placed in quotes in
            // the SQL is one the table itself reported, in its own spelling.
            if (name.compare(mappingColumn.trimmed(), Qt::CaseInsensitive) == 0
                && !kTypeColumns.contains(name.toUpper()))
                column = name;
        }
        if (column.isEmpty())
            throw UserError(QStringLiteral("В таблице TABU_TIPE_ABS нет колонки \"") + mappingColumn.trimmed()
                            + QStringLiteral("\"!"));
    }
    QString sql = QStringLiteral("select CODE, NAIM_K, NAIM_D, WTime, WDay, PDay");
    if (!column.isEmpty())
        sql += QStringLiteral(", \"") + column + u'"';
    sql += QStringLiteral(" from TABU_TIPE_ABS order by CODE");
    db::Query q(*s.timesheet, sql);
    q.exec();
    std::map<int, AbsenceKind> out;
    while (q.next()) {
        AbsenceKind k;
        k.code = int(q.integer(0));
        k.naimK = q.text(1).trimmed();
        k.naimD = q.text(2).trimmed();
        k.wTime = flag(q.value(3));
        k.wDay = flag(q.value(4));
        k.pDay = flag(q.value(5));
        if (!column.isEmpty() && !q.isNull(6))
            k.reportColumn = int(q.integer(6));
        out[k.code] = k;
    }
    return out;
}

// The days of one timesheet, the employees' names beside them.
void readDays(core::Session &s, int timesheet, const MonthSheetRequest &r, std::vector<MonthEmployee> &out,
              Steps &steps)
{
    // The left join keeps day rows whose employee is not in TABU_PERSONNEL. For those, the name
    // fields are empty and inPersonnel is false, since p.USER_ID is then null.
    QString sql = QStringLiteral(
        "select d.USER_ID, d.TABN, d.DAT, d.PlanWorkTime, d.PlanTimeArrive, d.PlanTimeLeave, d.PlanBreakTime, "
        "d.PlanNightWorkTime, d.PlanAddWorkTime, d.PlanHolTime, d.FactWorkTime, d.FactTimeArrive, d.FactTimeLeave, "
        "d.FactBreakTime, d.FactNightWorkTime, d.FactAddWorkTime, d.FactOverTime, d.FactOrderTime, d.FactHolTime, "
        "d.COD_ABS, p.F_NAME, p.S_NAME, p.M_NAME, p.POL, p.USER_ID "
        "from TABU_TSHEETDAYS d left join TABU_PERSONNEL p on d.USER_ID=p.USER_ID where d.COD_TS=:pcod");
    if (r.employee)
        sql += QStringLiteral(" and d.USER_ID=:pID");
    sql += QStringLiteral(" order by d.USER_ID, d.DAT");
    db::Query q(*s.timesheet, sql);
    q.bind(QStringLiteral(":pcod"), timesheet);
    if (r.employee)
        q.bind(QStringLiteral(":pID"), *r.employee);
    q.exec();
    int pending = 0; // rows read since the progress was last told
    while (q.next()) {
        const int id = int(q.integer(0));
        // Rows come ordered by USER_ID, so one employee's days are contiguous. A new MonthEmployee
        // starts whenever the id or the timesheet changes, which means the same person in two
        // timesheets gets two entries.
        if (out.empty() || out.back().userId != id || out.back().timesheet != timesheet) {
            // Progress is reported once per employee, with the count of that employee's rows, not
            // once per row.
            if (pending > 0)
                steps.advance(std::exchange(pending, 0));
            MonthEmployee e;
            e.userId = id;
            e.timesheet = timesheet;
            e.tabn = q.text(1).trimmed();
            e.fName = q.text(20);
            e.sName = q.text(21);
            e.mName = q.text(22);
            // A null POL gives -1.
            e.pol = q.isNull(23) ? -1 : int(q.integer(23));
            e.inPersonnel = !q.isNull(24);
            out.push_back(std::move(e));
        }
        StoredDay d;
        // A null date falls back to the default Moment's start of day. Null arrival and leave
        // times fall back to that day's start.
        d.date = q.moment(2).value_or(Moment()).startOfDay();
        d.day = d.date.day();
        const Moment D = d.date;
        d.planWork = storedDuration(q.moment(3), D);
        d.planArrive = q.moment(4).value_or(D);
        d.planLeave = q.moment(5).value_or(D);
        d.planBreak = storedDuration(q.moment(6), D);
        d.planNight = storedDuration(q.moment(7), D);
        d.planEvening = storedDuration(q.moment(8), D);
        d.planHoliday = storedDuration(q.moment(9), D);
        d.factWork = storedDuration(q.moment(10), D);
        d.factArrive = q.moment(11).value_or(D);
        d.factLeave = q.moment(12).value_or(D);
        d.factBreak = storedDuration(q.moment(13), D);
        d.factNight = storedDuration(q.moment(14), D);
        d.factEvening = storedDuration(q.moment(15), D);
        d.factOver = storedDuration(q.moment(16), D);
        d.factOrder = storedDuration(q.moment(17), D);
        d.factHoliday = storedDuration(q.moment(18), D);
        d.absence = int(q.integer(19));
        out.back().days.push_back(d);
        ++pending;
    }
    // Reports the last employee's rows, or 0 when the timesheet had none.
    steps.advance(pending);
}

// The number of stored day rows the reading will go through.
int countDays(core::Session &s, const std::vector<int> &timesheets, const MonthSheetRequest &r)
{
    int n = 0;
    for (int code : timesheets) {
        // Uses the same filter as readDays, so the total matches the rows advance will report.
        db::Query q(*s.timesheet, r.employee
                                      ? QStringLiteral("select count(*) from TABU_TSHEETDAYS where COD_TS=:pcod "
                                                       "and USER_ID=:pID")
                                      : QStringLiteral("select count(*) from TABU_TSHEETDAYS where COD_TS=:pcod"));
        q.bind(QStringLiteral(":pcod"), code);
        if (r.employee)
            q.bind(QStringLiteral(":pID"), *r.employee);
        q.exec();
        if (q.next())
            n += int(q.integer(0));
    }
    return n;
}

// Unpaid leave passes of the timesheet's employees over the month, clipped to each
// planned day; a pass overlapping an earlier one counts from where that one ends.
void addLeavePasses(core::Session &s, int timesheet, Moment first, Moment end, std::vector<MonthEmployee> &emps)
{
    std::map<int, std::vector<std::pair<Moment, Moment>>> passes;
    db::Query q(*s.timesheet,
                QStringLiteral("select USER_ID, DatBeg, DatEnd from TABU_LEAVEPASS where TypePass='1' and DatBeg<:pD2 "
                               "and DatEnd>:pD1 and USER_ID in (select USER_ID from TABU_TSHEETDAYS where COD_TS=:pcod) "
                               "order by USER_ID, DatBeg"));
    // The window is widened by a day on each side: a pass counts if it begins before the day after
    // the last day and ends after the day before the first.
    q.bind(QStringLiteral(":pD1"), first.addDays(-1)).bind(QStringLiteral(":pD2"), end.addDays(1));
    q.bind(QStringLiteral(":pcod"), timesheet).exec();
    while (q.next()) {
        const auto b = q.moment(1), e = q.moment(2);
        // Passes with a missing end or an end not after the beginning are dropped.
        if (b && e && *b < *e)
            passes[int(q.integer(0))].emplace_back(*b, *e);
    }
    if (passes.empty())
        return;
    for (MonthEmployee &e : emps) {
        if (e.timesheet != timesheet)
            continue;
        const auto it = passes.find(e.userId);
        if (it == passes.end())
            continue;
        for (StoredDay &d : e.days) {
            // Only planned days with an arrival before the leave get a value, and each such day
            // has its unpaidLeave set, to zero when no pass overlaps.
            if (!d.planned() || !(d.planArrive < d.planLeave))
                continue;
            Moment from = d.planArrive;
            Duration sum;
            for (const auto &[b, en] : it->second) {
                // Passes are in order of DatBeg, and from moves to the end of each counted
                // overlap, so shared time counts once. With a plan of 9–18 and passes 10–12 and
                // 11–13, the first gives 2h and moves from to 12. The second is clipped to 12–13
                // and gives 1h, so the total is 3h.
                const Moment a = std::max(b, from), z = std::min(en, d.planLeave);
                if (a < z) {
                    sum += z - a;
                    from = z;
                }
            }
            d.unpaidLeave = sum;
        }
    }
}

void addBrigades(core::Session &s, int timesheet, Moment first, Moment last, std::vector<MonthEmployee> &emps)
{
    // The last membership overlapping the month.
    std::map<int, QString> last_;
    db::Query q(*s.timesheet,
                QStringLiteral("select c.USER_ID, b.KOD, b.NAIM from TABU_CLIINBRIG c, TABU_BRIGTAB b "
                               "where c.COD_BRIG=b.CODE and c.DATE_START<=:pD2 and (c.DATE_END>=:pD1 or c.DATE_END is null) "
                               "and c.USER_ID in (select USER_ID from TABU_TSHEETDAYS where COD_TS=:pcod) "
                               "order by c.USER_ID, c.DATE_START"));
    q.bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last).bind(QStringLiteral(":pcod"), timesheet);
    q.exec();
    while (q.next()) {
        const QString kod = q.text(1).trimmed();
        // Rows are ordered by DATE_START, so the latest-starting membership overlapping the month
        // overwrites earlier ones. The label is "KOD NAIM", or just NAIM when KOD is blank.
        last_[int(q.integer(0))] = kod.isEmpty() ? q.text(2).trimmed() : kod + u' ' + q.text(2).trimmed();
    }
    // Employees with no membership keep whatever brigade they already had.
    for (MonthEmployee &e : emps)
        if (e.timesheet == timesheet)
            if (const auto it = last_.find(e.userId); it != last_.end())
                e.brigade = it->second;
}

void applyBrigade(core::Session &s, int brigade, Moment first, Moment last, std::vector<MonthEmployee> &emps)
{
    std::map<int, std::vector<Membership>> members;
    db::Query q(*s.timesheet, QStringLiteral("select USER_ID, DATE_START, DATE_END from TABU_CLIINBRIG where "
                                             "COD_BRIG=:pBrig and DATE_START<=:pD2 and (DATE_END>=:pD1 or DATE_END is null)"));
    q.bind(QStringLiteral(":pBrig"), brigade).bind(QStringLiteral(":pD1"), first).bind(QStringLiteral(":pD2"), last);
    q.exec();
    while (q.next())
        if (const auto st = q.moment(1))
            members[int(q.integer(0))].push_back({st->startOfDay(), q.moment(2)});
    std::vector<MonthEmployee> kept;
    // Employees with no membership in the brigade during the month are dropped entirely. Those
    // kept have each day flagged by whether a membership covers it.
    for (MonthEmployee &e : emps) {
        const auto it = members.find(e.userId);
        if (it == members.end())
            continue;
        for (StoredDay &d : e.days)
            d.inBrigade = std::any_of(it->second.begin(), it->second.end(),
                                      [&](const Membership &m) { return m.covers(d.date); });
        kept.push_back(std::move(e));
    }
    emps = std::move(kept);
}

void addPosts(core::Session &s, Moment first, Moment last, std::vector<MonthEmployee> &emps)
{
    std::map<int, QString> posts;
    // Each query binds at most kBatch ids as :pU0, :pU1 and so on. An empty employee list sends no
    // query.
    for (size_t i = 0; i < emps.size(); i += kBatch) {
        const size_t n = std::min<size_t>(kBatch, emps.size() - i);
        QStringList marks;
        for (size_t k = 0; k < n; ++k)
            marks << QStringLiteral(":pU%1").arg(k);
        db::Query q(*s.vorta, QStringLiteral("select h.USER_ID, j.NAME from PERS_HISTORY h left join PROFESSION j on "
                                             "h.PROFESSION_ID=j.PROFESSION_ID where h.DATE_START<=:pde and "
                                             "(h.DATE_END is null or h.DATE_END>=:pdb) and h.USER_ID in (")
                                  + marks.join(u',') + QStringLiteral(") order by h.USER_ID, h.DATE_START, h.CODE"));
        q.bind(QStringLiteral(":pde"), last).bind(QStringLiteral(":pdb"), first);
        for (size_t k = 0; k < n; ++k)
            q.bind(marks[qsizetype(k)], emps[i + k].userId);
        q.exec();
        while (q.next())
            posts.try_emplace(int(q.integer(0)), q.text(1).trimmed());
    }
    for (MonthEmployee &e : emps)
        if (const auto it = posts.find(e.userId); it != posts.end())
            e.job = it->second;
}

} // namespace

MonthSheet loadMonthSheet(core::Session &s, const MonthSheetRequest &r)
{
    const Moment first = r.month.startOfMonth();
    QList<int> deps{r.department};
    // With subtree set, the departments are taken from the structure tree's descendants of
    // r.department.
    if (r.subtree)
        deps = access::StructureTree::load(*s.vorta, true).descendants(r.department);
    std::vector<int> codes;
    for (int dep : deps) {
        db::Query q(*s.timesheet, QStringLiteral("select CODE from TABU_TIMESHEET where DEPARTMENT_ID=:pDep and MON=:pMon"));
        q.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pMon"), first).exec();
        // Only the first timesheet found for each department and month is used.
        if (q.next())
            codes.push_back(int(q.integer(0)));
    }
    MonthSheet m;
    m.department = r.department;
    m.departmentName = departmentName(s, r.department);
    m.first = first;
    m.daysInMonth = daysInMonth(first.year(), first.month());
    m.last = first.addDays(m.daysInMonth - 1);
    m.timesheets = codes;
    m.absenceKinds = readKinds(s, r.mappingColumn);
    daysOffAndHolidays(s, first, m.daysOff, m.holidays);
    if (r.brigade) {
        db::Query b(*s.timesheet, QStringLiteral("select NAIM from TABU_BRIGTAB where CODE=:pBrig"));
        b.bind(QStringLiteral(":pBrig"), *r.brigade).exec();
        if (b.next())
            m.brigadeName = b.text(0).trimmed();
    }
    Steps steps(r.progress);
    if (steps.wanted())
        steps.start(countDays(s, codes, r) + 2 * int(codes.size()) + (r.brigade ? 1 : 0) + 1);
    // For each timesheet, the leave passes and brigades are applied right after its days are read,
    // and each works only on that timesheet's employees.
    for (int code : codes) {
        readDays(s, code, r, m.employees, steps);
        addLeavePasses(s, code, first, m.last, m.employees);
        steps.advance();
        addBrigades(s, code, first, m.last, m.employees);
        steps.advance();
    }
    if (r.brigade) {
        applyBrigade(s, *r.brigade, first, m.last, m.employees);
        steps.advance();
    }
    addPosts(s, first, m.last, m.employees);
    steps.advance();
    if (r.sortByName) {
        const QCollator c = russianCollator();
        std::stable_sort(m.employees.begin(), m.employees.end(), [&](const MonthEmployee &a, const MonthEmployee &b) {
            // Compares fName, then sName, with the collator; mName is not compared. Ties fall to
            // tabn.
            for (auto f : {&MonthEmployee::fName, &MonthEmployee::sName}) {
                const int k = c.compare(a.*f, b.*f);
                if (k != 0)
                    return k < 0;
            }
            return a.tabn < b.tabn;
        });
    } else {
        // tabn is compared as a string, so "10" sorts before "9". Equal numbers keep reading
        // order.
        std::stable_sort(m.employees.begin(), m.employees.end(),
                         [](const MonthEmployee &a, const MonthEmployee &b) { return a.tabn < b.tabn; });
    }
    return m;
}

// The department and month come from the timesheet row, and subtree is forced off. A code with no
// row throws UserError. The request is taken by value, so the caller's copy is unchanged.
MonthSheet loadMonthSheet(core::Session &s, int timesheet, MonthSheetRequest r)
{
    db::Query q(*s.timesheet, QStringLiteral("select DEPARTMENT_ID, MON from TABU_TIMESHEET where CODE=:pcod"));
    q.bind(QStringLiteral(":pcod"), timesheet).exec();
    if (!q.next())
        throw UserError(QStringLiteral("Табель не найден!"));
    r.department = int(q.integer(0));
    r.month = q.moment(1).value_or(Moment());
    r.subtree = false;
    return loadMonthSheet(s, r);
}

} // namespace tabu::reports
