// The T-13 form written to a file and read back through the workbook reader.

#include "reportsfixture.h"

#include "base/errors.h"
#include "reports/t13.h"
#include "xlsx/reader.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

using reports::t13::dayColumn;

class ScriptUi : public Interaction {
public:
    void message(Level, const QString &text) override { messages << text; }
    bool confirm(const QString &) override { return yes; }
    std::optional<int> choose(const QString &, const QStringList &) override { return std::nullopt; }
    QStringList messages;
    bool yes = false;
};

class T13 : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override { w = std::make_unique<ReportsWorld>(GetParam()); }

    // The workbook as written and read back.
    xlsx::Workbook produce(int ts, reports::MonthSheetRequest r = {})
    {
        ScriptUi ui;
        path = reports::produceT13(w->s(), ts, r, ui, true);
        EXPECT_FALSE(path.isEmpty()) << ui.messages.join(u'\n').toStdString();
        return xlsx::readWorkbook(path);
    }

    // A cell by the form's 1-based row and column.
    static QString text(const xlsx::Sheet &sh, int row, int col) { return sh.value(row - 1, col - 1).toString(); }
    static const xlsx::Value &value(const xlsx::Sheet &sh, int row, int col) { return sh.value(row - 1, col - 1); }

    std::unique_ptr<ReportsWorld> w;
    QString path;
};

