// Schedule blanks: the header calendar, the layout of the blank, how filled cells are
// read whatever program saved them, the days they make, the templates chosen for them,
// and the round trip through files on both engines with its refusals.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/blanks.h"
#include "schedules/calendar.h"
#include "schedules/typical.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;
using xlsx::CellRef;
using xlsx::Value;

namespace {

// A time of day on the zero date, the form in which blank cells and shift fields carry times.
Moment t(int h, int m = 0)
{
    return Moment::onZeroDate(Duration::hm(h, m));
}

// ---------------------------------------------------------------- pure rules

TEST(BlankLayout, DayCellsFollowThePairsOfTheBlock)
{
    // blankDayCell(block row, day, line, right): days 1 to 15 use the block's first three rows and
    // days 16 to 31 the three below, each day a pair of columns from E. The 15th is 2 × 14 = 28
    // columns past E, which is AG; the 31st is 2 × 15 = 30 past, which is AI. line adds 0 to 2
    // rows, right picks the second column of the pair, and kBlankFirstRow is row 7 in A1 terms.
    struct Case { int day, line; bool right; const char *cell; } cases[] = {
        {1, 0, false, "E7"},  {1, 0, true, "F7"},   {15, 0, false, "AG7"}, {15, 2, true, "AH9"},
        {16, 0, false, "E10"}, {16, 1, true, "F11"}, {31, 0, false, "AI10"}, {31, 2, true, "AJ12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blankDayCell(kBlankFirstRow, c.day, c.line, c.right).toA1(), c.cell) << c.day;
    // The second block starts six rows lower.
    EXPECT_EQ(blankDayCell(kBlankFirstRow + kBlankBlockRows, 16, 0, false).toA1(), "E16");
}

TEST(BlankLayout, ColoursEveryDayOffAndHolidayOnEveryBlockAndCrossesDaysPastTheMonth)
{
    BlankCalendar cal;
    // More than ten days off and holidays: every one of them is coloured.
    for (int d = 1; d <= 12; ++d)
        cal.daysOff.insert(d);
    for (int d = 16; d <= 27; ++d)
        cal.holidays.insert(d);
    // workDays and normHours are set by hand; this test reads only the colours, numbers and
    // crosses of the blocks.
    cal.workDays = 4;
    cal.normHours = 32;
    const std::vector<BlankEmployee> people{{5, "Иванов Иван", "Токарь"}, {6, "Петров Пётр", ""}, {7, "Сидоров", ""}};
    const xlsx::Workbook book =
        blankWorkbook(xlsx::Lang::Russian, Moment::date(2023, 2, 1), {14, "Участок 1"}, cal, people);
    // The blank is on sheet index 1, and only that sheet is read below.
    ASSERT_EQ(book.sheetCount(), 2);
    const xlsx::Sheet &s = book.sheet(1);
    const uint32_t green = xlsx::paletteColor(35), rose = xlsx::paletteColor(38);
    // Each of the three blocks starts kBlankBlockRows lower and carries the user id in column 0
    // and the running number k + 1 in column 1.
    for (int k = 0; k < 3; ++k) {
        const int r = kBlankFirstRow + kBlankBlockRows * k;
        SCOPED_TRACE(k);
        EXPECT_EQ(s.value(r, 0).number(), people[size_t(k)].userId);
        EXPECT_EQ(s.value(r, 1).number(), k + 1);
        for (int l = 0; l < 3; ++l)
            for (bool right : {false, true}) {
                // Every line and both cells of a day get the fill: the 12th is a day off, the 27th
                // a holiday and the 13th neither, while the cells of the 28th carry the h:mm
                // format.
                EXPECT_EQ(s.style(blankDayCell(r, 12, l, right)).fillColor, green);
                EXPECT_EQ(s.style(blankDayCell(r, 27, l, right)).fillColor, rose);
                EXPECT_EQ(s.style(blankDayCell(r, 13, l, right)).fillColor, xlsx::kNoColor);
                EXPECT_EQ(s.style(blankDayCell(r, 28, l, right)).numberFormat, "h:mm");
                // February 2023 has no 29th to 31st; the 16th pair of the first half never exists.
                for (int d : {29, 30, 31})
                    EXPECT_EQ(s.value(blankDayCell(r, d, l, right)).text(), "X");
                // Columns 34 and 35 are where a 16th pair would sit in the first half: 4 + 2 × 15.
                EXPECT_EQ(s.value(r + l, 34 + int(right)).text(), "X");
            }
    }
    // Three employees make three blocks, so the row where a fourth would start is empty.
    EXPECT_TRUE(s.value(kBlankFirstRow + 3 * kBlankBlockRows, 0).isEmpty());
}

TEST(BlankCells, TimesReadAlikeFromEveryKindOfCell)
{
    struct Case {
        const char *what;
        Value v;
        bool bad;
        std::optional<Duration> value;
    };
    // Empty or blank cells give no value and no error. Text must be h:mm or h:mm:ss below 24:00.
    // Numbers are fractions of a day, so 1/3 is 8:00, and 0.3333333 (28799.997 seconds) must also
    // come out as 8:00. A formula is read by its cached result, so 0.5 gives 12:00. A bare 8 or
    // 8.5, "8", decimal text, a full date, a negative number, a boolean or a word is bad.
    const Case cases[] = {
        {"empty", Value(), false, std::nullopt},
        {"blank text", Value("  "), false, std::nullopt},
        {"text 8:00", Value("8:00"), false, Duration::hours(8)},
        {"text 08:30:15", Value(" 08:30:15 "), false, Duration::hm(8, 30) + Duration::seconds(15)},
        {"time value", Value(t(22, 30)), false, Duration::hm(22, 30)},
        {"fraction of a day", Value(1.0 / 3.0), false, Duration::hours(8)},
        {"fraction a hair under", Value(0.3333333), false, Duration::hours(8) - Duration::seconds(0)},
        {"formula result", Value::formula("A1+B1", Value(0.5)), false, Duration::hours(12)},
        {"hours as a number", Value(8), true, std::nullopt},
        {"hours with a fraction", Value(8.5), true, std::nullopt},
        {"hours as text", Value("8"), true, std::nullopt},
        {"decimal text", Value("8.30"), true, std::nullopt},
        {"past the day", Value("24:00"), true, std::nullopt},
        {"minutes out of range", Value("8:75"), true, std::nullopt},
        {"a date with a time", Value(Moment::dateTime(2024, 3, 1, 8, 0)), true, std::nullopt},
        {"negative", Value(-0.25), true, std::nullopt},
        {"boolean", Value(true), true, std::nullopt},
        {"word", Value("выходной"), true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // In every case here a bad cell carries no value.
        const CellTime r = readBlankTime(c.v);
        EXPECT_EQ(r.bad, c.bad);
        EXPECT_EQ(r.value, c.value);
    }
}

// The six cells of a day are the start, the net working time, the first break's start and end, and
// the second break's start and end.
TEST(BlankCells, SixCellsMakeTheDay)
{
    const Moment d = Moment::date(2024, 3, 5);
    auto cell = [](std::optional<int> minutes) {
        CellTime c;
        if (minutes)
            c.value = Duration::minutes(*minutes);
        return c;
    };
    const auto no = std::nullopt;
    {
        // 08:00, net 08:00, lunch 12:00-13:00: ends at 17:00, nine hours in all.
        const CellTime c[6] = {cell(480), cell(480), cell(720), cell(780), cell(no), cell(no)};
        // The end is start plus net plus break: 8:00 + 8:00 + 1:00 = 17:00. all is 9:00 while the
        // net length stays 8:00, and the unused third break sits at the day's midnight.
        const DayFromCells r = dayFromBlankCells(d, c);
        ASSERT_EQ(r.badCell, -1) << r.reason.toStdString();
        EXPECT_EQ(r.day.start, d + Duration::hours(8));
        EXPECT_EQ(r.day.end, d + Duration::hours(17));
        EXPECT_EQ(r.day.all, t(9));
        EXPECT_EQ(r.day.din1, d + Duration::hours(12));
        EXPECT_EQ(r.day.din2, d + Duration::hours(13));
        EXPECT_EQ(r.day.din3, d);
        EXPECT_EQ(plannedNetLength(r.day), Duration::hours(8));
    }
    {
        // A night from 22:00 for seven hours with a break at 02:00-02:30 after midnight.
        const CellTime c[6] = {cell(22 * 60), cell(7 * 60), cell(120), cell(150), cell(no), cell(no)};
        // 22:00 + 7:00 + 0:30 ends at 05:30 of the next day. The break at 02:00, earlier than the
        // start, is placed on the next day too, and all is 7:30.
        const DayFromCells r = dayFromBlankCells(d, c);
        ASSERT_EQ(r.badCell, -1);
        EXPECT_EQ(r.day.end, d.addDays(1) + Duration::hm(5, 30));
        EXPECT_EQ(r.day.din1, d.addDays(1) + Duration::hours(2));
        EXPECT_EQ(r.day.all, t(7, 30));
    }
    {
        const CellTime c[6] = {cell(no), cell(no), cell(no), cell(no), cell(no), cell(no)};
        // Six empty cells make a day off with template and shift 0.
        const DayFromCells r = dayFromBlankCells(d, c);
        EXPECT_EQ(r.badCell, -1);
        EXPECT_EQ(r.day, PlannedDay::dayOff(d, 0, 0));
    }
    // Each bad set gives the index of the blamed cell. A start without net time, or a net of zero,
    // blames the net cell; a break missing one end blames the missing one; 0:00 plus 23:00 plus a
    // two-hour break, 25 hours, blames the net cell; an unreadable cell blames itself.
    struct Bad { const char *what; CellTime c[6]; int cell; } bad[] = {
        {"start without net time", {cell(480), cell(no), cell(no), cell(no), cell(no), cell(no)}, 1},
        {"net time of zero", {cell(480), cell(0), cell(no), cell(no), cell(no), cell(no)}, 1},
        {"break without its end", {cell(480), cell(480), cell(720), cell(no), cell(no), cell(no)}, 3},
        {"second break without its start", {cell(480), cell(480), cell(no), cell(no), cell(no), cell(900)}, 4},
        {"a day and more", {cell(0), cell(23 * 60), cell(720), cell(840), cell(no), cell(no)}, 1},
        {"unreadable cell", {cell(480), CellTime{true, no}, cell(no), cell(no), cell(no), cell(no)}, 1},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(dayFromBlankCells(d, b.c).badCell, b.cell);
    }
}

TEST(BlankTemplates, OnlyWorkingDaysChooseTheTemplateAndTheFirstMatchStays)
{
    const Moment d = Moment::date(2024, 3, 1);
    ShiftDayTimes off; // a day off of some shift: never matched
    ShiftDayTimes day{t(8), t(17), t(9), t(12), t(13), t(0), t(0)};
    // The night shift ends at 30 hours on the zero date, which is 06:00 of the next day, with 8:00
    // in all and no breaks.
    ShiftDayTimes night{t(22), Moment::onZeroDate(Duration::hours(24 + 6)), t(8), t(0), t(0), t(0), t(0)};
    // Each candidate is a template, a shift, then that shift day's times.
    const std::vector<TemplateShiftDay> candidates{{3, 30, off}, {4, 40, night}, {5, 50, day}, {6, 60, day}};
    // working(n, h, len, lunch) is day n of March from h o'clock for len hours, with 12:00 to
    // 13:00 added when lunch is set.
    auto working = [&](int n, int h, int len, bool lunch) {
        PlannedDay p = PlannedDay::dayOff(d.addDays(n), 0, 0);
        p.start = p.date + Duration::hours(h);
        p.end = p.start + Duration::hours(len);
        p.all = t(len);
        if (lunch) {
            p.din1 = p.date + Duration::hours(12);
            p.din2 = p.date + Duration::hours(13);
        }
        return p;
    };
    std::vector<PlannedDay> days{PlannedDay::dayOff(d, 0, 0), working(1, 8, 8, false), working(2, 8, 9, true),
                                 working(3, 22, 8, false), PlannedDay::dayOff(d.addDays(4), 0, 0)};
    // Days 0 and 4 are off, and day 1 (8:00 for 8 hours without lunch) matches nothing, while day
    // 2 matches template 5's day shift. From then on every day keeps 5 and 50, even day 3, whose
    // night would match template 4; the days before keep the defaults 1 and 10. The return value
    // is the chosen template.
    EXPECT_EQ(assignTemplates(days, 1, 10, candidates), 5);
    const std::pair<int, int> expected[] = {{1, 10}, {1, 10}, {5, 50}, {5, 50}, {5, 50}};
    for (size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].templ, expected[i].first) << i;
        EXPECT_EQ(days[i].shift, expected[i].second) << i;
    }
    // Nothing matches: everything keeps the defaults.
    std::vector<PlannedDay> none{PlannedDay::dayOff(d, 0, 0), working(1, 7, 5, false)};
    // With no match, the default template 1 is returned and the shift stays 10.
    EXPECT_EQ(assignTemplates(none, 1, 10, candidates), 1);
    EXPECT_EQ(none[1].shift, 10);
}

// ---------------------------------------------------------------- with the databases

class Blanks : public ::testing::TestWithParam<db::Engine> {
protected:
    // Builds a program for one engine with full rights, two professions, department 14's staff,
    // two templates of one shift each, the 2023 calendar and an output folder.
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(QStringLiteral("ALL"));
        db::Database &v = p_->vorta.db();
        db::Query(v, "insert into PROFESSION (PROFESSION_ID, NAME) values (1, 'Токарь'), (2, 'Мастер')").exec();
        // Department 14 "Участок 1": Петров (two positions in March), Акимова, and Зуев who
        // left before March.
        struct E { int id; const char *f, *s, *m; int job; Moment from; std::optional<Moment> to; } emps[] = {
            {31, "Петров", "Пётр", "Петрович", 1, Moment::date(2020, 1, 1), Moment::date(2023, 3, 9)},
            {31, "Петров", "Пётр", "Петрович", 2, Moment::date(2023, 3, 10), std::nullopt},
            {32, "Акимова", "Анна", "", 1, Moment::date(2021, 5, 1), std::nullopt},
            {33, "Зуев", "Олег", "", 1, Moment::date(2021, 5, 1), Moment::date(2023, 1, 31)},
        };
        // History codes run from 101, one per row.
        int code = 100;
        for (const E &e : emps) {
            // Петров has two history rows; on conflict keeps a single PERSONNEL row for him while
            // each history row is still inserted.
            db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, INDICATION) values (:id, :f, :s, :m, '1')"
                         " on conflict (USER_ID) do nothing")
                .bind(":id", e.id).bind(":f", QString::fromUtf8(e.f)).bind(":s", QString::fromUtf8(e.s))
                .bind(":m", QString::fromUtf8(e.m)).exec();
            db::Query q(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID, DATE_START, DATE_END)"
                           " values (:c, :id, 14, :j, :s, :e)");
            q.bind(":c", ++code).bind(":id", e.id).bind(":j", e.job).bind(":s", e.from);
            // A position still held gets a NULL DATE_END.
            if (e.to)
                q.bind(":e", *e.to);
            else
                q.bindNull(":e");
            q.exec();
        }
        // Naming the database t hides the free function t here, which is why the shift times below
        // use t0.
        db::Database &t = db();
        db::Query(t, "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0'), (2, 'Ночные', '0')").exec();
        // Shift 5 belongs to template 1 and shift 7 to template 2.
        db::Query(t, "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 1, 1, 1),"
                     " (7, 2, 'Ночная', 1, 1, 1)").exec();
        auto shiftDay = [&](int shift, Moment i, Moment o, Moment all, Moment d1, Moment d2) {
            db::Query(t, "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                         " TIME_DIN3, TIME_DIN4) values (:s, 1, :i, :o, :a, :d1, :d2, :z, :z)")
                .bind(":s", shift).bind(":i", i).bind(":o", o).bind(":a", all).bind(":d1", d1).bind(":d2", d2)
                .bind(":z", Moment::zero()).exec();
        };
        // Shift 5 runs 08:00 to 17:00, 9:00 in all, with lunch 12:00 to 13:00. Shift 7 runs from
        // 22:00 to 29 hours on the zero date (05:00 next day), 7:00 in all with no breaks. Unused
        // breaks are the zero moment.
        shiftDay(5, t0(8), t0(17), t0(9), t0(12), t0(13));
        shiftDay(7, t0(22), Moment::onZeroDate(Duration::hours(29)), t0(7), Moment::zero(), Moment::zero());
        // The 2023 calendar: 8 March a holiday (a Wednesday), the typical year generated.
        CalendarService(p_->session).addHoliday(8, 3, "");
        TypicalSchedule(p_->session).show(2023);
        // Blanks are written to this folder and loaded back from it.
        folder_ = p_->dir.filePath("blanks");
        QDir().mkpath(folder_);
    }
    static Moment t0(int h) { return Moment::onZeroDate(Duration::hours(h)); }
    // Replaces the session's timekeeper with the given rights and departments, ALL for both unless
    // told otherwise.
    void as(const QString &rights, const QString &deps = QStringLiteral("ALL"))
    {
        p_->session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, deps, deps};
    }
    db::Database &db() { return p_->tab.db(); }
    ScheduleBlanksService svc() { return ScheduleBlanksService(p_->session); }

    // Writes the blank of one department and month, expects exactly one file and returns its path,
    // which is empty when nothing was written.
    QString writeOne(int dep, Moment month)
    {
        ScriptedInteraction ui;
        BlankWriteRequest r;
        r.month = month;
        r.departments = {dep};
        r.folder = folder_;
        const BlankWriteResult w = svc().write(r, ui);
        EXPECT_EQ(w.files.size(), 1);
        return w.files.value(0);
    }

    struct Stored {
        int templ = 0;
        std::vector<PlannedDay> days;
    };
    // The stored schedule of a user and month, as its template and days, or nullopt when there is
    // no header.
    std::optional<Stored> stored(int user, Moment month)
    {
        EmployeeScheduleService e(p_->session);
        const auto h = e.headerOf(user, month);
        if (!h)
            return std::nullopt;
        return Stored{h->templ, e.days(h->code)};
    }

    std::unique_ptr<CoreProgram> p_;
    QString folder_;
};

