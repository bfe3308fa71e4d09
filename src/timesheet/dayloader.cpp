/*
 * Gathers everything that one department-day analysis needs and packs it into a DepartmentDay: the
 * department's thresholds, its employees with their position defaults, cards, door events, flags
 * and planned days, plus the timesheet parameters, holidays, clock change, shift flags and the
 * optional absence, overtime and leave-pass registers. Employees are read and sorted first. They
 * are then indexed by user id, and every later query attaches its rows through that index.
 * Per-employee queries go through forUsers, which sends the whole id list as one bound value.
 * employeeDepartments separately lists the departments one user belongs to on a day.
 */
#include "timesheet/dayloader.h"

#include "base/collator.h"
#include "timesheet/calclock.h"
#include "timesheet/tabprocs.h"

#include <QCollator>

#include <algorithm>
#include <unordered_map>

namespace tabu::timesheet {

namespace {

// Employees of a department day: service-history rows of the department covering the day.
const QString kHistoryOfDay = QStringLiteral(
    "h.DEPARTMENT_ID=:pDep and h.DATE_START<=:pd2 and (h.DATE_END is null or h.DATE_END>=:pd1)");

// kHistoryOfDay is given the same day for both bounds, so it selects history rows whose span
// contains that day.
void bindDay(db::Query &q, int dep, Moment day)
{
    q.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pd1"), day).bind(QStringLiteral(":pd2"), day);
}

// Runs sql with "in ({ids})" standing for membership in the list ids, passed as one
// bound value that the engine unpacks: a department of any size is one statement.
// SQLite unpacks a JSON array; PostgreSQL gets an integer array, which its planner
// matches against an index of the column (a set-returning function would be estimated
// at a fixed row count and could make it scan the whole table).
template <typename Bind, typename Row>
void forUsers(db::Database &db, const QString &sql, const std::vector<int> &ids, Bind &&bindRest, Row &&onRow)
{
    // For ids 3 and 17 the list is "[3,17]" on SQLite and "{3,17}" on PostgreSQL; the reserve
    // allows about seven characters per id.
    const bool sqlite = db.engine() == db::Engine::SQLite;
    QString list;
    list.reserve(int(ids.size()) * 7 + 2);
    list += sqlite ? u'[' : u'{';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            list += u',';
        list += QString::number(ids[i]);
    }
    list += sqlite ? u']' : u'}';
    const QString unpack = sqlite ? QStringLiteral("in (select value from json_each(:pIds))")
                                  : QStringLiteral("= any(cast(:pIds as integer[]))");
    QString text = sql;
    // Only the exact text "in ({ids})" is replaced, so sql must spell it that way or the statement
    // keeps the placeholder.
    text.replace(QStringLiteral("in ({ids})"), unpack);
    db::Query q(db, text);
    // The caller's own parameters are bound first, then the id list under :pIds.
    bindRest(q);
    q.bind(QStringLiteral(":pIds"), list);
    q.exec();
    while (q.next())
        onRow(q);
}

bool flagOn(const QVariant &v)
{
    // Flags are compared as trimmed text: only "1" is on, so null, blank or any other value is
    // off.
    return v.toString().trimmed() == u"1";
}

int positive(const QVariant &v)
{
    // Null, zero and negative values all give 0; for example -5 becomes 0.
    const int x = v.isNull() ? 0 : v.toInt();
    return x > 0 ? x : 0;
}

std::optional<int> optInt(const QVariant &v)
{
    // Keeps "not set" apart from zero, so a post default can be told from an explicit 0.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

} // namespace

std::vector<int> employeeDepartments(core::Session &s, int userId, Moment day)
{
    // Newest history rows come first, so the returned departments are ordered by latest start; a
    // null department is skipped and a repeated one keeps only its first place.
    db::Query q(*s.vorta, QStringLiteral("select DEPARTMENT_ID from PERS_HISTORY where USER_ID=:pID "
                                         "and DATE_START<=:pd2 and (DATE_END is null or DATE_END>=:pd1) "
                                         "order by DATE_START desc, CODE desc"));
    q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pd1"), day).bind(QStringLiteral(":pd2"), day).exec();
    std::vector<int> deps;
    while (q.next())
        if (!q.isNull(0) && std::find(deps.begin(), deps.end(), int(q.integer(0))) == deps.end())
            deps.push_back(int(q.integer(0)));
    return deps;
}

DepartmentDay loadDepartmentDay(core::Session &s, int dep, Moment day, std::optional<int> onlyUser)
{
    db::Database &v = *s.vorta;
    db::Database &t = *s.timesheet;
    DepartmentDay d;
    DayContext &ctx = d.ctx;
    // The day is cut to midnight, and every later binding and comparison uses that midnight value.
    ctx.DR = day.startOfDay();
    ctx.department = dep;
    day = ctx.DR;

    // The department: name, contour and thresholds.
    {
        db::Query q(v, QStringLiteral("select NAME, P_IN, R_OUT, MAX_AB, COD_KONT from DEPARTMENT where CODE=:pDep"));
        q.bind(QStringLiteral(":pDep"), dep).exec();
        // An unknown department ends the load with a NotFound refusal before anything else is
        // read.
        if (!q.next())
            throw DayRefusal(DayRefusal::NotFound, QStringLiteral("Подразделение %1 не найдено").arg(dep));
        ctx.departmentName = q.text(0);
        ctx.DepPIn = positive(q.value(1));
        ctx.DepROut = positive(q.value(2));
        ctx.DepTMax = positive(q.value(3));
        // CDKont is -1 when the department has no contour.
        ctx.CDKont = q.isNull(4) ? -1 : int(q.integer(4));
    }

    // Employees: one row each even when the history names him twice on the day.
    const QString userFilter = onlyUser ? QStringLiteral(" and h.USER_ID=:pUser") : QString();
    {
        db::Query q(
            v, QStringLiteral("select h.USER_ID, p.F_NAME, p.S_NAME, p.M_NAME, p.TABN_REAL, h.PROFESSION_ID, f.NAME "
                              "from PERS_HISTORY h join PERSONNEL p on p.USER_ID=h.USER_ID "
                              "left join PROFESSION f on f.PROFESSION_ID=h.PROFESSION_ID where ")
                   + kHistoryOfDay + userFilter + QStringLiteral(" order by h.DATE_START desc, h.CODE desc"));
        bindDay(q, dep, day);
        if (onlyUser)
            q.bind(QStringLiteral(":pUser"), *onlyUser);
        q.exec();
        std::unordered_map<int, bool> seen;
        struct Named {
            QString f, s;
        };
        std::vector<Named> names;
        while (q.next()) {
            const int id = int(q.integer(0));
            // Rows come newest history first, so the row kept for an employee is the one with the
            // latest DATE_START (highest CODE on a tie), and that row decides his profession and
            // job.
            if (!seen.emplace(id, true).second)
                continue;
            EmployeeDayInput e;
            e.userId = id;
            e.fio = q.text(1) + u' ' + q.text(2) + u' ' + q.text(3);
            e.tabn = q.text(4);
            e.professionId = int(q.integer(5));
            e.job = q.text(6);
            e.subdivId = dep;
            d.employees.push_back(std::move(e));
            // names stays index-aligned with d.employees until the reorder below.
            names.push_back({q.text(1), q.text(2)});
        }
        // Surname, then name, in Russian order; sort keys once per employee.
        const QCollator coll = russianCollator();
        std::vector<std::pair<QCollatorSortKey, QCollatorSortKey>> keys;
        keys.reserve(names.size());
        for (const Named &n : names)
            keys.emplace_back(coll.sortKey(n.f), coll.sortKey(n.s));
        std::vector<size_t> order(d.employees.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The sort permutes indexes, comparing F_NAME keys and then S_NAME keys; employees whose
        // two names are equal keep the query order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int c = keys[a].first.compare(keys[b].first);
            if (c != 0)
                return c < 0;
            return keys[a].second.compare(keys[b].second) < 0;
        });
        std::vector<EmployeeDayInput> sorted;
        sorted.reserve(order.size());
        for (size_t i : order)
            sorted.push_back(std::move(d.employees[i]));
        d.employees = std::move(sorted);
    }
    // With no employees the result carries only the department context; parameters, calendar and
    // registers are not read.
    if (d.employees.empty())
        return d;
    // byUser maps each user id to his index in the already sorted vector; employee() returns
    // pointers into d.employees, which is not resized after this point.
    std::unordered_map<int, size_t> byUser;
    std::vector<int> ids;
    ids.reserve(d.employees.size());
    for (size_t i = 0; i < d.employees.size(); ++i) {
        byUser.emplace(d.employees[i].userId, i);
        ids.push_back(d.employees[i].userId);
    }
    std::sort(ids.begin(), ids.end());
    auto employee = [&](const db::Query &q, int col) -> EmployeeDayInput * {
        const auto it = byUser.find(int(q.integer(col)));
        return it == byUser.end() ? nullptr : &d.employees[it->second];
    };

