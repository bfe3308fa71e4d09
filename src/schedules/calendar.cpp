/*
 * Reads and edits the production calendar in the timesheet database, and holds the pure rules of
 * the two bulk schedule operations. Each editing method checks the session right first and then
 * validates. Where a uniqueness check and a write must go together, both run inside one
 * db::Transaction that is committed only after the write. The single-date questions each run their
 * own query. facts() reads holidays, days off, clock changes and marks for a span at once into a
 * CalendarFacts, which then answers from in-memory sets. The free functions at the end need no
 * database.
 */
#include "schedules/calendar.h"

#include "base/errors.h"
#include "db/database.h"

namespace tabu::schedules {

namespace {

constexpr int kDescriptionLen = 32;

// Every editing method calls this before anything else, so a user without the right gets the
// refusal even for invalid input.
void require(bool allowed, const QString &what)
{
    if (!allowed)
        throw UserError(QStringLiteral("Недостаточно прав для изменения ") + what + u'!');
}

const QString kHolidaysWhat = QStringLiteral("праздников");
const QString kDaysOffWhat = QStringLiteral("дополнительных выходных");
const QString kClockWhat = QStringLiteral("дней перехода на летнее/зимнее время");

// Validates a yearly date that has no year. The month is checked first so that daysInMonth gets a
// valid month; with year 2000, 29 February passes while 30 February and 31 April fail.
void checkHolidayDate(int day, int month)
{
    if (month < 1 || month > 12)
        throw UserError(QStringLiteral("Некорректно указан месяц!"));
    // A leap year gives every month its longest length.
    if (day < 1 || day > daysInMonth(2000, month))
        throw UserError(QStringLiteral("Некорректно указан день!"));
}

} // namespace

QString monthName(int month)
{
    static const char16_t *const names[] = {u"январь", u"февраль", u"март", u"апрель", u"май", u"июнь",
                                            u"июль", u"август", u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};
    // A month outside 1 ... 12 gives an empty string instead of indexing the table.
    return month >= 1 && month <= 12 ? QString::fromUtf16(names[month - 1]) : QString();
}

int CalendarFacts::upD(Moment day) const
{
    // Looks the date up by day number in the map that facts() filled; a date with no row gives 0,
    // as CalendarService::upD does.
    const auto it = clock_.find(day.dayNumber());
    return it == clock_.end() ? 0 : it->second;
}

// ---- Holidays ----

std::vector<Holiday> CalendarService::holidays()
{
    // Rows come by month then day, so the editor lists holidays through the year; N is the key
    // that updateHoliday and removeHoliday take.
    db::Query q(*s_.timesheet, QStringLiteral("select N, D, M, OPIS from TABU_HLDTAB order by M, D"));
    q.exec();
    std::vector<Holiday> out;
    while (q.next())
        out.push_back({int(q.integer(0)), int(q.integer(1)), int(q.integer(2)), q.text(3)});
    return out;
}

int CalendarService::addHoliday(int day, int month, const QString &description)
{
    require(canEditHolidays(), kHolidaysWhat);
    checkHolidayDate(day, month);
    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    // The duplicate check runs in the same transaction as the insert. (month, day) is what
    // isHoliday and facts() match on, so a second row for one date is refused.
    const bool taken = db::Query(db, QStringLiteral("select count(*) from TABU_HLDTAB where M=:pM and D=:pD"))
                           .bind(QStringLiteral(":pM"), month).bind(QStringLiteral(":pD"), day).scalar().toInt() > 0;
    if (taken)
        throw UserError(QStringLiteral("Этот день уже указан в праздниках!"));
    // "returning N" lets scalar() read the generated key, which is returned as the new holiday's
    // id after the commit.
    db::Query q(db, QStringLiteral("insert into TABU_HLDTAB (D, M, OPIS) values (:pD, :pM, :pOpis) returning N"));
    q.bind(QStringLiteral(":pD"), day).bind(QStringLiteral(":pM"), month)
        .bindText(QStringLiteral(":pOpis"), description.trimmed(), kDescriptionLen);
    const int id = q.scalar().toInt();
    t.commit();
    return id;
}

void CalendarService::updateHoliday(const Holiday &h)
{
    require(canEditHolidays(), kHolidaysWhat);
    checkHolidayDate(h.day, h.month);
    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    // N<>:pN leaves the edited row out, so saving a holiday with its date unchanged, for example
    // with only a new description, is not taken for a duplicate.
    const bool taken = db::Query(db, QStringLiteral("select count(*) from TABU_HLDTAB where M=:pM and D=:pD and N<>:pN"))
                           .bind(QStringLiteral(":pM"), h.month).bind(QStringLiteral(":pD"), h.day)
                           .bind(QStringLiteral(":pN"), h.id).scalar().toInt() > 0;
    if (taken)
        throw UserError(QStringLiteral("Этот день уже указан в праздниках!"));
    db::Query(db, QStringLiteral("update TABU_HLDTAB set D=:pD, M=:pM, OPIS=:pOpis where N=:pN"))
        .bind(QStringLiteral(":pD"), h.day).bind(QStringLiteral(":pM"), h.month)
        .bindText(QStringLiteral(":pOpis"), h.description.trimmed(), kDescriptionLen)
        .bind(QStringLiteral(":pN"), h.id).exec();
    t.commit();
}

void CalendarService::removeHoliday(int id)
{
    require(canEditHolidays(), kHolidaysWhat);
    // There is no existence check: a key with no row deletes nothing and raises no error.
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_HLDTAB where N=:pN")).bind(QStringLiteral(":pN"), id).exec();
}

// ---- Additional days off ----

std::vector<DayOff> CalendarService::daysOff(Moment from, Moment to)
{
    db::Query q(*s_.timesheet, QStringLiteral("select DAT, FROM_DAT from TABU_NEWWEEKEND\n"
                                              "where DAT between :pD1 and :pD2\norder by DAT"));
    // Both bounds are taken to 00:00 and "between" is inclusive, so `from` and `to` themselves are
    // covered. A null DAT comes back as a default Moment.
    q.bind(QStringLiteral(":pD1"), from.startOfDay()).bind(QStringLiteral(":pD2"), to.startOfDay()).exec();
    std::vector<DayOff> out;
    while (q.next())
        out.push_back({q.moment(0).value_or(Moment()), q.moment(1)});
    return out;
}

void CalendarService::addDayOff(Moment date, std::optional<Moment> movedFrom)
{
    require(canEditDaysOff(), kDaysOffWhat);
    const Moment d = date.startOfDay();
    // The dates are compared at 00:00, so a moved-from date on the same day is refused whatever
    // its time.
    if (movedFrom && movedFrom->startOfDay() == d)
        throw UserError(QStringLiteral("Выходной не может быть перенесён на тот же день!"));
    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    const bool taken = db::Query(db, QStringLiteral("select count(*) from TABU_NEWWEEKEND where DAT=:pDat"))
                           .bind(QStringLiteral(":pDat"), d).scalar().toInt() > 0;
    if (taken)
        throw UserError(QStringLiteral("Этот день уже указан в дополнительных выходных!"));
    db::Query q(db, QStringLiteral("insert into TABU_NEWWEEKEND (DAT, FROM_DAT) values (:pDat, :pFrom)"));
    q.bind(QStringLiteral(":pDat"), d);
    // Without a source date FROM_DAT is stored as null, which daysOff() returns as an empty
    // movedFrom.
    if (movedFrom)
        q.bind(QStringLiteral(":pFrom"), movedFrom->startOfDay());
    else
        q.bindNull(QStringLiteral(":pFrom"));
    q.exec();
    t.commit();
}

void CalendarService::removeDayOff(Moment date)
{
    require(canEditDaysOff(), kDaysOffWhat);
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_NEWWEEKEND where DAT=:pDat"))
        .bind(QStringLiteral(":pDat"), date.startOfDay()).exec();
}

// ---- Clock changes ----

std::vector<ClockChange> CalendarService::clockChanges()
{
    db::Query q(*s_.timesheet, QStringLiteral("select DAT, UpDown from TABU_SUMMERTIME order by DAT"));
    q.exec();
    std::vector<ClockChange> out;
    while (q.next())
        out.push_back({q.moment(0).value_or(Moment()), int(q.integer(1))});
    return out;
}

void CalendarService::setClockChange(Moment date, int upDown)
{
    require(canEditClockChanges(), kClockWhat);
    if (upDown != -1 && upDown != 1)
        throw UserError(QStringLiteral("Укажите отработку: на час меньше или на час больше!"));
    db::Database &db = *s_.timesheet;
    db::Transaction t(db);
    const Moment d = date.startOfDay();
    // Delete then insert makes this an upsert keyed by date: after the commit the date has exactly
    // one row, whether it was new or changed.
    db::Query(db, QStringLiteral("delete from TABU_SUMMERTIME where DAT=:pDat")).bind(QStringLiteral(":pDat"), d).exec();
    db::Query(db, QStringLiteral("insert into TABU_SUMMERTIME (DAT, UpDown) values (:pDat, :pUp)"))
        .bind(QStringLiteral(":pDat"), d).bind(QStringLiteral(":pUp"), upDown).exec();
    t.commit();
}

void CalendarService::removeClockChange(Moment date)
{
    require(canEditClockChanges(), kClockWhat);
    db::Query(*s_.timesheet, QStringLiteral("delete from TABU_SUMMERTIME where DAT=:pDat"))
        .bind(QStringLiteral(":pDat"), date.startOfDay()).exec();
}

// ---- Marks ----

std::vector<CalendarMark> CalendarService::marks(Moment from, Moment to)
{
    db::Query q(*s_.timesheet, QStringLiteral("select DAT, KIND from TABU_CALMARK\n"
                                              "where DAT between :pD1 and :pD2\norder by DAT"));
    q.bind(QStringLiteral(":pD1"), from.startOfDay()).bind(QStringLiteral(":pD2"), to.startOfDay()).exec();
    std::vector<CalendarMark> out;
    while (q.next())
        out.push_back({q.moment(0).value_or(Moment()), q.text(1) == u"R" ? DayMark::WorkingWeekend : DayMark::Shortened});
    return out;
}

// ---- Questions ----

bool CalendarService::isHoliday(Moment day)
{
    // The year is ignored: a row with the month and day makes that date a holiday in every year.
    return db::Query(*s_.timesheet, QStringLiteral("select count(*) from TABU_HLDTAB where M=:pM and D=:pD"))
               .bind(QStringLiteral(":pM"), day.month()).bind(QStringLiteral(":pD"), day.day()).scalar().toInt() > 0;
}

bool CalendarService::isExtraDayOff(Moment day)
{
    return db::Query(*s_.timesheet, QStringLiteral("select count(*) from TABU_NEWWEEKEND where DAT=:pDat"))
               .bind(QStringLiteral(":pDat"), day.startOfDay()).scalar().toInt() > 0;
}

int CalendarService::upD(Moment day)
{
    const QVariant v = db::Query(*s_.timesheet, QStringLiteral("select UpDown from TABU_SUMMERTIME where DAT=:pDat"))
                           .bind(QStringLiteral(":pDat"), day.startOfDay()).scalar();
    // No row and a null UpDown both give 0, meaning no clock change that night.
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

CalendarFacts CalendarService::facts(Moment from, Moment to)
{
    CalendarFacts f;
    // Holidays are read whole because they hold in every year; days off, clock changes and marks
    // are limited to from ... to.
    for (const Holiday &h : holidays())
        f.holidays_.insert({h.month, h.day});
    for (const DayOff &d : daysOff(from, to))
        f.extra_.insert(d.date.dayNumber());
    // This queries directly because clockChanges() has no date bounds. When a date repeats, the
    // last row read wins.
    db::Query q(*s_.timesheet, QStringLiteral("select DAT, UpDown from TABU_SUMMERTIME where DAT between :pD1 and :pD2"));
    q.bind(QStringLiteral(":pD1"), from.startOfDay()).bind(QStringLiteral(":pD2"), to.startOfDay()).exec();
    while (q.next())
        f.clock_[q.moment(0).value_or(Moment()).dayNumber()] = int(q.integer(1));
    for (const CalendarMark &m : marks(from, to))
        f.marks_.insert({m.date.dayNumber(), m.kind});
    return f;
}

// ---- Bulk operation rules ----

std::pair<Moment, Moment> swapOrder(std::optional<Moment> first, std::optional<Moment> second)
{
    if (!first || !second)
        throw UserError(kNoDates);
    const Moment a = first->startOfDay(), b = second->startOfDay();
    // A first date on a Saturday and a second on a Wednesday give (Wednesday, Saturday). A first
    // date on a Tuesday keeps the pair as given.
    return a.dayOfWeek() >= 6 ? std::pair{b, a} : std::pair{a, b};
}

void checkReduction(Duration reduction)
{
    // Compared against 4 h 0 min 0 s 1 ms (a tolerance kept from day-fraction times):
    // 04:00 is accepted, 04:01 is not.
    if (reduction > Duration::hours(4) + Duration::ms(1))
        throw UserError(kReductionTooLong);
    // This check comes after the upper limit, so a zero or negative reduction gets this request to
    // state the amount.
    if (reduction <= Duration())
        throw UserError(QStringLiteral("Укажите, на сколько сократить графики!"));
}

std::optional<ShortenedDay> shortenDay(Moment start, Moment end, Moment length, Duration reduction)
{
    // TIME_ALL holds a duration: on the zero date (lengths of a day or more run into the
    // next days) or on the planned day itself.
    const Duration gross = length < Moment::zero().addDays(7) ? length - Moment::zero() : length.timeOfDay();
    // Example: start 09:00, end 18:00, length = zero date + 9 h, reduction 1 h. Neither 9 h is at
    // most 1 h, so the result is end 17:00 and length zero date + 8 h. A length stored as the
    // planned day at 09:00 gives a gross of 9 h through timeOfDay.
    if (end - start <= reduction || gross <= reduction)
        return std::nullopt;
    // The length loses the reduction in whichever form it was stored, so it stays on the zero date
    // or on the planned day.
    return ShortenedDay{end - reduction, length - reduction};
}

std::pair<Moment, Moment> shorteningWindow(Moment date, Duration start, Duration end)
{
    // Example: start 22:00 and end 06:00 give 22:00 on the date to 06:00 the next day. Equal start
    // and end give a full 24-hour window.
    const Moment d = date.startOfDay();
    const Moment s = d + start;
    Moment e = d + end;
    if (e <= s)
        e = e.addDays(1);
    return {s, e};
}

} // namespace tabu::schedules
