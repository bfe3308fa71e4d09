#include "base/collator.h"
#include "base/cp1251.h"
#include "base/helpers.h"
#include "base/scramble.h"

#include <gtest/gtest.h>

using namespace tabu;

namespace {
// The built-in key: a format constant that stored INI files and timekeeper rows depend on.
const QByteArray kKey("TaBuLoNsCrAmB");
} // namespace

TEST(Scramble, EncodesEachByteAgainstTheRepeatingKey)
{
    // "A" XOR key[0], written as two lower-case hex digits.
    const int v = 'A' ^ kKey[0];
    EXPECT_EQ(XorEncode(QStringLiteral("A")), QString::asprintf("%02x", v));
    // The 14th character uses the first key letter again.
    const QString fourteen(14, u'x');
    const QString enc = XorEncode(fourteen);
    EXPECT_EQ(enc.size(), 28);
    EXPECT_EQ(enc.mid(0, 2), enc.mid(26, 2));
    EXPECT_EQ(enc, enc.toLower());
    EXPECT_TRUE(XorEncode(QString()).isEmpty());
    EXPECT_TRUE(XorDecode(QString()).isEmpty());
}

TEST(Scramble, TheKeyIsAFormatConstant)
{
    // Thirteen zero bytes scramble to the key itself: every workstation writes and reads
    // stored values with exactly these letters, whatever its INI file says.
    EXPECT_EQ(XorEncode(QString(13, QChar(0))), QString::fromLatin1(kKey.toHex()));
    EXPECT_EQ(XorEncode(QStringLiteral("ALL")), "152d0e");
    EXPECT_EQ(XorDecode(QStringLiteral("152d0e")), "ALL");
}

TEST(Scramble, RoundTripsAnsiTextsOfAnyLength)
{
    for (const QString &s : {QStringLiteral("Пароль-2024!"), QStringLiteral("ALL"), QStringLiteral("12,14,15,19"),
                             QStringLiteral("Мар'яна Їжак ё«»№"), QString(40, u'я'), QStringLiteral("a")}) {
        EXPECT_EQ(XorDecode(XorEncode(s)), s) << s.toStdString();
        EXPECT_EQ(XorEncode(s).size(), 2 * s.size());
    }
    // Upper-case hex decodes the same; an odd trailing character is dropped; a bad
    // pair becomes 32 XOR the key letter.
    const QString enc = XorEncode(QStringLiteral("abc"));
    EXPECT_EQ(XorDecode(enc.toUpper()), "abc");
    EXPECT_EQ(XorDecode(enc + u'f'), "abc");
    const QString bad = XorDecode(QStringLiteral("zz"));
    EXPECT_EQ(bad, fromCp1251(QByteArray(1, char(32 ^ kKey[0]))));
}

TEST(Cp1251, MapsCyrillicAndReplacesTheRest)
{
    const QString s = QStringLiteral("Ёжик №5 – ґ");
    EXPECT_EQ(fromCp1251(toCp1251(s)), s);
    EXPECT_EQ(toCp1251(QStringLiteral("А")), QByteArray("\xC0"));
    EXPECT_EQ(toCp1251(QStringLiteral("日")), QByteArray("?"));
    EXPECT_FALSE(fitsCp1251(QStringLiteral("日")));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(toCp1251(fromCp1251(all)), all);
}

TEST(Helpers, NumbersMonthsAndDays)
{
    EXPECT_EQ(Hex2Dec("ff"), 255);
    EXPECT_EQ(Hex2Dec("$1A"), 26);
    EXPECT_EQ(Hex2Dec("FFFFFFFF"), -1);
    for (const char *bad : {"", "$", "g1", "1$2", "123456789", " 1"})
        EXPECT_EQ(Hex2Dec(bad), 0) << bad;
    EXPECT_EQ(RusMonth(1), "Январь");
    EXPECT_EQ(RusMonth(12), "Декабрь");
    EXPECT_EQ(RusMonth(13), "Ошибка");
    EXPECT_EQ(UkrMonth(11), "Листопад");
    EXPECT_EQ(UkrMonth(0), "Помилка");
    EXPECT_EQ(DayInMonth(2, 2000), 29);
    EXPECT_EQ(DayInMonth(2, 1900), 28);
    EXPECT_EQ(DayInMonth(4, 2023), 30);
    EXPECT_EQ(DayInMonth(13, 2023), 30);
    EXPECT_EQ(IdentDate(2008, 0, 60), Moment::date(2008, 2, 29));
    EXPECT_EQ(IdentDate(2007, 0, 60), Moment::date(2007, 3, 1));
    EXPECT_EQ(IdentDate(2007, 0, 365), Moment::date(2007, 12, 31));
    EXPECT_FALSE(IdentDate(2007, 0, 366));
    EXPECT_FALSE(IdentDate(2007, 0, 0));
    EXPECT_FALSE(IdentDate(2007, 2, 29));
}