    // Post defaults of the department's positions.
    {
        std::unordered_map<int, PostDefaults> posts;
        db::Query q(
            v, QStringLiteral("select PROFESSION_ID, COD_KONT, P_IN, R_OUT, MAX_AB from STATE where COD_DEP=:pDep"));
        q.bind(QStringLiteral(":pDep"), dep).exec();
        while (q.next()) {
            PostDefaults p;
            p.cdKont = optInt(q.value(1));
            p.pIn = optInt(q.value(2));
            p.rOut = optInt(q.value(3));
            p.maxAb = optInt(q.value(4));
            // A position listed twice keeps the last row read; an employee whose position has no
            // row keeps the default PostDefaults.
            posts[int(q.integer(0))] = p;
        }
        for (EmployeeDayInput &e : d.employees) {
            const auto it = posts.find(e.professionId);
            if (it != posts.end())
                e.post = it->second;
        }
    }

    // Doors of every contour the department's employees may use.
    {
        db::Query q(v, QStringLiteral("select COD_KONT, SNS_N from TABU_D_IN_KONT where COD_KONT in "
                                      "(select COD_KONT from STATE where COD_DEP=:pDep) or COD_KONT in "
                                      "(select COD_KONT from DEPARTMENT where CODE=:pDep2)"));
        q.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pDep2"), dep).exec();
        while (q.next())
            ctx.contourReaders[int(q.integer(0))].push_back(int(q.integer(1)));
        for (auto &[k, readers] : ctx.contourReaders)
            std::sort(readers.begin(), readers.end());
    }

