// Schedule templates: the day rules (night shifts, equal start and end, breaks, weekday
// labels), the days following a shift's period, copying a day forward, deletion of
// templates that stored schedules use, rights, and the protocol records.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/shifttemplates.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

// A time of day on the zero date, or on the day after with nextDay.
Moment t(int h, int m, bool nextDay = false)
{
    // Adds the offset to the zero date, and with nextDay adds one whole day, so t(6, 0, true) is
    // 06:00 on the day after the zero date. That is the form the stored night ends take in the
    // storage test below (1899-12-31 against 1899-12-30).
    return Moment::onZeroDate(Duration::hm(h, m) + (nextDay ? Duration::days(1) : Duration()));
}

// The third field is passed as Moment::zero() so that each case shows the length that
// normalisation works out for itself. Breaks left out stay default-constructed, which is how an
// unused break pair looks.
ShiftDayTimes day(Moment start, Moment end, Moment d1 = {}, Moment d2 = {}, Moment d3 = {}, Moment d4 = {})
{
    return {start, end, Moment::zero(), d1, d2, d3, d4};
}

} // namespace

// Traced example: for 22:00-06:00 with a break at 02:00-02:30, the end and both break times come
// before the start, so they move to the next day, and the length becomes 08:00. In the
// cross-midnight case only the part after midnight moves: 23:30 stays and 00:30 moves. A day off
// stays all empty, and equal start and end keep their times but get no length.
TEST(ShiftRules, DayRowsAreStoredWithNightPartsOnTheNextDay)
{
    struct Case {
        const char *what;
        ShiftDayTimes in, out;
    };
    // The last case checks one exception to the rule: an empty break (07:00-07:00) before a 09:00
    // start is not moved to the next day, although an earlier time otherwise means after midnight.
    const Case cases[] = {
        {"day shift with lunch",
         day(t(8, 0), t(17, 0), t(12, 0), t(13, 0)),
         {t(8, 0), t(17, 0), t(9, 0), t(12, 0), t(13, 0), {}, {}}},
        {"night shift, break after midnight",
         day(t(22, 0), t(6, 0), t(2, 0), t(2, 30)),
         {t(22, 0), t(6, 0, true), t(8, 0), t(2, 0, true), t(2, 30, true), {}, {}}},
        {"night shift, break across midnight",
         day(t(20, 0), t(8, 0), t(23, 30), t(0, 30), t(4, 0), t(4, 15)),
         {t(20, 0), t(8, 0, true), t(12, 0), t(23, 30), t(0, 30, true), t(4, 0, true), t(4, 15, true)}},
        {"day off", day({}, {}), {}},
        {"start equal to end has no length", day(t(8, 0), t(8, 0)), {t(8, 0), t(8, 0), {}, {}, {}, {}, {}}},
        {"stored next-day values come back the same",
         day(t(22, 0), t(6, 0, true), t(2, 0, true), t(2, 30, true)),
         {t(22, 0), t(6, 0, true), t(8, 0), t(2, 0, true), t(2, 30, true), {}, {}}},
        {"empty break before the start stays",
         day(t(9, 0), t(18, 0), t(7, 0), t(7, 0)),
         {t(9, 0), t(18, 0), t(9, 0), t(7, 0), t(7, 0), {}, {}}},
    };
    // Each case runs on its own, labelled by its text, so one failure does not hide the others.
    for (const Case &c : cases)
        EXPECT_EQ(normalisedDay(c.in), c.out) << c.what;
}

