// Inserting and deleting whole rows and columns of a sheet, and how that moves the
// references of formulas, merges, names, charts and the page set-up.

#include "xlsx/workbook.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tabu::xlsx {

namespace {

// Where numbers of rows (or columns) land after inserting or deleting n of them at `at`.
struct Band {
    int at = 0;
    int n = 0;
    bool deleting = false;
    int limit = kMaxRows;

    // std::nullopt when the row was deleted or pushed off the sheet.
    std::optional<int> point(int p) const
    {
        if (p < at)
            return p;
        if (!deleting)
            return p + n < limit ? std::optional<int>(p + n) : std::nullopt;
        if (p >= at + n)
            return p - n;
        return std::nullopt;
    }

    // A span first..last (first <= last): grows when the insertion point falls inside it,
    // shrinks by the deleted rows it holds; std::nullopt when nothing of it is left.
    std::optional<std::pair<int, int>> span(int first, int last) const
    {
        if (!deleting) {
            if (first >= at && first + n >= limit)
                return std::nullopt;
            return std::pair{first >= at ? first + n : first, last >= at ? std::min(last + n, limit - 1) : last};
        }
        if (first >= at && last < at + n)
            return std::nullopt;
        return std::pair{first < at ? first : (first >= at + n ? first - n : at),
                         last < at ? last : (last >= at + n ? last - n : at - 1)};
    }
};

Band bandOf(const BandEdit &e)
{
    return Band{e.at, std::abs(e.count), e.count < 0, e.columns ? kMaxCols : kMaxRows};
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Characters that make a run one word of a formula: a name, a function, a number, a reference.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'$' || c == u'?';
}

// One end of a reference: a cell (B$7), a whole column ($B) or a whole row (7).
struct RefPart {
    enum class Kind : uint8_t { Cell, Column, Row };
    Kind kind = Kind::Cell;
    bool colAbs = false;
    bool rowAbs = false;
    int col = 0;
    int row = 0;
};

std::optional<int> parseRowNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 7)
        return std::nullopt;
    int n = 0;
    for (QChar c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n < 1 || n > kMaxRows)
        return std::nullopt;
    return n - 1;
}

std::optional<RefPart> parsePart(QStringView w)
{
    RefPart r;
    qsizetype p = 0;
    const bool dollar = !w.isEmpty() && w[0] == u'$';
    if (dollar)
        ++p;
    const qsizetype lettersStart = p;
    while (p < w.size() && isAsciiLetter(w[p]))
        ++p;
    if (p > lettersStart) {
        const auto col = columnIndex(w.mid(lettersStart, p - lettersStart));
        if (!col)
            return std::nullopt;
        r.col = *col;
        r.colAbs = dollar;
        if (p == w.size()) {
            r.kind = RefPart::Kind::Column;
            return r;
        }
        if (w[p] == u'$') {
            r.rowAbs = true;
            ++p;
        }
        const auto row = parseRowNumber(w.mid(p));
        if (!row)
            return std::nullopt;
        r.row = *row;
        return r;
    }
    const auto row = parseRowNumber(w.mid(p));
    if (!row)
        return std::nullopt;
    r.kind = RefPart::Kind::Row;
    r.row = *row;
    r.rowAbs = dollar;
    return r;
}

QString partText(const RefPart &r)
{
    QString s;
    if (r.kind != RefPart::Kind::Row) {
        if (r.colAbs)
            s += u'$';
        s += columnName(r.col);
    }
    if (r.kind != RefPart::Kind::Column) {
        if (r.rowAbs)
            s += u'$';
        s += QString::number(r.row + 1);
    }
    return s;
}

const QString kRefError = QStringLiteral("#REF!");

// A range reference after the band edit; kRefError when nothing of it is left.
QString editedRange(const RefPart &first, const std::optional<RefPart> &second, const BandEdit &e, const Band &band)
{
    using Kind = RefPart::Kind;
    const bool moves = first.kind == Kind::Cell || (first.kind == Kind::Column) == e.columns;
    if (!moves)
        return second ? partText(first) + u':' + partText(*second) : partText(first);
    auto coord = [&](RefPart &p) -> int & { return e.columns ? p.col : p.row; };
    RefPart a = first;
    if (!second) {
        const auto p = band.point(coord(a));
        if (!p)
            return kRefError;
        coord(a) = *p;
        return partText(a);
    }
    RefPart b = *second;
    const bool reversed = coord(a) > coord(b);
    const auto s = band.span(std::min(coord(a), coord(b)), std::max(coord(a), coord(b)));
    if (!s)
        return kRefError;
    coord(reversed ? b : a) = s->first;
    coord(reversed ? a : b) = s->second;
    return partText(a) + u':' + partText(b);
}

