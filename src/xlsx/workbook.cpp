/*
 * Holds a workbook in memory: sheets of sparse rows, a shared style pool, merges, column and row
 * sizes and defined names, with each input checked against spreadsheet limits. Each Sheet keeps
 * rows in a map by row number, each row a vector of cells sorted by column, and writes go through
 * putCell, which drops cells that end up blank with the default style. Styles are interned into
 * one StylePool shared by all sheets of a workbook, and cells store only the resulting StyleId.
 * copyRange moves values, styles, row heights and merges within or between sheets, re-interning
 * styles when the source uses another pool. Sheets point back to their workbook, so moving a
 * Workbook repoints them.
 */
#include "xlsx/workbook.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace tabu::xlsx {

namespace {

// Returned by reference for cells that have no entry, so value() needs no storage of its own.
const Value kEmptyValue;

void checkCell(CellRef at)
{
    // Writers call this before touching storage, so an out-of-sheet reference throws
    // std::out_of_range and leaves the sheet as it was.
    if (!at.isValid())
        throw std::out_of_range("cell outside the sheet: row " + std::to_string(at.row)
                                + ", column " + std::to_string(at.col));
}

void checkRange(const Range &r)
{
    checkCell(r.first);
    checkCell(r.last);
}

void checkStyle(const Style &s)
{
    auto bad = [](const char *what) { throw std::invalid_argument(std::string("style: ") + what); };
    // A size of 0 means the default size and is allowed; only explicit sizes are range-checked.
    if (s.fontSize != 0 && (s.fontSize < 1 || s.fontSize > 409))
        bad("font size must be 1 ... 409 points");
    if (s.fontName.size() > 31)
        bad("font name longer than 31 characters");
    // The limit counts UTF-8 bytes, so a Cyrillic format reaches it at about half as many
    // characters.
    if (s.numberFormat.toUtf8().size() > 127)
        bad("number format longer than 127 bytes");
    if (!((s.rotation >= -90 && s.rotation <= 90) || s.rotation == 270))
        bad("rotation must be -90 ... 90 or 270");
    if (s.indent < 0 || s.indent > 15)
        bad("indent must be 0 ... 15");
    // kNoColor lies above 0xFFFFFF but means automatic, so it is let through; any other value with
    // bits above the lowest 24 is refused.
    for (uint32_t c : {s.fontColor, s.fillColor})
        if (c != kNoColor && c > 0xFFFFFFu)
            bad("colour must be 0xRRGGBB");
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'\\';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

// R, C, R12, C3, R1C1, r2c: what a spreadsheet would take for an R1C1 reference.
bool looksLikeR1C1(const QString &n)
{
    qsizetype i = 0;
    auto digits = [&] {
        // Only ASCII digits count, since QChar::isDigit also accepts the digits of other scripts.
        while (i < n.size() && n[i].isDigit() && n[i].unicode() < 128)
            ++i;
    };
    if (i < n.size() && (n[i] == u'R' || n[i] == u'r')) {
        ++i;
        digits();
    }
    if (i < n.size() && (n[i] == u'C' || n[i] == u'c')) {
        ++i;
        digits();
    }
    // i > 0 rejects names that start with neither R nor C, and i == n.size() rejects trailing
    // text: "Rate" stops after "R" and passes, while "R1C" is rejected.
    return i > 0 && i == n.size();
}

void checkDefinedName(const QString &n)
{
    auto bad = [&](const char *why) {
        throw std::invalid_argument("defined name '" + n.toStdString() + "': " + why);
    };
    if (n.isEmpty() || n.size() > 255)
        bad("must be 1 ... 255 characters");
    if (!isNameStart(n[0]))
        bad("must start with a letter, '_' or '\\'");
    for (QChar c : n)
        if (!isNameChar(c))
            bad("may hold only letters, digits, '_', '.' and '\\'");
    // A name that parses as an A1 reference or has the R1C1 form would read as a cell inside
    // formulas, so both are refused.
    if (CellRef::parse(n) || looksLikeR1C1(n))
        bad("looks like a cell reference");
}

bool isForbiddenInSheetName(QChar c)
{
    return c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']';
}

} // namespace

// Every distinct style of a workbook once, shared by its sheets; id 0 is the default style.
class StylePool {
public:
    StylePool()
    {
        // Slot 0 holds the default Style, matching the StyleId 0 that unstyled cells carry.
        styles_.emplace_back();
        index_.insert(Style(), 0);
    }

