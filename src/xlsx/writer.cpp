/*
 * Turns a Workbook into an .xlsx file through the libxlsxwriter library, then checks the written
 * file before it counts as done. BookWriter walks the sheets in order: column runs, merges, row
 * settings and cells, page set-up, charts and visibility, then the defined names. It creates
 * library formats lazily per StyleId, with a separate cache for dates that lack their own number
 * format. writeInto writes into a temporary path, closes the library workbook, and only then
 * reopens the ZIP with verifyWritten. writeWorkbook commits the OutputFile and workbookBytes reads
 * a temporary file back, each only after that check has passed.
 */
#include "xlsx/writer.h"

#include "base/errors.h"
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <stdexcept>
#include <unordered_map>

namespace tabu::xlsx {

namespace {

// The longest text a cell may hold, in UTF-16 units; cellText cuts to it.
constexpr int kMaxTextLength = 32767;
// Milliseconds per day, used to turn a Moment into a spreadsheet serial number: 129600000 ms (36
// hours) becomes 1.5.
constexpr double kMsPerDay = 86'400'000.0;

// Failures name the file the user asked for (tabu::failWritingFile).
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    // Never returns. Every failure in this file goes through here so that messages name the user's
    // path and not the temporary one.
    failWritingFile(path, reason);
}

// Texts as the file keeps them: cut to the cell limit, and a literal "_xHHHH_" protected
// from being read back as an escaped character.
QByteArray cellText(const QString &text)
{
    // Nearly every text is short and free of "_x": it goes to UTF-8 as it stands.
    if (text.size() <= kMaxTextLength && !text.contains(u"_x"))
        return text.toUtf8();
    // Puts "_x005F_" (an escaped "_") before the rest of any "_xHHHH_" with four hex digits, so
    // the reader keeps the text literally. Each escape lengthens the text by 6.
    auto escape = [](const QString &t) {
        if (!t.contains(u"_x"))
            return t;
        QString out;
        out.reserve(t.size() + 16);
        for (qsizetype i = 0; i < t.size(); ++i) {
            // The pattern spans 7 characters, i..i+6, so i + 6 must lie inside the text. Non-ASCII
            // characters test as 'g', which is never a hex digit.
            if (t[i] == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && t[i + 6] == u'_') {
                bool hex = true;
                for (int k = 2; k < 6; ++k)
                    hex = hex && isxdigit(t[i + k].unicode() < 128 ? t[i + k].toLatin1() : 'g');
                if (hex) {
                    out += u"_x005F_";   // the "_" itself, escaped
                    continue;
                }
            }
            out += t[i];
        }
        return out;
    };
    // Dropping a trailing high surrogate keeps a cut from splitting a surrogate pair.
    auto cut = [](QString t, qsizetype n) {
        if (t.size() > n) {
            t.truncate(n);
            if (!t.isEmpty() && t.back().isHighSurrogate())
                t.chop(1);
        }
        return t;
    };
    // If escaping pushes the text past the limit, the original is cut by the growth and escaped
    // again. Example: 32767 characters with two escapes give 32779, growth 12. The text is cut to
    // 32755 and escaped again, and the final cut catches any remainder.
    QString s = escape(text);
    if (s.size() > kMaxTextLength)
        s = escape(cut(text, kMaxTextLength - (s.size() - text.size())));
    return cut(s, kMaxTextLength).toUtf8();
}

// Maps the model's border kinds to the library's. The trailing return covers values outside the
// enum.
uint8_t lxwBorder(Border b)
{
    switch (b) {
    case Border::None:
        return LXW_BORDER_NONE;
    case Border::Thin:
        return LXW_BORDER_THIN;
    case Border::Medium:
        return LXW_BORDER_MEDIUM;
    case Border::Thick:
        return LXW_BORDER_THICK;
    }
    return LXW_BORDER_NONE;
}

// Maps horizontal alignment. General is the library's "none", which leaves the cell's alignment
// unset.
uint8_t lxwHAlign(HAlign a)
{
    switch (a) {
    case HAlign::General:
        return LXW_ALIGN_NONE;
    case HAlign::Left:
        return LXW_ALIGN_LEFT;
    case HAlign::Center:
        return LXW_ALIGN_CENTER;
    case HAlign::Right:
        return LXW_ALIGN_RIGHT;
    case HAlign::Fill:
        return LXW_ALIGN_FILL;
    case HAlign::Justify:
        return LXW_ALIGN_JUSTIFY;
    case HAlign::CenterAcross:
        return LXW_ALIGN_CENTER_ACROSS;
    }
    return LXW_ALIGN_NONE;
}

// Maps vertical alignment. Bottom is the spreadsheet default and the fallback.
uint8_t lxwVAlign(VAlign a)
{
    switch (a) {
    case VAlign::Bottom:
        return LXW_ALIGN_VERTICAL_BOTTOM;
    case VAlign::Top:
        return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Center:
        return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::Justify:
        return LXW_ALIGN_VERTICAL_JUSTIFY;
    }
    return LXW_ALIGN_VERTICAL_BOTTOM;
}

// The writing library takes 0x000000 for "no colour"; pure black is sent as the nearest
// colour it does not mistake for that.
lxw_color_t lxwColor(uint32_t rgb)
{
    return rgb == 0 ? 0x000001 : rgb;
}

// Which default number format a date value gets when its style has none.
enum class DateKind { None, Date, DateTime, Time };

// Formats for DateKind; None yields nullptr, meaning no format is set.
const char *defaultDateFormat(DateKind k)
{
    switch (k) {
    case DateKind::Date:
        return "dd.mm.yyyy";
    case DateKind::DateTime:
        return "dd.mm.yyyy hh:mm";
    case DateKind::Time:
        return "hh:mm";
    case DateKind::None:
        break;
    }
    return nullptr;
}

// A moment on day 0 is taken as a bare time and one at midnight as a date. Anything else is a date
// with a time.
DateKind dateKindOf(Moment m)
{
    if (m.dayNumber() == 0)
        return DateKind::Time;
    return m.timeOfDay().isZero() ? DateKind::Date : DateKind::DateTime;
}

// Index of the first sheet not hidden; -1 when there are no sheets or all are hidden.
int firstVisibleSheet(const Workbook &book)
{
    for (int i = 0; i < book.sheetCount(); ++i)
        if (!book.sheet(i).isHidden())
            return i;
    return -1;
}

// Holds the library workbook for one write. The order of calls must be construction, write(), then
// close(). formats_ caches one library format per StyleId, and dateFormats_ caches formats per
// (style, DateKind).
class BookWriter {
public:
    BookWriter(const Workbook &book, const QString &finalPath, const QByteArray &tempPath)
        : book_(book), final_(finalPath)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        options.tmpdir = nullptr;
        options.use_zip64 = LXW_FALSE;
        // The library writes to tempPath, not to the final path.
        wb_ = workbook_new_opt(tempPath.constData(), &options);
        if (!wb_)
            fail(final_, QStringLiteral("недостаточно памяти"));
        // Sized by the style count now; format() grows it if a higher id turns up.
        formats_.assign(size_t(book.styleCount()), nullptr);
    }
    ~BookWriter()
    {
        // Still open after a failure: let the library release its memory; the temporary
        // file it writes is removed by its owner.
        if (wb_)
            workbook_close(wb_);
    }

