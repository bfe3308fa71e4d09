/*
 * Keeps the brigades of a department and the periods employees spend in them, in the timesheet
 * database's TABU_BRIGTAB and TABU_CLIINBRIG tables. Names come from TABU_PERSONNEL, and today's
 * department staff from the other database's PERS_HISTORY. Every method that changes data calls
 * requireEdit first. join and changePeriod check all of an employee's rows before they open a
 * transaction, so a refused change writes nothing. Dates are cut to the start of the day on read
 * and in the membership queries, so periods compare by whole days, and a row with no end lasts.
 * The membership changes made by join, changePeriod and removeMembership are written to the
 * protocol inside the same transaction as the change.
 */
#include "personnel/brigade.h"

#include "base/collator.h"
#include "base/errors.h"
#include "core/protocol.h"
#include "db/database.h"
#include "db/generator.h"

#include <algorithm>
#include <map>
#include <set>

namespace tabu::personnel {

namespace {

const QString kEventJoin = QStringLiteral("Ввод записи о пребывании человека в бригаде");
const QString kEventChange = QStringLiteral("Изменение записи о пребывании человека в бригаде");
const QString kEventDelete = QStringLiteral("Удаление записи о пребывании человека в бригаде");

// The brigade as protocol comments and the editor's lists name it: code, a blank, name.
QString shortText(const Brigade &b)
{
    return b.kod + u' ' + b.naim;
}

// Short date text used in protocol comments and error messages; periods are built on it.
QString day(Moment m)
{
    return m.toShortDate();
}

// "start-end", or "start-" while it lasts.
QString period(Moment start, const std::optional<Moment> &end)
{
    return day(start) + u'-' + (end ? day(*end) : QString());
}

// Reads a row selected with kBrigadeColumns: indexes 0 to 3 follow that column list, so a query
// selecting other columns cannot use it.
Brigade brigadeFrom(db::Query &q)
{
    Brigade b;
    b.code = int(q.integer(0));
    b.kod = q.text(1);
    b.naim = q.text(2);
    b.department = int(q.integer(3));
    return b;
}

// Ends after the table name so callers can append a where or order by clause on its own line.
const QString kBrigadeColumns = QStringLiteral("select CODE, KOD, NAIM, DEPARTMENT_ID\nfrom TABU_BRIGTAB");

// One membership of an employee as rowsOf reads it; end stays empty while the membership lasts.
struct Row {
    int code = 0;
    int brigade = 0;
    Moment start;
    std::optional<Moment> end;
};

// Every membership of the user across all brigades, ordered by start and then by code. Dates are
// cut to the start of the day because join and changePeriod compare them with day-truncated
// bounds; a null start falls back to a default Moment.
std::vector<Row> rowsOf(db::Database &tab, int userId)
{
    db::Query q(tab, QStringLiteral("select CODE, COD_BRIG, DATE_START, DATE_END from TABU_CLIINBRIG\n"
                                    "where USER_ID = :pID\norder by DATE_START, CODE"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    std::vector<Row> out;
    while (q.next()) {
        Row r;
        r.code = int(q.integer(0));
        r.brigade = int(q.integer(1));
        r.start = q.moment(2).value_or(Moment()).startOfDay();
        if (const auto e = q.moment(3))
            r.end = e->startOfDay();
        out.push_back(r);
    }
    return out;
}

// Orders by personnel number, or by the first and then the second name field taken from names.
// names must hold every userId in v, since at throws std::out_of_range otherwise. The sort is
// stable, so equal keys keep the query's order.
void sortEmployees(std::vector<BrigadeEmployee> &v, const std::map<int, std::pair<QString, QString>> &names,
                   MemberOrder order)
{
    const QCollator c = russianCollator();
    std::stable_sort(v.begin(), v.end(), [&](const BrigadeEmployee &a, const BrigadeEmployee &b) {
        if (order == MemberOrder::Number)
            return c.compare(a.tabn, b.tabn) < 0;
        const auto &na = names.at(a.userId), &nb = names.at(b.userId);
        if (const int r = c.compare(na.first, nb.first))
            return r < 0;
        return c.compare(na.second, nb.second) < 0;
    });
}

} // namespace

// Case-insensitive match in the manner of SQL LIKE: "_" stands for one character and "%" for any
// run, with no escape for them as literals; an empty pattern matches only empty text.
bool likeMatch(const QString &text, const QString &pattern)
{
    const QString t = text.toUpper(), p = pattern.toUpper();
    // Classic wildcard matching: remember the last "%" and retry from one character further.
    qsizetype i = 0, j = 0, star = -1, mark = 0;
    while (i < t.size()) {
        if (j < p.size() && (p[j] == u'_' || p[j] == t[i])) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == u'%') {
            star = j++;
            mark = i;
        } else if (star >= 0) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    // Trailing "%" signs match an empty rest, so "AB%" matches "AB".
    while (j < p.size() && p[j] == u'%')
        ++j;
    return j == p.size();
}

// Each method that changes brigades or memberships calls this first, before any confirmation is
// asked.
void BrigadeService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения бригад!"));
}

// Joins F_NAME, S_NAME and M_NAME with blanks; an unknown user gives the id as text, so messages
// and protocol entries still name someone.
QString BrigadeService::fullName(int userId)
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select F_NAME, S_NAME, M_NAME from TABU_PERSONNEL where USER_ID = :pID"));
    q.bind(QStringLiteral(":pID"), userId).exec();
    if (!q.next())
        return QString::number(userId);
    return q.text(0) + u' ' + q.text(1) + u' ' + q.text(2);
}

// Protocol entry under the session's actor, timed by the session clock.
void BrigadeService::protocol(int code, const QString &event, const QString &object, const QString &comment)
{
    core::Protocol(*s_.timesheet, *s_.clock).write(code, event, object, s_.actor(), comment);
}

// Brigades of one department, ordered by name in the Russian collation and by code among equal
// names.
std::vector<Brigade> BrigadeService::brigades(int department)
{
    db::Query q(*s_.timesheet, kBrigadeColumns + QStringLiteral("\nwhere DEPARTMENT_ID = :pDep"));
    q.bind(QStringLiteral(":pDep"), department).exec();
    std::vector<Brigade> out;
    while (q.next())
        out.push_back(brigadeFrom(q));
    const QCollator c = russianCollator();
    std::stable_sort(out.begin(), out.end(), [&](const Brigade &a, const Brigade &b) {
        if (const int r = c.compare(a.naim, b.naim))
            return r < 0;
        return a.code < b.code;
    });
    return out;
}

// Looks a brigade up by its code in any department; empty when no row has it.
std::optional<Brigade> BrigadeService::brigade(int code)
{
    db::Query q(*s_.timesheet, kBrigadeColumns + QStringLiteral("\nwhere CODE = :pBr"));
    q.bind(QStringLiteral(":pBr"), code).exec();
    if (!q.next())
        return std::nullopt;
    return brigadeFrom(q);
}

// Takes the new code from the TABU_GEN_BRIG generator inside the transaction. Code and name are
// cut to 8 and 50 characters, and the returned Brigade holds the cut values.
Brigade BrigadeService::create(int department, const QString &kod, const QString &naim)
{
    requireEdit();
    db::Database &tab = *s_.timesheet;
    db::Transaction t(tab);
    Brigade b{db::GetGenValue(tab, QStringLiteral("TABU_GEN_BRIG")), kod.left(8), naim.left(50), department};
    db::Query(tab, QStringLiteral("insert into TABU_BRIGTAB (CODE, KOD, NAIM, DEPARTMENT_ID)\n"
                                  "values (:pBr, :pKod, :pNaim, :pDep)"))
        .bind(QStringLiteral(":pBr"), b.code)
        .bind(QStringLiteral(":pKod"), b.kod)
        .bind(QStringLiteral(":pNaim"), b.naim)
        .bind(QStringLiteral(":pDep"), department)
        .exec();
    t.commit();
    return b;
}

// Changes only code and name, with the same 8 and 50 limits create uses, in a single statement
// without a transaction; the department stays as it is.
void BrigadeService::update(const Brigade &b)
{
    requireEdit();
    db::Query(*s_.timesheet, QStringLiteral("update TABU_BRIGTAB set KOD = :pKod, NAIM = :pNaim where CODE = :pBr"))
        .bindText(QStringLiteral(":pKod"), b.kod, 8)
        .bindText(QStringLiteral(":pNaim"), b.naim, 50)
        .bind(QStringLiteral(":pBr"), b.code)
        .exec();
}

// Returns false, with nothing deleted, when the user declines.
bool BrigadeService::remove(int code, Interaction &ui)
{
    requireEdit();
    if (!ui.confirm(QStringLiteral("Удалить бригаду?")))
        return false;
    // Memberships of a brigade that no longer exists would still count as periods of
    // their employees without any list showing them; they go with it.
    db::Database &tab = *s_.timesheet;
    // Both deletes share one transaction, memberships first.
    db::Transaction t(tab);
    db::Query(tab, QStringLiteral("delete from TABU_CLIINBRIG where COD_BRIG = :pBr"))
        .bind(QStringLiteral(":pBr"), code)
        .exec();
    db::Query(tab, QStringLiteral("delete from TABU_BRIGTAB where CODE = :pBr"))
        .bind(QStringLiteral(":pBr"), code)
        .exec();
    t.commit();
    return true;
}

// Distinct employees whose membership overlaps the days from..to: a row counts when it starts by
// to and ends, if at all, on or after from. For days 10 to 20, a row from day 5 to day 12 counts,
// while one ending on day 9 does not. The left join keeps a member with no TABU_PERSONNEL row,
// with an empty name and number.
std::vector<BrigadeEmployee> BrigadeService::members(int brigade, Moment from, Moment to, MemberOrder order)
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select distinct c.USER_ID, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME\n"
                               "from  TABU_CLIINBRIG c left join TABU_PERSONNEL p on c.USER_ID=p.USER_ID\n"
                               "where (COD_BRIG=:pBr)\n  and (c.DATE_START <= :pd2)\n"
                               "  and ((c.DATE_END is null) or (c.DATE_END >= :pd1))"));
    q.bind(QStringLiteral(":pBr"), brigade)
        .bind(QStringLiteral(":pd1"), from.startOfDay())
        .bind(QStringLiteral(":pd2"), to.startOfDay())
        .exec();
    std::vector<BrigadeEmployee> out;
    std::map<int, std::pair<QString, QString>> names;
    while (q.next()) {
        BrigadeEmployee e;
        e.userId = int(q.integer(0));
        e.tabn = q.text(1);
        e.fullName = q.text(2) + u' ' + q.text(3) + u' ' + q.text(4);
        e.surname = q.text(2);
        names[e.userId] = {q.text(2), q.text(3)};
        out.push_back(e);
    }
    sortEmployees(out, names, order);
    return out;
}

