#pragma once

#include <QByteArray>
#include <QString>

namespace tabu::kiosk {

// What the card reader sent for one card, as text: the bytes up to the first NUL, after
// the last LF (a reader may put LF in front of a card), without CR (the end of a card),
// at most 8 characters. A code shorter than 8 characters stays as it is.
QString readerText(const QByteArray &raw);

// The code as the kiosk uses it. A HID reader's code is taken in the order of its
// characters 7, 8, 1, 2, 3, 4, 5, 6 ("12345678" -> "78123456"); a code of 6 characters
// or fewer stays as it is.
QString normaliseCode(const QString &code, bool hid);

// The card number: the code read as a hexadecimal number of up to 8 digits. Codes above
// 7FFFFFFF keep their 32 bits (the number is then negative); a code that is empty, too
// long or not hexadecimal gives 0.
int cardNumber(const QString &code);

// The code of a card number as the access-control database stores it: 8 upper-case
// hexadecimal digits.
QString cardCodeText(int number);

// Whether two codes name the same card: compared by value, so "00A1B2C3" and "a1b2c3"
// are one card. A code that gives no card number never matches.
bool sameCard(const QString &a, const QString &b);

} // namespace tabu::kiosk