TEST_P(Blanks, HeaderShowsWorkDaysAndNormOfTheTypicalScheduleOrZero)
{
    const xlsx::Workbook march = xlsx::readWorkbook(writeOne(14, Moment::date(2023, 3, 1)));
    const xlsx::Sheet &s = march.sheet(1);
    // Row 1 carries the month as a date in A1 and its title in B1; row 2 carries the department
    // code and name.
    EXPECT_EQ(s.value("A1").moment(), Moment::date(2023, 3, 1));
    EXPECT_EQ(s.value("B1").text(), "Рабочий график на Март 2023г.");
    EXPECT_EQ(s.value("A2").number(), 14);
    EXPECT_EQ(s.value("B2").text(), "Участок 1");
    EXPECT_EQ(s.value("AD1").text(), "Общее количество рабочих дней:");
    // 22 matches the 23 weekdays of March 2023 less the holiday on the 8th.
    EXPECT_EQ(s.value("AJ1").number(), 22);
    EXPECT_EQ(s.value("AD2").text(), "Норма рабочего времени:");
    EXPECT_EQ(s.value("AI2").text(), "175:00");
    EXPECT_EQ(s.value("C4").text(), "ФИО");
    EXPECT_EQ(s.value("D4").text(), "Должность");
    EXPECT_EQ(s.value("E4").text(), "Расписание по числам месяца");
    // One block per employee, by surname; Петров with his position of the month's end; Зуев
    // left before March.
    EXPECT_EQ(s.value("A7").number(), 32);
    // Blocks start at rows 7 and 13, six apart, in surname order. A19 is empty because Зуев left
    // in January.
    EXPECT_EQ(s.value("C7").text(), "Акимова Анна");
    EXPECT_EQ(s.value("A13").number(), 31);
    EXPECT_EQ(s.value("C13").text(), "Петров Пётр Петрович");
    EXPECT_EQ(s.value("D13").text(), "Мастер");
    EXPECT_TRUE(s.value("A19").isEmpty());

    // No typical schedule for 2025, in Ukrainian: February's 20 weekdays and a norm of 0:00;
    // the 29th to the 31st crossed out in every block.
    db::Query(db(), "update TABU_PARAMS set RULang = '0'").exec();
    // RULang '0' switches the blank's texts to Ukrainian.
    const xlsx::Workbook feb = xlsx::readWorkbook(writeOne(14, Moment::date(2025, 2, 1)));
    const xlsx::Sheet &f = feb.sheet(1);
    EXPECT_EQ(f.value("B1").text(), "Робочий графік на Лютий 2025р.");
    EXPECT_EQ(f.value("AD1").text(), "Загальна кількість робочих днів:");
    EXPECT_EQ(f.value("AJ1").number(), 20);
    EXPECT_EQ(f.value("AI2").text(), "0:00");
    EXPECT_EQ(f.value("C4").text(), "ПІБ");
    for (int block : {kBlankFirstRow, kBlankFirstRow + kBlankBlockRows})
        for (int line = 0; line < 3; ++line) {
            for (int d : {29, 30, 31})
                for (bool right : {false, true})
                    EXPECT_EQ(f.value(blankDayCell(block, d, line, right)).text(), "X") << block << ' ' << d;
            // February 2025 has a 28th, so its cells stay empty.
            EXPECT_TRUE(f.value(blankDayCell(block, 28, line, true)).isEmpty());
        }
    // The 28th is the 13th pair of the second half, 4 + 2 × 12 = 28 columns from A, which is AC;
    // the 29th follows at AE.
    EXPECT_EQ(f.value("AC10").text(), QString()); // the 28th, by its letters
    EXPECT_EQ(f.value("AE10").text(), "X");       // the 29th
}