// Every membership row overlapping from..to by the same rule as members, one entry per row, so an
// employee with two periods appears twice. The inner join drops rows whose user has no
// TABU_PERSONNEL row.
std::vector<Membership> BrigadeService::memberships(int brigade, Moment from, Moment to, MembershipOrder order)
{
    db::Query q(*s_.timesheet,
                QStringLiteral("select c.USER_ID, p.TABN_REAL, p.F_NAME, p.S_NAME, p.M_NAME,\n"
                               "       c.DATE_START, c.DATE_END, c.CODE\n"
                               "from  TABU_CLIINBRIG c, TABU_PERSONNEL p\n"
                               "where (c.USER_ID=p.USER_ID)\n  and (COD_BRIG=:pBr)\n  and (c.DATE_START <= :pd2)\n"
                               "  and ((c.DATE_END is null) or (c.DATE_END >= :pd1))"));
    q.bind(QStringLiteral(":pBr"), brigade)
        .bind(QStringLiteral(":pd1"), from.startOfDay())
        .bind(QStringLiteral(":pd2"), to.startOfDay())
        .exec();
    // Keeps the first and second name fields beside the membership for sorting, since fullName
    // joins them.
    struct Keyed {
        Membership m;
        QString f, s;
    };
    std::vector<Keyed> rows;
    while (q.next()) {
        Keyed k;
        k.m.userId = int(q.integer(0));
        k.m.tabn = q.text(1);
        k.f = q.text(2);
        k.s = q.text(3);
        k.m.fullName = k.f + u' ' + k.s + u' ' + q.text(4);
        k.m.start = q.moment(5).value_or(Moment()).startOfDay();
        if (const auto e = q.moment(6))
            k.m.end = e->startOfDay();
        k.m.code = int(q.integer(7));
        k.m.brigade = brigade;
        rows.push_back(k);
    }
    const QCollator c = russianCollator();
    // Each order falls back to the start or the number on ties, and the stable sort keeps query
    // order after that.
    std::stable_sort(rows.begin(), rows.end(), [&](const Keyed &a, const Keyed &b) {
        switch (order) {
        case MembershipOrder::Name:
            if (const int r = c.compare(a.f, b.f))
                return r < 0;
            if (const int r = c.compare(a.s, b.s))
                return r < 0;
            return a.m.start < b.m.start;
        case MembershipOrder::Number:
            if (const int r = c.compare(a.m.tabn, b.m.tabn))
                return r < 0;
            return a.m.start < b.m.start;
        case MembershipOrder::Start:
            if (a.m.start != b.m.start)
                return a.m.start < b.m.start;
            return c.compare(a.m.tabn, b.m.tabn) < 0;
        case MembershipOrder::End:
            if (a.m.end != b.m.end)
                return a.m.end < b.m.end; // an empty end (lasting) comes first
            return c.compare(a.m.tabn, b.m.tabn) < 0;
        }
        // Reached only for a value outside the four orders.
        return false;
    });
    std::vector<Membership> out;
    for (const Keyed &k : rows)
        out.push_back(k.m);
    return out;
}