    StyleId intern(const Style &s)
    {
        // Cells written in a run often share one style, so the last id is compared before hashing.
        if (s == styles_[last_])
            return last_;
        auto it = index_.constFind(s);
        if (it != index_.constEnd()) {
            last_ = it.value();
            return last_;
        }
        // Only styles not yet in the pool are validated; a bad style throws here before it gets an
        // id.
        checkStyle(s);
        const auto id = StyleId(styles_.size());
        styles_.push_back(s);
        index_.insert(s, id);
        last_ = id;
        return id;
    }

    const Style &at(StyleId id) const
    {
        // An id not issued by this pool throws std::out_of_range.
        if (id >= styles_.size())
            throw std::out_of_range("unknown style id");
        return styles_[id];
    }

    int size() const { return int(styles_.size()); }

private:
    std::deque<Style> styles_;   // a deque keeps references to styles valid as it grows
    QHash<Style, StyleId> index_;
    // The id returned by the previous intern call.
    StyleId last_ = 0;
};

// ---------------------------------------------------------------- Sheet

Sheet::Sheet(std::shared_ptr<StylePool> pool, QString name, int index)
    : pool_(std::move(pool)), name_(std::move(name)), index_(index)
{
}

Sheet::Row &Sheet::rowAt(int row)
{
    // lastRow_ caches the row used last; std::map iterators survive insertions, so it stays usable
    // as rows are added.
    if (lastRow_ != rows_.end() && lastRow_->first == row)
        return lastRow_->second;
    // try_emplace creates an empty row when none exists, so every call through rowAt may add an
    // entry; const readers use findRow instead.
    lastRow_ = rows_.try_emplace(row).first;
    return lastRow_->second;
}

const Sheet::Row *Sheet::findRow(int row) const
{
    if (lastRow_ != rows_.end() && lastRow_->first == row)
        return &lastRow_->second;
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : &it->second;
}

Cell &Sheet::cellAt(CellRef at)
{
    auto &cells = rowAt(at.row).cells;
    // Cells are kept sorted by column, and writing left to right appends without searching.
    if (cells.empty() || cells.back().col < at.col) {
        cells.push_back(Cell{at.col, 0, {}});
        return cells.back();
    }
    // Otherwise a binary search finds the cell or the place to insert it, keeping the order.
    auto it = std::lower_bound(cells.begin(), cells.end(), at.col,
                               [](const Cell &c, int col) { return c.col < col; });
    if (it != cells.end() && it->col == at.col)
        return *it;
    return *cells.insert(it, Cell{at.col, 0, {}});
}

const Cell *Sheet::findCell(CellRef at) const
{
    const Row *row = findRow(at.row);
    if (!row)
        return nullptr;
    const auto &cells = row->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), at.col,
                               [](const Cell &c, int col) { return c.col < col; });
    return it != cells.end() && it->col == at.col ? &*it : nullptr;
}

void Sheet::putCell(CellRef at, const Value *v, const StyleId *style)
{
    checkCell(at);
    Cell &c = cellAt(at);
    // A null value or style leaves that part of the cell as it was, so setStyle can restyle
    // without touching values.
    if (v)
        c.value = *v;
    if (style)
        c.style = *style;
    // A cell with no value and the default style is erased, so row cell lists hold only cells that
    // show something; usedRange relies on this.
    if (c.value.isEmpty() && c.style == 0) {
        auto &cells = rowAt(at.row).cells;
        // c refers to an element of this same vector, so its offset from data() gives the position
        // to erase.
        cells.erase(cells.begin() + (&c - cells.data()));
    }
}

void Sheet::set(CellRef at, const Value &v)
{
    putCell(at, &v, nullptr);
}

void Sheet::set(CellRef at, const Value &v, const Style &style)
{
    // A bad style throws from intern before the cell changes.
    const StyleId id = pool_->intern(style);
    putCell(at, &v, &id);
}

void Sheet::setRow(int row, int firstCol, std::initializer_list<Value> values)
{
    setRow(row, firstCol, std::span<const Value>(values.begin(), values.size()));
}