TEST(Helpers, FixedWidthListsAndColumns)
{
    EXPECT_EQ(MakeEven("abc", 5), "abc  ");
    EXPECT_EQ(MakeEven(QString(300, u'x'), 300), QString(255, u'x'));
    EXPECT_EQ(MakeEven("abcdef", 2), "ab");
    QString s = "7";
    AddSps(s, 3, "0");
    EXPECT_EQ(s, "007");
    AddSps(s, 10, ""); // must return instead of looping
    EXPECT_EQ(s, "007");
    QString t = "7";
    AddSps(t, 4, "ab"); // the filler goes in whole
    EXPECT_EQ(t, "abab7");

    struct { const char *list; const char *num; bool in; } cases[] = {
        {"1,34,3", "3", true}, {"1,34", "3", false}, {"3", "3", true}, {"34", "3", false},
        {"3,4", "3", true}, {"4,3", "3", true}, {"4,13,5", "3", false}, {"", "3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindInStr(c.list, c.num), c.in) << c.list << " / " << c.num;

    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(26), "Z");
    EXPECT_EQ(ColumnName(27), "AA");
    EXPECT_EQ(ColumnName(52), "AZ");
    EXPECT_EQ(ColumnName(53), "BA");
    EXPECT_EQ(ColumnName(702), "ZZ");
    EXPECT_EQ(ColumnName(703), "AAA");
    EXPECT_EQ(ColumnName(0), "");
}

TEST(Helpers, FileNamesLosePathAndControlCharacters)
{
    EXPECT_EQ(DelForbidSimbol(QStringLiteral("a|b/c\\d:e*f?g\"h<i>j")), "abcdefghij");
    EXPECT_EQ(SafeFileName(QStringLiteral("../../etc/passwd")), "etcpasswd");
    EXPECT_EQ(SafeFileName(QStringLiteral("..\t.")), "_");
    EXPECT_EQ(SafeFileName(QStringLiteral("Цех №1: табель")), "Цех №1 табель");
    EXPECT_EQ(SafeFileName(QString(300, u'ф'), 100).size(), 100);
}

TEST(Helpers, BreaksArePlacedOnTheWorkingDay)
{
    const Moment day = Moment::date(2024, 3, 4);
    struct Case { Duration begin, dn, dk; Moment wantN, wantK; };
    const Case cases[] = {
        // Day shift, lunch 12:00-13:00.
        {Duration::hours(8), Duration::hours(12), Duration::hours(13), day + Duration::hours(12), day + Duration::hours(13)},
        // Night shift from 20:00: a break at 01:00-01:30 belongs to the next day.
        {Duration::hours(20), Duration::hours(1), Duration::hm(1, 30), day.addDays(1) + Duration::hours(1),
         day.addDays(1) + Duration::hm(1, 30)},
        // A break across midnight.
        {Duration::hours(20), Duration::hm(23, 30), Duration::hm(0, 30), day + Duration::hm(23, 30),
         day.addDays(1) + Duration::hm(0, 30)},
        // No break: both equal, nothing moves even before the start.
        {Duration::hours(8), Duration(), Duration(), day, day},
    };
    for (const auto &c : cases) {
        // Inputs carry some other date: only their times of day count.
        Moment dn = Moment::zero() + c.dn, dk = Moment::date(2001, 1, 1) + c.dk;
        NormTBreak(day, day + c.begin, dn, dk);
        EXPECT_EQ(dn, c.wantN);
        EXPECT_EQ(dk, c.wantK);
    }
}

TEST(Helpers, IntegerListsDropWhatIsNotANumber)
{
    EXPECT_EQ(ParseIntList("12,x,14, 15,,1); drop table"), (QList<long long>{12, 14, 15}));
    EXPECT_TRUE(ParseIntList("ALL").isEmpty());
}

TEST(Collator, OrdersNamesAsARussianReader)
{
    const QCollator c = russianCollator();
    // Each pair in order; code-point order would get every one of them wrong.
    const std::pair<const char *, const char *> ordered[] = {
        {"абрикос", "Банан"},      // case does not count
        {"ёлка", "жук"},           // ё sits between е and ж
        {"Цех 2", "Цех 10"},       // numbers by value
        {"Яковлев", "Adams"},      // Cyrillic before Latin
    };
    for (const auto &[a, b] : ordered) {
        EXPECT_LT(c.compare(QString::fromUtf8(a), QString::fromUtf8(b)), 0) << a << " / " << b;
        EXPECT_GT(c.compare(QString::fromUtf8(b), QString::fromUtf8(a)), 0) << b << " / " << a;
    }
    EXPECT_EQ(c.compare(QStringLiteral("Иванов"), QStringLiteral("иВАНОВ")), 0);
}
