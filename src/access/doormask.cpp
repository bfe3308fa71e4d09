/*
 * Packs door numbers into a bit mask relative to the first door number n0, least significant bit
 * first, and reads them back out.
 */
#include "access/doormask.h"

namespace tabu::access {

QByteArray encodeDoorMask(const QList<int> &doors, int n0, int length)
{
    QByteArray mask(length, '\0');
    for (int n : doors) {
        const int bit = n - n0;
        if (bit < 0)
            continue;
        const int byte = bit / 8;
        // Example: n0 10 with doors 10 and 19 gives bits 0 and 9, that is bytes 0x01 and 0x02;
        // with length 1 door 19 is dropped.
        if (byte >= mask.size()) {
            if (length > 0)
                continue;
            mask.resize(byte + 1, '\0');
        }
        mask[byte] = char(quint8(mask[byte]) | (1u << (bit % 8)));
    }
    return mask;
}

bool doorInMask(const QByteArray &mask, int n0, int n)
{
    const int bit = n - n0;
    if (bit < 0 || bit / 8 >= mask.size())
        return false;
    return (quint8(mask[bit / 8]) >> (bit % 8)) & 1u;
}

QSet<int> decodeDoorMask(const QByteArray &mask, int n0)
{
    QSet<int> out;
    for (int byte = 0; byte < mask.size(); ++byte)
        for (int b = 0; b < 8; ++b)
            if ((quint8(mask[byte]) >> b) & 1u)
                out.insert(n0 + byte * 8 + b);
    return out;
}

} // namespace tabu::access