void Sheet::setRow(int row, int firstCol, std::span<const Value> values)
{
    for (size_t i = 0; i < values.size(); ++i)
        putCell(CellRef(row, firstCol + int(i)), &values[i], nullptr);
}

void Sheet::setRow(int row, int firstCol, std::initializer_list<Value> values, std::initializer_list<Style> styles)
{
    setRow(row, firstCol, std::span<const Value>(values.begin(), values.size()),
           std::span<const Style>(styles.begin(), styles.size()));
}

void Sheet::setRow(int row, int firstCol, std::span<const Value> values, std::span<const Style> styles)
{
    // The longer list sets the length: with three values and one style, the first cell gets both
    // and the other two only their values, keeping their old styles.
    const size_t n = std::max(values.size(), styles.size());
    for (size_t i = 0; i < n; ++i) {
        const CellRef at(row, firstCol + int(i));
        if (i < styles.size()) {
            const StyleId id = pool_->intern(styles[i]);
            // Past the end of the values only the style is written.
            putCell(at, i < values.size() ? &values[i] : nullptr, &id);
        } else {
            putCell(at, &values[i], nullptr);
        }
    }
}

void Sheet::setStyle(const Range &r, const Style &style)
{
    checkRange(r);
    const StyleId id = pool_->intern(style);
    // Every cell of the range is visited, so the cost is rows times columns; giving empty cells
    // the default style leaves no cells behind.
    for (int row = r.first.row; row <= r.last.row; ++row)
        for (int col = r.first.col; col <= r.last.col; ++col)
            putCell(CellRef(row, col), nullptr, &id);
}

void Sheet::clear(const Range &r)
{
    checkRange(r);
    // The rows stay in the map, so their heights and hidden flags survive; values and styles in
    // the column span are removed outright.
    for (auto it = rows_.lower_bound(r.first.row); it != rows_.end() && it->first <= r.last.row; ++it) {
        auto &cells = it->second.cells;
        std::erase_if(cells, [&](const Cell &c) { return c.col >= r.first.col && c.col <= r.last.col; });
    }
}

const Value &Sheet::value(CellRef at) const
{
    const Cell *c = findCell(at);
    // The reference points into the row's cell vector and may dangle after any later write to that
    // row.
    return c ? c->value : kEmptyValue;
}

const Style &Sheet::style(CellRef at) const
{
    // Cells without an entry report style 0, the default.
    return pool_->at(styleId(at));
}

StyleId Sheet::styleId(CellRef at) const
{
    const Cell *c = findCell(at);
    return c ? c->style : 0;
}

std::span<const Cell> Sheet::rowCells(int row) const
{
    const Row *r = findRow(row);
    if (!r)
        return {};
    // Like value(), the span views the row's vector and lasts only until that row is written.
    return r->cells;
}

std::vector<int> Sheet::rowNumbers() const
{
    std::vector<int> out;
    out.reserve(rows_.size());
    for (const auto &[n, row] : rows_)
        if (!row.cells.empty() || row.height >= 0 || row.hidden)
            out.push_back(n);
    return out;
}

std::optional<Range> Sheet::usedRange() const
{
    std::optional<Range> r;
    for (const auto &[n, row] : rows_) {
        // Rows with only a height or hidden flag don't widen the range.
        if (row.cells.empty())
            continue;
        // Cells are sorted by column, so the first and last cell give the row's span.
        const Range here(n, row.cells.front().col, n, row.cells.back().col);
        if (!r)
            r = here;
        else
            r = Range(CellRef(std::min(r->first.row, n), std::min(r->first.col, here.first.col)),
                      CellRef(std::max(r->last.row, n), std::max(r->last.col, here.last.col)));
    }
    return r;
}

void Sheet::checkMergeFree(const Range &r) const
{
    // Linear in the number of merges; setMerges checks a whole list in one sorted sweep instead.
    for (const Range &m : merges_)
        if (m.intersects(r))
            throw std::invalid_argument("merge " + r.toA1().toStdString() + " overlaps merge "
                                        + m.toA1().toStdString() + " on sheet " + name_.toStdString());
}

void Sheet::merge(const Range &r)
{
    checkRange(r);
    if (r.isSingleCell())
        throw std::invalid_argument("a merge needs more than one cell: " + r.toA1().toStdString());
    checkMergeFree(r);
    merges_.push_back(r);
}

