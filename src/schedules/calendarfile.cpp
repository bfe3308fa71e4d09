/*
 * Converts between the stored production calendar and a UTF-8 text file with one fact per line: an
 * ISO date, a kind word and that kind's arguments. parseCalendarFile checks every line and rejects
 * the whole file at the first problem, naming its line. formatCalendarFile writes entries back in
 * the same syntax, under a # header that the parser skips. CalendarTransfer::entriesOf collects
 * one year's stored facts in the same sorted form. importFile parses a file and then, in one
 * transaction, adds or redescribes holidays and replaces each year's group of dated facts that
 * differs from the file.
 */
#include "schedules/calendarfile.h"

#include "base/errors.h"
#include "db/database.h"
#include "schedules/calendar.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace tabu::schedules {

namespace {

// These are the kind words of the format; the parser compares them after lowercasing and
// formatCalendarFile writes them back.
const QString kHolidayWord = QStringLiteral("праздник");
const QString kDayOffWord = QStringLiteral("выходной");
const QString kFromWord = QStringLiteral("из");
const QString kShortWord = QStringLiteral("сокращённый");
const QString kWorkWord = QStringLiteral("рабочий");
const QString kClockWord = QStringLiteral("перевод");
constexpr int kDescriptionLen = 32;

// Because this is [[noreturn]], callers go on after a check as if it passed, so *date and f[1] are
// reached only when their checks succeeded.
[[noreturn]] void bad(int line, const QString &what)
{
    throw UserError(QStringLiteral("Строка %1: ").arg(line) + what);
}

std::optional<Moment> isoDate(const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Besides QDate's own validity the text must be exactly ten characters, so only the full
    // yyyy-MM-dd form passes.
    if (!d.isValid() || text.size() != 10)
        return std::nullopt;
    return Moment::fromQDate(d);
}

QString isoText(Moment m)
{
    return m.toString(u"yyyy-MM-dd");
}

// Orders by date, then by the kind's enum order. importFile sorts the file's entries with it, so
// they compare element by element with the equally sorted result of entriesOf.
bool lessEntry(const CalendarEntry &a, const CalendarEntry &b)
{
    return a.date != b.date ? a.date < b.date : int(a.kind) < int(b.kind);
}

// Dated facts of one kind group, compared as sets.
enum class Group { DaysOff, Marks, Clock };

// Shortened days and worked weekends share TABU_CALMARK, so they form one group. Holiday also
// lands in Marks, but every caller filters holidays out before grouping.
Group groupOf(EntryKind k)
{
    switch (k) {
    case EntryKind::DayOff: return Group::DaysOff;
    case EntryKind::ClockChange: return Group::Clock;
    default: return Group::Marks;
    }
}

QChar rightOf(Group g)
{
    // These match CalendarService's rights: O for clock changes, W for days off and marks.
    return g == Group::Clock ? u'O' : u'W';
}

} // namespace