    void write()
    {
        // Hidden sheets and an active index past the end fall back to the first visible sheet.
        // checkSheets has made sure one exists whenever there are sheets.
        const int firstVisible = firstVisibleSheet(book_);
        int active = book_.activeSheet();
        if (active >= book_.sheetCount() || book_.sheet(active).isHidden())
            active = firstVisible;

        for (int i = 0; i < book_.sheetCount(); ++i)
            writeSheet(book_.sheet(i), i == active, i == firstVisible);
        // Only names that point at a sheet's cells are written, as "='Sheet'!$A$1:$B$2"-style
        // formulas. Names kept as formula text, with sheet -1, are skipped.
        for (const DefinedName &n : book_.names()) {
            if (n.sheet < 0 || n.sheet >= book_.sheetCount())
                continue;
            const QString formula = u'=' + quoteSheetName(book_.sheet(n.sheet).name()) + u'!'
                                    + n.range.toA1(true);
            check(workbook_define_name(wb_, n.name.toUtf8().constData(), formula.toUtf8().constData()),
                  QStringLiteral("имя ") + n.name);
        }
    }

    void close(const QString &folder)
    {
        // errno is cleared before the call and read right after, so the cause of a file error is
        // that call's and not a later one's.
        errno = 0;
        const lxw_error e = workbook_close(wb_);
        const int err = errno;
        // Nulled before any fail() so that the destructor does not close the workbook a second
        // time.
        wb_ = nullptr;
        if (e == LXW_NO_ERROR)
            return;
        // File and ZIP failures that left an errno are reported with the system's reason about the
        // folder. Other errors give the library's own message.
        if (err != 0 && (e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE
                         || e == LXW_ERROR_READING_TMPFILE || e == LXW_ERROR_ZIP_FILE_OPERATION
                         || e == LXW_ERROR_ZIP_FILE_ADD || e == LXW_ERROR_ZIP_CLOSE))
            fail(final_, fileErrorReason(err, folder));
        fail(final_, QStringLiteral("ошибка формирования книги (%1)").arg(QString::fromUtf8(lxw_strerror(e))));
    }

private:
    // Turns a library error into a failure naming the place, such as a sheet or a cell.
    void check(lxw_error e, const QString &where)
    {
        if (e != LXW_NO_ERROR)
            fail(final_, QStringLiteral("ошибка формирования книги: %1 (%2)")
                             .arg(where, QString::fromUtf8(lxw_strerror(e))));
    }