void Sheet::setMerges(std::vector<Range> merges)
{
    // Sweep down the rows: the merges that reach the current row cover disjoint column
    // spans, kept by first column; a new merge must fall between its neighbours there.
    std::vector<size_t> order(merges.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Visiting merges by first row means every merge that could overlap the current one has been
    // seen already.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return merges[a].first.row < merges[b].first.row; });
    std::map<int, const Range *> active;   // by first column
    for (size_t i : order) {
        const Range &m = merges[i];
        checkRange(m);
        if (m.isSingleCell())
            throw std::invalid_argument("a merge needs more than one cell: " + m.toA1().toStdString());
        // Merges are visited by first row, so o starts on or above m, and their rows overlap
        // exactly when o reaches m's first row.
        auto overlapping = [&](const Range *o) {
            return o->last.row >= m.first.row && o->intersects(m);
        };
        auto it = active.lower_bound(m.first.col);
        // Spans that ended above this row are dropped as they are met.
        while (it != active.end() && it->second->last.row < m.first.row)
            it = active.erase(it);
        // The first live span starting at or right of m's first column is the only one on that
        // side that can overlap, as the spans past it start further right.
        if (it != active.end() && overlapping(it->second))
            throw std::invalid_argument("overlapping merges " + m.toA1().toStdString());
        // On the left, expired spans are dropped until the nearest live one, which alone can reach
        // into m's columns because live spans are disjoint; for A1:B3 then B2:C2, A1:B3 is found
        // live here and the call throws.
        while (it != active.begin()) {
            auto prev = std::prev(it);
            if (prev->second->last.row < m.first.row) {
                active.erase(prev);
                continue;
            }
            if (overlapping(prev->second))
                throw std::invalid_argument("overlapping merges " + m.toA1().toStdString());
            break;
        }
        // A span with the same first column was either expired and erased or would have thrown, so
        // no live span is overwritten.
        active[m.first.col] = &m;
    }
    // The list is stored only after every merge passed, so a throw leaves the old merges
    // unchanged.
    merges_ = std::move(merges);
}

std::optional<Range> Sheet::mergeAt(CellRef at) const
{
    for (const Range &m : merges_)
        if (m.contains(at))
            return m;
    return std::nullopt;
}

void Sheet::setColumnWidth(int firstCol, int lastCol, double width)
{
    // A one-row range at row 0 lets checkRange test just the two column numbers.
    checkRange(Range(0, firstCol, 0, lastCol));
    if (width > 255)
        throw std::invalid_argument("column width above 255");
    // min and max let the bounds come in either order; a negative width is stored as -1, the same
    // value columnWidth returns for untouched columns.
    for (int c = std::min(firstCol, lastCol); c <= std::max(firstCol, lastCol); ++c)
        columns_[c].width = width < 0 ? -1 : width;
}

void Sheet::setColumnHidden(int firstCol, int lastCol, bool hidden)
{
    checkRange(Range(0, firstCol, 0, lastCol));
    for (int c = std::min(firstCol, lastCol); c <= std::max(firstCol, lastCol); ++c)
        columns_[c].hidden = hidden;
}

double Sheet::columnWidth(int col) const
{
    const auto it = columns_.find(col);
    return it == columns_.end() ? -1 : it->second.width;
}

bool Sheet::isColumnHidden(int col) const
{
    const auto it = columns_.find(col);
    return it != columns_.end() && it->second.hidden;
}

void Sheet::setRowHeight(int firstRow, int lastRow, double points)
{
    checkRange(Range(firstRow, 0, lastRow, 0));
    if (points > 409)
        throw std::invalid_argument("row height above 409 points");
    // A negative height is stored as -1, the same value rowHeight returns for rows without an
    // entry.
    for (int r = std::min(firstRow, lastRow); r <= std::max(firstRow, lastRow); ++r)
        rowAt(r).height = points < 0 ? -1 : points;
}

void Sheet::setRowHidden(int row, bool hidden)
{
    checkCell(CellRef(row, 0));
    rowAt(row).hidden = hidden;
}

double Sheet::rowHeight(int row) const
{
    const Row *r = findRow(row);
    return r ? r->height : -1;
}

bool Sheet::isRowHidden(int row) const
{
    const Row *r = findRow(row);
    return r && r->hidden;
}

void Sheet::freeze(int rows, int cols)
{
    // The frozen counts must leave at least one row and one column outside the pane.
    if (rows < 0 || cols < 0 || rows >= kMaxRows || cols >= kMaxCols)
        throw std::out_of_range("freeze outside the sheet");
    frozenRows_ = rows;
    frozenCols_ = cols;
}

void Sheet::copyRange(const Sheet &from, const Range &src, CellRef to, int times, unsigned parts)
{
    checkRange(src);
    checkCell(to);
    // Zero or negative repetitions copy nothing, merges included.
    if (times <= 0)
        return;
    const int h = src.rows();
    const int w = src.cols();
    // For example, source rows 2 ... 4 (h = 3) copied twice to row 5 fill rows 5 ... 10, so 5 + 3
    // * 2 = 11 must not pass kMaxRows; the product is taken in 64 bits so a large count cannot
    // overflow int.
    if (int64_t(to.row) + int64_t(h) * times > kMaxRows || to.col + w > kMaxCols)
        throw std::out_of_range("copy of " + src.toA1().toStdString() + " runs off the sheet");
    const bool copyValues = parts & CopyValues;
    const bool copyStyles = parts & CopyStyles;

    // Take the source first: it may lie on this sheet and be overwritten.
    const bool samePool = from.pool_ == pool_;
    // srcRows holds the source cells already moved to their destination columns, and srcHeights
    // holds each source row's height and hidden flag.
    std::vector<std::vector<Cell>> srcRows(static_cast<size_t>(h));
    std::vector<std::pair<double, bool>> srcHeights(static_cast<size_t>(h), {-1.0, false});
    for (int dr = 0; dr < h; ++dr) {
        const Row *row = from.findRow(src.first.row + dr);
        if (!row)
            continue;
        srcHeights[size_t(dr)] = {row->height, row->hidden};
        for (const Cell &c : row->cells) {
            if (c.col < src.first.col || c.col > src.last.col)
                continue;
            Cell copy = c;
            copy.col = c.col - src.first.col + to.col;
            // Style ids mean something only in their own pool, so styles from another workbook are
            // re-interned; within one pool the ids are kept.
            if (!samePool)
                copy.style = pool_->intern(from.pool_->at(c.style));
            srcRows[size_t(dr)].push_back(std::move(copy));
        }
    }
    std::vector<Range> srcMerges;
    if (parts & CopyMerges) {
        // Only merges lying wholly inside the source are copied.
        for (const Range &m : from.merges_)
            if (src.contains(m))
                srcMerges.push_back(m);
        const Range area(to.row, to.col, to.row + h * times - 1, to.col + w - 1);
        std::vector<Range> kept;
        // Destination merges inside the target area are dropped, and one crossing its edge throws;
        // this runs before any cell is written, so a throw leaves the cells unchanged.
        for (const Range &m : merges_) {
            if (!m.intersects(area))
                kept.push_back(m);
            else if (!area.contains(m))
                throw std::invalid_argument("copy onto " + area.toA1().toStdString()
                                            + " would cut merge " + m.toA1().toStdString());
        }
        merges_ = std::move(kept);
    }

    // dCols is the same for every repetition, while dRows changes with each one.
    const int dCols = to.col - src.first.col;
    const int c1 = to.col;
    const int c2 = to.col + w - 1;
    // Rebuilds columns c1..c2 of one destination row from the copy and what stays of the
    // destination (its values or styles when only the other part is copied).
    auto rebuildRow = [&](Row &row, const std::vector<Cell> &news, int dRows) {
        std::vector<Cell> merged;
        merged.reserve(row.cells.size() + news.size());
        auto it = row.cells.begin();
        while (it != row.cells.end() && it->col < c1)
            merged.push_back(std::move(*it++));
        auto nit = news.begin();
        auto oldLeft = [&] { return it != row.cells.end() && it->col <= c2; };
        // Walks the old cells in c1 ... c2 and the new cells together, both sorted by column,
        // taking the smaller column each step.
        while (oldLeft() || nit != news.end()) {
            const int col = !oldLeft() ? nit->col
                            : nit == news.end() ? it->col
                                                : std::min(it->col, nit->col);
            const Cell *o = oldLeft() && it->col == col ? &*it : nullptr;
            const Cell *n = nit != news.end() && nit->col == col ? &*nit : nullptr;
            Cell c{col, 0, {}};
            // When values are copied, a destination column with no source cell loses its value;
            // otherwise the old value stays.
            if (copyValues) {
                if (n) {
                    c.value = n->value;
                    // A formula placed elsewhere is passed through shiftFormula with the row and
                    // column offsets, keeping its cached result.
                    if (c.value.isFormula() && (dRows != 0 || dCols != 0))
                        c.value = Value::formula(shiftFormula(c.value.text(), dRows, dCols),
                                                 c.value.result());
                }
            } else if (o) {
                c.value = o->value;
            }
            // Copied styles likewise replace the old ones, with 0 where the source had no cell.
            if (copyStyles)
                c.style = n ? n->style : 0;
            else if (o)
                c.style = o->style;
            // Blank cells with the default style are not kept, as in putCell.
            if (!c.value.isEmpty() || c.style != 0)
                merged.push_back(std::move(c));
            if (o)
                ++it;
            if (n)
                ++nit;
        }
        // Cells right of c2 stay as they were.
        while (it != row.cells.end())
            merged.push_back(std::move(*it++));
        row.cells = std::move(merged);
    };

    for (int k = 0; k < times; ++k) {
        const int baseRow = to.row + k * h;
        // dRows is measured from the source's first row: in the example above the second block
        // starts at row 8, so dRows = 6.
        const int dRows = baseRow - src.first.row;
        for (int dr = 0; dr < h; ++dr) {
            const int destRow = baseRow + dr;
            const auto &news = srcRows[size_t(dr)];
            if (copyValues || copyStyles) {
                const Row *existing = findRow(destRow);
                // rowAt would create a row entry, so rows with nothing to copy and no cells to
                // change are skipped.
                if (!news.empty() || (existing && !existing->cells.empty()))
                    rebuildRow(rowAt(destRow), news, dRows);
            }
            // Heights are copied even when the source row had no entry; the destination then gets
            // height -1 and not hidden, which clears its own settings.
            if (parts & CopyRowHeights) {
                Row &row = rowAt(destRow);
                row.height = srcHeights[size_t(dr)].first;
                row.hidden = srcHeights[size_t(dr)].second;
            }
        }
        // Each repetition gets its own copy of the source merges, moved by the same offsets as its
        // cells.
        for (const Range &m : srcMerges)
            merges_.push_back(m.moved(dRows, dCols));
    }
}

void Sheet::repeatDown(const Range &templ, int count, unsigned parts)
{
    checkRange(templ);
    // count is the total number of blocks including the template, so 0 or 1 copies nothing.
    if (count <= 1)
        return;
    // Example: template rows 4 ... 5 with count 3 fills rows 6 ... 9 with two copies.
    copyRange(*this, templ, CellRef(templ.last.row + 1, templ.first.col), count - 1, parts);
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook() : pool_(std::make_shared<StylePool>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook &&o) noexcept
    : date1904(o.date1904), pool_(std::move(o.pool_)), sheets_(std::move(o.sheets_)), names_(std::move(o.names_)),
      active_(o.active_)
{
    // Sheets keep a pointer to their workbook, which would still point at o after the move.
    for (auto &s : sheets_)
        s->book_ = this;
}

Workbook &Workbook::operator=(Workbook &&o) noexcept
{
    // The pool is held by shared_ptr, so the sheets taken over keep using the same pool.
    pool_ = std::move(o.pool_);
    sheets_ = std::move(o.sheets_);
    names_ = std::move(o.names_);
    active_ = o.active_;
    date1904 = o.date1904;
    for (auto &s : sheets_)
        s->book_ = this;
    return *this;
}

Sheet &Workbook::addSheet(const QString &name)
{
    auto bad = [&](const char *why) {
        throw std::invalid_argument("sheet name '" + name.toStdString() + "': " + why);
    };
    // Length is counted in UTF-16 code units.
    if (name.isEmpty() || name.size() > 31)
        bad("must be 1 ... 31 characters");
    if (std::any_of(name.begin(), name.end(), isForbiddenInSheetName))
        bad("may not hold : \\ / ? * [ ]");
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        bad("may not start or end with an apostrophe");
    // findSheet compares ignoring case, so "Data" and "DATA" clash.
    if (findSheet(name))
        bad("already used");
    // The sheet's index is its position in sheets_, which defineName checks against.
    sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(pool_, name, int(sheets_.size()))));
    sheets_.back()->book_ = this;
    return *sheets_.back();
}

