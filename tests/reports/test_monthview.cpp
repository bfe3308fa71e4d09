// The monthly timesheet view as data: its rows, cells, totals and the columns of each mode.

#include "reportsfixture.h"

#include "base/errors.h"
#include "reports/monthview.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tabu::test {
namespace {

using reports::ColumnKind;
using reports::DayField;
using reports::MonthTotal;
using reports::MonthViewMode;

class MonthViewTest : public ::testing::TestWithParam<db::Engine> {
public:
    void SetUp() override
    {
        w = std::make_unique<ReportsWorld>(GetParam());
        w->s().params.nightOn = true;
        w->s().params.eveningOn = true;
    }

    // April 2024 of department 14: 30 days, the 6th and 7th a weekend, the 12th a holiday.
    // Employee 1 works the 1st with evening and night time, is sick on the 2nd; employee 2
    // has planned days and no worked one; employee 99 has stored days but is no longer in
    // the personnel list.
    int april()
    {
        const int ts = w->timesheet(14, 2024, 4);
        w->person(1, "Яковлев", "Иван", "Петрович", "101");
        w->person(2, "Абрамов", "Олег", "", "102");
        sick = w->absenceType("Б", false);
        w->day(ts, 1, "101", 2024, 4, {.day = 1, .plan = 480, .work = 510, .night = 90, .evening = 60, .over = 30});
        db::Query(w->tab(), "update TABU_TSHEETDAYS set FactTimeArrive=:a, FactTimeLeave=:l, FactBreakTime=:b "
                            "where USER_ID=1 and DAT=:d")
            .bind(":a", Moment::dateTime(2024, 4, 1, 14, 0)).bind(":l", Moment::dateTime(2024, 4, 1, 23, 30))
            .bind(":b", Moment::dateTime(2024, 4, 1, 1, 0)).bind(":d", Moment::date(2024, 4, 1)).exec();
        w->day(ts, 1, "101", 2024, 4, {.day = 2, .plan = 480, .absence = sick});
        w->day(ts, 1, "101", 2024, 4, {.day = 6});
        w->day(ts, 1, "101", 2024, 4, {.day = 12, .plan = 480, .work = 480, .holiday = 480});
        w->day(ts, 2, "102", 2024, 4, {.day = 1, .plan = 480});
        w->day(ts, 2, "102", 2024, 4, {.day = 2, .plan = 480});
        w->day(ts, 99, "199", 2024, 4, {.day = 1, .plan = 480, .work = 480});
        db::Query(w->tab(), "insert into TABU_HLDTAB (D, M, OPIS) values (12, 4, 'праздник')").exec();
        return ts;
    }

    reports::MonthView load(reports::MonthViewRequest r = {})
    {
        r.department = 14;
        r.month = Moment::date(2024, 4, 17);
        return reports::loadMonthView(w->s(), r);
    }

    static reports::MonthViewColumn dayColumn(const reports::MonthView &v, int day, DayField f)
    {
        for (const auto &c : reports::monthViewColumns(v, MonthViewMode::All, false))
            if (c.kind == ColumnKind::Day && c.day == day && c.field == f)
                return c;
        ADD_FAILURE() << "no column " << day;
        return {};
    }
    static reports::MonthViewColumn totalColumn(MonthTotal t)
    {
        reports::MonthViewColumn c;
        c.kind = ColumnKind::Total;
        c.total = t;
        return c;
    }

    std::unique_ptr<ReportsWorld> w;
    int sick = 0;
};

TEST_P(MonthViewTest, PlanAndFactRowsWithTheirCellsAndTotals)
{
    april();
    const reports::MonthView v = load();
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.daysInMonth, 30);
    EXPECT_TRUE(v.isDayOff(6));
    EXPECT_TRUE(v.isDayOff(7));
    EXPECT_FALSE(v.isDayOff(8));
    EXPECT_TRUE(v.isHoliday(12));

