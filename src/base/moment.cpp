/*
 * Implements the calendar arithmetic and text forms of Duration and Moment, both counted in
 * milliseconds, Moment from 1899-12-30 00:00. Each calendar query first floors the count to a day
 * number with floorDiv and turns that into year, month and day with civilFromDays. Construction
 * goes the other way: fromYmd checks ranges, then daysFromCivil. Parsers are built from small
 * helpers that advance a shared position only on success, so each caller checks the separator at
 * the returned position itself.
 */
#include "base/moment.h"

#include <cassert>
#include <cmath>

namespace tabu {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
// daysFromCivil(1899, 12, 30) relative to 1970-01-01, see below.
constexpr int64_t kEpochShift = 25569; // days from 1899-12-30 to 1970-01-01

// C++ division truncates towards zero; this rounds towards negative infinity instead. Example:
// floorDiv(-1, 86'400'000) first gives 0, the remainder is non-zero and the signs differ, so it
// returns -1: one millisecond before the zero date lies on day -1. b must be non-zero.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// std::llround rounds halves away from zero, so 0.5 days gives exactly 43,200,000 ms.
int64_t roundToMs(double days)
{
    return static_cast<int64_t>(std::llround(days * double(kMsPerDay)));
}

// Needs exactly count digits; on failure neither pos nor out changes. Example: "2024-01" with
// count 4 gives 2024 and leaves pos at the '-'.
bool readDigits(QStringView t, qsizetype &pos, int count, int &out)
{
    if (pos + count > t.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = t[pos + i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    pos += count;
    return true;
}

// Reads 1 or 2 digits.
bool readShortNumber(QStringView t, qsizetype &pos, int &out)
{
    // A third digit is left for the caller, so "123." reads 12 and the caller's '.' check then
    // fails on the '3'.
    if (pos >= t.size() || !t[pos].isDigit())
        return false;
    int v = t[pos].unicode() - u'0';
    ++pos;
    if (pos < t.size() && t[pos].isDigit()) {
        v = v * 10 + (t[pos].unicode() - u'0');
        ++pos;
    }
    out = v;
    return true;
}

QString pad(int64_t v, int width)
{
    // Pads but never truncates: pad(7, 2) is "07", pad(12345, 4) is "12345".
    return QString::number(v).rightJustified(width, u'0');
}

// Writes 0 <= v < 10^width as exactly width digits.
void putDigits(char16_t *p, int v, int width)
{
    // Fills from the right; digits above width are dropped, hence the range rule above.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char16_t(u'0' + v % 10);
        v /= 10;
    }
}

// Parses "HH:MM[:SS[.zzz]]" starting at pos; the rest of the text must be consumed.
bool parseClock(QStringView t, qsizetype pos, int &h, int &mi, int &s, int &msec)
{
    // Outputs are zeroed first, so an omitted seconds or fraction part reads as 0. No range checks
    // are made here; the callers do them.
    h = mi = s = msec = 0;
    if (!readShortNumber(t, pos, h) || pos >= t.size() || t[pos] != u':')
        return false;
    ++pos;
    if (!readDigits(t, pos, 2, mi))
        return false;
    if (pos < t.size() && t[pos] == u':') {
        ++pos;
        if (!readDigits(t, pos, 2, s))
            return false;
        if (pos < t.size() && (t[pos] == u'.' || t[pos] == u',')) {
            ++pos;
            // Up to three digits are milliseconds; further digits are truncated.
            int digits = 0;
            int v = 0;
            while (pos < t.size() && t[pos].isDigit()) {
                if (digits < 3)
                    v = v * 10 + (t[pos].unicode() - u'0');
                ++digits;
                ++pos;
            }
            if (digits == 0)
                return false;
            // Pads short fractions on the right: ".5" gives 500 ms, ".12" gives 120 ms, and
            // ".12345" keeps 123 ms.
            for (int i = digits; i < 3; ++i)
                v *= 10;
            msec = v;
        }
    }
    // Any trailing text, even a space, makes the whole clock invalid.
    return pos == t.size();
}

} // namespace

bool isLeapYear(int y)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    if (m == 2 && isLeapYear(y))
        return 29;
    return kLen[m - 1];
}

// Howard Hinnant's days_from_civil, shifted to the 1899-12-30 epoch.
int64_t daysFromCivil(int y, int m, int d)
{
    // January and February count as months of the previous year, so the leap day falls at the end
    // of that year. Example: 1900-01-01 gives day 2, since 1899-12-30 is day 0.
    int64_t yy = int64_t(y) - (m <= 2 ? 1 : 0);
    const int64_t era = floorDiv(yy, 400);
    const int64_t yoe = yy - era * 400;
    const int64_t mp = (m + 9) % 12;
    // Days before the month in a March-based year: mp = 1 (April) gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. The -719468 term puts the zero at 1970-01-01, and
    // kEpochShift then moves it to 1899-12-30.
    return era * 146097 + doe - 719468 + kEpochShift;
}