    // Returns the library format for a style, creating it on first use. nullptr means the
    // library's default format.
    lxw_format *format(StyleId id, DateKind date = DateKind::None)
    {
        const Style &s = book_.style(id);
        // A date value whose style has no number format gets a default date format. This happens
        // even for style 0, which is why it comes before the id == 0 test.
        if (date != DateKind::None && s.numberFormat.isEmpty()) {
            // DateKind takes 1..3, so it fits in the low two bits. Style 5 with DateTime (2) gives
            // key 22.
            const uint64_t key = (uint64_t(id) << 2) | uint64_t(date);
            auto &f = dateFormats_[key];
            if (!f)
                f = makeFormat(s, defaultDateFormat(date));
            return f;
        }
        if (id == 0)
            return nullptr;
        if (id >= formats_.size())
            formats_.resize(id + 1, nullptr);
        auto &f = formats_[id];
        if (!f)
            f = makeFormat(s, nullptr);
        return f;
    }

    // Sets on a new library format only what differs from the defaults. numFormat, when given,
    // replaces the style's own number format.
    lxw_format *makeFormat(const Style &s, const char *numFormat)
    {
        lxw_format *f = workbook_add_format(wb_);
        if (!f)
            fail(final_, QStringLiteral("недостаточно памяти"));
        if (!s.fontName.isEmpty())
            format_set_font_name(f, s.fontName.toUtf8().constData());
        if (s.fontSize > 0)
            format_set_font_size(f, s.fontSize);
        if (s.bold)
            format_set_bold(f);
        if (s.italic)
            format_set_italic(f);
        if (s.underline == Underline::Single)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        else if (s.underline == Underline::Double)
            format_set_underline(f, LXW_UNDERLINE_DOUBLE);
        // A font colour of 0 is left unset. Fills instead go through lxwColor, because 0 there
        // would read as no colour.
        if (s.fontColor != kNoColor && s.fontColor != 0)
            format_set_font_color(f, s.fontColor);
        if (s.fillColor != kNoColor) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxwColor(s.fillColor));
        }
        if (s.borders.left != Border::None)
            format_set_left(f, lxwBorder(s.borders.left));
        if (s.borders.right != Border::None)
            format_set_right(f, lxwBorder(s.borders.right));
        if (s.borders.top != Border::None)
            format_set_top(f, lxwBorder(s.borders.top));
        if (s.borders.bottom != Border::None)
            format_set_bottom(f, lxwBorder(s.borders.bottom));
        if (s.halign != HAlign::General)
            format_set_align(f, lxwHAlign(s.halign));
        // Horizontal and vertical alignment share one setter; each call sets its own axis.
        if (s.valign != VAlign::Bottom)
            format_set_align(f, lxwVAlign(s.valign));
        if (s.wrap)
            format_set_text_wrap(f);
        if (s.rotation != 0)
            format_set_rotation(f, int16_t(s.rotation));
        if (s.indent != 0)
            format_set_indent(f, uint8_t(s.indent));
        if (numFormat)
            format_set_num_format(f, numFormat);
        else if (!s.numberFormat.isEmpty())
            format_set_num_format(f, s.numberFormat.toUtf8().constData());
        return f;
    }

    // Writes one sheet. Merges must come before the rows' cells, and the page, view and visibility
    // settings are applied after the cells.
    void writeSheet(const Sheet &sheet, bool active, bool firstVisible)
    {
        lxw_worksheet *ws = workbook_add_worksheet(wb_, sheet.name().toUtf8().constData());
        if (!ws)
            fail(final_, QStringLiteral("недопустимое имя листа \"%1\"").arg(sheet.name()));
        const QString where = QStringLiteral("лист \"%1\"").arg(sheet.name());

        // Column widths and hidden columns, in runs of equal settings.
        int runStart = -1;
        // The current run of columns with equal width and hidden flag. runWidth -1 means the
        // default width.
        double runWidth = -1;
        bool runHidden = false;
        // Writes columns runStart..last as one range. A run with the default width that is not
        // hidden needs no entry.
        auto flushRun = [&](int last) {
            if (runStart < 0 || (runWidth < 0 && !runHidden))
                return;
            lxw_row_col_options opt{};
            opt.hidden = runHidden ? LXW_TRUE : LXW_FALSE;
            check(worksheet_set_column_opt(ws, lxw_col_t(runStart), lxw_col_t(last),
                                           runWidth < 0 ? LXW_DEF_COL_WIDTH : runWidth, nullptr,
                                           runHidden ? &opt : nullptr),
                  where);
        };
        int prev = -2;
        // Every column is asked. Example: widths 16, 16, default, then a hidden column give the
        // runs 0..1 at width 16 and 3..3 hidden at the default width.
        for (int c = 0; c < kMaxCols; ++c) {
            const double w = sheet.columnWidth(c);
            const bool h = sheet.isColumnHidden(c);
            // A column with default settings ends any open run.
            if (w < 0 && !h) {
                if (runStart >= 0)
                    flushRun(prev);
                runStart = -1;
                continue;
            }
            if (runStart < 0 || c != prev + 1 || w != runWidth || h != runHidden) {
                if (runStart >= 0)
                    flushRun(prev);
                runStart = c;
                runWidth = w;
                runHidden = h;
            }
            prev = c;
        }
        if (runStart >= 0)
            flushRun(prev);

        // Merges first: the library fills the merged area with blanks in the top-left
        // cell's format; the cells of the model written next take precedence.
        for (const Range &m : sheet.merges()) {
            // Each merge is written with the top-left cell's format. The cells written below then
            // overwrite the top-left cell with its real value.
            lxw_format *f = format(sheet.styleId(m.first));
            check(worksheet_merge_range(ws, lxw_row_t(m.first.row), lxw_col_t(m.first.col),
                                        lxw_row_t(m.last.row), lxw_col_t(m.last.col), "", f),
                  where);
        }

        for (int r : sheet.rowNumbers()) {
            const double height = sheet.rowHeight(r);
            const bool hidden = sheet.isRowHidden(r);
            // Only rows with a set height or a hidden flag get row options. A hidden row with no
            // height keeps the default height.
            if (height >= 0 || hidden) {
                lxw_row_col_options opt{};
                // The options are passed only for hidden rows, so setting hidden unconditionally
                // here is harmless.
                opt.hidden = LXW_TRUE;
                check(worksheet_set_row_opt(ws, lxw_row_t(r), height < 0 ? LXW_DEF_ROW_HEIGHT : height,
                                            nullptr, hidden ? &opt : nullptr),
                      where);
            }
            for (const Cell &c : sheet.rowCells(r))
                writeCell(ws, r, c, where);
        }

        const PageSetup &p = sheet.pageSetup();
        if (p.orientation == Orientation::Landscape)
            worksheet_set_landscape(ws);
        // The library takes the paper code as one byte, so only 1..255 are sent. 0 leaves the
        // printer's default.
        if (p.paper > 0 && p.paper < 256)
            worksheet_set_paper(ws, uint8_t(p.paper));
        // Fitting to pages takes precedence, and the scale is written only when no fitting is
        // asked. Values are clamped to what the library accepts.
        if (p.fitWide > 0 || p.fitTall > 0)
            worksheet_fit_to_pages(ws, uint16_t(std::clamp(p.fitWide, 0, 32767)),
                                   uint16_t(std::clamp(p.fitTall, 0, 32767)));
        else if (p.scale != 100)
            worksheet_set_print_scale(ws, uint16_t(std::clamp(p.scale, 10, 400)));
        // Margins are kept in centimetres and the library takes inches: 2.54 cm becomes 1.0.
        if (p.margins != Margins())
            worksheet_set_margins(ws, p.margins.left / 2.54, p.margins.right / 2.54,
                                  p.margins.top / 2.54, p.margins.bottom / 2.54);
        if (p.centerHorizontally)
            worksheet_center_horizontally(ws);
        // A last row below the first is raised to it, so that single row repeats.
        if (p.repeatFirstRow >= 0)
            check(worksheet_repeat_rows(ws, lxw_row_t(p.repeatFirstRow),
                                        lxw_row_t(std::max(p.repeatFirstRow, p.repeatLastRow))),
                  where);
        if (p.printArea)
            check(worksheet_print_area(ws, lxw_row_t(p.printArea->first.row), lxw_col_t(p.printArea->first.col),
                                       lxw_row_t(p.printArea->last.row), lxw_col_t(p.printArea->last.col)),
                  where);
        if (sheet.frozenRows() > 0 || sheet.frozenCols() > 0)
            worksheet_freeze_panes(ws, lxw_row_t(sheet.frozenRows()), lxw_col_t(sheet.frozenCols()));
        for (const Chart &c : sheet.charts())
            writeChart(ws, sheet, c);
        if (sheet.isHidden())
            worksheet_hide(ws);
        if (active)
            worksheet_activate(ws);
        // Makes the tab bar start at the first visible sheet when sheets before it are hidden.
        if (firstVisible && sheet.index() > 0)
            worksheet_set_first_sheet(ws);
    }

    // Adds one chart of the chosen kind, anchored at a cell and scaled. A chart without series is
    // skipped.
    void writeChart(lxw_worksheet *ws, const Sheet &sheet, const Chart &c)
    {
        if (c.series.empty())
            return;
        uint8_t type = LXW_CHART_COLUMN;
        if (c.kind == ChartKind::Bar)
            type = LXW_CHART_BAR;
        else if (c.kind == ChartKind::Line)
            type = LXW_CHART_LINE;
        lxw_chart *chart = workbook_add_chart(wb_, type);
        if (!chart)
            fail(final_, QStringLiteral("не удалось создать диаграмму"));
        // References name the sheet quoted, apostrophes doubled, so that any sheet name works.
        QString sheetRef = sheet.name();
        sheetRef.replace(u'\'', QStringLiteral("''"));
        sheetRef = u'\'' + sheetRef + QStringLiteral("'!");
        for (const ChartSeries &s : c.series) {
            // Ranges are absolute ("$A$1:$A$9") and qualified with the quoted sheet name.
            // Categories are optional and passed as nullptr when absent.
            const QByteArray values = (u'=' + sheetRef + s.values.toA1(true)).toUtf8();
            const QByteArray cats = s.categories ? (u'=' + sheetRef + s.categories->toA1(true)).toUtf8() : QByteArray();
            lxw_chart_series *series =
                chart_add_series(chart, s.categories ? cats.constData() : nullptr, values.constData());
            if (!series)
                fail(final_, QStringLiteral("не удалось добавить ряд диаграммы"));
            if (!s.name.isEmpty())
                chart_series_set_name(series, s.name.toUtf8().constData());
        }
        if (!c.title.isEmpty())
            chart_title_set_name(chart, c.title.toUtf8().constData());
        lxw_chart_options opt{};
        opt.x_scale = c.widthScale;
        opt.y_scale = c.heightScale;
        check(worksheet_insert_chart_opt(ws, lxw_row_t(c.anchor.row), lxw_col_t(c.anchor.col), chart, &opt),
              QStringLiteral("диаграмма"));
    }

    // Writes one cell by its value type, with the format of its style. Any library error names the
    // sheet and the cell in A1 form.
    void writeCell(lxw_worksheet *ws, int r, const Cell &c, const QString &where)
    {
        const auto row = lxw_row_t(r);
        const auto col = lxw_col_t(c.col);
        const Value &v = c.value;
        lxw_error e = LXW_NO_ERROR;
        switch (v.type()) {
        case Value::Type::Empty:
            // An empty cell is written only to carry a style; an empty unstyled cell is left out.
            if (c.style != 0)
                e = worksheet_write_blank(ws, row, col, format(c.style));
            break;
        case Value::Type::Text:
            e = worksheet_write_string(ws, row, col, cellText(v.text()).constData(), format(c.style));
            break;
        case Value::Type::Number:
            e = worksheet_write_number(ws, row, col, v.number(), format(c.style));
            break;
        case Value::Type::Bool:
            e = worksheet_write_boolean(ws, row, col, v.boolean() ? 1 : 0, format(c.style));
            break;
        case Value::Type::DateTime:
            // Dates and times are stored as a day count with a date format. DateKind picks a
            // default format when the style has none.
            e = worksheet_write_number(ws, row, col, double(v.moment().msecs()) / kMsPerDay,
                                       format(c.style, dateKindOf(v.moment())));
            break;
        case Value::Type::Error:
            // An error value goes in as a formula of its own text, with that text as the cached
            // result.
            e = worksheet_write_formula_str(ws, row, col, v.text().toUtf8().constData(), format(c.style),
                                            v.text().toUtf8().constData());
            break;
        case Value::Type::Formula: {
            const QByteArray f = v.text().toUtf8();
            const Value res = v.result();
            // The formula's cached result decides how it is stored: text and errors as strings,
            // dates as day counts with a date format, and everything else as a number.
            switch (res.type()) {
            case Value::Type::Text:
            case Value::Type::Error:
                e = worksheet_write_formula_str(ws, row, col, f.constData(), format(c.style),
                                                cellText(res.text()).constData());
                break;
            case Value::Type::DateTime:
                e = worksheet_write_formula_num(ws, row, col, f.constData(),
                                                format(c.style, dateKindOf(res.moment())),
                                                double(res.moment().msecs()) / kMsPerDay);
                break;
            default:
                e = worksheet_write_formula_num(ws, row, col, f.constData(), format(c.style), res.number());
                break;
            }
            break;
        }
        }
        if (e != LXW_NO_ERROR)
            check(e, where + u' ' + CellRef(r, c.col).toA1());
    }

    const Workbook &book_;
    QString final_;
    lxw_workbook *wb_ = nullptr;
    std::vector<lxw_format *> formats_;
    std::unordered_map<uint64_t, lxw_format *> dateFormats_;
};

