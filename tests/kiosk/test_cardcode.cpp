/*
 * Checks the card-code helpers one by one. readerText pulls a code out of the raw bytes of one
 * reader line, and normaliseCode puts a HID reader's character order right. cardNumber and
 * cardCodeText convert between eight hex digits and a 32-bit int, and sameCard compares codes by
 * that number.
 */
#include "kiosk/cardcode.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tabu::kiosk;

TEST(CardCode, ReaderTextKeepsTheCodeWithoutLineEnds)
{
    struct Case {
        QByteArray raw;
        const char *text;
    };
    // Line ends, and whatever comes before a card's LF, are dropped. NUL ends the text, and only
    // the first eight characters stay, so 123456789ABC gives 12345678.
    const Case cases[] = {
        {QByteArray("\n1A2B3C4D\r"), "1A2B3C4D"},
        {QByteArray("1A2B3C4D\r"), "1A2B3C4D"},
        {QByteArray("\n1A2B\r"), "1A2B"}, // a short code keeps its value
        {QByteArray("1A2B\r\n"), "1A2B"},
        {QByteArray("\n123456789ABC\r"), "12345678"},           // at most 8 characters
        {QByteArray("\n00C0FFEE\r\0trailing", 19), "00C0FFEE"}, // NUL ends the text
        {QByteArray("\x01\x02noise\n0000ABCD\r"), "0000ABCD"},  // noise before the card's LF
        {QByteArray("\r"), ""},
        {QByteArray(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readerText(c.raw), QString::fromLatin1(c.text)) << c.raw.toHex().constData();
}

TEST(CardCode, HidReaderSendsTheLastTwoCharactersFirst)
{
    // Eight characters move the last two to the front. Seven move only the last one, so 1234567
    // becomes 7123456. Six characters, or none, stay as they are.
    EXPECT_EQ(normaliseCode(QStringLiteral("12345678"), true), QStringLiteral("78123456"));
    EXPECT_EQ(normaliseCode(QStringLiteral("12345678"), false), QStringLiteral("12345678"));
    EXPECT_EQ(normaliseCode(QStringLiteral("1234567"), true), QStringLiteral("7123456"));
    EXPECT_EQ(normaliseCode(QStringLiteral("ABCDEF"), true), QStringLiteral("ABCDEF"));
    EXPECT_EQ(normaliseCode(QString(), true), QString());
}

TEST(CardCode, CardNumberIsTheHexValueWithAllItsBits)
{
    struct Case {
        const char *code;
        int number;
    };
    // Up to eight hex digits in either letter case are read with all 32 bits kept, so 80000000 is
    // INT_MIN and FFFFFFFE is -2. A sign, a prefix, a space, a non-hex character or a ninth digit
    // gives 0.
    const Case cases[] = {
        {"00A1B2C3", 0x00A1B2C3},
        {"a1b2c3", 0x00A1B2C3},
        {"1A2B", 0x1A2B},
        {"7FFFFFFF", INT_MAX},
        {"80000000", INT_MIN}, // above 7FFFFFFF: the bits stay, not 0 or a clamp
        {"FFFFFFFE", -2},
        {"", 0},
        {"123456789", 0}, // more than 8 digits
        {"12G4", 0},
        {"+1A", 0},
        {"0x1A", 0},
        {" 1A", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cardNumber(QString::fromLatin1(c.code)), c.number) << c.code;

    // The text is uppercase and zero-padded to eight digits, and a negative number comes back as
    // its 32-bit pattern, so the round trip keeps INT_MIN.
    EXPECT_EQ(cardCodeText(0x1A2B), QStringLiteral("00001A2B"));
    EXPECT_EQ(cardCodeText(-2), QStringLiteral("FFFFFFFE"));
    EXPECT_EQ(cardNumber(cardCodeText(INT_MIN)), INT_MIN);
}

TEST(CardCode, SameCardComparesByValue)
{
    EXPECT_TRUE(sameCard(QStringLiteral("00A1B2C3"), QStringLiteral("a1b2c3")));
    EXPECT_TRUE(sameCard(QStringLiteral("FFFFFFFE"), QStringLiteral("fffffffe")));
    EXPECT_FALSE(sameCard(QStringLiteral("00A1B2C3"), QStringLiteral("00A1B2C4")));
    // Codes that name no card never match, not even each other.
    EXPECT_FALSE(sameCard(QString(), QString()));
    EXPECT_FALSE(sameCard(QStringLiteral("ZZ"), QStringLiteral("ZZ")));
    EXPECT_FALSE(sameCard(QStringLiteral("00A1B2C3"), QString()));
}