// April 2024 (30 days, starting on a Monday): the codes, hours and totals of one employee.
TEST_P(T13, AprilCodesHoursAndTotals)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "Петрович", "101");
    const int sick = w->absenceType("Б", false);
    const int trip = w->absenceType("К", true);
    const int H8 = 8 * 60;
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = H8, .work = H8, .over = 120});       // Я, 10:00
    w->day(ts, 1, "101", 2024, 4, {.day = 2, .plan = H8});                                // no show
    w->day(ts, 1, "101", 2024, 4, {.day = 3, .plan = H8});                                // leave pass
    w->day(ts, 1, "101", 2024, 4, {.day = 4, .plan = H8, .absence = sick});
    w->day(ts, 1, "101", 2024, 4, {.day = 5, .plan = H8, .absence = trip});
    w->day(ts, 1, "101", 2024, 4, {.day = 6});                                            // Saturday
    w->day(ts, 1, "101", 2024, 4, {.day = 7, .over = 240});                               // Sunday, overtime
    w->day(ts, 1, "101", 2024, 4, {.day = 16, .plan = H8, .work = 20 * 60, .night = 90, .over = 6 * 60});
    w->leavePass(1, Moment::dateTime(2024, 4, 3, 10, 0), Moment::dateTime(2024, 4, 3, 12, 0));

    const xlsx::Workbook book = produce(ts);
    const xlsx::Sheet &tab = *book.findSheet(u"Tab");
    const int r = reports::t13::kFirstBlockRow;
    EXPECT_EQ(value(tab, r, 1).number(), 1);
    EXPECT_EQ(text(tab, r, 2), "Яковлев Иван Петрович");
    EXPECT_EQ(text(tab, r, 3), "101");
    EXPECT_EQ(text(tab, 8, 26), "01.04.2024");
    EXPECT_EQ(text(tab, 8, 28), "30.04.2024");
    EXPECT_EQ(text(tab, 8, 23), "06.05.2024");

    struct Case { int day; const char *code; const char *hours; };
    const Case cases[] = {
        {1, "Я", "10:00"}, {2, "НН", ""},   {3, "нУв", ""},  {4, "Б", ""},       {5, "К", ""},
        {6, "В", ""},      {7, "С", "4:00"}, {8, "-", "-"},   {16, "Я", "26:00"}, {30, "-", "-"},
    };
    for (const Case &c : cases) {
        const int row = c.day <= 15 ? r : r + 2;
        EXPECT_EQ(text(tab, row, dayColumn(c.day)), QString::fromUtf8(c.code)) << "day " << c.day;
        EXPECT_EQ(text(tab, row + 1, dayColumn(c.day)), QString::fromUtf8(c.hours)) << "day " << c.day;
    }
    // Day 31 of a 30-day month, and the fixed X beside day 15.
    for (int row : {r + 2, r + 3})
        EXPECT_EQ(text(tab, row, 19), "X");
    for (int row : {r, r + 1})
        EXPECT_EQ(text(tab, row, 19), "X");

    // Totals are numbers: two days worked in the first half (1 and 7), one in the second.
    struct Num { int row, col; double v; };
    const Num nums[] = {{r, 20, 2}, {r + 2, 20, 1}, {r, 21, 3}, {r + 1, 20, 14.0}, {r + 3, 20, 26.0}, {r + 2, 21, 40.0}};
    for (const Num &n : nums) {
        EXPECT_EQ(value(tab, n.row, n.col).type(), xlsx::Value::Type::Number) << n.row << "," << n.col;
        EXPECT_DOUBLE_EQ(value(tab, n.row, n.col).number(), n.v) << n.row << "," << n.col;
    }
    EXPECT_EQ(text(tab, r, 22), "ночные");
    EXPECT_EQ(text(tab, r, 24), "1(1.50)");
    EXPECT_EQ(text(tab, r + 2, 22), "сверхурочные");
    EXPECT_EQ(text(tab, r + 2, 24), "3(12.00)");
    // Absence summary: the sick day (not worked time), then the no-show; the trip counts as worked time.
    EXPECT_EQ(text(tab, r, 28), "Б");
    EXPECT_EQ(value(tab, r, 29).number(), 1);
    EXPECT_EQ(text(tab, r + 1, 28), "НН");
    EXPECT_EQ(value(tab, r + 1, 29).number(), 1);
    EXPECT_TRUE(value(tab, r + 2, 28).isEmpty());

    // Weekends of April 2024 in the header: 6, 7 in row 12; 27, 28 in row 14.
    EXPECT_EQ(text(tab, 12, dayColumn(6)), "6  вых");
    EXPECT_EQ(text(tab, 14, dayColumn(28)), "28  вых");
    EXPECT_EQ(text(tab, 14, dayColumn(29)), "29");
    // Printed landscape on A4 with the table's titles on every page.
    EXPECT_EQ(tab.pageSetup().orientation, xlsx::Orientation::Landscape);
    EXPECT_EQ(tab.pageSetup().paper, xlsx::paper::kA4);
    EXPECT_EQ(tab.pageSetup().repeatFirstRow, 10);
    EXPECT_EQ(tab.pageSetup().repeatLastRow, 15);
    EXPECT_TRUE(QFileInfo(path).fileName().endsWith(u"Табель Т13 за Апрель месяц 2024 года.xlsx"))
        << path.toStdString();
}

// February of a non-leap year: days 29 to 31 are crossed out; a month ending on a Sunday
// marks that day in row 14; every day off is marked however many there are.
TEST_P(T13, ShortMonthsAndDaysOff)
{
    const int feb = w->timesheet(14, 2023, 2);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->day(feb, 1, "101", 2023, 2, {.day = 1, .plan = 480, .work = 480});
    const xlsx::Workbook book = produce(feb);
    const xlsx::Sheet &tab = *book.findSheet(u"Tab");
    const int r = reports::t13::kFirstBlockRow;
    for (int d : {29, 30, 31})
        for (int row : {r + 2, r + 3})
            EXPECT_EQ(text(tab, row, dayColumn(d)), "X") << d;
    EXPECT_EQ(text(tab, r + 2, dayColumn(28)), "-");

    // March 2024 ends on a Sunday; with extra days off on top of the weekends every one is marked.
    const int mar = w->timesheet(14, 2024, 3);
    w->day(mar, 1, "101", 2024, 3, {.day = 1, .plan = 480, .work = 480});
    for (int d : {4, 5, 11, 12, 18, 19, 25, 26})
        db::Query(w->tab(), "insert into TABU_NEWWEEKEND (DAT) values (:d)").bind(":d", Moment::date(2024, 3, d)).exec();
    db::Query(w->tab(), "insert into TABU_HLDTAB (D, M, OPIS) values (8, 3, 'праздник')").exec();
    const xlsx::Workbook march = produce(mar);
    const xlsx::Sheet &mt = *march.findSheet(u"Tab");
    EXPECT_EQ(text(mt, 14, dayColumn(31)), "31  вых");
    EXPECT_EQ(text(mt, 12, dayColumn(8)), "8 праз");
    int marked = 0;
    for (int d = 1; d <= 31; ++d)
        marked += text(mt, d <= 15 ? 12 : 14, dayColumn(d)).endsWith(u"вых");
    EXPECT_EQ(marked, 10 + 8);   // 5 Saturdays and 5 Sundays, 8 extra days
}

