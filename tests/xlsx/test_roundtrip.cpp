// Workbooks written by the writer and read back by the reader; the writer's file rules.
#include "base/errors.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tabu;
using namespace tabu::xlsx;
using namespace Qt::Literals::StringLiterals;

namespace {

// Lists every entry, hidden ones included, so a leftover temporary file next to the report would
// show up in the comparisons.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so a missing file never equals the
    // old contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // An ASSERT in a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(XlsxRoundTrip, ValuesComeBackAsWritten)
{
    QTemporaryDir dir;
    // An explicit date-and-time format, checked after the read to see that it survives in place of
    // the default one.
    const Style stamp = Style().setNumberFormat(u"dd.mm.yyyy hh:mm:ss"_s);
    struct Case {
        Value written;
        Value read;   // empty: the same as written
        Style style = {};
    };
    // Longer than the 32 767 characters a spreadsheet cell may hold; its case expects the text cut
    // to that length.
    const QString longText(40'000, u'я');
    const std::vector<Case> cases = {
        {u"Мар'яна О'Коннор"_s, {}},
        {u"  ведущие пробелы и хвост  "_s, {}},
        {u"строка 1\nстрока 2\tтаб"_s, {}},
        {u"знак \x01 управления"_s, {}},
        {u"_x0041_ буквально"_s, {}},
        {u"'апостроф в начале"_s, {}},
        {u"=1+1 как текст"_s, {}},
        {longText, longText.left(32'767)},
        {0, {}},
        {-1.5, {}},
        {1234567.891, {}},
        {1e-10, {}},
        {true, {}},
        {false, {}},
        {Moment::date(2024, 2, 29), {}},
        {Moment::dateTime(2024, 3, 5, 8, 30), {}},
        {Moment::onZeroDate(Duration::hm(22, 15)), {}},
        {Moment::dateTime(2023, 12, 31, 23, 59, 59), {}, stamp},
        {Value::formula(u"SUM(1,2,3)"_s, 6), {}},
        {Value::formula(u"\"Мар'\"&\"яна\""_s, u"Мар'яна"_s), {}},
        {Value::formula(u"TODAY()"_s, Moment::date(2024, 3, 5)), {}},
        // A formula written without its result is saved with 0 until recalculated.
        {Value::formula(u"NOW()"_s), Value::formula(u"NOW()"_s, 0)},
        // Errors have no cell type of their own in the writer: a formula giving them.
        {Value::error(u"#N/A"_s), Value::formula(u"#N/A"_s, u"#N/A"_s)},
        {std::nan(""), Value::formula(u"#NUM!"_s, u"#NUM!"_s)},
    };

    Workbook book;
    Sheet &s = book.addSheet(u"Данные"_s);
    // Case i goes to row i, column 1 (B), so the style checks below address cases by their index.
    for (size_t i = 0; i < cases.size(); ++i)
        s.set(int(i), 1, cases[i].written, cases[i].style);
    const QString path = dir.filePath(u"значения.xlsx"_s);
    writeWorkbook(book, path);

    const Workbook back = readWorkbook(path);
    const Sheet &b = back.sheet(0);
    for (size_t i = 0; i < cases.size(); ++i) {
        // An empty read value means the case must come back unchanged.
        const Value &expected = cases[i].read.isEmpty() ? cases[i].written : cases[i].read;
        EXPECT_EQ(b.value(int(i), 1), expected)
            << "row " << i << ": " << b.value(int(i), 1).toString().left(60).toStdString();
    }
    // Row 17 carries the explicit format, while row 14 (a plain date) and row 16 (a time on the
    // zero date) get the default formats shown.
    EXPECT_EQ(b.style(CellRef(17, 1)).numberFormat, stamp.numberFormat);
    EXPECT_EQ(b.style(CellRef(14, 1)).numberFormat, u"dd.mm.yyyy"_s);
    EXPECT_EQ(b.style(CellRef(16, 1)).numberFormat, u"hh:mm"_s);
    // The 24 cases fill rows 0 to 23 of column 1 and nothing else.
    EXPECT_EQ(*b.usedRange(), Range(0, 1, int(cases.size()) - 1, 1));
}

TEST(XlsxRoundTrip, LayoutNamesAndPageSetupComeBack)
{
    QTemporaryDir dir;
    Workbook book;
    Sheet &form = book.addSheet(u"Form"_s);
    Sheet &tab = book.addSheet(u"Табель Мар'яны"_s);
    form.set("A1", u"образец"_s);
    form.setHidden(true);
    // Sheet 0 is hidden, so the second sheet is made active; both facts are checked after the
    // read.
    book.setActiveSheet(1);

    tab.set("A1", u"Заголовок через три колонки"_s, Style().setBold().setAlign(HAlign::Center));
    tab.merge("A1:C1");
    tab.merge("E3:F6");
    tab.set("B2", Moment::date(2024, 3, 1));
    tab.setColumnWidth(0, 30);
    // Sets columns 1 to 3 at once; column 3 is checked for 12, and column 6, never set, for -1.
    tab.setColumnWidth(1, 3, 12);
    tab.setColumnHidden(4, 5);
    tab.setRowHeight(0, 30);
    tab.setRowHidden(2);
    // Freezes the top 4 rows and the left 2 columns.
    tab.freeze(4, 2);
    PageSetup &p = tab.pageSetup();
    p.orientation = Orientation::Landscape;
    p.paper = paper::kA4;
    p.fitWide = 1;
    p.fitTall = 0;
    p.margins = Margins{.left = 1, .right = 1, .top = 1.5, .bottom = 1.5};
    // Rows are counted from 0: rows 4 and 5 of the spreadsheet repeat on every printed page.
    p.repeatFirstRow = 3;
    p.repeatLastRow = 4;
    p.printArea = Range("A1:AE40");
    p.centerHorizontally = true;
    book.defineName(u"Period"_s, tab, "B2");
    book.defineName(u"Title"_s, tab, "A1:C1");

    const QString path = dir.filePath(u"layout.xlsx"_s);
    writeWorkbook(book, path);
    const Workbook back = readWorkbook(path);

    ASSERT_EQ(back.sheetCount(), 2);
    EXPECT_TRUE(back.sheet(0).isHidden());
    EXPECT_EQ(back.activeSheet(), 1);
    const Sheet &t = back.sheet(1);
    EXPECT_EQ(t.name(), tab.name());
    EXPECT_EQ(t.merges(), tab.merges());
    EXPECT_EQ(t.columnWidth(0), 30);
    EXPECT_EQ(t.columnWidth(3), 12);
    EXPECT_EQ(t.columnWidth(6), -1);
    EXPECT_TRUE(t.isColumnHidden(4) && t.isColumnHidden(5) && !t.isColumnHidden(6));
    EXPECT_EQ(t.rowHeight(0), 30);
    EXPECT_TRUE(t.isRowHidden(2));
    EXPECT_EQ(t.frozenRows(), 4);
    EXPECT_EQ(t.frozenCols(), 2);
    const PageSetup &q = t.pageSetup();
    EXPECT_EQ(q.orientation, Orientation::Landscape);
    EXPECT_EQ(q.paper, paper::kA4);
    EXPECT_EQ(q.fitWide, 1);
    EXPECT_EQ(q.fitTall, 0);
    EXPECT_NEAR(q.margins.left, 1, 1e-9);
    EXPECT_NEAR(q.margins.bottom, 1.5, 1e-9);
    EXPECT_EQ(q.repeatFirstRow, 3);
    EXPECT_EQ(q.repeatLastRow, 4);
    EXPECT_EQ(q.printArea, Range("A1:AE40"));
    EXPECT_TRUE(q.centerHorizontally);

    // Looked up in lower case though defined as "Period": the name lookup ignores case.
    const DefinedName *period = back.findName(u"period");
    ASSERT_TRUE(period);
    EXPECT_EQ(period->sheet, 1);
    EXPECT_EQ(period->range, Range("B2"));
    // namedValue reads the cell the name points to, B2 of the second sheet.
    EXPECT_EQ(back.namedValue(u"Period").moment(), Moment::date(2024, 3, 1));
    EXPECT_EQ(back.findName(u"Title")->range, Range("A1:C1"));
    EXPECT_EQ(back.namedValue(u"Title").text(), u"Заголовок через три колонки"_s);
}

// The protocol export in small: named cells above a table whose formatted template row is
// repeated for n rows; an empty table keeps its one formatted row.
TEST(XlsxRoundTrip, TemplateRowTableWithNamedCells)
{
    QTemporaryDir dir;
    const Style cell = Style().setFont(u"Arial"_s, 9).setBorders(Border::Thin).setWrap();
    Style when = cell;
    when.numberFormat = u"dd.mm.yy hh:mm"_s;
    // n = 0 checks the empty table and n = 3 a filled one, each in a fresh workbook.
    for (int n : {0, 3}) {
        Workbook book;
        Sheet &s = book.addSheet(u"Протокол"_s);
        s.set("A2", u"Выборка за период с 01.03.24 0:00 по 05.03.24 0:00."_s);
        s.set("A3", Moment::dateTime(2024, 3, 5, 17, 45), Style().setNumberFormat(u"dd.mm.yyyy hh:mm"_s));
        book.defineName(u"Selection"_s, s, "A2");
        book.defineName(u"Created"_s, s, "A3");
        s.setRow(4, 0, {u"Дата"_s, u"Событие"_s, u"С чем или кем связано"_s});
        // Row 6 of the spreadsheet is the template: empty cells carrying the table's styles.
        s.setRow(5, 0, {{}, {}, {}}, {when, cell, cell});
        // Repeats the template so the table spans n rows before values are written into them.
        s.repeatDown("A6:C6", n);
        for (int i = 0; i < n; ++i)
            s.setRow(5 + i, 0, {Moment::dateTime(2024, 3, 1 + i, 9, 0), u"Регистрация в системе оператора"_s,
                                u"Мар'яна Петренко (maryana)"_s});
        const QString path = dir.filePath(u"Фрагмент протокола %1.xlsx"_s.arg(n));
        writeWorkbook(book, path);

        const Workbook back = readWorkbook(path);
        EXPECT_EQ(back.namedValue(u"Selection"), s.value("A2"));
        EXPECT_EQ(back.namedValue(u"Created").moment(), Moment::dateTime(2024, 3, 5, 17, 45));
        const Sheet &b = back.sheet(0);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(b.value(5 + i, 0).moment(), Moment::dateTime(2024, 3, 1 + i, 9, 0));
            EXPECT_EQ(b.value(5 + i, 2).text(), u"Мар'яна Петренко (maryana)"_s);
        }
        // n = 0 leaves one row (index 5), and n = 3 gives rows 5 to 7. So the last table row is 5
        // or 7, and the row after it, 6 or 8, must be empty.
        const int tableRows = std::max(n, 1);
        EXPECT_EQ(b.style(CellRef(5 + tableRows - 1, 0)).numberFormat, u"dd.mm.yy hh:mm"_s) << n;
        EXPECT_TRUE(b.rowCells(5 + tableRows).empty()) << n;
        if (n == 0) {
            EXPECT_TRUE(b.value("A6").isEmpty());
        }
    }
}

TEST(XlsxWriteFile, ReplacesAnExistingFileOnlyWhenAllowedKeepingItsMode)
{
    QTemporaryDir dir;
    Workbook book;
    book.addSheet(u"Лист1"_s).set("A1", u"новый"_s);

    // A new file is an ordinary one, not a private temporary one.
    const QString fresh = dir.filePath(u"новый.xlsx"_s);
    // With umask 022, an ordinary new file gets 0666 & ~022 = 0644; the old mask is put back right
    // after.
    const mode_t old = ::umask(022);
    writeWorkbook(book, fresh);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    const QString path = dir.filePath(u"отчет.xlsx"_s);
    writeFile(path, "old report");
    // 0640: the owner reads and writes, the group reads; this mode must survive the replacement.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Without replace, an existing file is refused and left byte for byte as it was.
    EXPECT_THROW(writeWorkbook(book, path), FileExistsError);
    EXPECT_EQ(contents(path), "old report");

    OutputFileOptions replace;
    replace.replace = true;
    writeWorkbook(book, path, replace);
    // Only the two reports remain: no temporary file is left behind.
    EXPECT_EQ(entries(dir.path()), (QStringList{u"новый.xlsx"_s, u"отчет.xlsx"_s}));
    EXPECT_EQ(readWorkbook(path).sheet(0).value("A1").text(), u"новый"_s);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
}

TEST(XlsxWriteFile, BytesForAStreamAreTheSameWorkbook)
{
    Workbook book;
    book.addSheet(u"Лист1"_s).set("A1", u"в поток"_s);
    // workbookBytes gives the whole file in memory; saved by hand, it reads back like a written
    // one.
    const QByteArray bytes = workbookBytes(book);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"копия.xlsx"_s);
    writeFile(path, bytes);
    EXPECT_EQ(readWorkbook(path).sheet(0).value("A1").text(), u"в поток"_s);
}

TEST(XlsxWriteFile, FailuresLeaveNoFileUnderTheFinalNameAndNoTemporary)
{
    QTemporaryDir dir;
    Workbook book;
    book.addSheet(u"Лист1"_s).set("A1", 1);

    // No such folder.
    const QString missing = dir.filePath(u"нет папки/отчет.xlsx"_s);
    try {
        writeWorkbook(book, missing);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const UserError &e) {
        // The message names the missing path with native separators and says the folder is not
        // found.
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(missing))) << e.what();
        EXPECT_TRUE(e.text().contains(u"не найдена"_s)) << e.what();
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    // The final name is taken by a folder: the rename, the last step, fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"отчет.xlsx"_s));
    EXPECT_THROW(writeWorkbook(book, dir.filePath(u"отчет.xlsx"_s)), UserError);
    // After the failure only the folder remains: the temporary written before the rename is
    // removed.
    EXPECT_EQ(entries(dir.path()), QStringList{u"отчет.xlsx"_s});
    EXPECT_TRUE(QFileInfo(dir.filePath(u"отчет.xlsx"_s)).isDir());

    // All sheets hidden is a mistake of the caller, found before any file is made.
    book.sheet(0).setHidden(true);
    // std::invalid_argument, not UserError, marks the caller's mistake; the listing below shows
    // that no file was created.
    EXPECT_THROW(writeWorkbook(book, dir.filePath(u"скрытый.xlsx"_s)), std::invalid_argument);
    EXPECT_EQ(entries(dir.path()), QStringList{u"отчет.xlsx"_s});
}

// A disk that fills up in the middle of writing, made with a file size limit in a child
// process (the limit works for root too).
TEST(XlsxWriteFile, DiskFullMidwayKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Табель.xlsx"_s);
    writeFile(path, "old report");

    Workbook book;
    Sheet &s = book.addSheet(u"Табель"_s);
    // Random digits: the packed file cannot be small.
    QRandomGenerator rng(4);
    for (int r = 0; r < 3000; ++r)
        for (int c = 0; c < 10; ++c)
            s.set(r, c, QString::number(rng.generate64(), 16));

    // The size limit is set in a forked child, so the test process itself keeps no limit.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 16 KiB, soft and hard; the workbook packs to more than that.
        const rlimit lim{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // Exit codes: 0 for the expected UserError naming the file, 1 for no error, 2 for a
        // message without the path, 4 for any other exception, and 5 for FileExistsError although
        // replacing is allowed.
        int code = 3;
        try {
            OutputFileOptions replace;
            replace.replace = true;
            writeWorkbook(book, path, replace);
            code = 1;
        } catch (const FileExistsError &) {
            code = 5;
        } catch (const UserError &e) {
            code = e.text().contains(QDir::toNativeSeparators(path)) ? 0 : 2;
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error reported, 2: message without the file name";
    // The old file keeps its name and contents, and no temporary is left beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{u"Табель.xlsx"_s});
    EXPECT_EQ(contents(path), "old report");
}
