#include "base/scramble.h"

#include "base/cp1251.h"

#include <QByteArray>

#include <mutex>

namespace tabu {

namespace {

std::mutex keyMutex;
QByteArray currentKey; // empty: the default

bool validKey(const QString &key)
{
    if (key.size() != 13)
        return false;
    for (QChar c : key)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

QByteArray keyBytes()
{
    std::lock_guard lock(keyMutex);
    return currentKey.isEmpty() ? defaultScrambleKey().toLatin1() : currentKey;
}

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

QString defaultScrambleKey()
{
    return QStringLiteral("TaBuLoNsCrAmB");
}

QString scrambleKey()
{
    return QString::fromLatin1(keyBytes());
}

bool setScrambleKey(const QString &key)
{
    if (!validKey(key))
        return false;
    std::lock_guard lock(keyMutex);
    currentKey = key.toLatin1();
    return true;
}

QString XorEncode(const QString &source)
{
    static const char kDigits[] = "0123456789abcdef";
    const QByteArray key = keyBytes();
    const QByteArray bytes = toCp1251(source);
    QString out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto v = static_cast<unsigned char>(bytes[i] ^ key[i % 13]);
        out.append(QLatin1Char(kDigits[v >> 4]));
        out.append(QLatin1Char(kDigits[v & 15]));
    }
    return out;
}

QString XorDecode(const QString &source)
{
    const QByteArray key = keyBytes();
    const qsizetype pairs = source.size() / 2;
    QByteArray bytes;
    bytes.reserve(pairs);
    for (qsizetype j = 0; j < pairs; ++j) {
        const int hi = hexValue(source[2 * j]);
        const int lo = hexValue(source[2 * j + 1]);
        const int v = (hi < 0 || lo < 0) ? 32 : hi * 16 + lo;
        bytes.append(char(v ^ static_cast<unsigned char>(key[j % 13])));
    }
    return fromCp1251(bytes);
}

} // namespace tabu
