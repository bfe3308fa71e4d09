// The printed forms opened by a real spreadsheet program: T-13, P-5 and the own form in
// one and two rows, converted to PDF by LibreOffice without a window. A workbook that
// LibreOffice refuses or has to repair fails here.
//
// Without LibreOffice (a developer's machine) the test is skipped; the test command sets
// TABULON_REQUIRE_SOFFICE=1, which turns its absence into a failure.

#include "reportsfixture.h"

#include "reports/ownform.h"
#include "reports/p5.h"
#include "reports/t13.h"
#include "xlsx/reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tabu::test {
namespace {

bool sofficeRequired()
{
    return qEnvironmentVariable("TABULON_REQUIRE_SOFFICE") == u"1";
}

// A month with what the forms draw: days worked, overtime, an absence of each kind, a day
// off, two employees (so that P-5 has its totals row) and five summary columns in P-5's
// layout (so that it inserts columns).
class PdfConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            if (sofficeRequired())
                FAIL() << "soffice (LibreOffice) is not on the PATH, and TABULON_REQUIRE_SOFFICE=1 requires it";
            GTEST_SKIP() << "soffice (LibreOffice) is not installed: the printed forms are not opened by a "
                            "spreadsheet program; install libreoffice-calc-nogui, or set TABULON_REQUIRE_SOFFICE=1 "
                            "to make this a failure";
        }
        w = std::make_unique<ReportsWorld>(db::Engine::SQLite);
        db::Query(w->tab(), "update TABU_PARAMS set FEven='1', EName='Вечерние'").exec();

        reports::ReportLayoutService layouts(w->s());
        const int layout = layouts.saveLayout({0, QStringLiteral("Табель П5"), QStringLiteral("ColP5")}).code;
        std::vector<int> cols;
        const reports::ColumnRole roles[] = {reports::ColumnRole::Unexplained, reports::ColumnRole::UnpaidLeave,
                                             reports::ColumnRole::LostTime, reports::ColumnRole::None,
                                             reports::ColumnRole::None};
        for (int i = 0; i < 5; ++i) {
            reports::LayoutColumn c = layouts.newColumn(layout);
            c.number = i + 1;
            c.role = roles[i];
            c.title = QStringLiteral("Колонка %1").arg(i + 1);
            c.subtitle = QStringLiteral("к%1").arg(i + 1);
            cols.push_back(layouts.saveColumn(c).code);
        }
        const int sick = w->absenceType("Б", false);
        const int trip = w->absenceType("К", true);
        w->absenceType("ОТ", false);
        db::Query(w->tab(), "update TABU_TIPE_ABS set ColP5=:c where CODE=:t").bind(":c", cols[3]).bind(":t", sick).exec();

        ts = w->timesheet(14, 2024, 4);
        w->person(1, "Яковлев", "Иван", "Петрович", "101");
        w->person(2, "Кузьмина", "Мар'яна", "Олеговна", "102", 1);
        const int H8 = 480;
        for (int user : {1, 2}) {
            const QString tabn = QString::number(100 + user);
            w->day(ts, user, tabn, 2024, 4, {.day = 1, .plan = H8, .work = H8, .evening = 90, .over = 120});
            w->day(ts, user, tabn, 2024, 4, {.day = 2, .plan = H8});
            w->day(ts, user, tabn, 2024, 4, {.day = 3, .plan = H8, .absence = sick});
            w->day(ts, user, tabn, 2024, 4, {.day = 4, .plan = H8, .work = H8, .absence = trip});
            w->day(ts, user, tabn, 2024, 4, {.day = 6, .over = 240});
            w->day(ts, user, tabn, 2024, 4, {.day = 7});
            w->day(ts, user, tabn, 2024, 4, {.day = 16, .plan = H8, .work = 390, .night = 60});
            w->day(ts, user, tabn, 2024, 4, {.day = 30, .plan = H8, .work = H8});
        }
    }

    // The form written by `produce`, moved to `name` in the folder of workbooks to convert.
    void keep(const QString &path, const QString &name)
    {
        ASSERT_FALSE(path.isEmpty()) << name.toStdString() << " was not written";
        ASSERT_TRUE(QFile::rename(path, books.filePath(name))) << path.toStdString();
        names << name;
    }

    QString convert(const QString &format, const QString &outDir);

    std::unique_ptr<ReportsWorld> w;
    QString soffice;
    int ts = 0;
    QTemporaryDir books;
    QTemporaryDir profile;   // a private LibreOffice profile: no first-start dialogs, no lock on the user's own
    QStringList names;
};

