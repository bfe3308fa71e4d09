#pragma once

// A workbook laid out in code: sheets of cells with values and styles, merged ranges,
// column widths and row heights, names for cells, page set-up. Headless; the writer
// (xlsx/writer.h) puts it into an .xlsx file and the reader (xlsx/reader.h) fills one
// from a file.
//
// Rows and columns count from 0 (A1 is row 0, column 0). Wherever a cell or a range is
// taken, an A1 literal also works: sheet.set("A2", text), sheet.merge("B1:F1").
//
// A typical report:
//     Workbook book;
//     Sheet &s = book.addSheet(u"Протокол"_s);
//     s.setColumnWidth(0, 16);
//     s.set("A2", selectionText, Style().setItalic());
//     book.defineName(u"Period"_s, s, "A2");
//     s.setRow(5, 0, {{}, {}, {}}, {dateStyle, cellStyle, cellStyle}); // the template row's formats
//     s.repeatDown("A6:C6", n);                                  // n rows in all (n may be 0)
//     for (int i = 0; i < n; ++i)
//         s.setRow(5 + i, 0, {rows[i].when, rows[i].event, rows[i].object}); // values keep the formats
//     writeWorkbook(book, path);

#include "xlsx/cellref.h"
#include "xlsx/style.h"
#include "xlsx/value.h"

#include <QString>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tabu::xlsx {

class StylePool;
class Workbook;
struct BandEdit;
struct ReaderAccess;

enum class Orientation : uint8_t { Portrait, Landscape };

// Paper sizes by their code in the file (the printer's default is 0).
namespace paper {
inline constexpr int kDefault = 0;
inline constexpr int kA3 = 8;
inline constexpr int kA4 = 9;
inline constexpr int kA5 = 11;
} // namespace paper

// Margins in centimetres; the defaults are those of a new Excel sheet.
struct Margins {
    double left = 1.778;
    double right = 1.778;
    double top = 1.905;
    double bottom = 1.905;
    bool operator==(const Margins &) const = default;
};

struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    int paper = paper::kDefault;
    // Fit the printout to so many pages wide and tall; 0 in one of them means "as many as
    // needed" (fitWide = 1, fitTall = 0: one page wide). Both 0: no fitting, print at `scale`.
    int fitWide = 0;
    int fitTall = 0;
    int scale = 100;               // per cent, 10 ... 400
    Margins margins;
    bool centerHorizontally = false;
    // Rows printed at the top of every page (first, last), -1 for none.
    int repeatFirstRow = -1;
    int repeatLastRow = -1;
    std::optional<Range> printArea;

    bool operator==(const PageSetup &) const = default;
};

// Which parts of a range copyRange() carries over. Row heights are off by default, as when
// a range (not whole rows) is copied in a spreadsheet program.
enum CopyParts : unsigned {
    CopyValues = 1,
    CopyStyles = 2,
    CopyMerges = 4,
    CopyRowHeights = 8,
    CopyDefault = CopyValues | CopyStyles | CopyMerges,
    CopyAll = CopyDefault | CopyRowHeights,
};

// A native chart placed on a sheet: series of one kind whose values (and category
// labels) are cell ranges of the same sheet.
enum class ChartKind : uint8_t { Column, Bar, Line };

struct ChartSeries {
    QString name;
    std::optional<Range> categories;
    Range values;
    bool operator==(const ChartSeries &) const = default;
};

struct Chart {
    ChartKind kind = ChartKind::Column;
    QString title;
    CellRef anchor;                 // top-left cell the chart is placed at
    double widthScale = 1, heightScale = 1;
    std::vector<ChartSeries> series;
    bool operator==(const Chart &) const = default;
};

struct Cell {
    int col = 0;
    StyleId style = 0;
    Value value;
};

class Sheet {
public:
    Sheet(const Sheet &) = delete;
    Sheet &operator=(const Sheet &) = delete;

    const QString &name() const { return name_; }
    // The sheet's position in its workbook.
    int index() const { return index_; }

    // --- Cells. Invalid coordinates throw std::out_of_range.
    // Sets the value and keeps the cell's style (a template row laid out beforehand).
    void set(CellRef at, const Value &v);
    void set(int row, int col, const Value &v) { set(CellRef(row, col), v); }
    // Sets the value and the style.
    void set(CellRef at, const Value &v, const Style &style);
    void set(int row, int col, const Value &v, const Style &style) { set(CellRef(row, col), v, style); }
    // Consecutive cells of one row from firstCol on; a styled overload for a row's formats.
    void setRow(int row, int firstCol, std::initializer_list<Value> values);
    void setRow(int row, int firstCol, std::span<const Value> values);
    void setRow(int row, int firstCol, std::initializer_list<Value> values, std::initializer_list<Style> styles);
    void setRow(int row, int firstCol, std::span<const Value> values, std::span<const Style> styles);
    // Styles a cell or a range, keeping the values.
    void setStyle(const Range &r, const Style &style);
    // Removes values and styles.
    void clear(const Range &r);

