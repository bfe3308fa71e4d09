#pragma once

#include "base/moment.h"

#include <QString>

#include <optional>

// Small helpers shared by every part of the program: month names, day counts,
// fixed-width texts, comma lists, spreadsheet column names, file-name cleaning and
// the placing of break intervals on a day.
namespace tabu {

// S read as a hexadecimal number ("$" in front is optional); 0 when it is not one.
// Up to eight digits; values above 7FFFFFFF wrap to negative as a 32-bit integer.
int Hex2Dec(const QString &s);

// "Январь".."Декабрь" for 1..12, "Ошибка" otherwise.
QString RusMonth(int num);
// "Січень".."Грудень" for 1..12, "Помилка" otherwise.
QString UkrMonth(int num);

// Days in month m of year y; 30 for any m outside 1..12.
int DayInMonth(int m, int y);

// The date year ny, month nmes, day n. With nmes = 0, n is the day of the year.
// std::nullopt when no such date exists.
std::optional<Moment> IdentDate(int ny, int nmes, int n);

// s cut or right-padded with spaces to exactly min(n, 255) characters.
QString MakeEven(const QString &s, int n);

// Puts the filler c in front of s until s is at least n characters long. An empty
// filler leaves s as it is.
void AddSps(QString &s, int n, const QString &c);

// True when num is an element of the comma-separated list s.
bool FindInStr(const QString &s, const QString &num);
bool FindInStr(const QString &s, long long num);

// Spreadsheet column name of column i (1 = "A", 27 = "AA", 702 = "ZZ", 703 = "AAA");
// empty for i < 1.
QString ColumnName(int i);

// s without | / \ : * ? " < > (characters a file name cannot hold).
QString DelForbidSimbol(const QString &sn);

// A file name made from data: DelForbidSimbol, control characters removed, no leading
// dots or spaces, at most maxLength characters; never empty ("_" instead).
QString SafeFileName(const QString &name, int maxLength = 120);

// Places the break dn..dk, given by its times of day, on the day tdat of a working
// day that starts at dbegin: both get the date of tdat; unless they are equal, dn moves
// to the next day when earlier than dbegin, then dk when earlier than dn.
void NormTBreak(Moment tdat, Moment dbegin, Moment &dn, Moment &dk);

// A comma list of integers parsed strictly: elements that are not integers are dropped.
QList<long long> ParseIntList(const QString &list);

// Text clipped to a column's length (characters); a longer text would be refused by
// a strict server.
inline QString Clip(const QString &s, int maxLength)
{
    return s.size() > maxLength ? s.left(maxLength) : s;
}

} // namespace tabu