std::vector<CalendarEntry> parseCalendarFile(const QByteArray &bytes)
{
    // The size is checked on the raw bytes, before any decoding.
    if (bytes.size() > kMaxCalendarFile)
        throw UserError(QStringLiteral("Файл календаря больше %1 КБ").arg(kMaxCalendarFile / 1024));
    const QString text = QString::fromUtf8(bytes);
    // A replacement character after decoding is taken as a sign that the input was not UTF-8.
    if (text.contains(QChar::ReplacementCharacter))
        throw UserError(QStringLiteral("Файл календаря должен быть в кодировке UTF-8"));
    std::vector<CalendarEntry> out;
    // Clock changes get their own key space, so a date may carry a clock change beside one other
    // fact, while any two other facts on one date clash. For example, "выходной" and "перевод +1"
    // on one date pass, but "праздник" and "выходной" fail.
    std::map<std::pair<int64_t, bool>, int> seen; // (day, is clock change) -> line
    std::map<std::pair<int, int>, std::pair<QString, int>> holidays; // (month, day) -> (description, line)
    const QStringList lines = text.split(u'\n');
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (int i = 0; i < lines.size(); ++i) {
        // Line numbers count from 1 and include blank and comment lines, so messages match the
        // file as the user sees it. Trimming also drops the \r of CRLF line ends.
        const int n = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Fields split on any whitespace run. f[0] always exists because the trimmed line is not
        // empty.
        const QStringList f = line.split(space);
        const auto date = isoDate(f[0]);
        if (!date)
            bad(n, QStringLiteral("некорректная дата \"") + f[0] + QStringLiteral("\" (нужно ГГГГ-ММ-ДД)"));
        if (f.size() < 2)
            bad(n, QStringLiteral("не указан вид дня"));
        CalendarEntry e;
        e.date = *date;
        e.line = n;
        const QString kind = f[1].toLower();
        if (kind == kHolidayWord) {
            e.kind = EntryKind::Holiday;
            // The description is the rest of the line with each whitespace run turned into one
            // space; an empty rest gives an empty description.
            e.description = f.mid(2).join(u' ');
            if (e.description.size() > kDescriptionLen)
                bad(n, QStringLiteral("описание праздника длиннее %1 символов").arg(kDescriptionLen));
        } else if (kind == kDayOffWord) {
            e.kind = EntryKind::DayOff;
            // The line must have exactly two fields, or four with "из" and a date; a three-field
            // line fails.
            if (f.size() == 4 && f[2].toLower() == kFromWord) {
                e.movedFrom = isoDate(f[3]);
                if (!e.movedFrom)
                    bad(n, QStringLiteral("некорректная дата \"") + f[3] + QStringLiteral("\" (нужно ГГГГ-ММ-ДД)"));
                if (*e.movedFrom == e.date)
                    bad(n, QStringLiteral("выходной не может быть перенесён на тот же день"));
            } else if (f.size() != 2) {
                bad(n, QStringLiteral("после \"выходной\" ожидается \"из ГГГГ-ММ-ДД\" или ничего"));
            }
        } else if (kind == kShortWord || kind == QStringLiteral("сокращенный")) {
            e.kind = EntryKind::Shortened;
            if (f.size() != 2)
                bad(n, QStringLiteral("лишние слова после вида дня"));
        } else if (kind == kWorkWord) {
            e.kind = EntryKind::WorkingWeekend;
            if (f.size() != 2)
                bad(n, QStringLiteral("лишние слова после вида дня"));
            if (e.date.dayOfWeek() < 6)
                bad(n, e.date.toShortDate() + QStringLiteral(" не суббота и не воскресенье"));
        } else if (kind == kClockWord) {
            e.kind = EntryKind::ClockChange;
            if (f.size() != 3 || (f[2] != u"-1" && f[2] != u"+1" && f[2] != u"1"))
                bad(n, QStringLiteral("после \"перевод\" ожидается -1 или +1"));
            // After the check above, "1" and "+1" both become 1.
            e.upDown = f[2] == u"-1" ? -1 : 1;
        } else {
            bad(n, QStringLiteral("неизвестный вид дня \"") + f[1]
                       + QStringLiteral("\" (праздник, выходной, сокращённый, рабочий, перевод)"));
        }
        if (e.kind == EntryKind::Holiday) {
            // A holiday holds in every year: two years of one file must agree on it.
            const auto md = std::pair{e.date.month(), e.date.day()};
            if (const auto it = holidays.find(md); it != holidays.end() && it->second.first != e.description)
                bad(n, QStringLiteral("праздник ") + e.date.toString(u"dd.MM")
                           + QStringLiteral(" уже указан в строке %1 с другим описанием").arg(it->second.second));
            // emplace keeps the first line's entry, so every later line for the same month and day
            // is compared with that first one.
            holidays.emplace(md, std::pair{e.description, n});
        }
        const auto key = std::pair{e.date.dayNumber(), e.kind == EntryKind::ClockChange};
        if (const auto it = seen.find(key); it != seen.end())
            bad(n, QStringLiteral("дата ") + e.date.toShortDate() + QStringLiteral(" уже указана в строке %1").arg(it->second));
        seen[key] = n;
        out.push_back(e);
    }
    return out;
}