    // By full name: Абрамов before Яковлев, each plan then fact; nothing of employee 99.
    ASSERT_EQ(v.rows.size(), 4u);
    EXPECT_TRUE(std::none_of(v.rows.begin(), v.rows.end(), [](const reports::MonthViewRow &r) { return r.userId == 99; }));
    EXPECT_EQ(v.rows[0].fullName, "Абрамов Олег");
    EXPECT_FALSE(v.rows[0].fact);
    EXPECT_TRUE(v.rows[1].fact);
    const auto &plan = v.rows[2];
    const auto &fact = v.rows[3];
    EXPECT_EQ(fact.fullName, "Яковлев Иван Петрович");

    struct Case {
        const reports::MonthViewRow *row;
        int day;
        DayField field;
        const char *text;
    };
    const Case cases[] = {
        {&plan, 1, DayField::Arrive, "08:00"}, {&plan, 1, DayField::Leave, "16:00"},
        {&plan, 1, DayField::Duration, "8:00"}, {&plan, 1, DayField::Over, "0:00"},   // no overtime in the plan
        {&fact, 1, DayField::Arrive, "14:00"}, {&fact, 1, DayField::Leave, "23:30"},
        {&fact, 1, DayField::Break, "1:00"},   {&fact, 1, DayField::Duration, "8:30"},
        {&fact, 1, DayField::Night, "1:30"},   {&fact, 1, DayField::Evening, "1:00"},
        {&fact, 1, DayField::Over, "0:30"},
        // The absence type's short name stands in the times; its duration is empty.
        {&fact, 2, DayField::Arrive, "Б"},     {&fact, 2, DayField::Leave, "Б"},
        {&fact, 2, DayField::Break, "Б"},      {&fact, 2, DayField::Duration, ""},
        {&plan, 2, DayField::Arrive, "08:00"},
        // A day off: times equal to the day itself and zero durations are empty.
        {&fact, 6, DayField::Arrive, ""},      {&fact, 6, DayField::Duration, ""},
        {&plan, 6, DayField::Leave, ""},
        {&fact, 12, DayField::Holiday, "8:00"},
        // A day without a stored row shows nothing.
        {&fact, 3, DayField::Night, ""},
    };
    for (const Case &c : cases) {
        const auto cell = reports::monthViewCell(v, *c.row, dayColumn(v, c.day, c.field));
        EXPECT_EQ(cell.text, QString::fromUtf8(c.text)) << "day " << c.day << " field " << int(c.field) << " fact " << c.row->fact;
    }
    EXPECT_EQ(reports::monthViewCell(v, fact, dayColumn(v, 2, DayField::Arrive)).background, reports::CellBackground::Aqua);
    EXPECT_EQ(reports::monthViewCell(v, plan, dayColumn(v, 2, DayField::Arrive)).background, reports::CellBackground::Default);
    EXPECT_TRUE(reports::monthViewCell(v, fact, dayColumn(v, 1, DayField::Duration)).bold);
    EXPECT_EQ(reports::monthViewCell(v, fact, dayColumn(v, 1, DayField::Holiday)).colour, reports::CellColour::Maroon);

    // Name cells of the fact row are empty on button face.
    reports::MonthViewColumn name;
    name.kind = ColumnKind::Name;
    EXPECT_EQ(reports::monthViewCell(v, plan, name).text, "Яковлев Иван Петрович");
    const auto factName = reports::monthViewCell(v, fact, name);
    EXPECT_TRUE(factName.text.isEmpty());
    EXPECT_EQ(factName.background, reports::CellBackground::ButtonFace);

    struct Total {
        const reports::MonthViewRow *row;
        MonthTotal total;
        const char *text;
    };
    const Total totals[] = {
        {&fact, MonthTotal::Days, "2"},        {&fact, MonthTotal::Duration, "16.50"},
        {&fact, MonthTotal::Night, "1.50"},    {&fact, MonthTotal::Evening, "1.00"},
        {&fact, MonthTotal::Over, "0.50"},     {&fact, MonthTotal::Order, "0.00"},
        {&fact, MonthTotal::Holiday, "8.00"},  {&plan, MonthTotal::Days, "3"},
        {&plan, MonthTotal::Duration, "24.00"}, {&plan, MonthTotal::Over, "0.00"},
        // No worked day at all.
        {&v.rows[1], MonthTotal::Days, "0"},   {&v.rows[1], MonthTotal::Duration, "0.00"},
    };
    for (const Total &t : totals)
        EXPECT_EQ(reports::monthViewCell(v, *t.row, totalColumn(t.total)).text, QString::fromUtf8(t.text))
            << "total " << int(t.total) << " fact " << t.row->fact;

