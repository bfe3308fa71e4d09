#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace tabu::xlsx {

// The limits of a worksheet.
inline constexpr int kMaxRows = 1'048'576;
inline constexpr int kMaxCols = 16'384;

// "A" for 0, "Z" for 25, "AA" for 26 ... "XFD" for 16383.
QString columnName(int col);
// The column number of "A" ... "XFD" (case-insensitive); std::nullopt when out of range.
std::optional<int> columnIndex(QStringView letters);

// One cell. Row and column count from 0: A1 is (0, 0), AJ1 is (0, 35).
struct CellRef {
    int row = 0;
    int col = 0;

    constexpr CellRef() = default;
    constexpr CellRef(int r, int c) : row(r), col(c) {}
    // An A1 reference written in code ("B7", "$AJ$1"); a bad one throws std::invalid_argument.
    CellRef(const char *a1);

    // Accepts "B7" and "$B$7"; std::nullopt for anything else or outside the sheet.
    static std::optional<CellRef> parse(QStringView a1);
    QString toA1(bool absolute = false) const;
    constexpr bool isValid() const { return row >= 0 && row < kMaxRows && col >= 0 && col < kMaxCols; }

    constexpr auto operator<=>(const CellRef &) const = default;
};

// A rectangle of cells, both corners included; always kept with first <= last.
struct Range {
    CellRef first;
    CellRef last;

    constexpr Range() = default;
    constexpr Range(CellRef cell) : first(cell), last(cell) {}
    Range(CellRef a, CellRef b);
    Range(int row1, int col1, int row2, int col2) : Range(CellRef(row1, col1), CellRef(row2, col2)) {}
    // "A6:F6" or a single cell "A6", written in code; a bad one throws std::invalid_argument.
    Range(const char *a1);

    static std::optional<Range> parse(QStringView a1);
    QString toA1(bool absolute = false) const;

    constexpr int rows() const { return last.row - first.row + 1; }
    constexpr int cols() const { return last.col - first.col + 1; }
    constexpr bool isSingleCell() const { return first == last; }
    constexpr bool isValid() const { return first.isValid() && last.isValid(); }
    constexpr bool contains(CellRef c) const
    {
        return c.row >= first.row && c.row <= last.row && c.col >= first.col && c.col <= last.col;
    }
    constexpr bool contains(const Range &r) const { return contains(r.first) && contains(r.last); }
    constexpr bool intersects(const Range &r) const
    {
        return first.row <= r.last.row && r.first.row <= last.row
            && first.col <= r.last.col && r.first.col <= last.col;
    }
    // The same rectangle moved by whole rows and columns.
    Range moved(int dRows, int dCols) const;

    constexpr auto operator<=>(const Range &) const = default;
};

// A formula as it reads when copied dRows down and dCols right: relative cell references
// (A1, B$2, $C3) move, absolute parts ($A$1) stay; text in quotes, quoted sheet names and
// function names are left alone. A reference pushed off the sheet becomes #REF!.
// Whole-column and whole-row references (A:A, 1:1) are not moved.
QString shiftFormula(QStringView formula, int dRows, int dCols);

// A sheet name in quotes when a formula needs them: 'Лист 1'!A1. Apostrophes are doubled.
QString quoteSheetName(const QString &name);

} // namespace tabu::xlsx
