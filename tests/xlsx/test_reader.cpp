// The reader on workbooks laid out the way other programs write them, and on damaged and
// hostile files.
#include "base/errors.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

using namespace tabu;
using namespace tabu::xlsx;
using namespace Qt::Literals::StringLiterals;

namespace {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// A zip container with the given entries, in their order and with their exact names.
QByteArray makeZip(const Entries &entries)
{
    // libzip builds archives on a file, so the container is written in a temporary folder that is
    // removed on return. If the open fails the result is empty.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"z.zip"_s));
    int err = 0;
    zip_t *z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return {};
    for (const auto &[name, data] : entries) {
        // With freep 0 the source reads data without owning it. Those bytes live in the caller's
        // entries, which outlast zip_close, where they are read.
        zip_source_t *src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        // Names are added as given, so paths such as "../../evil.xml" reach the archive unchanged.
        // On failure the source is still this code's to free.
        if (zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            ADD_FAILURE() << "zip_file_add " << name.toStdString();
            zip_source_free(src);
        }
    }
    zip_close(z);
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Namespace URIs of the spreadsheet main schema and of relationships, used for element namespaces
// and, joined with a type, for relationship types.
const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray rels(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           + body + "</Relationships>";
}

// type is appended to the relationships namespace. external adds TargetMode="External", marking a
// target outside the package.
QByteArray rel(const QByteArray &id, const QByteArray &type, const QByteArray &target, bool external = false)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target + "\""
           + (external ? " TargetMode=\"External\"" : "") + "/>";
}

QByteArray sheetXml(const QByteArray &sheetData)
{
    return "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + sheetData + "</sheetData></worksheet>";
}

// The smallest workbook: one sheet, optional shared strings.
Entries minimalBook(const QByteArray &sheetData, const QByteArray &strings = {})
{
    // The shared-strings relationship and part are added only when strings is non-empty.
    QByteArray bookRels = rel("rId1", "worksheet", "worksheets/sheet1.xml");
    if (!strings.isEmpty())
        bookRels += rel("rId2", "sharedStrings", "sharedStrings.xml");
    Entries e = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", rels(rel("rId1", "officeDocument", "xl/workbook.xml"))},
        {"xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel
                                + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels(bookRels)},
        {"xl/worksheets/sheet1.xml", sheetXml(sheetData)},
    };
    if (!strings.isEmpty())
        e.push_back({"xl/sharedStrings.xml", "<sst xmlns=\"" + kMain + "\">" + strings + "</sst>"});
    return e;
}

// Changes the data of every entry with that name and keeps its place; if the name is absent, e
// comes back unchanged.
Entries replaced(Entries e, const QByteArray &name, const QByteArray &data)
{
    for (auto &[n, d] : e)
        if (n == name)
            d = data;
    return e;
}

// Appends without any check, so names may repeat or be ones the reader must refuse.
Entries plus(Entries e, const QByteArray &name, const QByteArray &data)
{
    e.push_back({name, data});
    return e;
}

// Rewrites the unpacked size that the local and central headers give for one entry.
QByteArray withDeclaredSize(QByteArray zip, const QByteArray &name, quint32 size)
{
    auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto get16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | (uchar(zip[at + 1]) << 8)); };
    // At each offset, looks for a zip local header (name length at +26, name at +30, unpacked size
    // at +22) and a central header (length at +28, name at +46, size at +24). Only the size fields
    // are rewritten, so the CRC and data still describe the real contents.
    for (qsizetype i = 0; i + 46 < zip.size(); ++i) {
        if (zip.mid(i, 4) == QByteArray("PK\x03\x04", 4) && zip.mid(i + 30, get16(i + 26)) == name)
            put32(i + 22, size);
        if (zip.mid(i, 4) == QByteArray("PK\x01\x02", 4) && zip.mid(i + 46, get16(i + 28)) == name)
            put32(i + 24, size);
    }
    return zip;
}