TEST_P(Blanks, DepartmentsWithoutEmployeesGetNoFileAndNamesStayInsideTheFolder)
{
    // Department 14's name is full of path characters, yet the names written must stay inside the
    // folder and not start with a dot.
    db::Query(p_->vorta.db(), "update DEPARTMENT set NAME = '../../Цех/..\\:*?' where CODE = 14").exec();
    ScriptedInteraction ui;
    BlankWriteRequest r;
    r.month = Moment::date(2023, 3, 1);
    r.departments = {12};
    r.subtree = true;
    // The folder is given in quotes, and the files still land in it.
    r.folder = QStringLiteral("\"") + folder_ + QStringLiteral("\"");
    const BlankWriteResult w = svc().write(r, ui);
    // 14, 15 and 19 had people in March 2023; 12 itself nobody.
    ASSERT_EQ(w.files.size(), 3);
    // One department is listed in noEmployees and gets no file.
    EXPECT_EQ(w.noEmployees, QStringList{"Цех"});
    for (const QString &f : w.files) {
        EXPECT_EQ(QFileInfo(f).absolutePath(), QDir(folder_).absolutePath()) << f.toStdString();
        EXPECT_TRUE(QFileInfo(f).fileName().endsWith(" график на Март 2023.xlsx")) << f.toStdString();
        EXPECT_FALSE(QFileInfo(f).fileName().startsWith(u'.'));
    }
    // Exactly three files exist, so nothing else was written into the folder.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files).size(), 3);

    // Two departments of one name get a file each.
    db::Query(p_->vorta.db(), "update DEPARTMENT set NAME = 'Участок' where CODE in (14, 19)").exec();
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    const BlankWriteResult same = svc().write(r, ui);
    ASSERT_EQ(same.files.size(), 3);
    // Of two departments named Участок, the first keeps the plain name and the other gets its
    // code, (19), added.
    EXPECT_TRUE(same.files.contains(folder_ + "/Участок график на Март 2023.xlsx"));
    EXPECT_TRUE(same.files.contains(folder_ + "/Участок (19) график на Март 2023.xlsx"));

    // An existing blank is replaced only when the user agrees.
    const BlankWriteResult again = svc().write(r, ui);
    // Writing again over the same files: ui has no confirm answer queued, the three blanks are
    // kept, nothing is written, and the last question asks about an existing file.
    EXPECT_TRUE(again.files.isEmpty());
    EXPECT_EQ(again.kept.size(), 3);
    ASSERT_FALSE(ui.questions.isEmpty());
    EXPECT_TRUE(ui.questions.last().contains("уже существует"));

    // Outside the timekeeper's departments nothing is written.
    as(QStringLiteral("ALL"), QStringLiteral("19"));
    // Department 19 alone, or the rights E alone, each make write refuse with UserError.
    EXPECT_THROW(svc().write(r, ui), UserError);
    as(QStringLiteral("E"));
    EXPECT_THROW(svc().write(r, ui), UserError);
}

