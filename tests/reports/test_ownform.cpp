// The program's own timesheet form written to a file and read back.

#include "reportsfixture.h"

#include "reports/ownform.h"
#include "xlsx/reader.h"

#include <gtest/gtest.h>

namespace tabu::test {
namespace {

// Each test gets a fresh ReportsWorld built on the database engine it is instantiated with, so no
// state carries over between tests.
class OwnForm : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override
    {
        w = std::make_unique<ReportsWorld>(GetParam());
        // Evening window on ("ВЧ"), night window on ("Н"): every column of the layout.
        db::Query(w->tab(), "update TABU_PARAMS set FEven='1', EName='Вечерние'").exec();
    }

    // Writes the form with the one-row or two-row layout and reads the file back. When nothing is
    // written, the first interaction message becomes the failure text, and reading still goes
    // ahead on the empty path.
    xlsx::Workbook produce(int ts, bool twoRows, reports::MonthSheetRequest r = {})
    {
        ScriptedInteraction ui;
        path = reports::produceOwnForm(w->s(), ts, r, twoRows, ui, true);
        EXPECT_FALSE(path.isEmpty()) << (ui.messages.empty() ? std::string() : ui.messages[0].text.toStdString());
        return xlsx::readWorkbook(path);
    }

    // Converts the form's 1-based row and column to the sheet's 0-based indices, so text(sh, 4,
    // 38) reads value(3, 37).
    static QString text(const xlsx::Sheet &sh, int row, int col) { return sh.value(row - 1, col - 1).toString(); }

    std::unique_ptr<ReportsWorld> w;
    QString path;
};

TEST_P(OwnForm, LastColumnFollowsTheTypes)
{
    for (int i = 1; i <= 5; ++i)
        w->absenceType(QStringLiteral("Т%1").arg(i), false);
    w->absenceType("К", true);   // counted as working time: no column of its own
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 480});
    // The summary block ends at column 38 with two rows per employee and at column 53 with one.
    // The "К" type, counted as working time, adds no column in either layout.
    for (const auto &[twoRows, last] : {std::pair{true, 38}, std::pair{false, 53}}) {
        const xlsx::Workbook book = produce(ts, twoRows);
        const xlsx::Sheet &sh = *book.findSheet(u"Tab");
        const int first = twoRows ? 7 : 6;
        EXPECT_EQ(text(sh, 4, last), "Итого") << twoRows;
        EXPECT_EQ(sh.value(first - 1, last - 1).number(), 1) << twoRows;   // the one worked day
        // In 0-based terms, the column after `last` is index `last`, and it must be empty.
        EXPECT_TRUE(sh.value(first - 1, last).isEmpty()) << twoRows;
    }
}

TEST_P(OwnForm, DayTexts)
{
    const int trip = w->absenceType("К", true);
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 480, .evening = 90});
    w->day(ts, 1, "101", 2024, 4, {.day = 2, .plan = 480, .work = 480, .absence = trip});
    w->day(ts, 1, "101", 2024, 4, {.day = 6, .over = 240});
    w->day(ts, 1, "101", 2024, 4, {.day = 7});
    w->day(ts, 1, "101", 2024, 4, {.day = 16, .plan = 480, .work = 26 * 60});
    const xlsx::Workbook book = produce(ts, false);
    const xlsx::Sheet &sh = *book.findSheet(u"Tab");
    // In the one-row layout, the employee's data starts in row 6, and day d sits in column d + 7:
    // day 1 in 8, day 3 in 10, day 16 in 23.
    const int r = 6;
    EXPECT_EQ(text(sh, r, 8), "Я8:00    ВЧ1:30");
    EXPECT_EQ(text(sh, r, 9), "К          " "    Я8:00");
    EXPECT_EQ(text(sh, r, 13), "В          " "    С4:00");
    EXPECT_EQ(text(sh, r, 14), "В          ");
    EXPECT_EQ(text(sh, r, 23), "Я26:00");                // no wrap at 24 hours
    // Day 3 has no record, so it shows "-".
    EXPECT_EQ(text(sh, r, 10), "-");
    // The summary cells are addressed as offsets from column 48.
    const int b = 48;
    EXPECT_EQ(sh.value(r - 1, b - 10).number(), 4);       // days worked: 1, 2, 6 and 16
    // Hours of days 1, 2, 6 and 16: 8 + 8 + 4 + 26 = 46.
    EXPECT_DOUBLE_EQ(sh.value(r - 1, b - 9).number(), 8 + 8 + 4 + 26);
    EXPECT_EQ(sh.value(r - 1, b - 3).number(), 1);        // days off: day 7 only (day 6 was worked)
}

TEST_P(OwnForm, NightOffDropsItsColumnAndBrigadeKeepsNumbersDense)
{
    db::Query(w->tab(), "update TABU_PARAMS set FNight='0'").exec();
    const int ts = w->timesheet(14, 2024, 4);
    for (int uid : {1, 2, 3}) {
        w->person(uid, QStringLiteral("Сотрудник%1").arg(uid), "Имя", "", QString::number(100 + uid));
        w->day(ts, uid, QString::number(100 + uid), 2024, 4, {.day = 2, .plan = 480, .work = 480});
    }
    w->brigade(5, "Монтажники", 14);
    w->member(5, 1, Moment::date(2024, 4, 1));
    w->member(5, 3, Moment::date(2024, 4, 1));
    reports::MonthSheetRequest r;
    r.brigade = 5;
    const xlsx::Workbook book = produce(ts, true, r);
    const xlsx::Sheet &sh = *book.findSheet(u"Tab");
    // With the night column dropped, the two-row layout's summary cells are addressed from column
    // 33, with titles in row 5.
    const int b = 33;
    EXPECT_EQ(text(sh, 5, b - 7), "Вечерние");           // the evening column stays in place
    EXPECT_EQ(text(sh, 5, b - 6), "Праздничные");        // the night column is gone
    // Only brigade members 1 and 3 appear, two rows each, numbered 1 and 2 without a gap for
    // employee 2.
    EXPECT_EQ(text(sh, 7, 1), "1");
    EXPECT_EQ(text(sh, 7, 2), "101");
    EXPECT_EQ(text(sh, 9, 1), "2");
    EXPECT_EQ(text(sh, 9, 2), "103");
    EXPECT_EQ(text(sh, 7, 6), "Монтажники");
    EXPECT_TRUE(text(sh, 3, 3).endsWith(u"   (бригада:   Монтажники)"));
}

// Every OwnForm test runs once for each engine listed by testEngines().
INSTANTIATE_TEST_SUITE_P(Engines, OwnForm, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