// A sheet of 20,000 merges side by side and stacked; with `overlap`, one more near the end
// lies over another.
QByteArray manyMerges(bool overlap)
{
    QByteArray m = "<mergeCells>";
    for (int i = 1; i <= 20'000; ++i)
        m += "<mergeCell ref=\"A" + QByteArray::number(i) + ":B" + QByteArray::number(i) + "\"/>";
    // The 20,000 A:B merges plus these three make 20,003. C1:D30000 runs beside the A:B merges
    // without touching them, and E9:E10 sits just under E7:F8.
    m += "<mergeCell ref=\"C1:D30000\"/><mergeCell ref=\"E7:F8\"/><mergeCell ref=\"E9:E10\"/>";
    if (overlap)
        m += "<mergeCell ref=\"B19000:C19000\"/>";
    return "<worksheet xmlns=\"" + kMain + "\"><sheetData/>" + m + "</mergeCells></worksheet>";
}

} // namespace

TEST(XlsxReader, ManyMergesAreAcceptedUnlessTheyOverlap)
{
    const Workbook wb = readWorkbook(makeZip(replaced(minimalBook(""), "xl/worksheets/sheet1.xml", manyMerges(false))),
                                     u"merges.xlsx"_s);
    EXPECT_EQ(wb.sheet(0).merges().size(), 20'003u);
    EXPECT_EQ(wb.sheet(0).mergeAt("E10"), Range("E9:E10"));
    // The overlapping one is refused in RefusesDamagedAndHostileFilesClearly.
}

TEST(XlsxReader, ReadsWorkbooksLaidOutTheWayOtherProgramsWriteThem)
{
    // A cell without r takes the next place in its row, and a row without r follows the previous
    // row. So row 2's cells are A2, B2 and C2, and the last row is row 8.
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns=")" + kMain + R"(">
 <sheetViews><sheetView workbookViewId="0"><pane xSplit="4" ySplit="6" topLeftCell="E7" state="frozen"/></sheetView></sheetViews>
 <cols><col min="1" max="1" width="10.7109375" customWidth="1"/><col min="3" max="4" width="0" hidden="1"/></cols>
 <sheetData>
  <row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" t="s"><v>0</v></c></row>
  <row r="2"><c t="inlineStr"><is><t>встроенная</t></is></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c></row>
  <row r="4" ht="25" customHeight="1"><c r="A4" t="str"><f>B1&amp;"!"</f><v>x!</v></c><c r="B4" t="e"><v>#DIV/0!</v></c><c r="C4" t="b"><v>1</v></c><c r="D4" t="d"><v>2024-03-05T08:30:00</v></c></row>
  <row r="5"><c r="A5"><f t="shared" ref="A5:A7" si="0">B5*2</f><v>2</v></c><c r="B5"><v>1</v></c><c r="E5" s="2"><v>1.5</v></c><c r="F5" s="3"><v>31</v></c><c r="G5" s="4"><v>45000</v></c></row>
  <row r="6"><c r="A6"><f t="shared" si="0"/><v>4</v></c></row>
  <row r="7"><c r="A7"><f t="shared" si="0"/><v>6</v></c></row>
  <row><c><v>8</v></c></row>
 </sheetData>
 <mergeCells count="1"><mergeCell ref="B1:D1"/></mergeCells>
 <pageSetup orientation="landscape" paperSize="9"/>
</worksheet>)";
    // Elements carry an x prefix, and relationship ids an rel prefix instead of r, so both must be
    // matched by namespace rather than by prefix.
    const QByteArray book = R"(<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x=")" + kMain + R"(" xmlns:rel=")" + kRel + R"(">
 <x:workbookPr date1904="1"/>
 <x:bookViews><x:workbookView activeTab="0"/></x:bookViews>
 <x:sheets><x:sheet name="Графики" sheetId="1" rel:id="s1"/><x:sheet name="Диаграмма" sheetId="2" rel:id="s2"/></x:sheets>
 <x:definedNames>
  <x:definedName name="Month">'Графики'!$A$1</x:definedName>
  <x:definedName name="Local" localSheetId="0">Графики!$B$2:$C$3</x:definedName>
  <x:definedName name="Const">0.5</x:definedName>
  <x:definedName name="_xlnm.Print_Titles" localSheetId="0">'Графики'!$A:$B,'Графики'!$4:$6</x:definedName>
 </x:definedNames>
</x:workbook>)";
    // s indexes cellXfs: 1 is format 164 (a date), 2 is 165 ([h]:mm), 3 is 166 (quoted text around
    // a number), and 4 is built-in 14. cellStyleXfs and the dxf reuse these ids but are not what s
    // points to.
    const QByteArray styles = R"(<styleSheet xmlns=")" + kMain + R"(">
 <numFmts count="3"><numFmt numFmtId="164" formatCode="[$-419]dd\.mm\.yyyy;@"/><numFmt numFmtId="165" formatCode="[h]:mm"/><numFmt numFmtId="166" formatCode="&quot;дней: &quot;0"/></numFmts>
 <cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
 <cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="14"/></cellXfs>
 <dxfs count="1"><dxf><numFmt numFmtId="164" formatCode="0.00"/></dxf></dxfs>
</styleSheet>)";
    // The second item joins the texts of two runs and leaves out the rPh text. The third keeps its
    // preserved single space.
    const QByteArray strings = R"(<sst xmlns=")" + kMain + R"(" count="3" uniqueCount="3">
 <si><t>Рабочий график на март 2024г.</t></si>
 <si><r><rPr><b/></rPr><t>Мар'</t></r><r><t xml:space="preserve">яна </t></r><rPh sb="0" eb="1"><t>ヨミ</t></rPh></si>
 <si><t xml:space="preserve"> </t></si>
</sst>)";
    // Targets are given absolute (/xl/...), relative to the workbook's folder, and with ./; the
    // hyperlink points outside the package.
    const Entries entries = {
        {"_rels/.rels", rels(rel("rId1", "officeDocument", "/xl/book.xml"))},
        {"xl/_rels/book.xml.rels",
         rels(rel("s1", "worksheet", "sheets/first.xml") + rel("s2", "chartsheet", "chartsheets/c1.xml")
              + rel("st", "styles", "/xl/styles.xml") + rel("ss", "sharedStrings", "./strings.xml")
              + rel("h", "hyperlink", "http://example.org/", true))},
        {"xl/book.xml", book},
        {"xl/styles.xml", styles},
        {"xl/strings.xml", strings},
        {"xl/sheets/first.xml", sheet},
        {"xl/chartsheets/c1.xml", "<chartsheet/>"},
    };
    const Workbook wb = readWorkbook(makeZip(entries), u"чужая книга.xlsx"_s);

    // The chartsheet counts as a sheet but holds no cells.
    ASSERT_EQ(wb.sheetCount(), 2);
    EXPECT_EQ(wb.sheet(1).name(), u"Диаграмма"_s);
    EXPECT_FALSE(wb.sheet(1).usedRange());
    const Sheet &s = wb.sheet(0);
    EXPECT_TRUE(wb.date1904);
    // In a date1904 book, serial 0 in a date format is 1 January 1904.
    EXPECT_EQ(s.value("A1"), Value(Moment::date(1904, 1, 1)));
    EXPECT_EQ(s.style("A1").numberFormat, u"[$-419]dd\\.mm\\.yyyy;@"_s);
    EXPECT_EQ(s.value("B1").text(), u"Рабочий график на март 2024г."_s);
    EXPECT_EQ(s.value("A2").text(), u"встроенная"_s);
    EXPECT_EQ(s.value("B2").text(), u"Мар'яна "_s);
    EXPECT_EQ(s.value("C2").text(), u" "_s);
    EXPECT_EQ(s.value("A4"), Value::formula(u"B1&\"!\""_s, u"x!"_s));
    EXPECT_EQ(s.value("B4"), Value::error(u"#DIV/0!"_s));
    EXPECT_EQ(s.value("C4"), Value(true));
    EXPECT_EQ(s.value("D4"), Value(Moment::dateTime(2024, 3, 5, 8, 30)));
    // A6 and A7 repeat A5's shared formula moved down 1 and 2 rows, each with its own cached
    // value.
    EXPECT_EQ(s.value("A6"), Value::formula(u"B6*2"_s, 4));
    EXPECT_EQ(s.value("A7"), Value::formula(u"B7*2"_s, 6));
    EXPECT_EQ(s.value("B5"), Value(1)) << "the cell style xfs are not the cell formats";
    // A duration stays on the zero date; a date of a 1904 workbook counts from 1904.
    EXPECT_EQ(s.value("E5"), Value(Moment::onZeroDate(Duration::hours(36))));
    EXPECT_EQ(s.value("F5"), Value(31));
    // G5's serial counts from 1904, so the expected moment is fromDays of 45000 plus 1462.
    EXPECT_EQ(s.value("G5").moment(), Moment::fromDays(45000 + 1462));
    EXPECT_EQ(s.value("A8"), Value(8));

    EXPECT_EQ(s.merges(), std::vector<Range>{Range("B1:D1")});
    // A width of 10.7109375 comes back as 10.
    EXPECT_EQ(s.columnWidth(0), 10);
    // min and max are 1-based and inclusive, so 3..4 hides indexes 2 and 3.
    EXPECT_TRUE(s.isColumnHidden(2) && s.isColumnHidden(3) && !s.isColumnHidden(1));
    EXPECT_EQ(s.rowHeight(3), 25);
    // ySplit 6 and xSplit 4 freeze six rows and four columns.
    EXPECT_EQ(s.frozenRows(), 6);
    EXPECT_EQ(s.frozenCols(), 4);
    EXPECT_EQ(s.pageSetup().orientation, Orientation::Landscape);
    // Print_Titles' rows $4:$6 give zero-based repeat rows 3 to 5.
    EXPECT_EQ(s.pageSetup().repeatFirstRow, 3);
    EXPECT_EQ(s.pageSetup().repeatLastRow, 5);

    // Names match without regard to case. Month's quoted sheet reference points at A1.
    EXPECT_EQ(wb.namedValue(u"MONTH"), s.value("A1"));
    ASSERT_TRUE(wb.findName(u"Local"));
    EXPECT_EQ(wb.findName(u"Local")->range, Range("B2:C3"));
    EXPECT_EQ(wb.findName(u"Local")->localSheet, 0);
    // Const has no cell range, so findName gives nothing, yet it is still listed third with its
    // formula text. _xlnm.Print_Titles is not among the three names.
    EXPECT_FALSE(wb.findName(u"Const"));
    ASSERT_EQ(wb.names().size(), 3u);
    EXPECT_EQ(wb.names()[2].formula, u"0.5"_s);
}