    // Cards valid on the day, as FindUserCard gives them, and the door events of those cards.
    const Moment dayEnd = day + Duration::hours(23) + Duration::minutes(59) + Duration::seconds(59) + Duration::ms(59);
    // A card counts when its validity touches any moment of the day: it starts no later than
    // dayEnd and ends at or after midnight, or has no end.
    const QString cardsOfDay =
        QStringLiteral("from HIST_PCARD c where c.USER_ID in (select h.USER_ID from PERS_HISTORY h where ")
        + kHistoryOfDay + userFilter
        + QStringLiteral(") and c.DATE_START<=:pC2 and (c.DATE_END>=:pC1 or c.DATE_END is null)");
    std::unordered_map<int, std::vector<size_t>> cardOwners;
    {
        db::Query q(v, QStringLiteral("select c.USER_ID, c.CLI_N, c.CARD_STS ") + cardsOfDay
                           + QStringLiteral(" order by c.USER_ID, c.DATE_START, c.CLI_N"));
        bindDay(q, dep, day);
        if (onlyUser)
            q.bind(QStringLiteral(":pUser"), *onlyUser);
        q.bind(QStringLiteral(":pC1"), day).bind(QStringLiteral(":pC2"), dayEnd).exec();
        while (q.next()) {
            EmployeeDayInput *e = employee(q, 0);
            if (!e)
                continue;
            const int card = int(q.integer(1));
            // Status 1 is active: the first two distinct active cards, ordered by DATE_START then
            // CLI_N, become card1 and card2, and any further active card is dropped. Any other
            // status sets blockedCard, even when the employee also has active cards.
            if (q.value(2).toInt() == 1) {
                if (e->card1 == 0)
                    e->card1 = card;
                else if (e->card2 == 0 && card != e->card1)
                    e->card2 = card;
            } else {
                e->blockedCard = true;
            }
        }
        for (size_t i = 0; i < d.employees.size(); ++i) {
            const EmployeeDayInput &e = d.employees[i];
            // Zero means no card. A card held by two employees maps to both, so its events are
            // copied to each of them.
            for (int c : {e.card1, e.card2})
                if (c != 0)
                    cardOwners[c].push_back(i);
        }
    }
    {
        // The widest event window any planned day of DR can have: 4 hours before a start
        // on DR, up to 4 hours after an end on the next day or overtime up to two days on.
        // The cards are already known: they go in as one array, and each employee's
        // events are put in time order here rather than by the database for all of them.
        std::vector<int> cards;
        cards.reserve(cardOwners.size());
        for (const auto &[card, owners] : cardOwners)
            cards.push_back(card);
        std::sort(cards.begin(), cards.end());
        struct Numbered {
            long long n;
            RawDoorEvent ev;
        };
        std::vector<std::vector<Numbered>> events(d.employees.size());
        // With no cards at all, the event query is skipped and every event list stays empty.
        if (!cards.empty())
            forUsers(
                v,
                QStringLiteral("select l.CLI_N, l.DT, l.EV_N, l.POBJ_N, l.N from LOGTAB l where l.CLI_N in ({ids}) "
                               "and l.DT>=:pE1 and l.DT<=:pE2 and l.EV_N in (7,8)"),
                cards,
                [&](db::Query &q) {
                    // For a day of the 10th at 00:00 the window runs from the 9th at 20:00 to the
                    // 12th at 04:00, both ends included; only event codes 7 and 8 are read.
                    q.bind(QStringLiteral(":pE1"), day - Duration::hours(4))
                        .bind(QStringLiteral(":pE2"), day + Duration::days(2) + Duration::hours(4));
                },
                [&](const db::Query &q) {
                    const auto it = cardOwners.find(int(q.integer(0)));
                    if (it == cardOwners.end())
                        return;
                    Numbered x;
                    // An event with a null time gets a default Moment.
                    x.ev.DT = q.moment(1).value_or(Moment());
                    x.ev.EV_N = uint8_t(q.integer(2));
                    x.ev.reader = int(q.integer(3));
                    x.n = q.integer(4);
                    for (size_t i : it->second)
                        events[i].push_back(x);
                });
        for (size_t i = 0; i < events.size(); ++i) {
            std::vector<Numbered> &list = events[i];
            std::sort(list.begin(), list.end(), [](const Numbered &a, const Numbered &b) {
                // Events at the same moment keep the log's own order by N.
                return a.ev.DT != b.ev.DT ? a.ev.DT < b.ev.DT : a.n < b.n;
            });
            std::vector<RawDoorEvent> &out = d.employees[i].events;
            out.reserve(list.size());
            for (const Numbered &x : list)
                out.push_back(x.ev);
        }
    }
    // The timesheet side: parameters, calendar, shifts.
    const core::Parameters params = core::readParameters(t);
    // The night and evening windows are built from the general parameters, separately from the
    // TABU_PARAMS flags read next.
    ctx.windows.night = AddWindow::fromParams(params.nightOn, params.nightBegin, params.nightLength);
    ctx.windows.evening = AddWindow::fromParams(params.eveningOn, params.eveningBegin, params.eveningLength);
    {
        db::Query q(t, QStringLiteral("select MultiIO, RIn, POut, TIn, TOut, ErrState, CalcNoExit from TABU_PARAMS"));
        q.exec();
        // Only the first TABU_PARAMS row is read; with no row, ctx.params and FErrSt keep their
        // defaults.
        if (q.next()) {
            ctx.params.MultiIO = flagOn(q.value(0));
            ctx.params.RIn = flagOn(q.value(1));
            ctx.params.POut = flagOn(q.value(2));
            ctx.params.TIn = positive(q.value(3));
            ctx.params.TOut = positive(q.value(4));
            ctx.FErrSt = flagOn(q.value(5));
            ctx.params.CalcNoExit = q.value(6).toString().trimmed() == u"1";
        }
    }
    const Moment next = day.addDays(1);
    {
        // Holidays are stored by month and day without a year. For 31 December the query checks
        // (12,31) for FHol and (1,1) for FNextHol.
        db::Query q(t, QStringLiteral("select M, D from TABU_HLDTAB where (M=:pM1 and D=:pD1) or (M=:pM2 and D=:pD2)"));
        q.bind(QStringLiteral(":pM1"), day.month()).bind(QStringLiteral(":pD1"), day.day());
        q.bind(QStringLiteral(":pM2"), next.month()).bind(QStringLiteral(":pD2"), next.day()).exec();
        while (q.next()) {
            if (q.integer(0) == day.month() && q.integer(1) == day.day())
                ctx.FHol = true;
            if (q.integer(0) == next.month() && q.integer(1) == next.day())
                ctx.FNextHol = true;
        }
    }
    {
        db::Query q(t, QStringLiteral("select UpDown from TABU_SUMMERTIME where DAT=:pDat"));
        q.bind(QStringLiteral(":pDat"), day);
        const QVariant x = q.scalar();
        // A missing or null row gives 0; any other value is clamped into -1..1, so 5 becomes 1.
        ctx.UpD = x.isValid() && !x.isNull() ? std::clamp(x.toInt(), -1, 1) : 0;
    }
    {
        db::Query q(t, QStringLiteral("select CODE, TNight, TEven from TABU_SMENA"));
        q.exec();
        while (q.next()) {
            ShiftFlags f;
            f.known = true;
            f.TNight = q.value(1).toInt() == 1;
            f.TEven = q.value(2).toInt() == 1;
            // Each shift row sets known, so a shift code with an entry here can be told from one
            // the table lacks.
            ctx.shifts[int(q.integer(0))] = f;
        }
    }

