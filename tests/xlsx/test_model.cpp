/*
 * Checks the workbook model through its public calls: A1 references, moving relative references in
 * copied formulas, storing equal styles once and refusing invalid ones, how a value and a style
 * share a cell, merge rules, repeating and copying a template block, and the naming rules for
 * sheets and defined names. The TemplateBlock fixture builds one formatted row with a formula and
 * a merge, which three tests then repeat or copy. Each test starts from a fresh Workbook.
 */
#include "xlsx/workbook.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::xlsx;
using namespace Qt::Literals::StringLiterals;

TEST(XlsxRefs, A1ReferencesParseAndPrint)
{
    // Rows and columns are zero-based. AJ is column 1×26 + 10 = 36, index 35. XFD is 24×676 + 6×26
    // + 4 = 16384, index 16383, the last column; row 1048576 is the last row.
    struct Case { const char16_t *a1; int row, col; };
    const Case good[] = {
        {u"A1", 0, 0}, {u"AJ1", 0, 35}, {u"b7", 6, 1}, {u"$B$7", 6, 1},
        {u"Z10", 9, 25}, {u"AA1", 0, 26}, {u"ZZ3", 2, 701}, {u"XFD1048576", 1'048'575, 16'383},
    };
    for (const auto &c : good) {
        const auto r = CellRef::parse(QStringView(c.a1));
        ASSERT_TRUE(r) << QString::fromUtf16(c.a1).toStdString();
        EXPECT_EQ(*r, CellRef(c.row, c.col));
        // b7 and $B$7 both equal CellRef(6, 1), so a CellRef keeps neither case nor $ markers.
        // toA1 must print something that parses back to the same cell.
        EXPECT_EQ(CellRef::parse(r->toA1()), r);
    }
    // XFE1 is one column past XFD, and A1048577 is one row past the last row.
    for (const char16_t *bad : {u"", u"A0", u"A", u"7", u"1A", u"XFE1", u"A1048577", u"A1B", u"$$A1", u"A-1"})
        EXPECT_FALSE(CellRef::parse(QStringView(bad))) << QString::fromUtf16(bad).toStdString();

    EXPECT_EQ(Range("F6:A6"), Range(5, 0, 5, 5)); // corners put in order
    EXPECT_EQ(Range("A6:F6").toA1(true), u"$A$6:$F$6"_s);
    EXPECT_EQ(Range("C3").toA1(), u"C3"_s);
    // A trailing colon with no second corner throws; it is not read as a single cell.
    EXPECT_THROW(Range("A6:"), std::invalid_argument);
    EXPECT_EQ(columnName(16'383), u"XFD"_s);
}

TEST(XlsxRefs, CopiedFormulasMoveTheirRelativeReferences)
{
    struct Case { QString in; int dr, dc; QString out; };
    // dr and dc are the row and column offsets of the copy. In B$2 only the column moves, in $C3
    // only the row, and $D$4 stays put.
    const Case cases[] = {
        {u"A1+B$2+$C3+$D$4"_s, 2, 1, u"B3+C$2+$C5+$D$4"_s},
        {u"SUM(C6:E6)*2"_s, 3, 0, u"SUM(C9:E9)*2"_s},
        // Text in quotes, quoted sheet names, function names and numbers stay.
        {uR"("A1"&A1&"""B2""")"_s, 1, 0, uR"("A1"&A2&"""B2""")"_s},
        {u"'Лист A1'!A1+Form!B2"_s, 1, 1, u"'Лист A1'!B2+Form!C3"_s},
        {u"LOG10(A1)+1.5E3+ROUND(A1,2)"_s, 1, 0, u"LOG10(A2)+1.5E3+ROUND(A2,2)"_s},
        {u"Итог1*A1"_s, 1, 0, u"Итог1*A2"_s},
        // Pushed off the sheet.
        {u"A1+B5"_s, -2, 0, u"#REF!+B3"_s},
    };
    // For "A1+B5" moved up 2 rows: A1's row 0 becomes -2, off the sheet, so it turns into #REF!,
    // while B5's row 4 becomes 2, giving B3.
    for (const auto &c : cases)
        EXPECT_EQ(shiftFormula(c.in, c.dr, c.dc), c.out) << c.in.toStdString();
}

TEST(XlsxModel, StylesAreKeptOnceAndValidated)
{
    Workbook book;
    const Style a = Style().setFont(u"Arial"_s, 10).setBold().setBorders(Border::Thin);
    Style b = a;
    // Equal styles get one id, so a copy is not stored twice; changing one border makes b a new
    // style.
    EXPECT_EQ(book.styleId(a), book.styleId(b));
    b.borders.bottom = Border::Medium;
    EXPECT_NE(book.styleId(a), book.styleId(b));
    // The default style has id 0, so the count of 3 is the default, a and b.
    EXPECT_EQ(book.styleId(Style()), 0u);
    EXPECT_EQ(book.styleCount(), 3);
    EXPECT_EQ(book.style(book.styleId(b)), b);

    // Each of these breaks a limit: font size, rotation, indent, a fill of 0x1000000 (one past
    // 0xFFFFFF) and a 70-character number format. The unchanged count shows that a refused style
    // is never stored.
    for (auto bad : {Style().setFontSize(500), Style().setRotation(100), Style().setIndent(16),
                     Style().setFill(0x1000000), Style().setNumberFormat(QString(70, u'ж'))})
        EXPECT_THROW(book.styleId(bad), std::invalid_argument);
    EXPECT_EQ(book.styleCount(), 3);

    // Old layouts name fills by palette index: days off 35, holidays 38.
    EXPECT_EQ(paletteColor(35), 0xCCFFCCu);
    EXPECT_EQ(paletteColor(38), 0xFF99CCu);
    EXPECT_EQ(paletteColor(57), kNoColor);
}

TEST(XlsxModel, ValuesKeepTheCellStyleUnlessGivenOne)
{
    Workbook book;
    Sheet &s = book.addSheet(u"Лист1"_s);
    const Style framed = Style().setBorders(Border::Thin);
    // setStyle alone makes a styled empty cell. A later set without a style keeps that style.
    s.setStyle("B2", framed);
    s.set("B2", u"Мар'яна"_s);
    EXPECT_EQ(s.value("B2").text(), u"Мар'яна"_s);
    EXPECT_EQ(s.style("B2"), framed);
    // Passing a Style, even the default one, replaces the cell's style.
    s.set("B2", 2.5, Style());
    EXPECT_EQ(s.style("B2"), Style());
    // An empty, unstyled cell is no cell at all.
    s.set("B2", Value());
    EXPECT_TRUE(s.rowCells(1).empty());
    EXPECT_FALSE(s.usedRange());

    // Starts at zero-based row 3, column 1, that is B4. The four values fill B4:E4, and the date
    // lands at (3, 4), E4.
    s.setRow(3, 1, {u"a"_s, 2, true, Moment::date(2024, 3, 5)});
    EXPECT_EQ(s.value(3, 4).moment(), Moment::date(2024, 3, 5));
    EXPECT_EQ(*s.usedRange(), Range("B4:E4"));
    // kMaxRows is one past the last zero-based row, so writing there is out of range.
    EXPECT_THROW(s.set(kMaxRows, 0, 1), std::out_of_range);

    EXPECT_EQ(Value(std::nan("")).type(), Value::Type::Error);
    // A leading '=' is dropped from the formula text; the second argument is the cached result.
    EXPECT_EQ(Value::formula(u"=A1*2"_s, 4).text(), u"A1*2"_s);
    EXPECT_EQ(Value::formula(u"A1*2"_s, 4).result(), Value(4));
}

TEST(XlsxModel, MergesMayNotOverlap)
{
    Workbook book;
    Sheet &s = book.addSheet(u"S"_s);
    // C2:D3 shares C2 with A1:C2, and the single cell E5 is no merge, so both throw. D1:D2 only
    // borders A1:C2 and is accepted.
    s.merge("A1:C2");
    EXPECT_THROW(s.merge("C2:D3"), std::invalid_argument);
    EXPECT_THROW(s.merge("E5"), std::invalid_argument);
    s.merge("D1:D2");
    // mergeAt finds the merge that covers any of its cells, not only the top-left one.
    EXPECT_EQ(s.mergeAt("B2"), Range("A1:C2"));
    EXPECT_FALSE(s.mergeAt("E1"));
}

// A template block: formats, a formula and a merge, repeated as a report repeats its row.
class TemplateBlock : public ::testing::Test {
protected:
    // Runs after the members below are built, so the styles are ready. Row index 5 (row 6) gets
    // values in A6:C6 and styles in A6:D6: D6 is styled but empty and is merged with E6. The
    // footer at A20 lies outside the block.
    void SetUp() override
    {
        s.setRow(5, 0, std::vector<Value>{Value(), Value(), Value::formula(u"A6*B6"_s, 0)},
                 std::vector<Style>{dateStyle, textStyle, numStyle, textStyle});
        s.merge("D6:E6");
        s.setRowHeight(5, 30);
        s.set("A20", u"footer"_s);
    }
    Workbook book;
    // Members are built in declaration order, so book exists before this reference into it.
    Sheet &s = book.addSheet(u"Протокол"_s);
    const Style dateStyle = Style().setBorders(Border::Thin).setNumberFormat(u"dd.mm.yy hh:mm"_s);
    const Style textStyle = Style().setBorders(Border::Thin).setWrap();
    const Style numStyle = Style().setBold().setNumberFormat(u"0.00"_s);
};

TEST_F(TemplateBlock, RepeatingZeroOrOneTimesLeavesTheTemplate)
{
    // Both passes run on the same sheet. With n at 0 or 1 nothing changes, so content stays only
    // in rows 6 and 20, with one merge.
    for (int n : {0, 1}) {
        s.repeatDown("A6:E6", n);
        EXPECT_EQ(s.rowNumbers(), (std::vector<int>{5, 19}));
        EXPECT_EQ(s.merges().size(), 1u);
        EXPECT_EQ(s.style("A6"), dateStyle);
    }
}

TEST_F(TemplateBlock, RepeatingCopiesFormatsFormulasAndMergesDown)
{
    // Four copies fill rows 6 to 9 (indexes 5 to 8). They overwrite the rows below rather than
    // inserting, since the footer stays at A20.
    s.repeatDown("A6:E6", 4);
    for (int r = 5; r < 9; ++r) {
        EXPECT_EQ(s.style(CellRef(r, 0)), dateStyle) << r;
        EXPECT_EQ(s.style(CellRef(r, 3)), textStyle) << r;
        // Each formula moves with its row: at index 7 (row 8) it reads A8*B8.
        EXPECT_EQ(s.value(r, 2).text(), u"A%1*B%1"_s.arg(r + 1)) << r;
        EXPECT_TRUE(s.mergeAt(CellRef(r, 4))) << r;
        EXPECT_EQ(s.rowHeight(r), r == 5 ? 30 : -1) << "heights stay unless asked for";
    }
    EXPECT_TRUE(s.rowCells(9).empty());
    EXPECT_EQ(s.value("A20").text(), u"footer"_s);

    // Values written afterwards keep the copied formats.
    s.setRow(7, 0, {Moment::dateTime(2024, 3, 5, 8, 30), u"Вход"_s});
    EXPECT_EQ(s.style("A8"), dateStyle);

    // Repeating over the copies again replaces them rather than stacking merges.
    s.repeatDown("A6:E6", 4);
    // Rows 7 to 9 are rewritten, so there are 4 merges, not 7, and the value put in A8 is gone.
    EXPECT_EQ(s.merges().size(), 4u);
    EXPECT_TRUE(s.value("A8").isEmpty());
}

TEST_F(TemplateBlock, CopiesBlocksFromAnotherSheetAndRefusesToCutMerges)
{
    Sheet &tab = book.addSheet(u"Tab"_s);
    tab.set("A18", u"old"_s, textStyle);
    tab.set("F17", u"right of the block"_s);
    // Two copies start at A17, so source row 6 moves by 11 and then 12 rows; in the second copy,
    // C6's A6*B6 becomes A18*B18.
    tab.copyRange(s, "A6:E6", "A17", 2, CopyAll);
    EXPECT_EQ(tab.value("C18").text(), u"A18*B18"_s);
    // CopyAll clears A18's old value and replaces its style. F17 lies outside the five copied
    // columns and stays.
    EXPECT_TRUE(tab.value("A18").isEmpty());
    EXPECT_EQ(tab.style("A18"), dateStyle);
    EXPECT_EQ(tab.value("F17").text(), u"right of the block"_s);
    // Index 17 is row 18, the second copy, which also takes the source row's height.
    EXPECT_EQ(tab.rowHeight(17), 30);
    EXPECT_EQ(tab.merges(), (std::vector<Range>{Range("D17:E17"), Range("D18:E18")}));

    // Values only: the destination keeps its formats.
    tab.setStyle("A30", numStyle);
    // CopyValues writes the formula and its cached 0 but leaves A30's style as set just before.
    tab.copyRange(s, "C6", "A30", 1, CopyValues);
    EXPECT_EQ(tab.style("A30"), numStyle);
    // Two columns left of A: the references fall off the sheet.
    EXPECT_EQ(tab.value("A30"), Value::formula(u"#REF!*#REF!"_s, 0));

    tab.merge("B40:C40");
    // B40 is inside the merge B40:C40, and one copied column would cut it, so the copy is refused.
    EXPECT_THROW(tab.copyRange(s, "A6:A6", "B40"), std::invalid_argument);
}

TEST(XlsxModel, SheetAndDefinedNamesFollowTheSpreadsheetRules)
{
    Workbook book;
    Sheet &s = book.addSheet(u"Мар'яна"_s);
    // Refused: empty names, names containing : / [ ], a leading quote, 32 characters, and a name
    // equal to an existing one in other case; safeSheetName below shows 31 is the limit.
    for (const QString &bad : {u""_s, u"a:b"_s, u"a/b"_s, u"[x]"_s, u"'x"_s, QString(32, u'л'), u"МАР'ЯНА"_s})
        EXPECT_THROW(book.addSheet(bad), std::invalid_argument) << bad.toStdString();
    EXPECT_EQ(book.findSheet(u"мар'яна"), &s);

    // XFE1 is past the last column, so it is no cell reference and may be a name; a dot inside a
    // name is allowed.
    for (const QString &good : {u"Period"_s, u"_created"_s, u"Итог.Всего"_s, u"XFE1"_s})
        EXPECT_NO_THROW(book.defineName(good, s, "A1")) << good.toStdString();
    // A1, r1c1 and R read as references, 1st starts with a digit, two words has a space, and
    // PERIOD repeats Period in other case.
    for (const QString &bad : {u"A1"_s, u"r1c1"_s, u"R"_s, u"1st"_s, u"two words"_s, u"PERIOD"_s})
        EXPECT_THROW(book.defineName(bad, s, "A1"), std::invalid_argument) << bad.toStdString();
    Workbook other;
    // A sheet of another workbook cannot be the target of a name.
    EXPECT_THROW(other.defineName(u"X"_s, s, "A1"), std::invalid_argument);

    s.set("A1", u"значение"_s);
    // Lookup ignores case and reads the cell's current value, which was set after the name was
    // defined. An unknown name gives an empty value.
    EXPECT_EQ(book.namedValue(u"period").text(), u"значение"_s);
    EXPECT_TRUE(book.namedValue(u"nothing").isEmpty());

    // Outer spaces and quotes are stripped, and each of : / [ ] becomes '_'. A name left empty
    // becomes "Лист", and 40 characters are cut to 31.
    EXPECT_EQ(safeSheetName(u"  'Отдел: сбыт/склад [1]' "_s), u"Отдел_ сбыт_склад _1_"_s);
    EXPECT_EQ(safeSheetName(u"\t''"_s), u"Лист"_s);
    EXPECT_EQ(safeSheetName(QString(40, u'ж')).size(), 31);
}
