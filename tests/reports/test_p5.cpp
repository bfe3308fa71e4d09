// The P-5 form written to a file and read back.

#include "reportsfixture.h"

#include "reports/p5.h"
#include "xlsx/reader.h"

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

using reports::ColumnRole;
using reports::LayoutColumn;
using reports::p5::dayColumn;

class P5 : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override { w = std::make_unique<ReportsWorld>(GetParam()); }

    // The layout "ТАБЕЛЬ П5" with columns of the given numbers and roles; returns their codes.
    std::vector<int> layout(std::vector<std::pair<int, ColumnRole>> cols)
    {
        reports::ReportLayoutService svc(w->s());
        const int code = svc.saveLayout({0, QStringLiteral("Табель П5"), QStringLiteral("ColP5")}).code;
        std::vector<int> out;
        for (const auto &[number, role] : cols) {
            LayoutColumn c = svc.newColumn(code);
            c.number = number;
            c.role = role;
            c.title = QStringLiteral("Кол %1").arg(number);
            c.subtitle = QStringLiteral("к%1").arg(number);
            out.push_back(svc.saveColumn(c).code);
        }
        return out;
    }

    xlsx::Workbook produce(int ts)
    {
        ScriptedInteraction ui;
        path = reports::produceP5(w->s(), ts, {}, ui, true);
        EXPECT_FALSE(path.isEmpty()) << (ui.messages.empty() ? std::string() : ui.messages[0].text.toStdString());
        return xlsx::readWorkbook(path);
    }

    static QString text(const xlsx::Sheet &sh, int row, int col) { return sh.value(row - 1, col - 1).toString(); }
    static double number(const xlsx::Sheet &sh, int row, int col) { return sh.value(row - 1, col - 1).number(); }

    std::unique_ptr<ReportsWorld> w;
    QString path;
};

// Five columns numbered with gaps: titles and data stay together by position, the block
// reaches column 35, and every stored kind of day lands where it belongs.
TEST_P(P5, DaysAndSummaryColumnsByPosition)
{
    const auto cols = layout({{1, ColumnRole::None},
                              {2, ColumnRole::LostTime},
                              {5, ColumnRole::UnpaidLeave},
                              {7, ColumnRole::None},
                              {9, ColumnRole::None}});   // no column for unexplained absences: the last one
    const int sick = w->absenceType("Б", false);
    const int trip = w->absenceType("К", true);
    db::Query(w->tab(), "update TABU_TIPE_ABS set ColP5=:c where CODE=:t").bind(":c", cols[3]).bind(":t", sick).exec();
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "Петрович", "101", 1);
    const int H8 = 480;
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = H8, .work = 390});               // 6:30 with 1:00 of passes
    w->leavePass(1, Moment::dateTime(2024, 4, 1, 9, 0), Moment::dateTime(2024, 4, 1, 10, 0));
    w->day(ts, 1, "101", 2024, 4, {.day = 2, .plan = H8});                             // unexplained
    w->day(ts, 1, "101", 2024, 4, {.day = 3, .plan = H8, .absence = sick});
    w->day(ts, 1, "101", 2024, 4, {.day = 4, .plan = H8, .work = H8, .absence = trip});
    w->day(ts, 1, "101", 2024, 4, {.day = 6, .over = 240});                            // day off, overtime
    w->day(ts, 1, "101", 2024, 4, {.day = 7});                                         // day off
    w->day(ts, 1, "101", 2024, 4, {.day = 16, .plan = H8, .work = H8});

    const xlsx::Workbook book = produce(ts);
    const xlsx::Sheet &l2 = *book.findSheet(u"L2");
    EXPECT_TRUE(book.findSheet(u"L1")->isHidden());
    const int r = reports::p5::kFirstBlockRow;
    struct Case { int day; const char *code; const char *hours; };
    const Case cases[] = {{1, "Я/нУв", "6:30"}, {2, "НН", ""}, {3, "Б", ""}, {4, "К", "8"},
                          {6, "С", "4"},        {7, "В", ""},  {16, "Я", "8"}, {5, "-", "-"}};
    for (const Case &c : cases) {
        const int row = c.day <= 15 ? r : r + 2;
        EXPECT_EQ(text(l2, row, dayColumn(c.day)), QString::fromUtf8(c.code)) << c.day;
        EXPECT_EQ(text(l2, row + 1, dayColumn(c.day)), QString::fromUtf8(c.hours)) << c.day;
    }
    EXPECT_EQ(text(l2, r, 3), "ж");
    EXPECT_EQ(number(l2, r, 21), 4);                   // days 1, 4 (the trip), 6 and 16
    EXPECT_DOUBLE_EQ(number(l2, r, 22), 6.5 + 8 + 4 + 8);
    EXPECT_DOUBLE_EQ(number(l2, r, 23), 4);
    EXPECT_EQ(number(l2, r, 28), 1);                   // the trip
    EXPECT_EQ(number(l2, r, 29), 2);                   // unexplained and sick
    // Titles by position: numbers 1, 2, 5, 7, 9 at columns 30 ... 34.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(l2, 4, 30 + i), QStringLiteral("Кол %1").arg(QList<int>{1, 2, 5, 7, 9}[i]));
    EXPECT_DOUBLE_EQ(number(l2, r + 2, 31), 0.5);      // lost time: 8:00 - 6:30 - 1:00
    EXPECT_DOUBLE_EQ(number(l2, r + 2, 32), 1.0);      // unpaid leave passes
    EXPECT_EQ(number(l2, r, 33), 1);                   // the sick day in the column it maps to
    EXPECT_EQ(number(l2, r, 34), 1);                   // unexplained: the last column
    EXPECT_DOUBLE_EQ(number(l2, r + 2, 34), 8);
    EXPECT_TRUE(l2.value(r - 1, 29).isEmpty());        // column 30: nothing counted, left empty
    // The block reaches column 35 (30 + five columns), and not further.
    const auto used = l2.usedRange();
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->last.col + 1, 35);
    // One employee: no totals row, the signatures from row 13.
    EXPECT_TRUE(text(l2, 12, 4).isEmpty());
    EXPECT_TRUE(text(l2, 13, 2).startsWith(u"Табельщик"));
}