// A file another program wrote (see data/make_foreign.py): inline strings with character
// references, a formula without a cached value, a time, a hidden sheet, a name.
TEST(XlsxReader, ReadsAFileWrittenByAnotherProgram)
{
    const Workbook wb = readWorkbook(QStringLiteral(XLSX_TEST_DATA "/foreign.xlsx"));
    ASSERT_EQ(wb.sheetCount(), 2);
    EXPECT_TRUE(wb.sheet(1).isHidden());
    const Sheet &s = wb.sheet(0);
    EXPECT_EQ(s.name(), u"График"_s);
    EXPECT_EQ(wb.namedValue(u"Month"), Value(Moment::date(2024, 3, 1)));
    EXPECT_EQ(s.value("B1").text(), u"Рабочий график на март 2024г."_s);
    EXPECT_EQ(s.value("A2").text(), u"Мар'яна"_s);
    EXPECT_EQ(s.value("B2"), Value(42));
    EXPECT_EQ(s.value("C2"), Value(-0.5));
    EXPECT_EQ(s.value("D2"), Value(true));
    EXPECT_EQ(s.value("E2"), Value(Moment::onZeroDate(Duration::hm(8, 30))));
    // A formula without a cached value equals Value::formula given only its text.
    EXPECT_EQ(s.value("F2"), Value::formula(u"B2*2"_s));
    EXPECT_EQ(s.merges(), std::vector<Range>{Range("B1:F1")});
    EXPECT_EQ(s.rowHeight(1), 30);
    EXPECT_EQ(wb.sheet(1).value("A1").text(), u"образец"_s);
}

