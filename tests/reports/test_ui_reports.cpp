// The timesheet list and the layout settings windows, offscreen.

#include "reportsfixture.h"

#include "base/settings.h"
#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "reports/t13.h"
#include "reports/ui/timesheetwindows.h"
#include "xlsx/reader.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

// Each test runs once per engine; ui records messages and hands out queued choice answers.
class ReportWindows : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override
    {
        w = std::make_unique<ReportsWorld>(GetParam());
        // Nothing is handed to a desktop program in a test.
        w->s().ini->writeString(ini::kReports, reports::kOpenReportKey, QStringLiteral("Нет"));
    }
    std::unique_ptr<ReportsWorld> w;
    ScriptedInteraction ui;
};

TEST_P(ReportWindows, ListShowsThePeriodAndMakesTheT13OfTheCurrentRow)
{
    // A closed April sheet of department 14 with one worked day, an open May sheet of department
    // 19 with none, and a brigade in department 14.
    const int closed = w->timesheet(14, 2024, 4);
    const int open = w->timesheet(19, 2024, 5);
    db::Query(w->tab(), "update TABU_TIMESHEET set STATUS_ID=1 where CODE=:c").bind(":c", closed).exec();
    w->person(1, "Яковлев", "Иван", "", "101");
    w->day(closed, 1, "101", 2024, 4, {.day = 2, .plan = 480, .work = 480});
    w->brigade(5, "Монтажники", 14);

    ui::TFChTabel win(w->s(), ui, nullptr);   // today 6 May 2024: April to June by default
    ASSERT_EQ(win.table()->rowCount(), 2);
    EXPECT_EQ(win.table()->item(0, 0)->text(), "Апрель 2024 г.");
    EXPECT_EQ(win.table()->item(0, 1)->text(), "Участок 1");
    // The row of the closed sheet has a background of its own that the open sheet's row does not
    // share.
    EXPECT_EQ(win.table()->item(0, 0)->background().color(), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_NE(win.table()->item(1, 0)->background().color(), QColor(0xC0, 0xDC, 0xC0));

    win.sortBy(reports::TimesheetSort::Period);
    // selectCode finds the row by its code, so the sort just applied does not change which sheet
    // is picked.
    win.selectCode(closed);
    ui.chooseAnswers.push_back(0);   // all employees, not the brigade
    // The choice reportT13 asks for is answered from chooseAnswers. It returns the written file's
    // path, or an empty string when nothing is written.
    const QString path = win.reportT13();
    // On an empty path, the last message, if any, is printed to explain it.
    ASSERT_FALSE(path.isEmpty()) << (ui.messages.empty() ? std::string() : ui.messages.back().text.toStdString());
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    // The row just above the first block holds 101, employee 1's number, in column 2.
    EXPECT_EQ(book.findSheet(u"Tab")->value(reports::t13::kFirstBlockRow - 1, 2).toString(), "101");

    // The empty timesheet of May is told, not written.
    win.selectCode(open);
    ui.messages.clear();
    // An empty sheet gives an empty path and exactly one message, kEmptyTimesheet.
    EXPECT_TRUE(win.reportT13().isEmpty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, reports::kEmptyTimesheet);
}

TEST_P(ReportWindows, SettingsRefuseToMoveAnUnsavedColumn)
{
    reports::ReportLayoutService svc(w->s());
    // A layout with two new columns saved into it, which the window then lists in its column
    // table.
    const int code = svc.saveLayout({0, QStringLiteral("ТАБЕЛЬ П5"), QStringLiteral("ColP5")}).code;
    for (int i = 0; i < 2; ++i)
        svc.saveColumn(svc.newColumn(code));
    ui::TFParReports win(w->s(), ui, nullptr);
    EXPECT_EQ(win.caption()->text(), "Введите колонки группы \"Неявки\" для отчета \"ТАБЕЛЬ П5\"");
    ASSERT_EQ(win.columnTable()->rowCount(), 2);
    win.columnTable()->setCurrentCell(0, 1);
    win.columnTable()->item(0, 1)->setText(QStringLiteral("Болезнь"));
    // Row 0 has an edited title that is not saved, so the move is refused with kSaveFirst.
    win.moveColumn(false);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, reports::kSaveFirst);
    ASSERT_TRUE(win.saveColumn());
    // After saving, moving down raises no new message: the column becomes number 2 and the cursor
    // follows it.
    win.moveColumn(false);
    EXPECT_EQ(ui.messages.size(), 1u);
    const auto cols = svc.columns(code);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[1].title, "Болезнь");   // now number 2
    EXPECT_EQ(win.columnTable()->item(win.columnTable()->currentRow(), 1)->text(), "Болезнь");
}

TEST_P(ReportWindows, HelpPagesExistAndAreLinked)
{
    ui::TFChTabel list(w->s(), ui, nullptr);
    ui::TFParReports settings(w->s(), ui, nullptr);
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // Both windows are checked the same way: their context, its page, and a link to it in
    // index.html.
    for (const auto &[x, expected] : {std::pair<QWidget *, int>{&list, 137}, std::pair<QWidget *, int>{&settings, 156}}) {
        const int context = ui::HelpKey::contextOf(x);
        EXPECT_EQ(context, expected);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportWindows, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