// The references of one formula after an edit of a sheet's rows or columns.
QString editSheetFormula(QStringView f, const BandEdit &e, QStringView edited, bool onEdited)
{
    const Band band = bandOf(e);
    QString out;
    out.reserve(f.size() + 8);
    // What the sheet qualifier just read says about the next reference; without one the
    // reference is on the formula's own sheet.
    enum class Qualifier : uint8_t { None, Edited, Other };
    Qualifier qualifier = Qualifier::None;
    bool external = false;   // after "[1]": a reference into another workbook
    qsizetype i = 0;
    auto qualifierEnds = [&](qsizetype start, const QString &sheet) {
        // "Лист1:Лист3!A1" names several sheets: never moved.
        const bool threeD = start > 0 && f[start - 1] == u':';
        qualifier = !external && !threeD && QStringView(sheet).compare(edited, Qt::CaseInsensitive) == 0
                        ? Qualifier::Edited
                        : Qualifier::Other;
        external = false;
        out += u'!';
        ++i;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == u'"' || c == u'\'') {
            // Text in quotes or a quoted sheet name, doubled quotes inside.
            const qsizetype start = i++;
            QString inner;
            while (i < f.size()) {
                if (f[i] == c) {
                    if (i + 1 < f.size() && f[i + 1] == c) {
                        inner += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                inner += f[i++];
            }
            out += f.mid(start, i - start);
            if (c == u'\'' && i < f.size() && f[i] == u'!') {
                qualifierEnds(start, inner);
                continue;
            }
            qualifier = Qualifier::None;
            external = false;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = f.indexOf(u']', i);
            const qsizetype stop = end < 0 ? f.size() : end + 1;
            out += f.mid(i, stop - i);
            i = stop;
            external = true;
            continue;
        }
        if (!isWordChar(c)) {
            out += c;
            ++i;
            qualifier = Qualifier::None;
            external = false;
            continue;
        }
        const qsizetype start = i;
        while (i < f.size() && isWordChar(f[i]))
            ++i;
        const QStringView word = f.mid(start, i - start);
        if (i < f.size() && f[i] == u'!') {
            out += word;
            qualifierEnds(start, word.toString());
            continue;
        }
        const bool ours = qualifier == Qualifier::None ? onEdited && !external : qualifier == Qualifier::Edited;
        qualifier = Qualifier::None;
        external = false;
        if (i < f.size() && f[i] == u'(') {   // a function
            out += word;
            continue;
        }
        const auto first = parsePart(word);
        std::optional<RefPart> second;
        if (first && i < f.size() && f[i] == u':') {
            qsizetype j = i + 1;
            while (j < f.size() && isWordChar(f[j]))
                ++j;
            const auto p = parsePart(f.mid(i + 1, j - i - 1));
            const bool qualifierOrCall = j < f.size() && (f[j] == u'!' || f[j] == u'(');
            if (p && p->kind == first->kind && !qualifierOrCall) {
                second = p;
                i = j;
            }
        }
        // A lone column letter or row number is a name or a number, not a reference.
        const bool isRef = first && (second || first->kind == RefPart::Kind::Cell);
        if (!isRef || !ours) {
            out += f.mid(start, i - start);
            continue;
        }
        out += editedRange(*first, second, e, band);
    }
    return out;
}

} // namespace

QString editFormulaRefs(QStringView formula, const BandEdit &edit, QStringView editedSheet, bool onEditedSheet)
{
    if (edit.count == 0)
        return formula.toString();
    return editSheetFormula(formula, edit, editedSheet, onEditedSheet);
}

namespace {

int checkedCount(int n)
{
    if (n < 0)
        throw std::out_of_range("a negative number of rows or columns: " + std::to_string(n));
    return n;
}

} // namespace

void Sheet::insertRows(int at, int n)
{
    editBand(BandEdit{false, at, checkedCount(n)});
}

void Sheet::deleteRows(int at, int n)
{
    editBand(BandEdit{false, at, -checkedCount(n)});
}

void Sheet::insertColumns(int at, int n)
{
    editBand(BandEdit{true, at, checkedCount(n)});
}

void Sheet::deleteColumns(int at, int n)
{
    editBand(BandEdit{true, at, -checkedCount(n)});
}