// With a brigade: a member who joined mid-month shows "-" before; non-members are left out.
TEST_P(T13, BrigadeMembersOnTheirDaysOnly)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->person(2, "Андреева", "Марьяна", "", "102");
    w->brigade(5, "Монтажники", 14);
    w->member(5, 1, Moment::date(2024, 4, 10));
    for (int uid : {1, 2})
        for (int d : {2, 12})
            w->day(ts, uid, QString::number(100 + uid), 2024, 4, {.day = d, .plan = 480, .work = 480});
    reports::MonthSheetRequest r;
    r.brigade = 5;
    const xlsx::Workbook book = produce(ts, r);
    const xlsx::Sheet &tab = *book.findSheet(u"Tab");
    const int row = reports::t13::kFirstBlockRow;
    EXPECT_EQ(text(tab, row, 3), "101");
    EXPECT_EQ(text(tab, row, dayColumn(2)), "-");
    EXPECT_EQ(text(tab, row, dayColumn(12)), "Я");
    EXPECT_TRUE(text(tab, row + 4, 3).isEmpty());   // the other employee is not there
    EXPECT_TRUE(text(tab, 3, 5).endsWith(u"    Бригада: Монтажники"));
    EXPECT_TRUE(path.contains(u" бригада Монтажники Табель Т13"));
}

// Only eight absence kinds fit; the summary keeps the types' order.
TEST_P(T13, NinthAbsenceKindIsNotShown)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    for (int i = 1; i <= 9; ++i) {
        const int type = w->absenceType(QStringLiteral("А%1").arg(i), false);
        w->day(ts, 1, "101", 2024, 4, {.day = i, .plan = 480, .absence = type});
    }
    const xlsx::Workbook book = produce(ts);
    const xlsx::Sheet &tab = *book.findSheet(u"Tab");
    const int r = reports::t13::kFirstBlockRow;
    EXPECT_EQ(text(tab, r, 28), "А1");
    EXPECT_EQ(text(tab, r + 3, 28), "А4");
    EXPECT_EQ(text(tab, r, 30), "А5");
    EXPECT_EQ(text(tab, r + 3, 30), "А8");
    const auto used = tab.usedRange();
    for (int row = r; row <= r + 3; ++row)
        for (int col = 28; col <= 31; ++col)
            EXPECT_NE(text(tab, row, col), "А9");
    ASSERT_TRUE(used.has_value());
}

TEST_P(T13, EmptyTimesheetTellsAndWritesNothing)
{
    const int ts = w->timesheet(14, 2024, 4);
    ScriptUi ui;
    EXPECT_TRUE(reports::produceT13(w->s(), ts, {}, ui).isEmpty());
    EXPECT_EQ(ui.messages, QStringList{reports::kEmptyTimesheet});
    EXPECT_TRUE(QDir(w->s().programFolder).entryList({"*.xlsx"}).isEmpty());
}

TEST_P(T13, NeedsTheReportRight)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 480});
    w->s().keeper = core::Timekeeper{5, "clerk", "Табельщик", "TC", "ALL", "ALL"};
    ScriptUi ui;
    EXPECT_THROW(reports::produceT13(w->s(), ts, {}, ui), UserError);
    EXPECT_TRUE(QDir(w->s().programFolder).entryList({"*.xlsx"}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, T13, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