QByteArray formatCalendarFile(int year, std::vector<CalendarEntry> entries)
{
    // entries is taken by value, so sorting leaves the caller's vector unchanged.
    std::sort(entries.begin(), entries.end(), lessEntry);
    // The header starts with #, which parseCalendarFile skips, so the formatted text parses back.
    QString t = QStringLiteral("# Производственный календарь на %1 год\n").arg(year);
    for (const CalendarEntry &e : entries) {
        t += isoText(e.date) + u' ';
        switch (e.kind) {
        case EntryKind::Holiday:
            t += kHolidayWord;
            // An empty description adds no trailing space, and the parser reads the missing rest
            // back as an empty description.
            if (!e.description.isEmpty())
                t += u' ' + e.description;
            break;
        case EntryKind::DayOff:
            t += kDayOffWord;
            if (e.movedFrom)
                t += u' ' + kFromWord + u' ' + isoText(*e.movedFrom);
            break;
        case EntryKind::Shortened: t += kShortWord; break;
        case EntryKind::WorkingWeekend: t += kWorkWord; break;
        // A negative upDown is written as -1 and every other value as +1.
        case EntryKind::ClockChange: t += kClockWord + (e.upDown < 0 ? QStringLiteral(" -1") : QStringLiteral(" +1")); break;
        }
        t += u'\n';
    }
    return t.toUtf8();
}

std::vector<CalendarEntry> CalendarTransfer::entriesOf(int year)
{
    CalendarService cal(s_);
    const Moment from = Moment::date(year, 1, 1), to = Moment::date(year, 12, 31);
    std::vector<CalendarEntry> out;
    for (const Holiday &h : cal.holidays()) {
        // A holiday is listed only when Moment::fromYmd yields a date for this year from its month
        // and day. Its kind is left at CalendarEntry's default.
        if (const auto d = Moment::fromYmd(year, h.month, h.day)) {
            CalendarEntry e;
            e.date = *d;
            e.description = h.description;
            out.push_back(e);
        }
    }
    for (const DayOff &d : cal.daysOff(from, to)) {
        CalendarEntry e;
        e.date = d.date;
        e.kind = EntryKind::DayOff;
        e.movedFrom = d.movedFrom;
        out.push_back(e);
    }
    for (const CalendarMark &m : cal.marks(from, to)) {
        CalendarEntry e;
        e.date = m.date;
        e.kind = m.kind == DayMark::WorkingWeekend ? EntryKind::WorkingWeekend : EntryKind::Shortened;
        out.push_back(e);
    }
    for (const ClockChange &c : cal.clockChanges()) {
        // clockChanges() has no date bounds, so rows of other years are dropped here.
        if (c.date.year() != year)
            continue;
        CalendarEntry e;
        e.date = c.date;
        e.kind = EntryKind::ClockChange;
        e.upDown = c.upDown;
        out.push_back(e);
    }
    // The result is sorted like the file's entries so that importFile can compare the two
    // directly.
    std::sort(out.begin(), out.end(), lessEntry);
    return out;
}