    const Value &value(CellRef at) const;
    const Value &value(int row, int col) const { return value(CellRef(row, col)); }
    const Style &style(CellRef at) const;
    StyleId styleId(CellRef at) const;
    // The cells of a row that hold a value or a style, by column.
    std::span<const Cell> rowCells(int row) const;
    // Numbers of the rows that have cells, a height or are hidden, in order.
    std::vector<int> rowNumbers() const;
    // The smallest range holding every cell with a value or a style; std::nullopt when none.
    std::optional<Range> usedRange() const;

    // --- Merged ranges. Overlapping merges and single cells throw std::invalid_argument.
    // The top-left cell shows; its style is given to the other cells of the range that have
    // none, so that borders and fills cover the whole merged area.
    void merge(const Range &r);
    const std::vector<Range> &merges() const { return merges_; }
    std::optional<Range> mergeAt(CellRef at) const;

    // --- Columns (width in characters of the default font) and rows (height in points).
    void setColumnWidth(int col, double width) { setColumnWidth(col, col, width); }
    void setColumnWidth(int firstCol, int lastCol, double width);
    void setColumnHidden(int firstCol, int lastCol, bool hidden = true);
    double columnWidth(int col) const;      // -1: default
    bool isColumnHidden(int col) const;
    void setRowHeight(int row, double points) { setRowHeight(row, row, points); }
    void setRowHeight(int firstRow, int lastRow, double points);
    void setRowHidden(int row, bool hidden = true);
    double rowHeight(int row) const;        // -1: default
    bool isRowHidden(int row) const;

    // --- Printing and view.
    PageSetup &pageSetup() { return page_; }
    const PageSetup &pageSetup() const { return page_; }
    // Keeps the first `rows` rows and `cols` columns in view while scrolling; 0, 0 for none.
    void freeze(int rows, int cols);
    int frozenRows() const { return frozenRows_; }
    int frozenCols() const { return frozenCols_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isHidden() const { return hidden_; }

    // --- Template blocks.
    // Copies the range `src` of sheet `from` (this sheet or another, of this workbook or
    // another) so that its top-left cell lands on `to`, `times` times one under the other
    // (times = 0 copies nothing). The destination rectangle is replaced: values, styles,
    // merges inside it, as chosen by `parts`. Relative references of copied formulas move
    // with them. A merge that sticks out of a destination block throws std::invalid_argument.
    // Charts are written with the sheet; the reader does not bring them back.
    void addChart(Chart chart) { charts_.push_back(std::move(chart)); }
    const std::vector<Chart> &charts() const { return charts_; }

    void copyRange(const Sheet &from, const Range &src, CellRef to, int times = 1,
                   unsigned parts = CopyDefault);
    // Repeats a laid-out template block downwards so that `count` blocks stand in all, the
    // template being the first: count 0 or 1 leaves the template as it is.
    void repeatDown(const Range &templ, int count, unsigned parts = CopyDefault);

    // --- Inserting and deleting whole rows and columns, as a spreadsheet program does it
    // (xlsx/rowscols.cpp). Cells with their styles, row heights, column widths and hidden
    // flags move; inserted rows and columns are empty. A merge that the insertion point
    // crosses grows, a merge wholly inside a deleted band disappears, one partly inside
    // shrinks (and disappears when one cell is left). The print area, the rows printed on
    // every page, the frozen panes, the charts' ranges and the workbook's names on this
    // sheet follow. References to this sheet's cells in formulas move: unqualified ones in
    // this sheet's formulas, and those qualified with this sheet's name ("Лист!A1") in the
    // formulas of every sheet of the workbook; a reference wholly inside a deleted band
    // becomes #REF!. References to other sheets and to other workbooks stay as they are.
    // `at` must lie on the sheet and n >= 0 (std::out_of_range); an insertion that would
    // push cells or merges off the sheet throws std::out_of_range and changes nothing.
    void insertRows(int at, int n);
    void deleteRows(int at, int n);
    void insertColumns(int at, int n);
    void deleteColumns(int at, int n);

private:
    friend class Workbook;
    friend struct ReaderAccess;
    struct Column {
        double width = -1;
        bool hidden = false;
    };
    struct Row {
        double height = -1;
        bool hidden = false;
        std::vector<Cell> cells;   // by column
    };

    Sheet(std::shared_ptr<StylePool> pool, QString name, int index);
    Row &rowAt(int row);
    const Row *findRow(int row) const;
    Cell &cellAt(CellRef at);
    const Cell *findCell(CellRef at) const;
    void putCell(CellRef at, const Value *v, const StyleId *style);
    void checkMergeFree(const Range &r) const;
    // Replaces the merges with a whole list at once, refusing overlaps (n log n).
    void setMerges(std::vector<Range> merges);
    void editBand(const BandEdit &e);

    Workbook *book_ = nullptr;   // the workbook holding this sheet (kept up to date when it moves)
    std::shared_ptr<StylePool> pool_;
    QString name_;
    int index_ = 0;
    std::map<int, Row> rows_;
    std::map<int, Row>::iterator lastRow_ = rows_.end();
    std::map<int, Column> columns_;
    std::vector<Range> merges_;
    std::vector<Chart> charts_;
    PageSetup page_;
    int frozenRows_ = 0;
    int frozenCols_ = 0;
    bool hidden_ = false;
};

// A workbook-wide name for a cell or a range. Names read from a file that refer to
// something else (a constant, a formula, a deleted range) have sheet = -1 and keep their
// text in `formula`; names local to one sheet have localSheet set.
struct DefinedName {
    QString name;
    int sheet = -1;
    Range range;
    QString formula;
    int localSheet = -1;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(Workbook &&) noexcept;
    Workbook &operator=(Workbook &&) noexcept;
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Sheet names: 1 to 31 characters, none of : \ / ? * [ ], not starting or ending with an
    // apostrophe, unique regardless of case; otherwise std::invalid_argument. A name made
    // from data goes through safeSheetName() first. References stay valid as sheets are added.
    Sheet &addSheet(const QString &name);
    int sheetCount() const { return int(sheets_.size()); }
    Sheet &sheet(int index);
    const Sheet &sheet(int index) const;
    Sheet *findSheet(QStringView name);
    const Sheet *findSheet(QStringView name) const;