Sheet &Workbook::sheet(int index)
{
    if (index < 0 || index >= sheetCount())
        throw std::out_of_range("no sheet " + std::to_string(index));
    return *sheets_[size_t(index)];
}

const Sheet &Workbook::sheet(int index) const
{
    // The const form forwards to the non-const one so the bounds check lives in one place.
    return const_cast<Workbook *>(this)->sheet(index);
}

Sheet *Workbook::findSheet(QStringView name)
{
    for (auto &s : sheets_)
        if (QStringView(s->name()).compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

const Sheet *Workbook::findSheet(QStringView name) const
{
    return const_cast<Workbook *>(this)->findSheet(name);
}

void Workbook::setActiveSheet(int index)
{
    // Called only for its bounds check: an invalid index throws before active_ changes.
    sheet(index);
    active_ = index;
}

void Workbook::defineName(const QString &name, const Sheet &sheet, const Range &range)
{
    checkDefinedName(name);
    checkRange(range);
    // The index must lead back to this very Sheet object, so a sheet of another workbook is
    // refused even when its index is in range.
    if (sheet.index() >= sheetCount() || sheets_[size_t(sheet.index())].get() != &sheet)
        throw std::invalid_argument("defined name '" + name.toStdString() + "': sheet of another workbook");
    // Names must be unique ignoring case.
    for (const auto &n : names_)
        if (n.name.compare(name, Qt::CaseInsensitive) == 0)
            throw std::invalid_argument("defined name '" + name.toStdString() + "' already used");
    // localSheet -1 marks a name that holds for the whole workbook, as findName reads it.
    names_.push_back(DefinedName{name, sheet.index(), range, {}, -1});
}

const DefinedName *Workbook::findName(QStringView name) const
{
    const DefinedName *local = nullptr;
    for (const auto &n : names_) {
        // Entries with a negative sheet have no cell range and are skipped.
        if (n.sheet < 0 || QStringView(n.name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A workbook-wide name wins at once; otherwise the first sheet-local match is returned.
        if (n.localSheet < 0)
            return &n;
        if (!local)
            local = &n;
    }
    return local;
}

const Value &Workbook::namedValue(QStringView name) const
{
    const DefinedName *n = findName(name);
    // A missing name or a sheet index past the end yields an empty value rather than throwing.
    if (!n || n->sheet >= sheetCount())
        return kEmptyValue;
    // Only the top-left cell of the named range is read.
    return sheet(n->sheet).value(n->range.first);
}

StyleId Workbook::styleId(const Style &style)
{
    return pool_->intern(style);
}

const Style &Workbook::style(StyleId id) const
{
    return pool_->at(id);
}

int Workbook::styleCount() const
{
    return pool_->size();
}

QString safeSheetName(const QString &name)
{
    QString s;
    s.reserve(name.size());
    // Forbidden characters become '_', and control and format characters are dropped.
    for (QChar c : name) {
        if (isForbiddenInSheetName(c))
            s += u'_';
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        else
            s += c;
    }
    // Apostrophes and whitespace are stripped at both ends, since addSheet refuses a leading or
    // trailing apostrophe.
    auto trimEnds = [](QString &t) {
        while (!t.isEmpty() && (t.front() == u'\'' || t.front().isSpace()))
            t.remove(0, 1);
        while (!t.isEmpty() && (t.back() == u'\'' || t.back().isSpace()))
            t.chop(1);
    };
    trimEnds(s);
    // The cut is in UTF-16 units, so a high surrogate left alone at the end is dropped, and
    // trimming runs again because the cut may expose spaces; "  'Q1/Q2'  " becomes "Q1_Q2".
    if (s.size() > 31) {
        s.truncate(31);
        if (s.back().isHighSurrogate())
            s.chop(1);
        trimEnds(s);
    }
    // An input left empty gets a fixed name; the result is not checked against existing sheets, so
    // addSheet can still refuse it as already used.
    return s.isEmpty() ? QStringLiteral("Лист") : s;
}

} // namespace tabu::xlsx