ImportResult CalendarTransfer::importFile(const QByteArray &text)
{
    // Parsing runs before any database work, so a file that fails to parse changes nothing.
    const std::vector<CalendarEntry> file = parseCalendarFile(text);
    ImportResult r;
    std::set<int> years;
    for (const CalendarEntry &e : file)
        years.insert(e.date.year());
    for (int y : years)
        r.years << y;

    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    CalendarService cal(s_);
    // Rights are checked only where something actually changes, so importing a file that already
    // matches the database needs none.
    const auto needRight = [&](QChar right, const QString &what) {
        if (!s_.keeper.hasRight(right))
            throw UserError(QStringLiteral("Недостаточно прав для изменения ") + what + u'!');
    };

    // Holidays: added, or given the file's description.
    std::map<std::pair<int, int>, Holiday> known;
    for (const Holiday &h : cal.holidays())
        known[{h.month, h.day}] = h;
    for (const CalendarEntry &e : file) {
        if (e.kind != EntryKind::Holiday)
            continue;
        const auto it = known.find({e.date.month(), e.date.day()});
        // The same month, day and description means there is nothing to write.
        if (it != known.end() && it->second.description == e.description)
            continue;
        needRight(u'H', QStringLiteral("праздников"));
        if (it == known.end()) {
            db::Query(db, QStringLiteral("insert into TABU_HLDTAB (D, M, OPIS) values (:pD, :pM, :pOpis)"))
                .bind(QStringLiteral(":pD"), e.date.day()).bind(QStringLiteral(":pM"), e.date.month())
                .bind(QStringLiteral(":pOpis"), e.description).exec();
            // known is updated so that a repeat of this month and day from another year of the
            // file counts as done; the parser ensured both lines carry the same description.
            known[{e.date.month(), e.date.day()}] = Holiday{0, e.date.day(), e.date.month(), e.description};
        } else {
            db::Query(db, QStringLiteral("update TABU_HLDTAB set OPIS=:pOpis where N=:pN"))
                .bind(QStringLiteral(":pOpis"), e.description).bind(QStringLiteral(":pN"), it->second.id).exec();
            it->second.description = e.description;
        }
        ++r.changes;
    }

    // Dated facts: each group of each year becomes the file's when it differs.
    for (int y : years) {
        // Read inside the transaction after the holiday writes; holidays are filtered out below.
        std::vector<CalendarEntry> stored = entriesOf(y);
        for (Group g : {Group::DaysOff, Group::Marks, Group::Clock}) {
            std::vector<CalendarEntry> want, have;
            for (const CalendarEntry &e : file)
                if (e.kind != EntryKind::Holiday && e.date.year() == y && groupOf(e.kind) == g)
                    want.push_back(e);
            for (const CalendarEntry &e : stored)
                if (e.kind != EntryKind::Holiday && groupOf(e.kind) == g)
                    have.push_back(e);
            std::sort(want.begin(), want.end(), lessEntry);
            if (want == have)
                continue;
            needRight(rightOf(g), g == Group::Clock ? QStringLiteral("дней перехода на летнее/зимнее время")
                                                    : QStringLiteral("дополнительных выходных"));
            // Changes count the entries present on only one side. For example, have {A, B} and
            // want {B, C} give 2: C added and A removed.
            for (const CalendarEntry &e : want)
                r.changes += std::find(have.begin(), have.end(), e) == have.end() ? 1 : 0;
            for (const CalendarEntry &e : have)
                r.changes += std::find(want.begin(), want.end(), e) == want.end() ? 1 : 0;

            const QString table = g == Group::DaysOff ? QStringLiteral("TABU_NEWWEEKEND")
                                  : g == Group::Marks ? QStringLiteral("TABU_CALMARK")
                                                      : QStringLiteral("TABU_SUMMERTIME");
            // The group's table loses all of the year's rows and then receives want, so it ends
            // holding exactly the file's entries for that year.
            db::Query(db, QStringLiteral("delete from ") + table + QStringLiteral(" where DAT between :pD1 and :pD2"))
                .bind(QStringLiteral(":pD1"), Moment::date(y, 1, 1)).bind(QStringLiteral(":pD2"), Moment::date(y, 12, 31))
                .exec();
            for (const CalendarEntry &e : want) {
                if (g == Group::DaysOff) {
                    db::Query q(db, QStringLiteral("insert into TABU_NEWWEEKEND (DAT, FROM_DAT) values (:pDat, :pFrom)"));
                    q.bind(QStringLiteral(":pDat"), e.date);
                    if (e.movedFrom)
                        q.bind(QStringLiteral(":pFrom"), *e.movedFrom);
                    else
                        q.bindNull(QStringLiteral(":pFrom"));
                    q.exec();
                } else if (g == Group::Marks) {
                    // R and S are written to match how marks() reads KIND back.
                    db::Query(db, QStringLiteral("insert into TABU_CALMARK (DAT, KIND) values (:pDat, :pKind)"))
                        .bind(QStringLiteral(":pDat"), e.date)
                        .bind(QStringLiteral(":pKind"), e.kind == EntryKind::WorkingWeekend ? QStringLiteral("R")
                                                                                             : QStringLiteral("S"))
                        .exec();
                } else {
                    db::Query(db, QStringLiteral("insert into TABU_SUMMERTIME (DAT, UpDown) values (:pDat, :pUp)"))
                        .bind(QStringLiteral(":pDat"), e.date).bind(QStringLiteral(":pUp"), e.upDown).exec();
                }
            }
        }
    }
    // A single commit covers every holiday write and every group of every year.
    t.commit();
    return r;
}

} // namespace tabu::schedules