    // The sheet shown when the file is opened (the first visible one when it is hidden).
    void setActiveSheet(int index);
    int activeSheet() const { return active_; }

    // Names: a letter, "_" or "\" first, then letters, digits, "_" and "."; up to 255
    // characters; not a cell reference such as "AB12" or "R1C1"; unique regardless of case.
    // A bad or repeated name throws std::invalid_argument.
    void defineName(const QString &name, const Sheet &sheet, const Range &range);
    const std::vector<DefinedName> &names() const { return names_; }
    // A name that refers to cells (a workbook-wide one before a sheet-local one).
    const DefinedName *findName(QStringView name) const;
    // The top-left cell of a named range; an empty value when the name is unknown.
    const Value &namedValue(QStringView name) const;

    // The number of a style in this workbook, added on first use.
    StyleId styleId(const Style &style);
    const Style &style(StyleId id) const;
    int styleCount() const;

    // Set by the reader for files whose dates count from 1904; written files count from 1900.
    bool date1904 = false;

private:
    friend class Sheet;
    std::shared_ptr<StylePool> pool_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<DefinedName> names_;
    int active_ = 0;

    friend struct ReaderAccess;
};

// A valid, unique-looking sheet name made from data: forbidden characters become "_",
// leading and trailing apostrophes and blanks go, the length is cut to 31; "Лист" when
// nothing is left.
QString safeSheetName(const QString &name);

// An insertion (count > 0) or deletion (count < 0) of whole rows or columns starting at
// row or column `at`, as it moves references.
struct BandEdit {
    bool columns = false;
    int at = 0;
    int count = 0;
};

// The formula as it reads after the edit of sheet `editedSheet`: references qualified with
// that sheet's name (compared regardless of case, quoted or not) move, and so do the
// unqualified ones when the formula stands on that sheet (`onEditedSheet`). A cell, a range
// (A1:B2), whole columns (A:C) and whole rows (1:3) move as in a spreadsheet program; one
// wholly inside a deleted band, or pushed off the sheet, becomes #REF!; a range reaching
// into a deleted band shrinks, one crossing an insertion point grows. Text in quotes,
// function names, other sheets' and other workbooks' references stay as they are.
QString editFormulaRefs(QStringView formula, const BandEdit &edit, QStringView editedSheet, bool onEditedSheet);

} // namespace tabu::xlsx