// The break times arrive on the zero date and come back on the base date d. Their next-day flag on
// input does not decide the date: a 01:00 break after a 22:00 start lands on the 15th, while a
// 12:00 break marked next-day after an 08:00 start lands on the 14th.
TEST(ShiftRules, BreakIsPutOnTheBaseDate)
{
    const Moment d = Moment::date(2024, 3, 14);
    Moment b1 = t(1, 0), b2 = t(1, 30);
    normaliseBreak(b1, b2, d + Duration::hours(22), d);
    EXPECT_EQ(b1, Moment::dateTime(2024, 3, 15, 1, 0));
    EXPECT_EQ(b2, Moment::dateTime(2024, 3, 15, 1, 30));
    b1 = t(12, 0, true), b2 = t(13, 0, true);
    normaliseBreak(b1, b2, d + Duration::hours(8), d);
    EXPECT_EQ(b1, Moment::dateTime(2024, 3, 14, 12, 0));
    EXPECT_EQ(b2, Moment::dateTime(2024, 3, 14, 13, 0));
}

// editedEnd turns a typed end into a stored end and a length. An end equal to the start becomes
// one minute short of a full day: 08:00 to 08:00 gives an end of 07:59 next day and a length of
// 23:59. Midnight to midnight gives nothing. An end of 00:00 after an 08:00 start moves to the
// next day, with a length of 16:00.
TEST(ShiftRules, TypingTheEnd)
{
    struct Case {
        Moment start, end, wantEnd, wantAll;
    };
    const Case cases[] = {
        {t(8, 0), t(8, 0), t(7, 59, true), t(23, 59)}, {t(0, 0), t(0, 0), {}, {}},
        {t(22, 0), t(6, 0), t(6, 0, true), t(8, 0)},   {t(8, 0), t(17, 0), t(17, 0), t(9, 0)},
        {t(8, 0), t(0, 0), t(0, 0, true), t(16, 0)},   {t(0, 0), t(8, 0), t(8, 0), t(8, 0)},
    };
    for (const Case &c : cases) {
        const EndEdit e = editedEnd(c.start, c.end);
        EXPECT_EQ(e.end, c.wantEnd) << c.start.toStorage().toStdString() << " " << c.end.toStorage().toStdString();
        EXPECT_EQ(e.all, c.wantAll) << c.start.toStorage().toStdString() << " " << c.end.toStorage().toStdString();
    }
}

// The night case spans 22:00-06:00, which is 8:00, less 0:30 and 0:15 for the breaks, giving 7:15.
// A day off gives zero even if breaks are filled in.
TEST(ShiftRules, NetLengthLessBothBreaks)
{
    EXPECT_EQ(netLength(day(t(8, 0), t(17, 0), t(12, 0), t(13, 0))), Duration::hours(8));
    EXPECT_EQ(netLength(day(t(22, 0), t(6, 0), t(2, 0), t(2, 30), t(23, 0), t(23, 15))), Duration::hm(7, 15));
    EXPECT_EQ(netLength(day({}, {}, t(12, 0), t(13, 0))), Duration());
}

// Day numbers cycle by seven from Monday: 8 and 29 are Monday, 27 (27 mod 7 = 6) is Saturday, and
// 31 is Wednesday. Only 1..31 get a label; 0 and 32 give an empty label and the bare number. Only
// Saturday and Sunday count as weekend.
TEST(ShiftRules, WeekdayLabelsCountDayOneAsMonday)
{
    struct Case {
        int npp;
        const char *label, *text;
        bool weekend;
    };
    const Case cases[] = {{1, "Пн", "1 (Пн)", false},  {3, "Ср", "3 (Ср)", false},   {5, "Пт", "5 (Пт)", false},
                          {6, "Сб", "6 (Сб)", true},   {7, "Вс", "7 (Вс)", true},    {8, "Пн", "8 (Пн)", false},
                          {27, "Сб", "27 (Сб)", true}, {29, "Пн", "29 (Пн)", false}, {31, "Ср", "31 (Ср)", false},
                          {0, "", "0", false},         {32, "", "32", false}};
    for (const Case &c : cases) {
        EXPECT_EQ(weekdayLabel(c.npp), QString::fromUtf8(c.label)) << c.npp;
        EXPECT_EQ(dayNumberText(c.npp), QString::fromUtf8(c.text)) << c.npp;
        EXPECT_EQ(isWeekendLabel(c.npp), c.weekend) << c.npp;
    }
}