// Runs soffice once over every kept workbook, converting each to `format` in `outDir`;
// returns what it printed. Fails the test when it does not finish, does not exit 0, or
// says a file could not be loaded (a workbook that needs repairing is not loaded in
// headless mode: LibreOffice prints "Error: source file could not be loaded" and goes on).
QString PdfConversion::convert(const QString &format, const QString &outDir)
{
    QStringList args{u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                     QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir};
    for (const QString &n : names)
        args << books.filePath(n);
    QProcess p;
    p.setWorkingDirectory(books.path());
    p.start(soffice, args);
    if (!p.waitForStarted(30'000)) {
        ADD_FAILURE() << "soffice did not start: " << p.errorString().toStdString();
        return {};
    }
    if (!p.waitForFinished(240'000)) {
        p.kill();
        p.waitForFinished(10'000);
        ADD_FAILURE() << "soffice did not finish within four minutes";
        return {};
    }
    const QString said = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
    for (const char *bad : {"Error", "could not be loaded", "repair", "corrupt"})
        EXPECT_FALSE(said.contains(QLatin1String(bad), Qt::CaseInsensitive)) << bad << "\n" << said.toStdString();
    return said;
}

// The cells whose values LibreOffice read otherwise than we wrote them (a few at most):
// damage that LibreOffice repairs silently, such as a cut sheet, shows here.
QStringList differences(const xlsx::Workbook &ours, const xlsx::Workbook &theirs)
{
    QStringList out;
    for (int i = 0; i < ours.sheetCount() && out.size() < 5; ++i) {
        const xlsx::Sheet &a = ours.sheet(i);
        const xlsx::Sheet *b = theirs.findSheet(a.name());
        if (!b) {
            out << u"no sheet "_s + a.name();
            continue;
        }
        for (int row : a.rowNumbers())
            for (const xlsx::Cell &c : a.rowCells(row)) {
                const xlsx::CellRef at(row, c.col);
                const QString want = c.value.toString();
                const QString got = b->value(at).toString();
                if (want != got && out.size() < 5)
                    out << QStringLiteral("%1!%2: \"%3\" read as \"%4\"").arg(a.name(), at.toA1(), want, got);
            }
    }
    return out;
}

TEST_F(PdfConversion, EveryPrintedFormOpensAndConverts)
{
    ScriptedInteraction ui;
    keep(reports::produceT13(w->s(), ts, {}, ui, true), QStringLiteral("t13.xlsx"));
    keep(reports::produceP5(w->s(), ts, {}, ui, true), QStringLiteral("p5.xlsx"));
    keep(reports::produceOwnForm(w->s(), ts, {}, false, ui, true), QStringLiteral("own1.xlsx"));
    keep(reports::produceOwnForm(w->s(), ts, {}, true, ui, true), QStringLiteral("own2.xlsx"));
    ASSERT_EQ(names.size(), 4);

    QTemporaryDir pdfs;
    convert(QStringLiteral("pdf"), pdfs.path());
    for (const QString &n : names) {
        QFile f(pdfs.filePath(QFileInfo(n).completeBaseName() + u".pdf"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n.toStdString() << ": no PDF";
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-")) << n.toStdString();
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF")) << n.toStdString() << ": the PDF is cut short";
        EXPECT_TRUE(bytes.contains("/Type/Page") || bytes.contains("/Type /Page")) << n.toStdString() << ": no page";
    }

    // Saved again by LibreOffice and read back: every cell as we wrote it.
    QTemporaryDir again;
    convert(QStringLiteral("xlsx"), again.path());
    for (const QString &n : names) {
        const xlsx::Workbook ours = xlsx::readWorkbook(books.filePath(n));
        const xlsx::Workbook theirs = xlsx::readWorkbook(again.filePath(n));
        size_t cells = 0;
        for (int i = 0; i < ours.sheetCount(); ++i)
            for (int row : ours.sheet(i).rowNumbers())
                cells += ours.sheet(i).rowCells(row).size();
        EXPECT_GT(cells, 60u) << n.toStdString() << ": too little to compare";
        const QStringList diff = differences(ours, theirs);
        EXPECT_TRUE(diff.isEmpty()) << n.toStdString() << ":\n" << diff.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace tabu::test
