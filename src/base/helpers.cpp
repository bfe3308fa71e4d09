/*
 * Small independent conversions used across the program. Only FindInStr's number form calls its
 * string form, and SafeFileName builds on DelForbidSimbol.
 */
#include "base/helpers.h"

#include <QStringList>

namespace tabu {

int Hex2Dec(const QString &s)
{
    QString t = s;
    // Only a string with no "$" at all gets one, so "1$2" keeps its inner "$" and fails the start
    // check below, giving 0.
    if (!t.contains(u'$'))
        t.prepend(u'$');
    // Exactly one "$" at the front followed by 1..8 hex digits.
    if (!t.startsWith(u'$') || t.size() < 2 || t.size() > 9)
        return 0;
    uint32_t v = 0;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return 0;
        // Eight hex digits reach at most FFFFFFFF, so the 32-bit value never overflows.
        v = v * 16 + uint32_t(d);
    }
    // "$FFFFFFFF" is 4294967295 unsigned and becomes -1 here.
    return static_cast<int>(v);
}

QString RusMonth(int num)
{
    static const char16_t *const kNames[12] = {
        u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь",
        u"Июль", u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    return num >= 1 && num <= 12 ? QString::fromUtf16(kNames[num - 1]) : QStringLiteral("Ошибка");
}

QString UkrMonth(int num)
{
    static const char16_t *const kNames[12] = {
        u"Січень", u"Лютий", u"Березень", u"Квітень", u"Травень", u"Червень",
        u"Липень", u"Серпень", u"Вересень", u"Жовтень", u"Листопад", u"Грудень"};
    return num >= 1 && num <= 12 ? QString::fromUtf16(kNames[num - 1]) : QStringLiteral("Помилка");
}

int DayInMonth(int m, int y)
{
    const int d = daysInMonth(y, m);
    // A zero count from daysInMonth becomes 30.
    return d == 0 ? 30 : d;
}

std::optional<Moment> IdentDate(int ny, int nmes, int n)
{
    if (nmes != 0)
        return Moment::fromYmd(ny, nmes, n);
    // The day of the year is walked month by month: n = 60 leaves 29 after January, then 1 after a
    // 28-day February, giving March 1; in a leap year it stops at February 29.
    int day = n;
    for (int m = 1; m <= 12; ++m) {
        const int len = daysInMonth(ny, m);
        if (day >= 1 && day <= len)
            return Moment::fromYmd(ny, m, day);
        day -= len;
    }
    // n below 1 or past the year's last day matches no month.
    return std::nullopt;
}

QString MakeEven(const QString &s, int n)
{
    // A negative n gives an empty string; n above 255 still gives 255 characters.
    const int len = std::max(0, std::min(n, 255));
    return s.size() >= len ? s.left(len) : s + QString(len - s.size(), u' ');
}

void AddSps(QString &s, int n, const QString &c)
{
    // An empty filler would never lengthen s, so the loop below would not end.
    if (c.isEmpty())
        return;
    // A longer filler can overshoot: s = "7", c = "ab", n = 4 gives "abab7".
    while (s.size() < n)
        s.prepend(c);
}

bool FindInStr(const QString &s, const QString &num)
{
    // Whole elements only, spaces not trimmed: "1,12,3" does not contain "2", and "1, 2" does not
    // contain "2".
    return s == num || s.contains(u',' + num + u',') || s.startsWith(num + u',') || s.endsWith(u',' + num);
}

bool FindInStr(const QString &s, long long num)
{
    return FindInStr(s, QString::number(num));
}

QString ColumnName(int i)
{
    QString out;
    while (i > 0) {
        // The -1 gives base 26 with no zero digit: i = 28 yields r = 1 ("B"), then i = 1 yields
        // "A", so "AB".
        const int r = (i - 1) % 26;
        out.prepend(QChar(u'A' + r));
        i = (i - 1) / 26;
    }
    return out;
}

QString DelForbidSimbol(const QString &sn)
{
    QString out;
    out.reserve(sn.size());
    for (QChar c : sn) {
        switch (c.unicode()) {
        case u'|': case u'/': case u'\\': case u':': case u'*':
        case u'?': case u'"': case u'<': case u'>':
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QString SafeFileName(const QString &name, int maxLength)
{
    QString out;
    // Removes characters below 0x20, DEL, and invisible format characters such as direction marks.
    for (QChar c : DelForbidSimbol(name))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Format)
            out.append(c);
    // Leading dots would hide the file or make it "." or "..".
    while (!out.isEmpty() && (out.front() == u'.' || out.front().isSpace()))
        out.remove(0, 1);
    // At least one character is kept even for maxLength below 1. Trimming after the cut can
    // shorten or empty the result.
    out = out.left(std::max(1, maxLength)).trimmed();
    return out.isEmpty() ? QStringLiteral("_") : out;
}

void NormTBreak(Moment tdat, Moment dbegin, Moment &dn, Moment &dk)
{
    const Moment day = tdat.startOfDay();
    dn = day + dn.timeOfDay();
    dk = day + dk.timeOfDay();
    // Equal times mean no break and stay on tdat's day.
    if (dn == dk)
        return;
    // With the day starting at 20:00, a break 02:00..03:00 belongs to the next morning: dn and
    // then dk both move a day. A break 23:30..00:30 keeps dn and moves only dk.
    if (dn < dbegin)
        dn = dn.addDays(1);
    if (dk < dn)
        dk = dk.addDays(1);
}

QList<long long> ParseIntList(const QString &list)
{
    QList<long long> out;
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // toLongLong refuses text like "2a", so " 1, x,2,,3 " gives 1, 2, 3.
        const long long v = part.trimmed().toLongLong(&ok);
        if (ok)
            out.append(v);
    }
    return out;
}

} // namespace tabu
