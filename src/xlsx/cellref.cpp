/*
 * Converts between A1 text and zero-based row and column numbers, and shifts the relative
 * references in a formula. readRef is the shared scanner. CellRef::parse and Range::parse require
 * it to consume the whole text, while shiftFormula applies it to each word it cuts out of the
 * formula after skipping quoted and bracketed parts. Columns are bijective base 26 (A=0, Z=25,
 * AA=26), limited to three letters and kMaxCols, and rows are limited to kMaxRows.
 */
#include "xlsx/cellref.h"

#include <stdexcept>

namespace tabu::xlsx {

namespace {

// ASCII only, because columnIndex computes each digit as the upper-case letter minus 'A'.
bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A reference in the middle of a formula: [$]letters[$]digits. Returns the length read (0 when
// the text at pos is not one) and the parts.
struct RefParts {
    bool colAbs = false;
    bool rowAbs = false;
    int col = 0;
    int row = 0;
};

// For example, "$B12" sets colAbs, col 1 and row 11, and returns 4.
qsizetype readRef(QStringView t, qsizetype pos, RefParts &out)
{
    qsizetype p = pos;
    out = {};
    if (p < t.size() && t[p] == u'$') {
        out.colAbs = true;
        ++p;
    }
    const qsizetype lettersStart = p;
    // Stops after four letters, so a run such as "ABCDE" fails the three-letter check below.
    while (p < t.size() && isAsciiLetter(t[p]) && p - lettersStart < 4)
        ++p;
    const qsizetype letters = p - lettersStart;
    if (letters < 1 || letters > 3)
        return 0;
    const auto col = columnIndex(t.mid(lettersStart, letters));
    if (!col)
        return 0;
    if (p < t.size() && t[p] == u'$') {
        out.rowAbs = true;
        ++p;
    }
    const qsizetype digitsStart = p;
    int64_t row = 0;
    while (p < t.size() && isDigit(t[p])) {
        // The row is built in 64 bits and checked after each digit, so a long digit run cannot
        // overflow.
        row = row * 10 + (t[p].unicode() - u'0');
        if (row > kMaxRows)
            return 0;
        ++p;
    }
    // This rejects both "A" (no digits) and "A0".
    if (p == digitsStart || row < 1)
        return 0;
    out.col = *col;
    out.row = int(row) - 1;
    return p - pos;
}

[[noreturn]] void badLiteral(const char *what, const char *a1)
{
    // A null pointer is reported as "(null)".
    throw std::invalid_argument(std::string("bad ") + what + " reference: " + (a1 ? a1 : "(null)"));
}

} // namespace

QString columnName(int col)
{
    QString s;
    // Bijective base 26, with no zero digit. For col 27, n is 28, rem 1 gives 'B', then n becomes
    // 1 and rem 0 gives 'A', so the result is "AB".
    int n = col + 1;
    while (n > 0) {
        const int rem = (n - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        n = (n - 1) / 26;
    }
    return s;
}

std::optional<int> columnIndex(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return std::nullopt;
    int n = 0;
    for (QChar c : letters) {
        if (!isAsciiLetter(c))
            return std::nullopt;
        // The check is case-insensitive. For "ab", n is 1·26 + 2 = 28, which is returned as 27.
        n = n * 26 + (c.toUpper().unicode() - u'A' + 1);
    }
    if (n > kMaxCols)
        return std::nullopt;
    return n - 1;
}

CellRef::CellRef(const char *a1)
{
    // A null pointer is parsed as empty text, which fails and throws std::invalid_argument.
    const auto r = parse(QString::fromUtf8(a1 ? a1 : ""));
    if (!r)
        badLiteral("cell", a1);
    *this = *r;
}

std::optional<CellRef> CellRef::parse(QStringView a1)
{
    RefParts parts;
    const qsizetype n = readRef(a1, 0, parts);
    // The whole text must be the reference, so "A1 " or "A1B" is refused.
    if (n == 0 || n != a1.size())
        return std::nullopt;
    return CellRef(parts.row, parts.col);
}

QString CellRef::toA1(bool absolute) const
{
    if (absolute)
        return u'$' + columnName(col) + u'$' + QString::number(row + 1);
    return columnName(col) + QString::number(row + 1);
}

// The corners are normalised, so "C3:A1" gives first A1 and last C3.
Range::Range(CellRef a, CellRef b)
    : first(std::min(a.row, b.row), std::min(a.col, b.col)),
      last(std::max(a.row, b.row), std::max(a.col, b.col))
{
}

Range::Range(const char *a1)
{
    const auto r = parse(QString::fromUtf8(a1 ? a1 : ""));
    if (!r)
        badLiteral("range", a1);
    *this = *r;
}

std::optional<Range> Range::parse(QStringView a1)
{
    const qsizetype colon = a1.indexOf(u':');
    // Text with no colon becomes a one-cell range. A second colon makes the right part fail to
    // parse.
    if (colon < 0) {
        const auto c = CellRef::parse(a1);
        if (!c)
            return std::nullopt;
        return Range(*c, *c);
    }
    const auto a = CellRef::parse(a1.left(colon));
    const auto b = CellRef::parse(a1.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    return Range(*a, *b);
}

QString Range::toA1(bool absolute) const
{
    if (isSingleCell())
        return first.toA1(absolute);
    return first.toA1(absolute) + u':' + last.toA1(absolute);
}

Range Range::moved(int dRows, int dCols) const
{
    // Both corners move by the same offsets, with no check against the sheet limits.
    Range r = *this;
    r.first.row += dRows;
    r.last.row += dRows;
    r.first.col += dCols;
    r.last.col += dCols;
    return r;
}

QString shiftFormula(QStringView f, int dRows, int dCols)
{
    QString out;
    out.reserve(f.size() + 8);
    qsizetype i = 0;
    // Characters that make a run of letters and digits one word (a name, a function, a number).
    auto isWordChar = [](QChar c) {
        // '$' is included so that "$A$1" stays one word, and '.' so that a number such as "1.5" is
        // not split into parts.
        return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'$' || c == u'?';
    };
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == u'"' || c == u'\'') {
            // Text literal or quoted sheet name: copied up to the closing quote (doubled quotes stay).
            const qsizetype start = i++;
            while (i < f.size()) {
                if (f[i] == c) {
                    if (i + 1 < f.size() && f[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += f.mid(start, i - start);
            continue;
        }
        // With no closing ']', the rest of the formula is copied as it is.
        if (c == u'[') {
            // External workbook index or structured reference.
            const qsizetype end = f.indexOf(u']', i);
            const qsizetype stop = end < 0 ? f.size() : end + 1;
            out += f.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (!isWordChar(c)) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < f.size() && isWordChar(f[i]))
            ++i;
        const QStringView word = f.mid(start, i - start);
        RefParts ref;
        // Only a word that is a reference from start to end counts. "SUM" and "A1B" do not, while
        // "LOG10" does and is caught by isCall.
        const bool isRef = readRef(word, 0, ref) == word.size();
        // A function name such as LOG10 is followed by a bracket; a sheet name by "!".
        const bool isCall = i < f.size() && (f[i] == u'(' || f[i] == u'!');
        if (!isRef || isCall || (dRows == 0 && dCols == 0)) {
            out += word;
            continue;
        }
        // With dRows 3 and dCols 1, "$A2" becomes "$A5" and "B$2" becomes "C$2".
        const int row = ref.rowAbs ? ref.row : ref.row + dRows;
        const int col = ref.colAbs ? ref.col : ref.col + dCols;
        // A reference pushed off the sheet becomes #REF!, as "A1" does when shifted by one row up.
        if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) {
            out += u"#REF!";
            continue;
        }
        if (ref.colAbs)
            out += u'$';
        out += columnName(col);
        if (ref.rowAbs)
            out += u'$';
        out += QString::number(row + 1);
    }
    return out;
}

QString quoteSheetName(const QString &name)
{
    // The name is always quoted, with inner quotes doubled, so It's becomes 'It''s'.
    QString q = name;
    q.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

} // namespace tabu::xlsx