// Staff of the department today come from PERS_HISTORY in the other database, and their current
// brigade comes from the timesheet database, so the two are read apart and matched by USER_ID.
std::vector<BrigadeEmployee> BrigadeService::departmentEmployees(int department, MemberOrder order)
{
    const Moment today = s_.clock->today();
    db::Query q(*s_.vorta, QStringLiteral("select distinct h.USER_ID, p.F_NAME, p.S_NAME, p.TABN_REAL, p.M_NAME\n"
                                          "from PERS_HISTORY h inner join PERSONNEL p on h.USER_ID=p.USER_ID\n"
                                          "where (h.DEPARTMENT_ID=:pDep)\n  and ((h.DATE_START<=:pdt)\n"
                                          "  and ((h.DATE_END is null) or (h.DATE_END>=:pdt)))"));
    q.bind(QStringLiteral(":pDep"), department).bind(QStringLiteral(":pdt"), today).exec();
    std::vector<BrigadeEmployee> out;
    std::map<int, std::pair<QString, QString>> names;
    while (q.next()) {
        BrigadeEmployee e;
        e.userId = int(q.integer(0));
        e.tabn = q.text(3);
        e.fullName = q.text(1) + u' ' + q.text(2) + u' ' + q.text(4);
        e.surname = q.text(1);
        names[e.userId] = {q.text(1), q.text(2)};
        out.push_back(e);
    }
    // Today's brigade of everyone, in one statement.
    db::Query now(*s_.timesheet, QStringLiteral("select c.USER_ID, b.KOD, b.NAIM\n"
                                                "from TABU_CLIINBRIG c inner join TABU_BRIGTAB b on b.CODE=c.COD_BRIG\n"
                                                "where (c.DATE_START<=:pdt)\n"
                                                "  and ((c.DATE_END is null) or (c.DATE_END>=:pdt))"));
    now.bind(QStringLiteral(":pdt"), today).exec();
    std::map<int, QString> brigadeNow;
    while (now.next())
        brigadeNow[int(now.integer(0))] = now.text(1) + u' ' + now.text(2);
    // An employee with no brigade today keeps brigadeToday as constructed.
    for (BrigadeEmployee &e : out)
        if (const auto it = brigadeNow.find(e.userId); it != brigadeNow.end())
            e.brigadeToday = it->second;
    sortEmployees(out, names, order);
    return out;
}