    // Employee flags.
    forUsers(
        t, QStringLiteral("select USER_ID, VIP, OUT_PERIM from TABU_PERSONNEL where USER_ID in ({ids})"), ids,
        [](db::Query &) {},
        [&](const db::Query &q) {
            if (EmployeeDayInput *e = employee(q, 0)) {
                e->VIP = flagOn(q.value(1));
                // VIP is compared as trimmed text, OUT_PERIM as an integer equal to 1; an employee
                // without a TABU_PERSONNEL row keeps the defaults.
                e->OUT_PERIM = q.value(2).toInt() == 1;
            }
        });

    // Planned days of the day before, the day and the day after: the day's own from the
    // schedule of its month (FindGraph), its neighbours for CheckBigGraph.
    {
        struct Near {
            std::optional<PlannedDayRow> prev, next;
            long long planCode = 0, prevCode = 0, nextCode = 0; // CODE of the row kept
        };
        std::vector<Near> near(d.employees.size());
        // month is the first day of the day's month: for the 17th, addDays(-16) gives the 1st.
        const Moment month = day.addDays(1 - day.day());
        forUsers(
            t,
            QStringLiteral(
                "select g.USER_ID, g.MON, t.DAT, t.TIME_I, t.TIME_ALL, t.TIME_DIN1, t.TIME_DIN2, t.TIME_DIN3, "
                "t.TIME_DIN4, t.COD_SMEN, t.CODE from TABU_TIMETABLE t join TABU_GRAPHS g on g.CODE=t.COD_GRAF "
                "where t.DAT>=:pT1 and t.DAT<=:pT2 and g.USER_ID in ({ids})"),
            ids,
            [&](db::Query &q) { q.bind(QStringLiteral(":pT1"), day.addDays(-1)).bind(QStringLiteral(":pT2"), next); },
            [&](const db::Query &q) {
                EmployeeDayInput *e = employee(q, 0);
                if (!e)
                    return;
                PlannedDayRow r;
                const Moment dat = q.moment(2).value_or(Moment()).startOfDay();
                r.TIME_I = q.moment(3).value_or(dat);
                r.TIME_ALL = q.moment(4).value_or(Moment());
                r.DIN1 = q.moment(5).value_or(Moment());
                r.DIN2 = q.moment(6).value_or(Moment());
                r.DIN3 = q.moment(7).value_or(Moment());
                r.DIN4 = q.moment(8).value_or(Moment());
                r.COD_SMEN = int(q.integer(9));
                // The first stored row of a day (lowest CODE) wins, in whatever order
                // the rows come.
                Near &n = near[size_t(e - d.employees.data())];
                const long long code = q.integer(10);
                // Of several rows for the same slot, the one with the lowest CODE is kept,
                // whatever order the rows arrive in.
                auto keep = [code](std::optional<PlannedDayRow> &slot, long long &kept, const PlannedDayRow &row) {
                    if (!slot || code < kept) {
                        slot = row;
                        kept = code;
                    }
                };
                // The day's own plan must come from a schedule whose MON is the day's month; rows
                // for the neighbouring days are taken from any schedule.
                if (dat == day && q.moment(1).value_or(Moment()).startOfDay() == month)
                    keep(e->plan, n.planCode, r);
                else if (dat == day.addDays(-1))
                    keep(n.prev, n.prevCode, r);
                else if (dat == next)
                    keep(n.next, n.nextCode, r);
            });
        for (size_t i = 0; i < d.employees.size(); ++i) {
            EmployeeDayInput &e = d.employees[i];
            if (!e.plan)
                continue;
            const PlacedPlan p = placePlannedDay(day, *e.plan);
            // The plan is first placed on the day, and its begin and end are then checked against
            // the neighbouring rows to set FGrB and FGrE; an employee with no plan for the day
            // keeps their defaults.
            const BigGraph g = CheckBigGraph(day, p.DBegin, p.EndD, near[i].prev, near[i].next);
            e.FGrB = g.FGrB;
            e.FGrE = g.FGrE;
        }
    }

