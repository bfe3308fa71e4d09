/*
 * Backs the protocol viewer. It parses the filter's text fields into a ProtocolSelection and keeps
 * the sort order as a list of columns that converts to and from an SQL order-by clause. It loads,
 * comments and cleans TABU_TKeeping records. resolveFilter and resolveCommandPeriod build a
 * selection; selectOperator can narrow it to one operator. ProtocolLog::load then binds the
 * selection into the statement from listStatement and re-sorts text columns with a Russian
 * collator. Loading and commenting need right P and cleaning needs an administrator. A clean-up
 * writes its own record in the same transaction as its delete.
 */
#include "core/protocollog.h"

#include "base/collator.h"
#include "base/errors.h"
#include "base/settings.h"

#include <algorithm>

namespace tabu::core {

namespace {

// Key names in the INI protocol-filter section, shared by fromIni and saveToIni so both use the
// same keys.
const QString kStartDate = QStringLiteral("Дата начала");
const QString kEndDate = QStringLiteral("Дата окончания");
const QString kStartTime = QStringLiteral("Время начала");
const QString kEndTime = QStringLiteral("Время окончания");

void requireRight(const Session &s, QChar right, const QString &what)
{
    if (!s.keeper.hasRight(right))
        throw UserError(QStringLiteral("Недостаточно прав для ") + what + u'!');
}

// True when the text holds only what an empty masked field shows.
bool blankMaskText(const QString &text)
{
    // An empty text also counts as blank, as does a mask such as "  .  .    ".
    for (QChar c : text)
        if (c != u' ' && c != u'.' && c != u'_' && c != u':')
            return false;
    return true;
}

} // namespace

std::vector<EventKind> protocolFilterEvents()
{
    std::vector<EventKind> out = eventKinds();
    // The clean-up event is added only when eventKinds lacks it. The re-sort keeps the list in
    // code order. When the catalogue already has it, nothing changes.
    const bool known = std::any_of(out.begin(), out.end(), [](const EventKind &k) { return k.code == kProtocolCleanupEvent; });
    if (!known) {
        out.push_back({kProtocolCleanupEvent, kProtocolCleanupText});
        std::sort(out.begin(), out.end(), [](const EventKind &a, const EventKind &b) { return a.code < b.code; });
    }
    return out;
}

// ---- Sort order ----

const std::vector<ProtoSortInfo> &protocolSortColumns()
{
    static const std::vector<ProtoSortInfo> cols = {
        {ProtoSortColumn::Date, QStringLiteral("DT"), QStringLiteral("Дата")},
        {ProtoSortColumn::Event, QStringLiteral("EVENT_"), QStringLiteral("Событие")},
        {ProtoSortColumn::Object, QStringLiteral("OBJ"), QStringLiteral("С чем или кем связано")},
        {ProtoSortColumn::Operator, QStringLiteral("OPERATOR"), QStringLiteral("ФИО оператора")},
        {ProtoSortColumn::Nick, QStringLiteral("NickName"), QStringLiteral("Имя оператора в системе")},
    };
    return cols;
}

// Keeps the first kLevels distinct columns in their given order and drops repeats. For example,
// {Event, Event, Nick} becomes {Event, Nick}. When nothing is left, the object stays as
// default-constructed, with custom_ false.
ProtocolOrder::ProtocolOrder(const std::vector<ProtoSortColumn> &levels)
{
    std::vector<ProtoSortColumn> l;
    for (ProtoSortColumn c : levels) {
        if (int(l.size()) == kLevels)
            break;
        if (std::find(l.begin(), l.end(), c) == l.end())
            l.push_back(c);
    }
    if (!l.empty()) {
        levels_ = std::move(l);
        custom_ = true;
    }
}

// Strips an optional case-insensitive "order by " prefix and maps each comma-separated name to a
// column by its sqlName. Names that match no column, such as CODE, are dropped. For example,
// "order by EVENT_,OBJ,CODE" gives {Event, Object}.
ProtocolOrder ProtocolOrder::fromClause(const QString &clause)
{
    QString rest = clause.trimmed();
    const QString head = QStringLiteral("order by ");
    if (rest.startsWith(head, Qt::CaseInsensitive))
        rest = rest.mid(head.size());
    std::vector<ProtoSortColumn> levels;
    for (const QString &name : rest.split(u',', Qt::SkipEmptyParts)) {
        for (const ProtoSortInfo &info : protocolSortColumns())
            if (info.sqlName.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                levels.push_back(info.column);
    }
    // The exact default clause must map back to the default order. Parsed by name it would give
    // the custom order {Date}.
    if (clause.trimmed() == ProtocolOrder().clause())
        return ProtocolOrder();
    return ProtocolOrder(levels);
}

QString ProtocolOrder::clause() const
{
    // A custom clause always ends with CODE, so rows equal in every chosen column still come in a
    // fixed order. For example, {Event, Nick} gives "order by EVENT_,NickName,CODE".
    if (!custom_)
        return QStringLiteral("order by DT, CODE");
    QStringList names;
    for (ProtoSortColumn c : levels_)
        for (const ProtoSortInfo &info : protocolSortColumns())
            if (info.column == c)
                names << info.sqlName;
    return QStringLiteral("order by ") + names.join(u',') + QStringLiteral(",CODE");
}

// ---- Filter ----

ProtocolFilterInput ProtocolFilterInput::fromIni(const IniFile &ini)
{
    ProtocolFilterInput f;
    f.startDate = ini::readText(ini, ini::kProtocolFilter, kStartDate);
    f.endDate = ini::readText(ini, ini::kProtocolFilter, kEndDate);
    f.startTime = ini::readText(ini, ini::kProtocolFilter, kStartTime);
    f.endTime = ini::readText(ini, ini::kProtocolFilter, kEndTime);
    return f;
}

void ProtocolFilterInput::saveToIni(IniFile &ini) const
{
    // With auto-save off, the four keys are written by the single save() at the end rather than
    // one at a time.
    ini.setAutoSave(false);
    ini.writeString(ini::kProtocolFilter, kStartDate, startDate);
    ini.writeString(ini::kProtocolFilter, kStartTime, startTime);
    ini.writeString(ini::kProtocolFilter, kEndDate, endDate);
    ini.writeString(ini::kProtocolFilter, kEndTime, endTime);
    ini.setAutoSave(true);
    ini.save();
}

void ProtocolFilterInput::clear()
{
    *this = ProtocolFilterInput();
}

ProtocolSelection ProtocolSelection::everything(const Clock &clock)
{
    ProtocolSelection s;
    // The widest range: from the first day of 1900 to a year after today, so records dated ahead
    // of today are still listed. The flags filtered and period keep their defaults.
    s.from = Moment::date(1900, 1, 1);
    s.to = clock.today().addDays(365);
    return s;
}

// Accepts "H:MM" or "HH:MM" in the range 0:00 to 23:59 and throws on anything else, an empty text
// included. "7:05" gives 7 h 5 min. "7:5" fails because minutes need two digits, and "24:00" fails
// on range.
Duration parseFilterTime(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    bool okH = false, okM = false;
    int h = -1, m = -1;
    // The loop over characters is needed because toInt alone accepts a sign. "+5:00" would
    // otherwise read as 5:00, but the '+' fails the digit test.
    if (colon >= 1 && colon <= 2 && t.size() - colon - 1 == 2) {
        h = t.left(colon).toInt(&okH);
        m = t.mid(colon + 1).toInt(&okM);
        for (QChar c : t)
            if (c != u':' && !(c >= u'0' && c <= u'9'))
                okH = false;
    }
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        throw UserError(QStringLiteral("Некорректно указано время ") + text + u'!');
    return Duration::hm(h, m);
}

std::optional<Moment> parseFilterDate(const QString &text)
{
    // A blank mask means the date was not given. That is reported as no value, not as an error.
    if (blankMaskText(text))
        return std::nullopt;
    const QString t = text.trimmed();
    // Only a date: "dd.MM.yyyy" (day and month may have one digit) or "yyyy-MM-dd".
    std::optional<Moment> m;
    // A text with a blank, such as a date followed by a time, is never accepted. The short-date
    // form is tried first, then ISO.
    if (!t.contains(u' ')) {
        m = Moment::parseShortDate(t);
        if (!m) {
            const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                m = Moment::date(d.year(), d.month(), d.day());
        }
    }
    if (!m)
        throw UserError(QStringLiteral("Некорректно указана дата ") + text + u'!');
    return m;
}

ProtocolSelection resolveFilter(const ProtocolFilterInput &in, const Clock &clock)
{
    // Every field is checked, whether it takes part or not: a bad time is a bad time.
    const Duration t1 = parseFilterTime(in.startTime);
    const Duration t2 = parseFilterTime(in.endTime);
    const auto d1 = parseFilterDate(in.startDate);
    const auto d2 = parseFilterDate(in.endDate);

    // Starting from everything means a selection without a start date still spans all records, now
    // with filtered set.
    ProtocolSelection s = ProtocolSelection::everything(clock);
    s.filtered = true;
    if (d1) {
        const Moment from = *d1 + t1;
        // An end date left empty counts as the zero date, so the period runs backwards.
        // An end without a time of day (00:00) takes in the whole of that day.
        const Moment endDay = d2 ? *d2 : Moment::zero();
        // An end time of 00:00 means the whole end day. End day D with 00:00 gives D + 1 day − 1
        // ms, the last millisecond of D. With 18:30 it gives D at 18:30.
        const Moment to = t2.isZero() ? endDay.addDays(1) - Duration::ms(1) : endDay + t2;
        // Only a start after the end is rejected; equal moments are accepted.
        if (from > to)
            throw UserError(kInvalidPeriod);
        s.from = from;
        s.to = to;
        s.period = true;
    }
    // Sorting and removing repeats means listStatement makes one parameter per distinct code. For
    // example, {5, 3, 5} becomes {3, 5}.
    QList<int> events = in.events;
    std::sort(events.begin(), events.end());
    events.erase(std::unique(events.begin(), events.end()), events.end());
    s.events = events;
    if (in.op) {
        s.nick = in.op->nick;
        s.operatorName = in.op->fullName;
        s.operatorShown = in.op->shown();
    }
    return s;
}

ProtocolSelection resolveCommandPeriod(const std::optional<QString> &from, const std::optional<QString> &to,
                                       const Clock &clock)
{
    // "date" or "date time" (also "dateThh:mm"): the filter's two fields.
    auto split = [](const QString &text, QString *date, QString *time) {
        const QString t = text.trimmed();
        qsizetype sep = t.indexOf(u' ');
        if (sep < 0 && t.size() > 10 && t[10] == u'T')
            sep = 10;
        *date = sep < 0 ? t : t.left(sep);
        *time = sep < 0 ? QStringLiteral("00:00") : t.mid(sep + 1).trimmed();
    };
    ProtocolFilterInput in;
    if (from)
        split(*from, &in.startDate, &in.startTime);
    if (to)
        split(*to, &in.endDate, &in.endTime);
    else if (from)
        in.endDate = ProtocolSelection::everything(clock).to.toShortDate();
    ProtocolSelection s = resolveFilter(in, clock);
    // Here the selection counts as filtered only when a period resulted. resolveFilter alone
    // always sets filtered.
    s.filtered = s.period;
    return s;
}

void selectOperator(ProtocolSelection &sel, const QString &nick, const std::vector<ProtocolOperator> &operators)
{
    // Always filters by nick. The full name is added only when exactly one known operator has this
    // nick. With two full names under one nick, only the nick filters, and the nick is what is
    // shown.
    sel.filtered = true;
    sel.nick = nick;
    sel.operatorName.reset();
    sel.operatorShown = nick;
    std::vector<ProtocolOperator> same;
    for (const ProtocolOperator &op : operators)
        if (op.nick == nick)
            same.push_back(op);
    if (same.size() == 1) {
        sel.operatorName = same.front().fullName;
        sel.operatorShown = same.front().shown();
    }
}

// Keeps the end date unless the start is a valid date and the end is blank, invalid or earlier. In
// those cases the end becomes the start date. For example, start D and end D − 1 give D.
QString endDateAfterStart(const QString &startDate, const QString &endDate)
{
    std::optional<Moment> start, end;
    try {
        start = parseFilterDate(startDate);
    } catch (const UserError &) {
        return endDate;
    }
    if (!start)
        return endDate;
    try {
        end = parseFilterDate(endDate);
    } catch (const UserError &) {
        end.reset();
    }
    if (!end || *end < *start)
        return start->toShortDate();
    return endDate;
}

// ---- The list ----

std::vector<ProtocolOperator> ProtocolLog::operators()
{
    // Pairs are read as text, so a null and an empty column become the same value. That is why the
    // sort below is followed by unique.
    db::Query q(*s_.timesheet, QStringLiteral("select distinct NICKNAME, OPERATOR\nfrom TABU_TKEEPING"));
    q.exec();
    std::vector<ProtocolOperator> out;
    while (q.next())
        out.push_back({q.text(0), q.text(1)});
    const QCollator c = russianCollator();
    std::sort(out.begin(), out.end(), [&](const ProtocolOperator &a, const ProtocolOperator &b) {
        const int byNick = c.compare(a.nick, b.nick);
        if (byNick != 0)
            return byNick < 0;
        const int byName = c.compare(a.fullName, b.fullName);
        // The final plain comparison orders names the collator calls equal. Without it, such names
        // could be separated by others, and unique, which only merges neighbours, would miss
        // duplicates.
        return byName != 0 ? byName < 0 : a.fullName < b.fullName;
    });
    // Rows with a null and an empty text read alike.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString ProtocolLog::listStatement(const ProtocolSelection &sel, const ProtocolOrder &order)
{
    QStringList conditions;
    // One parameter per event, named ":pE0", ":pE1" and so on. load binds the same names by the
    // same index, so the two loops must stay in step.
    if (!sel.events.isEmpty()) {
        QStringList params;
        for (qsizetype i = 0; i < sel.events.size(); ++i)
            params << QStringLiteral(":pE%1").arg(i);
        conditions << QStringLiteral("(COD_EVENT in (") + params.join(u',') + QStringLiteral("))");
    }
    // coalesce lets an empty nick or name match rows whose column is null.
    if (sel.nick)
        conditions << QStringLiteral("(coalesce(NICKNAME, '')=:pNick)");
    if (sel.operatorName)
        conditions << QStringLiteral("(coalesce(OPERATOR, '')=:pOper)");
    const QString filterLine = conditions.isEmpty() ? QString() : QStringLiteral("and ") + conditions.join(QStringLiteral(" and "));
    // The period condition is always present. An unfiltered selection passes the range from
    // everything.
    return QStringLiteral("select CODE, DT, COD_EVENT, EVENT_, OBJ, COMM, OPERATOR, COMP, NickName from TABU_TKeeping\n"
                          "where ((DT>=:pD1) and (DT<=:pD2))\n")
        + filterLine + u'\n' + order.clause();
}

std::vector<ProtocolRow> ProtocolLog::load(const ProtocolSelection &sel, const ProtocolOrder &order)
{
    requireRight(s_, u'P', QStringLiteral("просмотра протокола"));
    db::Query q(*s_.timesheet, listStatement(sel, order));
    q.bind(QStringLiteral(":pD1"), sel.from).bind(QStringLiteral(":pD2"), sel.to);
    for (qsizetype i = 0; i < sel.events.size(); ++i)
        q.bind(QStringLiteral(":pE%1").arg(i), sel.events[i]);
    if (sel.nick)
        q.bind(QStringLiteral(":pNick"), *sel.nick);
    if (sel.operatorName)
        q.bind(QStringLiteral(":pOper"), *sel.operatorName);
    q.exec();
    std::vector<ProtocolRow> rows;
    while (q.next()) {
        ProtocolRow r;
        r.code = q.integer(0);
        // A null DT becomes a default Moment rather than dropping the row.
        r.when = q.moment(1).value_or(Moment());
        r.event = int(q.integer(2));
        r.eventText = q.text(3);
        r.object = q.text(4);
        r.comment = q.text(5);
        r.operatorName = q.text(6);
        r.computer = q.text(7);
        r.nick = q.text(8);
        rows.push_back(std::move(r));
    }

    // The database orders text by its own rules (SQLite by code points, a server by its
    // collation); the list orders names alphabetically whatever the engine.
    const auto &levels = order.levels();
    // The order from SQL is kept only when every level is Date. Any text level triggers the
    // collator sort below.
    const bool byText = std::any_of(levels.begin(), levels.end(), [](ProtoSortColumn c) { return c != ProtoSortColumn::Date; });
    if (byText && rows.size() > 1) {
        const QCollator coll = russianCollator();
        auto textOf = [](const ProtocolRow &r, ProtoSortColumn c) -> const QString & {
            switch (c) {
            case ProtoSortColumn::Event: return r.eventText;
            case ProtoSortColumn::Object: return r.object;
            case ProtoSortColumn::Operator: return r.operatorName;
            case ProtoSortColumn::Nick: return r.nick;
            case ProtoSortColumn::Date: break;
            }
            return r.eventText;
        };
        // One sort key per row and text level, made once.
        std::vector<std::vector<QCollatorSortKey>> keys(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            for (ProtoSortColumn c : levels)
                if (c != ProtoSortColumn::Date)
                    keys[i].push_back(coll.sortKey(textOf(rows[i], c)));
        std::vector<size_t> idx(rows.size());
        for (size_t i = 0; i < idx.size(); ++i)
            idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
            size_t k = 0;
            for (ProtoSortColumn c : levels) {
                if (c == ProtoSortColumn::Date) {
                    if (rows[a].when != rows[b].when)
                        return rows[a].when < rows[b].when;
                } else {
                    const int cmp = keys[a][k].compare(keys[b][k]);
                    ++k;
                    if (cmp != 0)
                        return cmp < 0;
                }
            }
            // The last tie-break is CODE, as in the SQL clause, so equal rows keep the same
            // relative order in both sorts.
            return rows[a].code < rows[b].code;
        });
        std::vector<ProtocolRow> sorted;
        sorted.reserve(rows.size());
        for (size_t i : idx)
            sorted.push_back(std::move(rows[i]));
        rows = std::move(sorted);
    }
    return rows;
}

void ProtocolLog::setComment(qint64 code, const QString &comment)
{
    requireRight(s_, u'P', QStringLiteral("изменения протокола"));
    db::Transaction t(*s_.timesheet);
    db::Query q(*s_.timesheet, QStringLiteral("update TABU_TKeeping set COMM=:pcomm\nwhere CODE=:pcode"));
    // The comment is bound through the protocol-comment column limit and committed in a
    // transaction of its own.
    q.bindText(QStringLiteral(":pcomm"), comment, protocol_len::kComment).bind(QStringLiteral(":pcode"), code).exec();
    t.commit();
}

Moment ProtocolLog::defaultCleanupDate(const Clock &clock)
{
    // 61 days back is the most recent day that cleanupAllowed accepts, since it needs a difference
    // greater than 60.
    return clock.today().addDays(-61);
}

bool ProtocolLog::cleanupAllowed(Moment before, const Clock &clock)
{
    // The difference must exceed 60 days. A date exactly 60 days back is refused, and 61 days back
    // is allowed.
    return clock.today().dayNumber() - before.dayNumber() > 60;
}

int ProtocolLog::clean(Moment before)
{
    if (!s_.keeper.isAdministrator())
        throw UserError(QStringLiteral("Недостаточно прав для очистки протокола!"));
    // Rounding to the start of the day makes the delete take everything before midnight of the
    // chosen day. The age check then applies to that same day.
    const Moment day = before.startOfDay();
    if (!cleanupAllowed(day, *s_.clock))
        throw UserError(kCleanupTooRecent);
    db::Transaction t(*s_.timesheet);
    db::Query del(*s_.timesheet, QStringLiteral("delete from TABU_Tkeeping\nwhere DT < :pDat"));
    del.bind(QStringLiteral(":pDat"), day).exec();
    // The count is taken before the clean-up record is written. That record is dated now, so
    // neither the count nor the delete includes it.
    const int removed = int(del.rowsAffected());
    // The clean-up leaves its own trace: who removed which records.
    Protocol(*s_.timesheet, *s_.clock)
        .write(kProtocolCleanupEvent, kProtocolCleanupText,
               QStringLiteral("Записи до ") + day.toShortDate(),
               s_.actor(), QStringLiteral("Удалено записей: %1").arg(removed));
    t.commit();
    return removed;
}

} // namespace tabu::core