    reports::MonthView byTabn = v;
    reports::sortMonthView(byTabn, false);
    EXPECT_EQ(byTabn.rows[0].tabn, "101");
    EXPECT_FALSE(byTabn.rows[0].fact);
    EXPECT_TRUE(byTabn.rows[1].fact);
}

TEST_P(MonthViewTest, ModesHideTheirColumns)
{
    april();
    reports::MonthView v = load();
    auto visible = [](const std::vector<reports::MonthViewColumn> &cols, ColumnKind k, int day, DayField f) {
        for (const auto &c : cols)
            if (c.kind == k && c.day == day && (k != ColumnKind::Day || c.field == f))
                return c.visible;
        ADD_FAILURE() << "no column";
        return false;
    };
    const auto all = reports::monthViewColumns(v, MonthViewMode::All, false);
    EXPECT_TRUE(visible(all, ColumnKind::Day, 30, DayField::Arrive));
    EXPECT_FALSE(visible(all, ColumnKind::Day, 31, DayField::Duration));   // April has 30 days
    EXPECT_FALSE(visible(all, ColumnKind::Separator, 31, DayField::Arrive));
    EXPECT_FALSE(visible(all, ColumnKind::Post, 0, DayField::Arrive));
    EXPECT_TRUE(visible(reports::monthViewColumns(v, MonthViewMode::All, true), ColumnKind::Post, 0, DayField::Arrive));

    const auto totals = reports::monthViewColumns(v, MonthViewMode::TotalsOnly, false);
    for (const auto &c : totals) {
        const bool shown = c.kind == ColumnKind::Tabn || c.kind == ColumnKind::Name || c.kind == ColumnKind::RowKind
                           || c.kind == ColumnKind::Total;
        EXPECT_EQ(c.visible, shown) << c.title.toStdString() << " day " << c.day;
    }

    const auto duration = reports::monthViewColumns(v, MonthViewMode::DurationOnly, false);
    EXPECT_FALSE(visible(duration, ColumnKind::Day, 1, DayField::Arrive));
    EXPECT_FALSE(visible(duration, ColumnKind::Day, 1, DayField::Break));
    EXPECT_TRUE(visible(duration, ColumnKind::Day, 1, DayField::Duration));
    EXPECT_TRUE(visible(duration, ColumnKind::Day, 1, DayField::Night));
    EXPECT_FALSE(visible(duration, ColumnKind::Day, 31, DayField::Duration));

    // With the night and evening windows off their columns stay hidden in every mode.
    v.nightOn = false;
    v.eveningOn = false;
    for (auto mode : {MonthViewMode::All, MonthViewMode::DurationOnly}) {
        const auto cols = reports::monthViewColumns(v, mode, false);
        EXPECT_FALSE(visible(cols, ColumnKind::Day, 1, DayField::Night));
        EXPECT_FALSE(visible(cols, ColumnKind::Day, 1, DayField::Evening));
        EXPECT_TRUE(visible(cols, ColumnKind::Day, 1, DayField::Holiday));
    }
}