// True when an XML part ends with the closing tag of its root element: a part cut short
// ends anywhere else.
bool xmlPartComplete(const QByteArray &head, const QByteArray &tail)
{
    // Skips "<?...?>" and "<!...>" declarations to find the root element's opening "<".
    qsizetype i = 0;
    while ((i = head.indexOf('<', i)) >= 0 && i + 1 < head.size() && (head[i + 1] == '?' || head[i + 1] == '!'))
        ++i;
    if (i < 0)
        return false;
    qsizetype e = i + 1;
    // The root's name ends at whitespace, ">" or "/". For "<Types xmlns=...>" it is "Types", and
    // the tail must end with "</Types>".
    while (e < head.size() && !QChar::isSpace(uchar(head[e])) && head[e] != '>' && head[e] != '/')
        ++e;
    const QByteArray root = head.mid(i + 1, e - i - 1);
    const QByteArray end = tail.trimmed();
    if (root.isEmpty())
        return false;
    if (end.endsWith("</" + root + ">"))
        return true;
    // A root element with no content: "<root .../>" closes the document.
    const qsizetype close = head.indexOf('>', e);
    // For a root that closes itself, the last 16 bytes of its opening tag (up to "/>") must match
    // the end of the part.
    return close > 0 && head[close - 1] == '/' && end.endsWith(head.left(close + 1).trimmed().right(16));
}