void civilFromDays(int64_t days, int &y, int &m, int &d)
{
    const int64_t z = days - kEpochShift + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Removes the leap days inside the era before dividing by 365, so the last day of a leap year
    // still maps to that year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// ---- Duration ----

Duration Duration::fromDays(double days)
{
    return Duration(roundToMs(days));
}

QString Duration::toHMM() const
{
    // Minutes are truncated on the absolute value and the sign is added once. So -90 s gives
    // "-0:01" and -30 s gives "-0:00".
    const int64_t total = ms_ < 0 ? -ms_ : ms_;
    const int64_t minutes = total / 60'000;
    QString s = QString::number(minutes / 60) + u':' + pad(minutes % 60, 2);
    return ms_ < 0 ? u'-' + s : s;
}

QString Duration::toHHMM() const
{
    const int64_t total = ms_ < 0 ? -ms_ : ms_;
    const int64_t minutes = total / 60'000;
    // Only the minimum width is two; 100 h gives "100:00".
    QString s = pad(minutes / 60, 2) + u':' + pad(minutes % 60, 2);
    return ms_ < 0 ? u'-' + s : s;
}

std::optional<Duration> Duration::parse(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && text[0] == u'-') {
        negative = true;
        text = text.mid(1);
    }
    // Hours may have more than two digits here.
    qsizetype pos = 0;
    int64_t h = 0;
    int digits = 0;
    // Reads at most six hour digits; a seventh digit leaves text[pos] on a digit, not ':', and the
    // text is rejected.
    while (pos < text.size() && text[pos].isDigit() && digits < 6) {
        h = h * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= text.size() || text[pos] != u':')
        return std::nullopt;
    int hh, mi, s, msec;
    // Re-use the clock parser on the rest with a dummy hour.
    const QString rest = QStringLiteral("0") + text.mid(pos).toString();
    if (!parseClock(rest, 0, hh, mi, s, msec) || mi > 59 || s > 59)
        return std::nullopt;
    Duration d = hours(h) + minutes(mi) + seconds(s) + ms(msec);
    return negative ? -d : d;
}

// ---- Moment ----

std::optional<Moment> Moment::fromYmd(int y, int m, int d)
{
    // 1900-02-29 is rejected because 1900 is not a leap year.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return std::nullopt;
    return Moment(daysFromCivil(y, m, d) * kMsPerDay);
}

std::optional<Moment> Moment::fromYmdHms(int y, int m, int d, int h, int mi, int s, int msec)
{
    auto day = fromYmd(y, m, d);
    // A leap second such as 23:59:60 is rejected.
    if (!day || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || msec < 0 || msec > 999)
        return std::nullopt;
    return *day + Duration::hours(h) + Duration::minutes(mi) + Duration::seconds(s) + Duration::ms(msec);
}

Moment Moment::date(int y, int m, int d)
{
    auto v = fromYmd(y, m, d);
    // With assertions off, an invalid literal yields the zero moment instead.
    assert(v);
    return v ? *v : Moment();
}

Moment Moment::dateTime(int y, int m, int d, int h, int mi, int s, int msec)
{
    auto v = fromYmdHms(y, m, d, h, mi, s, msec);
    assert(v);
    return v ? *v : Moment();
}

Moment Moment::fromDays(double days)
{
    return Moment(roundToMs(days));
}

std::optional<Moment> Moment::fromQDate(const QDate &d)
{
    if (!d.isValid())
        return std::nullopt;
    // QDate allows years outside 1..9999, and fromYmd still rejects those.
    return fromYmd(d.year(), d.month(), d.day());
}

std::optional<Moment> Moment::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return std::nullopt;
    const QDate d = dt.date();
    const QTime t = dt.time();
    return fromYmdHms(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QDate Moment::toQDate() const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    return QDate(y, m, d);
}

QTime Moment::toQTime() const
{
    // timeOfDay is always within 0..86,399,999, so the int cast cannot overflow.
    return QTime::fromMSecsSinceStartOfDay(int(timeOfDay().msecs()));
}

QDateTime Moment::toQDateTime() const
{
    return QDateTime(toQDate(), toQTime(), Qt::UTC);
}

int64_t Moment::dayNumber() const
{
    return floorDiv(ms_, kMsPerDay);
}

int Moment::year() const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    return y;
}

int Moment::month() const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    return m;
}

int Moment::day() const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    return d;
}

int Moment::dayOfWeek() const
{
    // 1899-12-30 was a Saturday (6).
    const int64_t n = ((dayNumber() + 5) % 7 + 7) % 7; // 0 = Monday
    // The double modulo keeps negative days in range. Day 0 gives (0 + 5) % 7 = 5, so Saturday is
    // 6. Day -1 gives 4, so Friday is 5.
    return int(n) + 1;
}

