// Inserting and deleting rows and columns: references in formulas, merges, and a whole
// sheet written and read back after the edit.
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tabu;
using namespace tabu::xlsx;
using namespace Qt::Literals::StringLiterals;

namespace {

// Rows and columns are counted from 0 in the edits: insertRows(2, 2) puts two empty rows
// before row 3 of the spreadsheet.
constexpr BandEdit insRows(int at, int n) { return {false, at, n}; }
constexpr BandEdit delRows(int at, int n) { return {false, at, -n}; }
constexpr BandEdit insCols(int at, int n) { return {true, at, n}; }
constexpr BandEdit delCols(int at, int n) { return {true, at, -n}; }

void apply(Sheet &s, const BandEdit &e)
{
    if (e.columns)
        e.count > 0 ? s.insertColumns(e.at, e.count) : s.deleteColumns(e.at, -e.count);
    else
        e.count > 0 ? s.insertRows(e.at, e.count) : s.deleteRows(e.at, -e.count);
}

Workbook writtenAndRead(const Workbook &book)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"книга.xlsx"_s);
    writeWorkbook(book, path);
    return readWorkbook(path);
}

std::string edited(const char *formula, const BandEdit &e, bool onEditedSheet = true)
{
    return editFormulaRefs(QString::fromUtf8(formula), e, u"Табель", onEditedSheet).toStdString();
}

} // namespace