void Sheet::editBand(const BandEdit &e)
{
    const int limit = e.columns ? kMaxCols : kMaxRows;
    const int n = std::abs(e.count);
    if (e.at < 0 || e.at >= limit || n > limit - e.at)
        throw std::out_of_range("rows or columns outside the sheet: " + std::to_string(e.at) + ", "
                                + std::to_string(e.count));
    if (n == 0)
        return;
    const Band band = bandOf(e);
    const bool deleting = band.deleting;

    // An insertion that would push cells or merges off the sheet is refused before anything
    // changes; the height or width of an empty row or column pushed off is dropped.
    if (!deleting) {
        auto refuse = [] { throw std::out_of_range("the insertion would push cells off the sheet"); };
        // Rows (columns) from here on would fall off; those before `at` do not move.
        const int firstLost = std::max(limit - n, e.at);
        if (e.columns) {
            for (const auto &[r, row] : rows_)
                if (!row.cells.empty() && row.cells.back().col >= firstLost)
                    refuse();
        } else {
            for (auto it = rows_.lower_bound(firstLost); it != rows_.end(); ++it)
                if (!it->second.cells.empty())
                    refuse();
        }
        for (const Range &m : merges_)
            if ((e.columns ? m.last.col : m.last.row) >= firstLost)
                refuse();
    }

    // Cells, row heights and hidden rows; column widths and hidden columns.
    if (e.columns) {
        for (auto &[r, row] : rows_) {
            auto &cells = row.cells;
            if (deleting)
                std::erase_if(cells, [&](const Cell &c) { return c.col >= e.at && c.col < e.at + n; });
            for (Cell &c : cells)
                if (c.col >= e.at)
                    c.col = *band.point(c.col);
        }
        std::map<int, Column> moved;
        for (const auto &[c, col] : columns_)
            if (const auto p = band.point(c))
                moved.emplace(*p, col);
        columns_ = std::move(moved);
    } else {
        std::map<int, Row> moved;
        for (auto &[r, row] : rows_)
            if (const auto p = band.point(r))
                moved.emplace_hint(moved.end(), *p, std::move(row));
        rows_ = std::move(moved);
        lastRow_ = rows_.end();
    }

    // Merges.
    std::vector<Range> merges;
    merges.reserve(merges_.size());
    for (Range m : merges_) {
        int &first = e.columns ? m.first.col : m.first.row;
        int &last = e.columns ? m.last.col : m.last.row;
        const auto s = band.span(first, last);
        if (!s)
            continue;
        first = s->first;
        last = s->second;
        if (!m.isSingleCell())
            merges.push_back(m);
    }
    merges_ = std::move(merges);

    // A range of this sheet kept by the model (print area, chart data, names).
    auto editRange = [&](const Range &r) -> std::optional<Range> {
        Range m = r;
        int &first = e.columns ? m.first.col : m.first.row;
        int &last = e.columns ? m.last.col : m.last.row;
        const auto s = band.span(first, last);
        if (!s)
            return std::nullopt;
        first = s->first;
        last = s->second;
        return m;
    };

    // Page set-up and view.
    if (page_.printArea)
        page_.printArea = editRange(*page_.printArea);
    if (!e.columns && page_.repeatFirstRow >= 0) {
        const auto s = band.span(page_.repeatFirstRow, std::max(page_.repeatFirstRow, page_.repeatLastRow));
        page_.repeatFirstRow = s ? s->first : -1;
        page_.repeatLastRow = s ? s->second : -1;
    }
    int &frozen = e.columns ? frozenCols_ : frozenRows_;
    if (frozen > 0) {
        if (!deleting && e.at < frozen)
            frozen = std::min(frozen + n, limit - 1);
        else if (deleting && e.at < frozen)
            frozen -= std::min(frozen, e.at + n) - e.at;
    }

    // Charts: the anchor moves with its cell (to the band's edge when the cell goes);
    // a series whose values are gone goes with them.
    for (Chart &chart : charts_) {
        int &anchor = e.columns ? chart.anchor.col : chart.anchor.row;
        const auto p = band.point(anchor);
        anchor = p ? *p : std::min(e.at, limit - 1);
        std::vector<ChartSeries> kept;
        for (ChartSeries &s : chart.series) {
            const auto values = editRange(s.values);
            if (!values)
                continue;
            s.values = *values;
            if (s.categories)
                s.categories = editRange(*s.categories);
            kept.push_back(std::move(s));
        }
        chart.series = std::move(kept);
    }
    std::erase_if(charts_, [](const Chart &c) { return c.series.empty(); });

    // Formulas of every sheet of the workbook, and the workbook's names.
    auto editFormulas = [&](Sheet &sheet) {
        const bool own = &sheet == this;
        for (auto &[r, row] : sheet.rows_)
            for (Cell &c : row.cells)
                if (c.value.isFormula())
                    c.value = Value::formula(editSheetFormula(c.value.text(), e, name_, own), c.value.result());
    };
    if (!book_) {
        editFormulas(*this);
        return;
    }
    for (int i = 0; i < book_->sheetCount(); ++i)
        editFormulas(book_->sheet(i));
    for (DefinedName &name : book_->names_) {
        if (!name.formula.isEmpty())
            name.formula = editSheetFormula(name.formula, e, name_, false);
        if (name.sheet != index_)
            continue;
        if (const auto r = editRange(name.range)) {
            name.range = *r;
        } else {
            // Nothing left to name: the name stays, as a spreadsheet keeps it, pointing nowhere.
            name.sheet = -1;
            name.formula = quoteSheetName(name_) + u'!' + kRefError;
        }
    }
}

} // namespace tabu::xlsx