namespace {

// Runs once per database engine. SetUp gives each test a fresh program with full rights ("ALL").
class ShiftStore : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        login("ALL");
    }

    // Replaces the session's timekeeper, always code 1, with the given rights. The tests build a
    // new service after each login.
    void login(const QString &rights)
    {
        p_->session.keeper = core::Timekeeper{1, "admin", "Старший табельщик", rights, "ALL", "ALL"};
    }
    db::Database &db() { return p_->tab.db(); }
    ShiftTemplateService service() { return ShiftTemplateService(p_->session); }

    // A template with one shift of `period` days; returns the shift code.
    int shiftOf(ShiftTemplateService &svc, int period, int *templateCode = nullptr)
    {
        // Code 0 makes saveTemplate create a new template. Every call uses the same name, which is
        // why the deletion record reads "Пятидневка". The new template's automatic first shift is
        // then reused through front() rather than adding a second shift.
        const int tc = svc.saveTemplate({0, "Пятидневка", false});
        if (templateCode)
            *templateCode = tc;
        Shift s = svc.shifts(tc).front();
        s.name = "Дневная";
        s.period = period;
        return svc.saveShift(s);
    }

    QStringList protocol()
    {
        // Reads only the two event codes that the expected records pair with template entry or
        // change (12) and deletion (13), in the order written.
        db::Query q(db(), "select COD_EVENT, EVENT_, OBJ from TABU_TKEEPING where COD_EVENT in (12, 13) order by CODE");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.text(0) + " " + q.text(1) + ": " + q.text(2);
        return out;
    }

    std::unique_ptr<CoreProgram> p_;
};

// Keeps the returned order, so a comparison checks both the count and the sequence of day numbers.
std::vector<int> numbers(const std::vector<ShiftDay> &days)
{
    std::vector<int> out;
    for (const ShiftDay &d : days)
        out.push_back(d.npp);
    return out;
}

} // namespace

// A fresh template gets one shift with period 1, both counting flags on, and one day off. The
// entry is recorded once.
TEST_P(ShiftStore, NewTemplateGetsAFirstShiftAndIsRecorded)
{
    ShiftTemplateService svc = service();
    const int code = svc.saveTemplate({0, "Сменный", true});
    const auto tpl = svc.findTemplate(code);
    ASSERT_TRUE(tpl);
    EXPECT_TRUE(tpl->continual);
    const auto shifts = svc.shifts(code);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].name, kFirstShiftName);
    EXPECT_EQ(shifts[0].period, 1);
    EXPECT_TRUE(shifts[0].countNight);
    EXPECT_TRUE(shifts[0].countEvening);
    const auto days = svc.days(shifts[0].code);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_TRUE(days[0].times.isDayOff());
    EXPECT_EQ(protocol(), QStringList{"12 Ввод шаблона рабочего графика: Сменный"});

    // The changes of shifts and days are told once, when the editor closes.
    Shift s = shifts[0];
    s.period = 3;
    svc.saveShift(s);
    // Index 1 exists only because saving period 3 grew the shift to three days.
    svc.saveDay(svc.days(s.code)[1].code, day(t(8, 0), t(17, 0)));
    // Saving shifts and days wrote no record. finish adds the single change record, and a second
    // finish with nothing changed since adds none.
    svc.finish("Сменный");
    svc.finish("Сменный");
    EXPECT_EQ(protocol(), (QStringList{"12 Ввод шаблона рабочего графика: Сменный",
                                       "12 Изменение шаблона рабочего графика: Сменный"}));
}