// The edited sheet is "Табель"; formulas stand on it unless the case says otherwise.
TEST(XlsxRowsColumns, FormulaReferencesMoveAsInASpreadsheet)
{
    struct Case {
        const char *formula;
        BandEdit edit;
        const char *expected;
        bool onEditedSheet = true;
    };
    const Case cases[] = {
        // Two rows inserted before row 3.
        {"A1+A2", insRows(2, 2), "A1+A2"},
        {"A3*$B$3+C$4", insRows(2, 2), "A5*$B$5+C$6"},
        {"SUM(A1:A3)", insRows(2, 2), "SUM(A1:A5)"},          // crosses the insertion point: grows
        {"SUM(A2:B2)", insRows(2, 2), "SUM(A2:B2)"},          // ends just above it: stays
        {"SUM(A3:B4)", insRows(2, 2), "SUM(A5:B6)"},
        {"SUM(A:A)+SUM(2:3)", insRows(2, 2), "SUM(A:A)+SUM(2:5)"},
        {"IF(A3>0,\"A3\",'Табель'!A3)", insRows(2, 2), "IF(A5>0,\"A3\",'Табель'!A5)"},
        {"ТАБЕЛЬ!B3+Прочее!B3", insRows(2, 2), "ТАБЕЛЬ!B5+Прочее!B3"},
        {"SUM(Прочее!A1:A4)+A4", insRows(2, 2), "SUM(Прочее!A1:A4)+A6"},
        {"'Лист ''2'''!A3+[1]Табель!A3+Прочее:Табель!A3", insRows(2, 2), "'Лист ''2'''!A3+[1]Табель!A3+Прочее:Табель!A3"},
        {"LOG10(A3)+ROUND(Rate,2)+1E3", insRows(2, 2), "LOG10(A5)+ROUND(Rate,2)+1E3"},
        {"A3+Табель!A3", insRows(2, 2), "A3+Табель!A5", false},   // a formula on another sheet
        {"A1048576+SUM(A1:A1048576)", insRows(0, 1), "#REF!+SUM(A2:A1048576)"},
        // Rows 3 and 4 deleted.
        {"A2+A3+A4+A5+$A$6", delRows(2, 2), "A2+#REF!+#REF!+A3+$A$4"},
        {"SUM(A1:A4)+SUM(A3:A6)+SUM(A3:B4)", delRows(2, 2), "SUM(A1:A2)+SUM(A3:A4)+SUM(#REF!)"},
        {"SUM(A6:A1)", delRows(2, 2), "SUM(A4:A1)"},
        {"SUM(3:4)+SUM(1:10)+SUM(B:B)", delRows(2, 2), "SUM(#REF!)+SUM(1:8)+SUM(B:B)"},
        {"Табель!A4+Прочее!A4", delRows(2, 2), "Табель!#REF!+Прочее!A4"},
        // One column inserted before B.
        {"A1+B1+$C$2+SUM(A1:B2)", insCols(1, 1), "A1+C1+$D$2+SUM(A1:C2)"},
        {"SUM(B:C)+SUM(1:1)", insCols(1, 1), "SUM(C:D)+SUM(1:1)"},
        // Column B deleted.
        {"A1+B1+C1+SUM(A1:C1)", delCols(1, 1), "A1+#REF!+B1+SUM(A1:B1)"},
        {"SUM(B:B)+SUM(B1:B9)+SUM(C:D)", delCols(1, 1), "SUM(#REF!)+SUM(#REF!)+SUM(B:C)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(edited(c.formula, c.edit, c.onEditedSheet), c.expected) << c.formula;
}

// Each case: the merges of a sheet, an edit, the merges written and read back.
TEST(XlsxRowsColumns, MergesGrowMoveShrinkOrGo)
{
    struct Case {
        const char *what;
        BandEdit edit;
        std::vector<Range> before;
        std::vector<Range> after;
    };
    const std::vector<Case> cases = {
        {"rows inserted before row 3", insRows(2, 2),
         {"A1:B2", "C2:D4", "E3:F4"},
         {"A1:B2", "C2:D6", "E5:F6"}},
        {"rows 3 and 4 deleted", delRows(2, 2),
         {"A1:B2", "C3:D4", "E2:F5", "G4:G6", "H3:H5", "I3:J5"},
         {"A1:B2", "E2:F3", "G3:G4", "I3:J3"}},
        {"a column inserted before B", insCols(1, 1),
         {"A1:A2", "A3:B3", "B4:C4", "D5:E5"},
         {"A1:A2", "A3:C3", "C4:D4", "E5:F5"}},
        {"columns B and C deleted", delCols(1, 2),
         {"A1:A2", "B3:C3", "A4:D4", "C5:E5", "C6:D6"},
         {"A1:A2", "A4:B4", "B5:C5"}},
    };
    for (const Case &c : cases) {
        Workbook book;
        Sheet &s = book.addSheet(u"Табель"_s);
        s.set("A1", 1);
        for (const Range &m : c.before)
            s.merge(m);
        apply(s, c.edit);
        const Workbook back = writtenAndRead(book);
        std::vector<Range> merges = back.sheet(0).merges();
        std::sort(merges.begin(), merges.end());
        EXPECT_EQ(merges, c.after) << c.what;
    }
}

// A laid-out sheet: values, styles, heights, widths, hidden rows and columns, a formula on
// it and one on another sheet, a name, the print area, the rows printed on every page and
// the frozen panes, all where they should be after rows and then a column are edited.
TEST(XlsxRowsColumns, EverythingOnTheSheetMovesWithItsCells)
{
    Workbook book;
    Sheet &s = book.addSheet(u"Табель"_s);
    Sheet &other = book.addSheet(u"Итоги"_s);
    const Style bold = Style().setBold();
    const Style framed = Style().setBorders(Border::Thin);
    s.set("A1", u"Шапка"_s, bold);
    s.setRow(3, 0, {u"Иванов"_s, 8, 4}, {framed, framed, framed});     // row 4
    s.setRow(4, 0, {u"Петров"_s, 7, 3}, {framed, framed, framed});     // row 5
    s.set("E6", Value::formula(u"SUM(B4:B5)+SUM(C4:C5)"_s, 22));
    s.setRowHeight(3, 30);
    s.setRowHidden(4);
    s.setColumnWidth(2, 14);
    s.setColumnHidden(3, 3);
    s.pageSetup().repeatFirstRow = 0;
    s.pageSetup().repeatLastRow = 1;
    s.pageSetup().printArea = Range("A1:D6");
    s.freeze(3, 1);
    book.defineName(u"Люди"_s, s, "A4:C5");
    other.set("A1", Value::formula(u"Табель!E6+Табель!C5+B5"_s, 0));

    s.insertRows(2, 3);        // three rows before row 3: the table starts at row 7
    s.deleteRows(7, 1);        // Петров's row (now row 8) goes
    s.deleteColumns(1, 1);     // column B goes

    // The reader brings back number formats only: the styles are checked in the model.
    EXPECT_EQ(s.style("A1"), bold);
    EXPECT_EQ(s.style("B7"), framed);
    EXPECT_EQ(s.style("C7"), Style());

    const Workbook back = writtenAndRead(book);
    const Sheet &t = back.sheet(0);
    EXPECT_EQ(t.value("A1").text(), u"Шапка"_s);
    EXPECT_EQ(t.value("A7").text(), u"Иванов"_s);
    EXPECT_EQ(t.value("B7").number(), 4);
    EXPECT_TRUE(t.value("A4").isEmpty());
    EXPECT_TRUE(t.value("A8").isEmpty()) << "the second person's row was deleted";
    EXPECT_EQ(t.value("D8").text(), u"SUM(#REF!)+SUM(B7:B7)"_s);
    EXPECT_DOUBLE_EQ(t.rowHeight(6), 30);
    EXPECT_FALSE(t.isRowHidden(7)) << "the hidden row was the deleted one";
    EXPECT_DOUBLE_EQ(t.columnWidth(1), 14);
    EXPECT_TRUE(t.isColumnHidden(2));
    EXPECT_FALSE(t.isColumnHidden(3));
    EXPECT_EQ(t.pageSetup().repeatFirstRow, 0);
    EXPECT_EQ(t.pageSetup().repeatLastRow, 1);
    EXPECT_EQ(t.pageSetup().printArea, Range("A1:C8"));
    EXPECT_EQ(t.frozenRows(), 6);
    EXPECT_EQ(t.frozenCols(), 1);
    const DefinedName *people = back.findName(u"Люди");
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(people->sheet, 0);
    EXPECT_EQ(people->range, Range("A7:B7"));
    EXPECT_EQ(back.sheet(1).value("A1").text(), u"Табель!D8+Табель!#REF!+B5"_s);
}

TEST(XlsxRowsColumns, RefusesWhatWouldLeaveTheSheet)
{
    Workbook book;
    Sheet &s = book.addSheet(u"Табель"_s);
    s.set(kMaxRows - 1, 0, u"последняя"_s);
    s.set(0, kMaxCols - 2, 1);
    EXPECT_THROW(s.insertRows(5, 1), std::out_of_range);
    EXPECT_THROW(s.insertColumns(0, 2), std::out_of_range);
    EXPECT_EQ(s.value(kMaxRows - 1, 0).text(), u"последняя"_s) << "a refused insertion changes nothing";
    EXPECT_EQ(s.value(0, kMaxCols - 2).number(), 1);
    for (auto [at, n] : {std::pair{-1, 1}, std::pair{kMaxRows, 1}, std::pair{0, -1}, std::pair{kMaxRows - 1, 2}})
        EXPECT_THROW(s.deleteRows(at, n), std::out_of_range) << at << " " << n;
    EXPECT_THROW(s.insertRows(0, -1), std::out_of_range);
    // What lies before the insertion point stays, so an insertion behind every cell is fine.
    s.insertColumns(kMaxCols - 1, 1);
    EXPECT_EQ(s.value(0, kMaxCols - 2).number(), 1);
    s.deleteRows(kMaxRows - 1, 1);
    s.insertRows(0, 1);
    EXPECT_EQ(s.value(1, kMaxCols - 2).number(), 1);

    Sheet &m = book.addSheet(u"Объединения"_s);
    m.merge(Range(0, 100, 1, 101));
    m.setColumnHidden(kMaxCols - 1, kMaxCols - 1);
    m.setRowHeight(kMaxRows - 1, 20);
    EXPECT_THROW(m.insertColumns(50, kMaxCols - 101), std::out_of_range);
    m.insertColumns(50, kMaxCols - 102);
    EXPECT_EQ(m.merges(), std::vector<Range>{Range(0, kMaxCols - 2, 1, kMaxCols - 1)});
    EXPECT_FALSE(m.isColumnHidden(kMaxCols - 1)) << "an empty column's setting falls off, it does not block";
    m.insertRows(5, 1);
    EXPECT_DOUBLE_EQ(m.rowHeight(kMaxRows - 1), -1);
}
