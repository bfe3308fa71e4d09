#include "base/scramble.h"

#include "base/cp1251.h"

#include <QByteArray>

namespace tabu {

namespace {

// Part of the stored format (see the header): changing it makes every stored value
// unreadable, and rights read with another key are garbage that may contain any right.
constexpr char kKey[] = "TaBuLoNsCrAmB";
constexpr qsizetype kKeyLength = sizeof(kKey) - 1;
static_assert(kKeyLength == 13);

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString XorEncode(const QString &source)
{
    static const char kDigits[] = "0123456789abcdef";
    const QByteArray bytes = toCp1251(source);
    QString out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto v = static_cast<unsigned char>(bytes[i] ^ kKey[i % kKeyLength]);
        out.append(QLatin1Char(kDigits[v >> 4]));
        out.append(QLatin1Char(kDigits[v & 15]));
    }
    return out;
}

QString XorDecode(const QString &source)
{
    const qsizetype pairs = source.size() / 2;
    QByteArray bytes;
    bytes.reserve(pairs);
    for (qsizetype j = 0; j < pairs; ++j) {
        const int hi = hexValue(source[2 * j]);
        const int lo = hexValue(source[2 * j + 1]);
        const int v = (hi < 0 || lo < 0) ? 32 : hi * 16 + lo;
        bytes.append(char(v ^ static_cast<unsigned char>(kKey[j % kKeyLength])));
    }
    return fromCp1251(bytes);
}

} // namespace tabu