    // Registers kept beside the schedules.
    if (t.tableExists(QStringLiteral("TABU_ABSENCE"))) {
        std::unordered_map<int, bool> found;
        forUsers(
            t,
            QStringLiteral("select a.USER_ID, a.COD_ABS, k.NAIM_K, k.WTime, k.WDay, k.PDay ") + kFindAbsFrom
                + QStringLiteral(" and a.USER_ID in ({ids}) ") + kFindAbsOrder,
            ids, [&](db::Query &q) { q.bind(QStringLiteral(":pD"), day); },
            [&](const db::Query &q) {
                EmployeeDayInput *e = employee(q, 0);
                // Only the first absence row per employee in kFindAbsOrder is kept; later rows for
                // the same user are ignored.
                if (!e || !found.emplace(e->userId, true).second)
                    return;
                e->absence = absenceFromRow(q, 1);
            });
    }
    if (t.tableExists(QStringLiteral("TABU_OVERTIME"))) {
        forUsers(
            t,
            QStringLiteral("select USER_ID, TypeOver, DatBeg, DatEnd, WOrder from TABU_OVERTIME "
                           "where DAT=:pD and USER_ID in ({ids}) order by CODE"),
            ids, [&](db::Query &q) { q.bind(QStringLiteral(":pD"), day); },
            [&](const db::Query &q) {
                EmployeeDayInput *e = employee(q, 0);
                const auto b = q.moment(2), en = q.moment(3);
                const int type = q.text(1).trimmed().toInt();
                // Rows lacking an employee, a begin or an end, or with a type outside 0..2, are
                // skipped; kept rows are appended in CODE order.
                if (!e || !b || !en || type < 0 || type > 2)
                    return;
                e->overtime.push_back({uint8_t(type), *b, *en, q.value(4).toInt() == 1});
            });
    }
    if (t.tableExists(QStringLiteral("TABU_LEAVEPASS"))) {
        forUsers(
            t,
            QStringLiteral("select USER_ID, DatBeg, DatEnd, TypePass from TABU_LEAVEPASS "
                           "where DatEnd>=:pD1 and DatBeg<=:pD2 and USER_ID in ({ids}) order by DatBeg, CODE"),
            ids,
            [&](db::Query &q) { q.bind(QStringLiteral(":pD1"), day).bind(QStringLiteral(":pD2"), day.addDays(2)); },
            [&](const db::Query &q) {
                EmployeeDayInput *e = employee(q, 0);
                const auto b = q.moment(1), en = q.moment(2);
                // Passes overlapping the day through two days on are kept only when they begin
                // strictly before they end, so zero-length or reversed passes are dropped; a
                // TypePass of "1" is unpaid and anything else is paid.
                if (!e || !b || !en || !(*b < *en))
                    return;
                e->leavePasses.push_back(
                    {*b, *en, uint8_t(q.text(3).trimmed() == u"1" ? LeavePassRow::Unpaid : LeavePassRow::Paid)});
            });
    }
    return d;
}

} // namespace tabu::timesheet
