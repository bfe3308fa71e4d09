#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <compare>
#include <cstdint>
#include <optional>

namespace tabu {

// A span of time in whole milliseconds. Signed: differences can be negative.
class Duration {
public:
    constexpr Duration() = default;

    static constexpr Duration ms(int64_t v) { return Duration(v); }
    static constexpr Duration seconds(int64_t v) { return Duration(v * 1000); }
    static constexpr Duration minutes(int64_t v) { return Duration(v * 60'000); }
    static constexpr Duration hours(int64_t v) { return Duration(v * 3'600'000); }
    static constexpr Duration days(int64_t v) { return Duration(v * 86'400'000); }
    static constexpr Duration hm(int64_t h, int64_t m) { return hours(h) + minutes(m); }

    // A day fraction as the old databases stored it (1.0 = 24 h), rounded to the millisecond.
    static Duration fromDays(double days);
    double toDays() const { return double(ms_) / 86'400'000.0; }

    constexpr int64_t msecs() const { return ms_; }
    // Whole units, truncated towards zero.
    constexpr int64_t wholeSeconds() const { return ms_ / 1000; }
    constexpr int64_t wholeMinutes() const { return ms_ / 60'000; }
    constexpr int64_t wholeHours() const { return ms_ / 3'600'000; }
    constexpr bool isZero() const { return ms_ == 0; }
    constexpr bool isNegative() const { return ms_ < 0; }

    constexpr Duration operator+(Duration o) const { return Duration(ms_ + o.ms_); }
    constexpr Duration operator-(Duration o) const { return Duration(ms_ - o.ms_); }
    constexpr Duration operator-() const { return Duration(-ms_); }
    constexpr Duration operator*(int64_t k) const { return Duration(ms_ * k); }
    constexpr Duration &operator+=(Duration o) { ms_ += o.ms_; return *this; }
    constexpr Duration &operator-=(Duration o) { ms_ -= o.ms_; return *this; }
    constexpr auto operator<=>(const Duration &) const = default;

    // "H:MM" with hours unbounded (a duration of 30 h is "30:00"); negative gets "-".
    QString toHMM() const;
    // "HH:MM" as times of day are shown; hours past 24 are kept.
    QString toHHMM() const;
    // Parses "H:MM", "HH:MM" or "HH:MM:SS[.zzz]". Minutes and seconds must be below 60.
    static std::optional<Duration> parse(QStringView text);

private:
    constexpr explicit Duration(int64_t v) : ms_(v) {}
    int64_t ms_ = 0;
};

constexpr Duration abs(Duration d) { return d.isNegative() ? -d : d; }
constexpr Duration min(Duration a, Duration b) { return a < b ? a : b; }
constexpr Duration max(Duration a, Duration b) { return a < b ? b : a; }

// A wall-clock date and time: milliseconds since 1899-12-30 00:00, with no time zone.
// The zero moment is the "zero date" on which times of day and durations are stored.
class Moment {
public:
    constexpr Moment() = default;

    static constexpr Moment fromMsecs(int64_t v) { return Moment(v); }
    // Invalid calendar values (month 13, 31 April) give std::nullopt.
    static std::optional<Moment> fromYmd(int y, int m, int d);
    static std::optional<Moment> fromYmdHms(int y, int m, int d, int h, int mi, int s = 0, int msec = 0);
    // Same as fromYmd but asserts validity; for literals in code and tests.
    static Moment date(int y, int m, int d);
    static Moment dateTime(int y, int m, int d, int h, int mi, int s = 0, int msec = 0);
    // The zero date plus a duration: how a time of day or a length is stored.
    static constexpr Moment zero() { return Moment(); }
    static constexpr Moment onZeroDate(Duration d) { return Moment(d.msecs()); }

    static Moment fromDays(double days);
    double toDays() const { return double(ms_) / 86'400'000.0; }

    // QDate/QTime carry wall values without any zone; QDateTime is read by its
    // date() and time() fields whatever its time spec, and produced as UTC so that
    // no daylight-saving rule can move it.
    static std::optional<Moment> fromQDate(const QDate &d);
    static std::optional<Moment> fromQDateTime(const QDateTime &dt);
    QDate toQDate() const;
    QTime toQTime() const;
    QDateTime toQDateTime() const;

    constexpr int64_t msecs() const { return ms_; }
    constexpr bool isZero() const { return ms_ == 0; }

    // Calendar parts.
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const; // 1 = Monday .. 7 = Sunday
    int hour() const;
    int minute() const;
    int second() const;
    int msec() const;
    // Whole days since the zero date (floor, so negatives work too).
    int64_t dayNumber() const;

    Moment startOfDay() const;            // 00:00 of the same day
    Duration timeOfDay() const;           // since 00:00 of the same day
    Moment addDays(int64_t n) const { return Moment(ms_ + n * 86'400'000); }
    Moment addMonths(int n) const;        // day clamped to the month's length
    Moment startOfMonth() const;

    constexpr Moment operator+(Duration d) const { return Moment(ms_ + d.msecs()); }
    constexpr Moment operator-(Duration d) const { return Moment(ms_ - d.msecs()); }
    constexpr Duration operator-(Moment o) const { return Duration::ms(ms_ - o.ms_); }
    constexpr Moment &operator+=(Duration d) { ms_ += d.msecs(); return *this; }
    constexpr Moment &operator-=(Duration d) { ms_ -= d.msecs(); return *this; }
    constexpr auto operator<=>(const Moment &) const = default;

    // Storage and text forms.
    QString toStorage() const;            // "YYYY-MM-DD HH:MM:SS.zzz"
    QString toString(QStringView fmt) const; // QDateTime-style format, wall values
    QString toShortDate() const;          // "dd.MM.yyyy"
    // Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "...:SS", "...:SS.z..", with "T" or space.
    static std::optional<Moment> parse(QStringView text);
    // Accepts "dd.MM.yyyy" with an optional " HH:MM[:SS]".
    static std::optional<Moment> parseShortDate(QStringView text);

private:
    constexpr explicit Moment(int64_t v) : ms_(v) {}
    int64_t ms_ = 0;
};

// A duration kept in a date-time column of a stored day. The calculation keeps it on the day
// it belongs to (the day plus the duration); rows written by hand or by older versions keep it
// on the zero date. Both read as the same duration; an empty column is no time.
inline Duration storedDuration(const std::optional<Moment> &stored, Moment day)
{
    if (!stored)
        return Duration();
    return *stored >= day ? *stored - day : Duration::ms(stored->msecs());
}

// Calendar helpers on plain numbers.
bool isLeapYear(int y);
int daysInMonth(int y, int m); // 0 for an invalid month
// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d);
void civilFromDays(int64_t days, int &y, int &m, int &d);

} // namespace tabu