TEST_P(Blanks, FilledBlankLoadsIntoSchedulesAndBadBlocksAreRefusedAlone)
{
    const Moment march = Moment::date(2023, 3, 1);
    EmployeeScheduleService e(p_->session);
    // Earlier schedules of March: Акимова works every day, Петров too.
    auto storeEveryDay = [&](int user) {
        std::vector<PlannedDay> days;
        for (int d = 0; d < 31; ++d) {
            PlannedDay p = PlannedDay::dayOff(march.addDays(d), 1, 5);
            p.start = p.date + Duration::hours(9);
            p.end = p.start + Duration::hours(8);
            p.all = t(8);
            days.push_back(p);
        }
        ScriptedInteraction yes;
        yes.confirmAnswers = {true};
        ScheduleTarget target;
        target.id = user;
        ASSERT_EQ(e.storeForTarget(march, 1, days, target, "Построение рабочего графика на Март 2023г.", yes), 1);
    };
    storeEveryDay(32);
    storeEveryDay(31);
    // Петров's month is kept to show later that his refused block changed nothing.
    const auto petrovBefore = stored(31, march);

    const QString path = writeOne(14, march);
    const QString name = QFileInfo(path).fileName();
    xlsx::Workbook book = xlsx::readWorkbook(path);
    xlsx::Sheet &s = book.sheet(1);
    // A bordered style with no time format, so the fractions below are saved as bare numbers.
    const xlsx::Style plain = xlsx::Style().setBorders(xlsx::Border::Thin);
    // Акимова (row 7), as several programs save what was typed:
    const int r = kBlankFirstRow;
    s.set(blankDayCell(r, 1, 0, false), "8:00");                        // text
    s.set(blankDayCell(r, 1, 0, true), t(8));                           // a time value
    // Акимова sorts first, so hers is the first block. 0.5 of a day is 12:00 and 13/24 is 13:00,
    // so the 1st runs 08:00 for 8 hours with lunch 12:00 to 13:00, like the 2nd.
    s.set(blankDayCell(r, 1, 1, false), Value(0.5), plain);             // fractions of a day
    s.set(blankDayCell(r, 1, 1, true), Value(13.0 / 24.0), plain);
    s.set(blankDayCell(r, 2, 0, false), t(8));
    s.set(blankDayCell(r, 2, 0, true), t(8));
    s.set(blankDayCell(r, 2, 1, false), t(12));
    s.set(blankDayCell(r, 2, 1, true), t(13));
    // The 16th starts at 22:00 for 7 hours with no break, ending at 05:00 on the 17th.
    s.set(blankDayCell(r, 16, 0, false), "22:00");                      // a night to the 17th
    s.set(blankDayCell(r, 16, 0, true), "7:00");
    // The 31st runs 06:00 for 10 hours, with no break.
    s.set(blankDayCell(r, 31, 0, false), t(6));
    s.set(blankDayCell(r, 31, 0, true), t(10));
    // Петров (row 13): hours typed as a plain number on the 3rd.
    s.set(blankDayCell(r + 6, 1, 0, false), t(8));
    s.set(blankDayCell(r + 6, 1, 0, true), t(8));
    // A bare 8 in the net cell of the 3rd is bad: it sits in column 4 + 2 × 2 + 1 = 9, which is J,
    // on row 13, the cell the log names.
    s.set(blankDayCell(r + 6, 3, 0, true), Value(8));
    // Somebody unknown, then the end.
    s.set(r + 12, 0, 999);
    // Row 19 starts a third block for user 999, who is unknown, so that block is refused at A19.
    s.set(blankDayCell(r + 12, 1, 0, false), t(8));
    s.set(blankDayCell(r + 12, 1, 0, true), t(8));
    OutputFileOptions overwrite;
    overwrite.replace = true;
    xlsx::writeWorkbook(book, path, overwrite);
    // Beside it: a damaged file, a blank without anybody, and a spreadsheet's lock file.
    {
        QFile bad(folder_ + "/испорчен.xlsx");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a workbook");
    }
    xlsx::writeWorkbook(blankWorkbook(xlsx::Lang::Russian, march, {19, "Участок 2"}, {}, {}),
                        folder_ + "/пустой.xlsx");
    // A copy of the damaged file under a name starting with ~$, next to the blank; the load must
    // skip it without logging it.
    QFile::copy(folder_ + "/испорчен.xlsx", folder_ + "/~$" + name);

    ScriptedInteraction ui;
    // Loads the whole folder, with no template asked for.
    const BlankLoadResult res = svc().load(folder_, std::nullopt, ui);
    // One employee is loaded (Акимова) and two blocks refused (Петров and 999). Two files are
    // processed (the blank and the empty one) and one is unreadable; the ~$ file counts nowhere.
    EXPECT_EQ(res.loaded, 1);
    EXPECT_EQ(res.rejected, 2);
    EXPECT_EQ(res.files, 2);
    EXPECT_EQ(res.unreadable, 1);
    const QString log = res.log.join(u'\n');
    SCOPED_TRACE(log.toStdString());
    EXPECT_TRUE(res.log.contains("Обработка файла " + name));
    EXPECT_TRUE(res.log.contains("Обработка файла пустой.xlsx"));
    EXPECT_TRUE(res.log.contains("Обработка файла испорчен.xlsx"));
    EXPECT_FALSE(log.contains("~$"));
    // Each processed file ends its part of the log with ' Обработан.', and the damaged one does
    // not.
    EXPECT_EQ(res.log.count(" Обработан."), 2);
    // A refusal names the file, the sheet, the cell and the reason, then whose month was not
    // loaded.
    EXPECT_TRUE(log.contains("Файл \"" + name + "\", лист \"График\", ячейка J13: ожидается время в виде ч:мм. "
                             "График сотрудника 31 на Март 2023 г. не загружен."));
    EXPECT_TRUE(log.contains("ячейка A19: сотрудник не найден или не входит в подотчетные подразделения"));

    // Акимова's month is replaced as a whole: her earlier days that the blank leaves empty
    // are days off now.
    const auto akimova = stored(32, march);
    ASSERT_TRUE(akimova);
    ASSERT_EQ(akimova->days.size(), 31u);
    const Moment d1 = march, d2 = march.addDays(1), d16 = march.addDays(15), d31 = march.addDays(30);
    auto work = [](Moment date, Duration start, Duration all, int templ, int shift, std::optional<int> lunch) {
        PlannedDay p = PlannedDay::dayOff(date, templ, shift);
        p.start = date + start;
        p.all = Moment::onZeroDate(all);
        p.end = p.start + all;
        if (lunch) {
            p.din1 = date + Duration::hours(*lunch);
            p.din2 = date + Duration::hours(*lunch + 1);
        }
        return p;
    };
    // Days 1 and 2 match template 1, so the search goes on, and from the 16th template 2 holds,
    // including on the unmatched 31st. Empty days are days off under the template and shift in
    // effect: 1 and 5 before the 16th, 2 and 7 from it on.
    for (const PlannedDay &d : akimova->days) {
        SCOPED_TRACE(d.date.toShortDate().toStdString());
        if (d.date == d1 || d.date == d2)
            // Matches the day of shift 5 of template 1, the default one: the search goes on.
            EXPECT_EQ(d, work(d.date, Duration::hours(8), Duration::hours(9), 1, 5, 12));
        else if (d.date == d16)
            // The night matches shift 7 of template 2, which the rest of the month keeps.
            EXPECT_EQ(d, work(d.date, Duration::hours(22), Duration::hours(7), 2, 7, std::nullopt));
        else if (d.date == d31)
            EXPECT_EQ(d, work(d.date, Duration::hours(6), Duration::hours(10), 2, 7, std::nullopt));
        else
            EXPECT_EQ(d, PlannedDay::dayOff(d.date, d.date < d16 ? 1 : 2, d.date < d16 ? 5 : 7));
    }
    // 22:00 + 7:00 ends at 05:00 of the 17th.
    EXPECT_EQ(akimova->days[15].end, march.addDays(16) + Duration::hours(5));
    EXPECT_EQ(akimova->templ, 2);
    // Петров's block was refused: his earlier month stands.
    ASSERT_TRUE(stored(31, march));
    EXPECT_EQ(stored(31, march)->days, petrovBefore->days);
    // She still has one header row, so the month was replaced, not added.
    EXPECT_EQ(db::Query(db(), "select count(*) from TABU_GRAPHS where USER_ID=32").scalar().toInt(), 1);

    // One protocol record per processed file.
    db::Query q(db(), "select OBJ, COMM from TABU_TKEEPING where COD_EVENT=10 and COMM='Загрузка графиков из MS Excel'"
                      " order by OBJ");
    // Protocol records of event 10 with this text name the file in OBJ, and the damaged file has
    // none.
    q.exec();
    QStringList objects;
    while (q.next())
        objects << q.text(0);
    EXPECT_EQ(objects.size(), 2);
    EXPECT_TRUE(objects.contains(name));
    EXPECT_TRUE(objects.contains("пустой.xlsx"));
}

