#include "kiosk/cardcode.h"

namespace tabu::kiosk {

QString readerText(const QByteArray &raw)
{
    QByteArray bytes = raw;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    while (bytes.endsWith('\r') || bytes.endsWith('\n'))
        bytes.chop(1);
    // A reader starts a card with LF: what stood before it is noise of an earlier one.
    const int lf = bytes.lastIndexOf('\n');
    if (lf >= 0)
        bytes.remove(0, lf + 1);
    bytes.replace('\r', QByteArray());
    // The reader talks in single-byte text; anything else is garbage and stays so.
    return QString::fromLatin1(bytes.left(8));
}

QString normaliseCode(const QString &code, bool hid)
{
    if (!hid)
        return code;
    // Characters 7 and 8 first, then 1 to 6.
    return code.mid(6, 2) + code.left(6);
}

int cardNumber(const QString &code)
{
    if (code.isEmpty() || code.size() > 8)
        return 0;
    // Digits only: no sign, no "0x", no blanks.
    quint32 v = 0;
    for (const QChar c : code) {
        const int d = c.isDigit() && c.unicode() < 128             ? c.unicode() - '0'
                      : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                      : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                   : -1;
        if (d < 0)
            return 0;
        v = v * 16 + quint32(d);
    }
    return static_cast<int>(v);
}

QString cardCodeText(int number)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(number), 8, 16, QLatin1Char('0')).toUpper();
}

bool sameCard(const QString &a, const QString &b)
{
    const int n = cardNumber(a);
    return n != 0 && n == cardNumber(b);
}

} // namespace tabu::kiosk