// The writing library does not notice every failed write: a full disk, for its own
// temporary files or for the output, can leave a cut-off sheet inside a file it reports
// as written. So before the file takes its final name it is read back: the container must
// open with its directory agreeing with every entry, every entry must unpack with a good
// checksum, and every XML part must end with its root element closed.
void verifyWritten(const QByteArray &tempPath, const QString &finalPath)
{
    int code = 0;
    // ZIP_CHECKCONS makes the open fail when the central directory disagrees with the entries. A
    // file without xl/workbook.xml fails at once.
    zip_t *za = zip_open(tempPath.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    bool ok = za && zip_name_locate(za, "xl/workbook.xml", 0) >= 0;
    const zip_int64_t n = ok ? zip_get_num_entries(za, 0) : 0;
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        const char *name = zip_get_name(za, zip_uint64_t(i), 0);
        zip_file_t *zf = name ? zip_fopen_index(za, zip_uint64_t(i), 0) : nullptr;
        if (!zf) {
            ok = false;
            break;
        }
        QByteArray head, tail;
        zip_int64_t got = 0;
        // Reading each entry in full checks its checksum. Only the first bytes (at least 512) and
        // the last 128 bytes are kept, for the XML test.
        while ((got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()))) > 0) {
            if (head.size() < 512)
                head += QByteArray(buf.constData(), std::min<qsizetype>(got, 512));
            tail = (tail + QByteArray(buf.constData(), got)).right(128);
        }
        // zip_fread returns 0 at the end and a negative number on a read or checksum error.
        ok = got == 0;
        zip_fclose(zf);
        const QByteArray nm(name);
        if (ok && (nm.endsWith(".xml") || nm.endsWith(".rels")))
            ok = xmlPartComplete(head, tail);
    }
    // Closes the archive for reading and writes nothing back to it.
    if (za)
        zip_discard(za);
    if (!ok)
        fail(finalPath, QStringLiteral("файл записан не полностью (возможно, на диске недостаточно места)"));
}

} // namespace