TEST_P(Blanks, LoadingNeedsBothRightsAndKeepsToTheTimekeepersEmployees)
{
    const Moment march = Moment::date(2023, 3, 1);
    const QString path = writeOne(14, march);
    xlsx::Workbook book = xlsx::readWorkbook(path);
    // Акимова's 1st is filled with 08:00 for 8 hours and no break.
    book.sheet(1).set(blankDayCell(kBlankFirstRow, 1, 0, false), t(8));
    book.sheet(1).set(blankDayCell(kBlankFirstRow, 1, 0, true), t(8));
    OutputFileOptions overwrite;
    overwrite.replace = true;
    xlsx::writeWorkbook(book, path, overwrite);

    ScriptedInteraction ui;
    // With departments ALL, the rights 3, E or GE alone neither allow loading nor let load run.
    for (const char *rights : {"3", "E", "GE"}) {
        as(QString::fromLatin1(rights));
        EXPECT_FALSE(svc().canLoad());
        EXPECT_THROW(svc().load(folder_, std::nullopt, ui), UserError) << rights;
    }
    as("3", "ALL");
    // With rights 3, the refusal names the missing schedule edit right.
    try {
        svc().load(folder_, std::nullopt, ui);
        ADD_FAILURE() << "loaded without right E";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kNoScheduleEditRight);
    }
    // None of the refused loads stored anything.
    EXPECT_EQ(db::Query(db(), "select count(*) from TABU_GRAPHS").scalar().toInt(), 0);

    // A timekeeper of department 19 loads nobody of department 14.
    as("3E", "19");
    // For a timekeeper of department 19, both blocks of department 14 are refused and nothing is
    // stored.
    const BlankLoadResult outside = svc().load(folder_, std::nullopt, ui);
    EXPECT_EQ(outside.loaded, 0);
    EXPECT_EQ(outside.rejected, 2);
    EXPECT_EQ(db::Query(db(), "select count(*) from TABU_GRAPHS").scalar().toInt(), 0);

    // Of department 14 he does, with the template asked for; an unknown one is refused.
    as("3E", "14");
    // Template 42 does not exist, so asking for it is refused with UserError.
    EXPECT_THROW(svc().load(folder_, 42, ui), UserError);
    // Asking for template 2 loads both employees' blocks.
    const BlankLoadResult inside = svc().load(folder_, 2, ui);
    EXPECT_EQ(inside.loaded, 2);
    // 08:00 for 8 hours without a lunch matches nothing: the asked template and its shift.
    EXPECT_EQ(stored(32, march)->templ, 2);
    // Shift 5 needs 9:00 in all with a lunch and shift 7 starts at 22:00, so neither matches the
    // 1st, and the asked template's shift 7 is used.
    EXPECT_EQ(stored(32, march)->days.front().shift, 7);
}

TEST_P(Blanks, LoadStopsWithTheSystemsMessagesWithoutTemplatesOrFiles)
{
    ScriptedInteraction ui;
    // An empty folder stops the load with kNoFilesToLoad as the only message.
    EXPECT_TRUE(svc().load(folder_, std::nullopt, ui).stopped);
    EXPECT_EQ(ui.texts(), QStringList{kNoFilesToLoad});
    db::Query(db(), "delete from TABU_SHABL").exec();
    ScriptedInteraction ui2;
    // Without templates the templates message comes instead, though the folder is still empty, so
    // templates are checked before files.
    EXPECT_TRUE(svc().load(folder_, std::nullopt, ui2).stopped);
    EXPECT_EQ(ui2.texts(), QStringList{kNoTemplatesForLoad});
}

INSTANTIATE_TEST_SUITE_P(Engines, Blanks, ::testing::ValuesIn(tabu::test::testEngines()));

}  // namespace