int Moment::hour() const { return int(timeOfDay().msecs() / 3'600'000); }
int Moment::minute() const { return int(timeOfDay().msecs() / 60'000 % 60); }
int Moment::second() const { return int(timeOfDay().msecs() / 1000 % 60); }
int Moment::msec() const { return int(timeOfDay().msecs() % 1000); }

Moment Moment::startOfDay() const
{
    // Flooring takes negative moments back to their own midnight, not forward to the next one.
    return Moment(dayNumber() * kMsPerDay);
}

Duration Moment::timeOfDay() const
{
    return Duration::ms(ms_ - dayNumber() * kMsPerDay);
}

Moment Moment::addMonths(int n) const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    // Counts months from year 0 so that floorDiv can carry the year either way. Example:
    // 2024-01-31 plus 1 gives February 2024, and the day is clamped to 29. The time of day is
    // kept.
    int64_t total = int64_t(y) * 12 + (m - 1) + n;
    y = int(floorDiv(total, 12));
    m = int(total - int64_t(y) * 12) + 1;
    d = std::min(d, daysInMonth(y, m));
    return Moment(daysFromCivil(y, m, d) * kMsPerDay) + timeOfDay();
}

Moment Moment::startOfMonth() const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    // The time of day is dropped here, unlike in addMonths.
    return Moment(daysFromCivil(y, m, 1) * kMsPerDay);
}

QString Moment::toStorage() const
{
    // Written straight into the text: this runs for every date-time value stored, and a
    // department day stores tens of thousands of them.
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    const int64_t t = timeOfDay().msecs();
    // Years from fromYmd are 1..9999, but fromMsecs or arithmetic can leave that range; such
    // values take this slower path.
    if (y < 0 || y > 9999)
        return pad(y, 4) + u'-' + pad(m, 2) + u'-' + pad(d, 2) + u' ' + pad(t / 3'600'000, 2) + u':'
               + pad(t / 60'000 % 60, 2) + u':' + pad(t / 1000 % 60, 2) + u'.' + pad(t % 1000, 3);
    // 4+1+2+1+2+1+2+1+2+1+2+1+3 = 23 characters, and each one is written below.
    QString s(23, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(s.data());
    putDigits(p, y, 4);
    p[4] = u'-';
    putDigits(p + 5, m, 2);
    p[7] = u'-';
    putDigits(p + 8, d, 2);
    p[10] = u' ';
    putDigits(p + 11, int(t / 3'600'000), 2);
    p[13] = u':';
    putDigits(p + 14, int(t / 60'000 % 60), 2);
    p[16] = u':';
    putDigits(p + 17, int(t / 1000 % 60), 2);
    p[19] = u'.';
    putDigits(p + 20, int(t % 1000), 3);
    return s;
}

QString Moment::toString(QStringView fmt) const
{
    // Formatting through a UTC QDateTime keeps the wall values as they are.
    return toQDateTime().toString(fmt);
}

QString Moment::toShortDate() const
{
    int y, m, d;
    civilFromDays(dayNumber(), y, m, d);
    return pad(d, 2) + u'.' + pad(m, 2) + u'.' + pad(y, 4);
}

std::optional<Moment> Moment::parse(QStringView t)
{
    t = t.trimmed();
    qsizetype pos = 0;
    int y, m, d;
    // Year, month and day need exactly four, two and two digits here. Ranges are checked only in
    // fromYmd, so "2024-02-30" fails there.
    if (!readDigits(t, pos, 4, y) || pos >= t.size() || t[pos] != u'-')
        return std::nullopt;
    ++pos;
    if (!readDigits(t, pos, 2, m) || pos >= t.size() || t[pos] != u'-')
        return std::nullopt;
    ++pos;
    if (!readDigits(t, pos, 2, d))
        return std::nullopt;
    if (pos == t.size())
        return fromYmd(y, m, d);
    if (t[pos] != u' ' && t[pos] != u'T')
        return std::nullopt;
    ++pos;
    int h, mi, s, msec;
    if (!parseClock(t, pos, h, mi, s, msec))
        return std::nullopt;
    return fromYmdHms(y, m, d, h, mi, s, msec);
}

std::optional<Moment> Moment::parseShortDate(QStringView t)
{
    t = t.trimmed();
    qsizetype pos = 0;
    int y, m, d;
    // Day and month take one or two digits, so "1.2.2024" is accepted; the year needs exactly
    // four. A fraction after the seconds is accepted as well.
    if (!readShortNumber(t, pos, d) || pos >= t.size() || t[pos] != u'.')
        return std::nullopt;
    ++pos;
    if (!readShortNumber(t, pos, m) || pos >= t.size() || t[pos] != u'.')
        return std::nullopt;
    ++pos;
    if (!readDigits(t, pos, 4, y))
        return std::nullopt;
    if (pos == t.size())
        return fromYmd(y, m, d);
    // Only a space may come before the time here; parse also takes 'T'.
    if (t[pos] != u' ')
        return std::nullopt;
    ++pos;
    int h, mi, s, msec;
    if (!parseClock(t, pos, h, mi, s, msec))
        return std::nullopt;
    return fromYmdHms(y, m, d, h, mi, s, msec);
}

} // namespace tabu