namespace {

// Sheets exist but all are hidden: there would be no sheet to show when the file opens.
void checkSheets(const Workbook &book)
{
    if (book.sheetCount() > 0 && firstVisibleSheet(book) < 0)
        throw std::invalid_argument("a workbook needs a visible sheet");
}

// Lays the workbook out into the file `tempPath` and checks what was written; messages
// name `finalPath`.
void writeInto(const Workbook &book, const QByteArray &tempPath, const QString &finalPath, const QString &folder)
{
    {
        // The writer lives in its own block so that its destructor has run before verifyWritten
        // reads the file.
        BookWriter writer(book, finalPath, tempPath);
        writer.write();
        writer.close(folder);
    }
    verifyWritten(tempPath, finalPath);
}

} // namespace

// Checks the sheets, writes into the OutputFile's temporary path, and verifies the result.
// commit() is reached only when all of that succeeded; any failure throws before it.
void writeWorkbook(const Workbook &book, const QString &path, const OutputFileOptions &options)
{
    checkSheets(book);
    OutputFile out(path, options);
    writeInto(book, out.temporaryPath(), out.path(), QFileInfo(out.path()).absolutePath());
    out.commit();
}

// The same write, returned as bytes. The file goes into a QTemporaryFile, which removes it on
// destruction, and errors name "книга.xlsx".
QByteArray workbookBytes(const Workbook &book)
{
    checkSheets(book);
    const QString name = QStringLiteral("книга.xlsx");
    QTemporaryFile tmp(QDir(QDir::tempPath()).filePath(QStringLiteral("tabulon-XXXXXX.xlsx")));
    if (!tmp.open())
        fail(name, tmp.errorString());
    // The temporary file is opened only to reserve a unique name. The library then writes to that
    // path, and the result is read back through a second handle.
    const QByteArray path = QFile::encodeName(tmp.fileName());
    writeInto(book, path, name, QDir::tempPath());
    QFile back(tmp.fileName());
    if (!back.open(QIODevice::ReadOnly))
        fail(name, back.errorString());
    return back.readAll();
}

} // namespace tabu::xlsx