TEST(XlsxReader, RefusesDamagedAndHostileFilesClearly)
{
    QTemporaryDir dir;
    // A genuine file to damage.
    Workbook good;
    Sheet &gs = good.addSheet(u"Лист1"_s);
    for (int r = 0; r < 200; ++r)
        gs.setRow(r, 0, {u"строка %1"_s.arg(r), r, Moment::date(2024, 1, 1).addDays(r)});
    writeWorkbook(good, dir.filePath(u"good.xlsx"_s));
    QFile gf(dir.filePath(u"good.xlsx"_s));
    ASSERT_TRUE(gf.open(QIODevice::ReadOnly));
    const QByteArray genuine = gf.readAll();
    QByteArray flipped = genuine;
    // The first occurrence of the sheet's name is in its local header, which comes before the
    // central directory. From 40 bytes past it, 64 bytes are XORed with 0x5A, so each one changes.
    const qsizetype sheetAt = flipped.indexOf("xl/worksheets/sheet1.xml") + 40;
    for (qsizetype i = sheetAt; i < sheetAt + 64; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);

    // Three levels of entities, each ten times the one before. The expected text shows the reader
    // refuses the document type declaration itself.
    const QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;"><!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]><worksheet xmlns=")" + kMain + R"("><sheetData><row><c t="inlineStr"><is><t>&lol3;</t></is></c></row></sheetData></worksheet>)";
    // 3 << 20 is 3 MiB of text, past the 1 MiB part limit of small.
    const QByteArray bigSheet = sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>" + QByteArray(3 << 20, 'a')
                                         + "</t></is></c></row>");
    // 600 << 10 is 600 KiB, under the part limit.
    const QByteArray midSheet = sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>" + QByteArray(600 << 10, 'a')
                                         + "</t></is></c></row>");
    QByteArray manyCells;
    // Twenty rows of one cell each, refused below under maxCells 10.
    for (int i = 1; i <= 20; ++i)
        manyCells += "<row r=\"" + QByteArray::number(i) + "\"><c><v>1</v></c></row>";
    const QByteArray overlapping = manyMerges(true);
    QByteArray wideCols = "<worksheet xmlns=\"" + kMain + "\"><cols>";
    // 400 settings, each of all 16,384 columns, make 6,553,600 column entries, refused as too many
    // cells.
    for (int i = 0; i < 400; ++i)
        wideCols += "<col min=\"1\" max=\"16384\" width=\"9\"/>";
    wideCols += "</cols><sheetData/></worksheet>";
    // A formula of 9,000 characters.
    const QByteArray longFormula = sheetXml("<row><c><f>" + QByteArray(9000, '1') + "</f></c></row>");
    const Entries base = minimalBook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");

    const ReadLimits small{.maxPartBytes = 1 << 20, .maxTotalBytes = 2 << 20};
    struct Case {
        const char *what;
        QByteArray bytes;
        // nullptr accepts any message, provided the file's path is in it.
        const char16_t *expected;
        // Empty braces leave the reader's default limits.
        ReadLimits limits = {};
    };
    // In the across-parts case all three sheets point at rId1, so the 600 KiB part is read three
    // times: 1,800 KiB against a total of 3 << 19, which is 1,536 KiB, while each read stays under
    // 1 MiB. The lying header claims 100 bytes for the 3 MiB part. XL/Workbook.xml differs from
    // xl/workbook.xml only in case and counts as a path fault.
    const Case cases[] = {
        {"empty file", QByteArray(), u"не является книгой Excel"},
        {"text", "Табель за март", u"не является книгой Excel"},
        {"old binary workbook", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'),
         u"старого формата"},
        {"cut in half", genuine.left(genuine.size() / 2), u"повреждён"},
        {"bytes of a sheet changed", flipped, u"повреждён"},
        {"no workbook part", makeZip({{"xl/worksheets/sheet1.xml", sheetXml("")}}), u"повреждён"},
        {"broken markup", makeZip(replaced(base, "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>")),
         u"ошибка разметки"},
        {"string index past the table",
         makeZip(minimalBook("<row><c t=\"s\"><v>5</v></c></row>", "<si><t>one</t></si>")),
         u"несуществующую строку"},
        {"cell outside the sheet", makeZip(minimalBook("<row><c r=\"XFE1\"><v>1</v></c></row>")),
         u"повреждён"},
        {"entity expansion", makeZip(replaced(base, "xl/worksheets/sheet1.xml", laughs)),
         u"объявление типа документа"},
        {"entry climbing out", makeZip(plus(base, "../../evil.xml", "x")), u"недопустимым путём"},
        {"absolute entry", makeZip(plus(base, "/etc/cron.d/x", "x")), u"недопустимым путём"},
        {"backslash entry", makeZip(plus(base, "xl\\..\\..\\x.xml", "x")), u"недопустимым путём"},
        {"entry repeated in other case", makeZip(plus(base, "XL/Workbook.xml", "<workbook/>")),
         u"недопустимым путём"},
        {"relationship climbing out",
         makeZip(replaced(base, "xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "../../../outside.xml")))),
         u"недопустимым путём"},
        {"relationship to a local file",
         makeZip(replaced(base, "xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "file:///etc/passwd")))),
         u"недопустимым путём"},
        {"zip bomb", makeZip(replaced(base, "xl/worksheets/sheet1.xml", bigSheet)), u"больше допустимого", small},
        // Each part below the part limit, all three past the total.
        {"bomb across parts",
         makeZip(replaced(replaced(base, "xl/worksheets/sheet1.xml", midSheet), "xl/workbook.xml",
                          "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel
                              + "\"><sheets><sheet name=\"a\" r:id=\"rId1\"/><sheet name=\"b\" r:id=\"rId1\"/>"
                                "<sheet name=\"c\" r:id=\"rId1\"/></sheets></workbook>")),
         u"больше допустимого", ReadLimits{.maxPartBytes = 1 << 20, .maxTotalBytes = 3 << 19}},
        {"size header that lies",
         withDeclaredSize(makeZip(replaced(base, "xl/worksheets/sheet1.xml", bigSheet)), "xl/worksheets/sheet1.xml", 100),
         nullptr, small},
        {"overlapping merges", makeZip(replaced(base, "xl/worksheets/sheet1.xml", overlapping)),
         u"пересекающиеся объединённые области"},
        {"column settings over and over", makeZip(replaced(base, "xl/worksheets/sheet1.xml", wideCols)),
         u"слишком много ячеек"},
        {"formula past the spreadsheet's limit", makeZip(replaced(base, "xl/worksheets/sheet1.xml", longFormula)),
         u"слишком длинная формула"},
        {"too many cells", makeZip(replaced(base, "xl/worksheets/sheet1.xml", sheetXml(manyCells))),
         u"слишком много ячеек", ReadLimits{.maxCells = 10}},
    };
    for (const auto &c : cases) {
        // Each case gets its own file, named after what, so the message can be checked for that
        // path.
        const QString path = dir.filePath(u"%1.xlsx"_s.arg(QString::fromUtf8(c.what)));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        try {
            readWorkbook(path, c.limits);
            ADD_FAILURE() << c.what << ": read without complaint";
        } catch (const UserError &e) {
            // Whatever the fault, the message must name the file with native separators.
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(path))) << c.what << ": " << e.what();
            if (c.expected) {
                EXPECT_TRUE(e.text().contains(QString::fromUtf16(c.expected))) << c.what << ": " << e.what();
            }
        }
    }
    // Nothing was ever unpacked to disk.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"../../evil.xml"_s)));
    // Only the case files and good.xlsx are in the folder, so no part was unpacked beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(cases)) + 1);

    try {
        // A missing file must also give a UserError, naming the file and saying it was not found.
        readWorkbook(dir.filePath(u"нет такого.xlsx"_s));
        ADD_FAILURE() << "a missing file was read";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.text().contains(u"нет такого.xlsx"_s)) << e.what();
        EXPECT_TRUE(e.text().contains(u"не найден"_s)) << e.what();
    }
}