TEST_P(ShiftStore, DaysFollowThePeriod)
{
    ShiftTemplateService svc = service();
    int tc = 0;
    const int sc = shiftOf(svc, 7, &tc);
    EXPECT_EQ(numbers(svc.days(sc)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Each day ends at 8 + npp, so day 5 ends at 13:00, which is the value checked after the
    // period shrinks.
    for (const ShiftDay &d : svc.days(sc))
        svc.saveDay(d.code, day(t(8, 0), t(8 + d.npp, 0)));

    Shift s = svc.shifts(tc).front();
    s.period = 5;
    // Shrinking to 5 drops days 6 and 7 and keeps the times of the rest.
    svc.saveShift(s);
    auto days = svc.days(sc);
    EXPECT_EQ(numbers(days), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(days[4].times.end, t(13, 0)); // the first days keep their times

    s.period = 7;
    // Growing back does not bring back the old days 6 and 7. They return as days off with a zero
    // length.
    svc.saveShift(s);
    days = svc.days(sc);
    EXPECT_EQ(numbers(days), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(days[4].times.end, t(13, 0));
    EXPECT_TRUE(days[5].times.isDayOff());
    EXPECT_TRUE(days[6].times.isDayOff());
    EXPECT_EQ(days[6].times.all, Moment::zero());

    // An empty or impossible period is one day.
    for (std::optional<int> p : {std::optional<int>(), std::optional<int>(0), std::optional<int>(-3)}) {
        s.period = p;
        svc.saveShift(s);
        EXPECT_EQ(numbers(svc.days(sc)), std::vector<int>{1});
        EXPECT_EQ(svc.shifts(s.templateCode).front().period, 1);
    }
}

TEST_P(ShiftStore, NightShiftIsStoredWithItsEndOnTheNextDay)
{
    ShiftTemplateService svc = service();
    const int sc = shiftOf(svc, 2);
    const auto days = svc.days(sc);
    svc.saveDay(days[0].code, day(t(22, 0), t(6, 0), t(2, 0), t(2, 30)));
    // Typing 08:00 as the end of an 08:00 start stores 07:59 on the next day.
    svc.saveDay(days[1].code, day(t(8, 0), editedEnd(t(8, 0), t(8, 0)).end));

    db::Query q(
        db(),
        "select TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2 from TABU_SH_FIELD where COD_SMEN = :s order by NPP");
    q.bind(":s", sc).exec();
    // Raw stored values: the zero date is 1899-12-30, and the night end and its after-midnight
    // break sit on 1899-12-31. The length is stored as a time on the zero date. A day without
    // breaks reads its break columns as midnight on the zero date.
    const QStringList want[] = {{"1899-12-30 22:00:00.000", "1899-12-31 06:00:00.000", "1899-12-30 08:00:00.000",
                                 "1899-12-31 02:00:00.000", "1899-12-31 02:30:00.000"},
                                {"1899-12-30 08:00:00.000", "1899-12-31 07:59:00.000", "1899-12-30 23:59:00.000",
                                 "1899-12-30 00:00:00.000", "1899-12-30 00:00:00.000"}};
    for (const QStringList &row : want) {
        ASSERT_TRUE(q.next());
        for (int i = 0; i < row.size(); ++i)
            EXPECT_EQ(q.moment(i).value_or(Moment::fromMsecs(-1)).toStorage(), row[i]) << i;
    }
}

TEST_P(ShiftStore, CopyForwardStopsAtTheLastDay)
{
    ShiftTemplateService svc = service();
    const int sc = shiftOf(svc, 7);
    const auto days = svc.days(sc);
    svc.saveDay(days[5].code, day(t(20, 0), t(8, 0), t(23, 0), t(23, 30)));
    // Copying from day 6 of a seven-day shift reaches only day 7, so the call reports 1 even with
    // the largest count allowed.
    EXPECT_EQ(svc.copyForward(sc, 6, kMaxCopyDays), 1);
    const auto after = svc.days(sc);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(after[size_t(i)].times.isDayOff()) << i;
    EXPECT_EQ(after[6].times, after[5].times);
    // The copy keeps the night end on the next day.
    EXPECT_EQ(after[6].times.end, t(8, 0, true));

    // Two days from day 1, nothing for zero days; counts outside 0..30 are refused.
    EXPECT_EQ(svc.copyForward(sc, 6, 0), 0);
    svc.saveDay(after[0].code, day(t(7, 0), t(15, 0)));
    // From day 1 a count of 2 fills days 2 and 3 only; day 4 stays a day off.
    EXPECT_EQ(svc.copyForward(sc, 1, 2), 2);
    const auto last = svc.days(sc);
    EXPECT_EQ(last[1].times.end, t(15, 0));
    EXPECT_EQ(last[2].times.end, t(15, 0));
    EXPECT_TRUE(last[3].times.isDayOff());
    EXPECT_THROW(svc.copyForward(sc, 1, 31), UserError);
    EXPECT_THROW(svc.copyForward(sc, 1, -1), UserError);
}

TEST_P(ShiftStore, TemplatesThatStoredSchedulesUseAreKept)
{
    ShiftTemplateService svc = service();
    int used = 0, free = 0;
    const int usedShift = shiftOf(svc, 1, &used);
    shiftOf(svc, 1, &free);

    // Without stored schedules in the database, nothing holds a template back.
    ScriptedInteraction ui;
    // The first confirmation is answered no, so deletion returns false and the template stays. The
    // second is answered yes. The same question is asked both times.
    ui.confirmAnswers = {false, true};
    EXPECT_FALSE(svc.deleteTemplate(free, ui)); // "No"
    EXPECT_TRUE(svc.findTemplate(free));
    EXPECT_TRUE(svc.deleteTemplate(free, ui));
    EXPECT_FALSE(svc.findTemplate(free));
    EXPECT_EQ(ui.questions, (QStringList{"Удалить запись?", "Удалить запись?"}));
    // Deleting a template also removes its shifts.
    EXPECT_EQ(db::Query(db(), "select count(*) from TABU_SMENA where COD_SH = :c").bind(":c", free).scalar().toInt(),
              0);
    EXPECT_TRUE(protocol().contains("13 Удаление шаблона рабочего графика: Пятидневка"));

    struct Case {
        const char *what, *row;
        int value;
    };
    // Each row refers to the used template in one way: through a stored month, through a stored
    // day's template code, or through a stored day's shift code.
    const Case cases[] = {
        {"a stored month", "insert into TABU_GRAPHS (CODE, USER_ID, COD_SHABL) values (1, 1, :v)", used},
        {"a stored day", "insert into TABU_TIMETABLE (CODE, COD_GRAF, COD_SMEN, COD_SHABL) values (1, 1, 0, :v)", used},
        {"a day from its shift",
         "insert into TABU_TIMETABLE (CODE, COD_GRAF, COD_SMEN, COD_SHABL) values (1, 1, :v, 0)", usedShift},
    };
    // The count is taken here so the refused deletions can be shown to add no protocol record.
    const int records = int(protocol().size());
    for (const Case &c : cases) {
        // Both tables are cleared so each case holds only its own referencing row.
        db().exec("delete from TABU_GRAPHS");
        db().exec("delete from TABU_TIMETABLE");
        db::Query(db(), c.row).bind(":v", c.value).exec();
        ScriptedInteraction refusal;
        // Even after a yes answer the deletion is refused. It gives one information message, and
        // the template and its shift's day stay.
        refusal.confirmAnswers = {true};
        EXPECT_FALSE(svc.deleteTemplate(used, refusal)) << c.what;
        EXPECT_EQ(refusal.texts(), QStringList{kTemplateInUse}) << c.what;
        EXPECT_EQ(refusal.messages.front().level, Interaction::Level::Information) << c.what;
        EXPECT_TRUE(svc.findTemplate(used)) << c.what;
        EXPECT_EQ(svc.days(usedShift).size(), 1u) << c.what;
    }
    EXPECT_EQ(int(protocol().size()), records);

    // A shift that stored days came from stays too.
    try {
        // The last case left a timetable row pointing at this shift, so deleting the shift throws
        // with kShiftInUse.
        svc.deleteShift(usedShift);
        ADD_FAILURE() << "deleted";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kShiftInUse);
    }
    EXPECT_EQ(svc.shifts(used).size(), 1u);
    // With that row gone, the shift is deleted together with its days. No confirmation is passed
    // to deleteShift.
    db().exec("delete from TABU_TIMETABLE");
    svc.deleteShift(usedShift);
    EXPECT_TRUE(svc.shifts(used).empty());
    EXPECT_TRUE(svc.days(usedShift).empty());
}

TEST_P(ShiftStore, RightsToViewAndToChange)
{
    int tc = 0;
    int sc = 0;
    {
        ShiftTemplateService svc = service();
        sc = shiftOf(svc, 3, &tc);
    }
    const int dayCode = service().days(sc).front().code;
    struct Change {
        const char *what;
        std::function<void(ShiftTemplateService &)> run;
    };
    ScriptedInteraction ui;
    // deleteTemplate is the only change that asks; six yes answers are more than enough for it.
    ui.confirmAnswers = {true, true, true, true, true, true};
    const Change changes[] = {
        {"new template",
         [](ShiftTemplateService &s) {
             s.saveTemplate({0, "Новый", false});
         }},
        {"rename template",
         [&](ShiftTemplateService &s) {
             s.saveTemplate({tc, "Другой", false});
         }},
        {"save day", [&](ShiftTemplateService &s) { s.saveDay(dayCode, day(t(8, 0), t(9, 0))); }},
        {"copy forward", [&](ShiftTemplateService &s) { s.copyForward(sc, 1, 2); }},
        {"save shift",
         [&](ShiftTemplateService &s) {
             s.saveShift({sc, tc, "Смена", 1, true, true});
         }},
        {"delete shift", [&](ShiftTemplateService &s) { s.deleteShift(sc); }},
        {"delete template", [&](ShiftTemplateService &s) { s.deleteTemplate(tc, ui); }},
    };
    struct Keeper {
        const char *rights;
        bool view, edit;
    };
    // S and ABS may only view; J and ALL may edit; AB may do neither.
    const Keeper keepers[] = {
        {"S", true, false}, {"ABS", true, false}, {"J", true, true}, {"ALL", true, true}, {"AB", false, false}};
    for (const Keeper &k : keepers) {
        login(k.rights);
        ShiftTemplateService svc = service();
        EXPECT_EQ(svc.canView(), k.view) << k.rights;
        EXPECT_EQ(svc.canEdit(), k.edit) << k.rights;
        // Without the view right, even listing templates throws kNoViewRight.
        if (!k.view) {
            try {
                svc.templates();
                ADD_FAILURE() << k.rights;
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), kNoViewRight);
            }
            continue;
        }
        EXPECT_EQ(svc.templates().size(), 1u) << k.rights;
        if (k.edit)
            continue;
        // Every change must be refused with kNoEditRight before it touches the data.
        for (const Change &c : changes) {
            try {
                c.run(svc);
                ADD_FAILURE() << k.rights << ": " << c.what;
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), kNoEditRight) << c.what;
            }
        }
        // The refused deletion never reached its confirmation question.
        EXPECT_TRUE(ui.questions.isEmpty());
        // The day and the template name are unchanged after all the refused changes.
        EXPECT_EQ(svc.days(sc).front().times, ShiftDayTimes{}) << k.rights;
        EXPECT_EQ(svc.findTemplate(tc)->name, "Пятидневка");
    }
    // With the right the same changes go through.
    login("J");
    // The changes run in list order, so the shift and template are deleted only after the saves
    // that need them.
    ShiftTemplateService svc = service();
    for (const Change &c : changes)
        EXPECT_NO_THROW(c.run(svc)) << c.what;
}

// Each instance is named after its engine, so failures show which database they came from.
INSTANTIATE_TEST_SUITE_P(Engines, ShiftStore, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