// Looks first in the current department, in name order: by code an exact case-insensitive match,
// by name a case-insensitive prefix. Only if none matches does it search every department, taking
// the lowest CODE. Empty text throws UserError.
std::optional<Brigade> BrigadeService::find(BrigadeSearchMode mode, const QString &text, int currentDepartment)
{
    const bool byCode = mode == BrigadeSearchMode::ByCode;
    if (text.isEmpty())
        throw UserError(byCode ? QStringLiteral("Укажите код бригады")
                               : QStringLiteral("Укажите наименование бригады"));
    const QString upper = text.toUpper();
    for (const Brigade &b : brigades(currentDepartment))
        if (byCode ? b.kod.toUpper() == upper : b.naim.toUpper().startsWith(upper))
            return b;
    // Beyond the department, the code is matched by the database against the text as typed, not
    // upper-cased.
    if (byCode) {
        db::Query q(*s_.timesheet, kBrigadeColumns + QStringLiteral("\nwhere KOD = :code\norder by CODE"));
        q.bind(QStringLiteral(":code"), text).exec();
        if (q.next())
            return brigadeFrom(q);
        return std::nullopt;
    }
    // Names elsewhere go through likeMatch, so plain text must equal the whole name, ignoring
    // case, while "%" and "_" widen it. For example, "A%" finds the brigade with the lowest CODE
    // whose name starts with A.
    db::Query q(*s_.timesheet, kBrigadeColumns + QStringLiteral("\norder by CODE"));
    q.exec();
    while (q.next())
        if (likeMatch(q.text(2), text))
            return brigadeFrom(q);
    return std::nullopt;
}