// Two employees get a totals row whose day count is a formula over the blocks, and
// February crosses out days 29 to 31.
TEST_P(P5, TotalsRowAndShortMonth)
{
    layout({{1, ColumnRole::Unexplained}});
    const int ts = w->timesheet(14, 2023, 2);
    for (int uid : {1, 2}) {
        w->person(uid, QStringLiteral("Сотрудник%1").arg(uid), "Имя", "", QString::number(100 + uid));
        w->day(ts, uid, QString::number(100 + uid), 2023, 2, {.day = 1, .plan = 480, .work = 480});
        w->day(ts, uid, QString::number(100 + uid), 2023, 2, {.day = 2, .plan = 480});
    }
    const xlsx::Workbook book = produce(ts);
    const xlsx::Sheet &l2 = *book.findSheet(u"L2");
    const int r = reports::p5::kFirstBlockRow;
    for (int d : {29, 30, 31})
        EXPECT_EQ(text(l2, r + 2, dayColumn(d)), "X") << d;
    const int total = r + 8;
    EXPECT_TRUE(l2.value(total - 1, 20).isFormula());
    EXPECT_EQ(l2.value(total - 1, 20).text(), "SUM(U8:U15)");
    EXPECT_DOUBLE_EQ(l2.value(total - 1, 20).result().number(), 2);
    EXPECT_DOUBLE_EQ(number(l2, total, 22), 16);
    EXPECT_EQ(number(l2, total, 29), 2);
    EXPECT_EQ(number(l2, total, 30), 2);               // the unexplained column, counted for both
    // Three columns at least: a one-column layout still spans to column 33.
    const auto used = l2.usedRange();
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->last.col + 1, 33);
}

TEST_P(P5, WithoutTheLayoutNothingIsWritten)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 480});
    ScriptedInteraction ui;
    EXPECT_TRUE(reports::produceP5(w->s(), ts, {}, ui).isEmpty());
    // A layout naming a column the types do not have is no better.
    db::Query(w->tab(), "insert into TAB_REP (NAIM_K, COL_TABS) values ('табель п5', 'NoSuch')").exec();
    db::Query(w->tab(), "insert into TAB_REP_COL (COD_TR, NUMCOL, NN) select CODE, 1, 0 from TAB_REP").exec();
    EXPECT_TRUE(reports::produceP5(w->s(), ts, {}, ui).isEmpty());
    ASSERT_EQ(ui.messages.size(), 2u);
    for (const auto &m : ui.messages)
        EXPECT_EQ(m.text, reports::kP5NotSetUp);
}

INSTANTIATE_TEST_SUITE_P(Engines, P5, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