TEST_P(MonthViewTest, BrigadeMemberFromTheTenthAndOneEmployee)
{
    const int ts = w->timesheet(14, 2024, 4);
    w->person(1, "Яковлев", "Иван", "", "101");
    w->person(2, "Абрамов", "Олег", "", "102");
    for (int day : {3, 9, 10, 11})
        w->day(ts, 1, "101", 2024, 4, {.day = day, .plan = 480, .work = 480});
    w->day(ts, 2, "102", 2024, 4, {.day = 3, .plan = 480, .work = 480});
    w->brigade(5, "Монтажники", 14);
    w->member(5, 1, Moment::date(2024, 4, 10));

    const reports::MonthView b = load({.brigade = 5});
    EXPECT_EQ(b.brigadeName, "Монтажники");
    ASSERT_EQ(b.rows.size(), 2u);
    const auto &fact = b.rows[1];
    EXPECT_EQ(fact.userId, 1);
    for (int day : {3, 9})
        EXPECT_TRUE(reports::monthViewCell(b, fact, dayColumn(b, day, DayField::Duration)).text.isEmpty()) << day;
    EXPECT_EQ(reports::monthViewCell(b, fact, dayColumn(b, 10, DayField::Duration)).text, "8:00");
    EXPECT_EQ(fact.workedDays(), 2);

    const reports::MonthView one = load({.employee = 2});
    ASSERT_EQ(one.rows.size(), 2u);
    EXPECT_EQ(one.rows[0].userId, 2);

    // The progress window's caption names what is read.
    const Moment april = Moment::date(2024, 4, 1);
    EXPECT_EQ(reports::monthLoadCaption(w->s(), {.department = 14, .month = april, .employee = std::nullopt, .brigade = 5}),
              "Загрузка табеля для бригады \"Монтажники\"...");
    EXPECT_EQ(reports::monthLoadCaption(w->s(), {.department = 14, .month = april, .employee = 2, .brigade = std::nullopt}),
              "Загрузка табеля  сотрудника");
}

TEST_P(MonthViewTest, ReadingTellsItsProgressAndStopsWhenAsked)
{
    april();
    std::vector<std::pair<int, int>> calls;
    const reports::MonthView v = reports::loadMonthView(w->s(), {.department = 14, .month = Moment::date(2024, 4, 1)},
                                                        [&](int done, int total) {
                                                            calls.emplace_back(done, total);
                                                            return true;
                                                        });
    EXPECT_EQ(v.rows.size(), 4u);
    // From 0 to the end, never backwards, against one total.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().first, 0);
    EXPECT_EQ(calls.back().first, calls.back().second);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first);
        EXPECT_EQ(calls[i].second, calls.front().second);
    }

    // Stopped after the first employee's rows.
    int asked = 0;
    EXPECT_THROW(reports::loadMonthView(w->s(), {.department = 14, .month = Moment::date(2024, 4, 1)},
                                        [&](int, int) { return ++asked < 2; }),
                 reports::MonthLoadCancelled);
    EXPECT_EQ(asked, 2);
}

TEST_P(MonthViewTest, NoTimesheetRightsAndErrors)
{
    // No timesheet of the month: not found, no rows.
    const reports::MonthView none = load();
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.rows.empty());

    const int ts = april();
    db::Query ins(w->tab(), "insert into TABU_ERRDIARY (COD_TS, USER_ID, ErrDay, DAT, Comm, Correct) values "
                            "(:ts, :u, :d, :dat, :c, :k)");
    struct Err { int user, day; const char *text; const char *correct; };
    for (const Err &e : {Err{1, 9, "Нет ухода", "0"}, Err{1, 2, "Нет прихода", "1"}, Err{2, 1, "Чужая", "0"},
                         Err{-1, 5, "Общая", "0"}})
        ins.bind(":ts", ts).bind(":u", e.user).bind(":d", e.day).bind(":dat", Moment::date(2024, 4, e.day))
            .bind(":c", QString::fromUtf8(e.text)).bind(":k", QString::fromUtf8(e.correct)).exec();
    const reports::MonthView v = load();
    const auto errs = reports::monthViewErrors(w->s(), v, 1);
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].day, 2);
    EXPECT_EQ(errs[0].text, "Нет прихода");
    EXPECT_TRUE(errs[0].corrected);
    EXPECT_EQ(errs[1].day, 9);
    const auto general = reports::monthViewErrors(w->s(), v, -1);
    ASSERT_EQ(general.size(), 1u);
    EXPECT_EQ(general[0].text, "Общая");

    // Rights "T" or "C", and only the timekeeper's departments.
    w->s().keeper.rights = QStringLiteral("R");
    EXPECT_THROW(load(), UserError);
    w->s().keeper.rights = QStringLiteral("C");
    EXPECT_NO_THROW(load());
    w->s().keeper.workDepartments = QStringLiteral("19");
    EXPECT_THROW(load(), UserError);
    w->s().keeper.workDepartments = QStringLiteral("19,14");
    EXPECT_EQ(load().rows.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Engines, MonthViewTest, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
} // namespace tabu::test