// Puts each listed employee into the brigade from the day on, after checking all of them.
// Duplicates in userIds are handled once, and a missing brigade or a clash throws UserError before
// anything is written.
void BrigadeService::join(int brigadeCode, const std::vector<int> &userIds, Moment on)
{
    requireEdit();
    const std::optional<Brigade> target = brigade(brigadeCode);
    if (!target)
        throw UserError(QStringLiteral("Бригада не найдена."));
    const Moment d = on.startOfDay();
    db::Database &tab = *s_.timesheet;

    std::map<int, Brigade> known;
    // Caches brigade texts by code; a brigade that no longer exists gives a text with an empty
    // code and name.
    auto brigadeText = [&](int code) {
        auto it = known.find(code);
        if (it == known.end())
            it = known.emplace(code, brigade(code).value_or(Brigade{code, {}, {}, 0})).first;
        return shortText(it->second);
    };

    // Everything is checked before anything changes.
    struct Plan {
        int userId;
        QString name;
        // close holds lasting rows that start earlier, to be ended the day before; drop holds rows
        // starting that very day, to be deleted.
        std::vector<Row> close, drop;
    };
    std::vector<Plan> plans;
    std::set<int> seen;
    for (const int user : userIds) {
        if (!seen.insert(user).second)
            continue;
        Plan p{user, fullName(user), {}, {}};
        // Example, joining on day 10: a lasting row from day 1 is closed on day 9 and a row from
        // day 10 is dropped. A row from day 1 to 15, or any row starting after day 10, refuses the
        // whole call, and a row that ended by day 9 is left alone.
        for (const Row &r : rowsOf(tab, user)) {
            if (r.start == d)
                p.drop.push_back(r);
            else if (r.start < d && !r.end)
                p.close.push_back(r);
            else if (r.start > d || *r.end >= d)
                throw UserError(QStringLiteral("Сотрудник ") + p.name + QStringLiteral(" c ") + day(r.start)
                                + (r.end ? QStringLiteral(" по ") + day(*r.end) : QString())
                                + QStringLiteral(" записан в бригаду \"") + brigadeText(r.brigade)
                                + QStringLiteral("\". Человек не может находиться одновременно в 2-х бригадах. "
                                                 "Изменения не принимаются!"));
        }
        plans.push_back(std::move(p));
    }

    const QString joined = target->display();
    // From here on, every user's changes go into one transaction, committed after the last user.
    db::Transaction t(tab);
    for (const Plan &p : plans) {
        for (const Row &r : p.close) {
            const Moment end = d.addDays(-1);
            db::Query(tab, QStringLiteral("update TABU_CLIINBRIG set DATE_END = :pD where CODE = :pCod"))
                .bind(QStringLiteral(":pD"), end)
                .bind(QStringLiteral(":pCod"), r.code)
                .exec();
            protocol(core::event::kBrigadeEdit, kEventChange, p.name,
                     QStringLiteral("Завершено пребыв.в бригаде \"") + brigadeText(r.brigade)
                         + QStringLiteral("\" в связи с приемом в бригаду \"") + joined
                         + QStringLiteral("\". Дата завершения: ") + day(end));
        }
        for (const Row &r : p.drop) {
            // Logged before the delete, from the Row already read.
            protocol(core::event::kBrigadeDelete, kEventDelete, p.name,
                     QStringLiteral("Удалено: Бригада \"") + brigadeText(r.brigade) + QStringLiteral("\" Период ")
                         + period(r.start, r.end) + QStringLiteral(" в связи с приемом в бригаду \"") + joined
                         + QStringLiteral("\" с той же даты."));
            db::Query(tab, QStringLiteral("delete from TABU_CLIINBRIG where CODE = :pCod"))
                .bind(QStringLiteral(":pCod"), r.code)
                .exec();
        }
        // The new row has no end: the employee stays in the brigade until a later join or change
        // closes it.
        db::Query(tab, QStringLiteral("insert into TABU_CLIINBRIG\n (COD_BRIG, USER_ID, DATE_START)\n"
                                      "values (:pBr, :pID, :pDt)"))
            .bind(QStringLiteral(":pBr"), brigadeCode)
            .bind(QStringLiteral(":pID"), p.userId)
            .bind(QStringLiteral(":pDt"), d)
            .exec();
        protocol(core::event::kBrigadeEdit, kEventJoin, p.name,
                 QStringLiteral("Принят в бригаду \"") + joined + QStringLiteral("\" с ") + day(d));
    }
    t.commit();
}

// Reads one membership by its code. The name comes from fullName, not a join, so a user with no
// personnel row shows the id.
std::optional<Membership> BrigadeService::membership(int code)
{
    db::Query q(*s_.timesheet, QStringLiteral("select CODE, COD_BRIG, USER_ID, DATE_START, DATE_END\n"
                                              "from TABU_CLIINBRIG where CODE = :pCod"));
    q.bind(QStringLiteral(":pCod"), code).exec();
    if (!q.next())
        return std::nullopt;
    Membership m;
    m.code = int(q.integer(0));
    m.brigade = int(q.integer(1));
    m.userId = int(q.integer(2));
    m.start = q.moment(3).value_or(Moment()).startOfDay();
    if (const auto e = q.moment(4))
        m.end = e->startOfDay();
    // Ends this query before fullName issues its own on the same database.
    q.finish();
    m.fullName = fullName(m.userId);
    return m;
}

// Moves a membership to new days. An unchanged period returns at once, a missing row or an end
// before the start throws, and a clash throws before anything is written.
void BrigadeService::changePeriod(int membershipCode, Moment startGiven, std::optional<Moment> endGiven)
{
    requireEdit();
    const std::optional<Membership> m = membership(membershipCode);
    if (!m)
        throw UserError(QStringLiteral("Запись о пребывании в бригаде не найдена."));
    const Moment start = startGiven.startOfDay();
    const std::optional<Moment> end = endGiven ? std::optional<Moment>(endGiven->startOfDay()) : std::nullopt;
    if (start == m->start && end == m->end)
        return;
    if (end && *end < start)
        throw UserError(QStringLiteral("Дата окончания не может быть раньше даты начала!"));
    db::Database &tab = *s_.timesheet;
    auto text = [&](int code) { return shortText(brigade(code).value_or(Brigade{code, {}, {}, 0})); };
    const QString own = text(m->brigade);

    // The employee's other rows that overlap the new period; an open end overlaps every
    // later row.
    std::vector<Row> close;
    // Example, moving a row to start on day 10 with no end: another lasting row from day 1 is
    // closed on day 9. Another row from day 1 to 15 throws, and so does one from day 20, since the
    // open end reaches it.
    for (const Row &r : rowsOf(tab, m->userId)) {
        if (r.code == membershipCode)
            continue;
        const bool overlaps = (!end || r.start <= *end) && (!r.end || *r.end >= start);
        if (!overlaps)
            continue;
        // Only a lasting row that began strictly before the new start can be shortened; every
        // other overlapping row refuses the change.
        if (start > r.start && !r.end) {
            close.push_back(r);
            continue;
        }
        throw UserError(QStringLiteral("Сотрудник ") + m->fullName + QStringLiteral(" c ") + day(r.start)
                        + (r.end ? QStringLiteral(" по ") + day(*r.end) : QString())
                        + QStringLiteral(" записан в бригаду \"") + text(r.brigade)
                        + QStringLiteral("\". Человек не может находиться одновременно в 2-х бригадах. "
                                         "Изменения не принимаются!"));
    }

    db::Transaction t(tab);
    for (const Row &r : close) {
        const Moment closed = start.addDays(-1);
        db::Query(tab, QStringLiteral("update TABU_CLIINBRIG set DATE_END = :pD where CODE = :pCod"))
            .bind(QStringLiteral(":pD"), closed)
            .bind(QStringLiteral(":pCod"), r.code)
            .exec();
        protocol(core::event::kBrigadeEdit, kEventChange, m->fullName,
                 QStringLiteral("Завершено пребывание в бригаде \"") + text(r.brigade)
                     + QStringLiteral("\" в связи с приемом в бригаду \"") + own
                     + QStringLiteral("\". Дата завершения: ") + day(closed));
    }
    db::Query(tab, QStringLiteral("update TABU_CLIINBRIG set DATE_START = :pD1, DATE_END = :pD2 where CODE = :pCod"))
        .bind(QStringLiteral(":pD1"), start)
        .bind(QStringLiteral(":pD2"), end)
        .bind(QStringLiteral(":pCod"), membershipCode)
        .exec();
    // Logs both periods, the old one taken from the row read before the update.
    protocol(core::event::kBrigadeEdit, kEventChange, m->fullName,
             QStringLiteral("Бригада \"") + own + QStringLiteral("\" Период: был ") + period(m->start, m->end)
                 + QStringLiteral(", стал ") + period(start, end));
    t.commit();
}

// Returns false when the row is gone or the user declines; otherwise the delete and its protocol
// entry share one transaction.
bool BrigadeService::removeMembership(int membershipCode, Interaction &ui)
{
    requireEdit();
    const std::optional<Membership> m = membership(membershipCode);
    if (!m)
        return false;
    if (!ui.confirm(QStringLiteral("Удалить запись о пребывании сотрудника ") + m->fullName
                    + QStringLiteral(" в бригаде?")))
        return false;
    const QString own = shortText(brigade(m->brigade).value_or(Brigade{m->brigade, {}, {}, 0}));
    db::Database &tab = *s_.timesheet;
    db::Transaction t(tab);
    db::Query(tab, QStringLiteral("delete from TABU_CLIINBRIG where CODE = :pCod"))
        .bind(QStringLiteral(":pCod"), membershipCode)
        .exec();
    protocol(core::event::kBrigadeDelete, kEventDelete, m->fullName,
             QStringLiteral("Удалено: Бригада \"") + own + QStringLiteral("\" Период ") + period(m->start, m->end));
    t.commit();
    return true;
}

} // namespace tabu::personnel
