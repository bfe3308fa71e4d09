// The one employee-day calculation shared by the department day, the error window and
// the recalculation: cards, contours and the absence rules decide before the analysis.
#include "timesheet/employeeday.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::timesheet;

namespace {

// The one date used by every input and every expected error text.
const Moment kDay = Moment::date(2024, 3, 12);

// Department contour 5 has readers 101 and 102, contour 6 only reader 200; the default events use
// 101 and 102, so they count only when the contour in effect is 5.
DayContext context()
{
    DayContext c;
    c.DR = kDay;
    c.CodTab = 7;
    c.department = 30;
    c.departmentName = QStringLiteral("Цех сборки");
    c.CDKont = 5;
    c.contourReaders[5] = {101, 102};
    c.contourReaders[6] = {200};
    return c;
}

// Start 08:00, length as a duration on the zero date, break 12:00-13:00 only when hours is
// non-zero; planned(0) is a day off with every break at midnight, and DIN3 = DIN4 means no second
// break.
PlannedDayRow planned(int hours)
{
    PlannedDayRow r;
    r.TIME_I = kDay + Duration::hours(8);
    r.TIME_ALL = Moment::onZeroDate(Duration::hours(hours));
    r.DIN1 = hours ? kDay + Duration::hours(12) : kDay;
    r.DIN2 = hours ? kDay + Duration::hours(13) : kDay;
    r.DIN3 = r.DIN4 = kDay;
    return r;
}

// Card 1031, 9-hour plan, entry 07:55 at reader 101 and exit 17:05 at reader 102: 8 hours worked
// with no error, as for employee 31 in the department tests.
EmployeeDayInput employee()
{
    EmployeeDayInput e;
    e.userId = 31;
    e.tabn = QStringLiteral("31");
    e.fio = QStringLiteral("Андреев Иван Петрович");
    e.job = QStringLiteral("Слесарь");
    e.card1 = 1031;
    e.plan = planned(9);
    e.events = {{kDay + Duration::hm(7, 55), DoorEvent::kEntry, 101},
                {kDay + Duration::hm(17, 5), DoorEvent::kExit, 102}};
    return e;
}

TEST(EmployeeDay, AbsenceRules)
{
    const struct {
        const char *name;
        // -1 resets the plan, so the day has no planned row at all.
        int planHours; // -1: no planned day
        bool holiday;
        bool WTime, WDay, PDay;
        int expectType;
        Duration expectDur;
        bool expectNoScheduleError;
    } cases[] = {
        {"working day, counted as worked", 9, false, true, false, false, 3, Duration::hours(8), false},
        {"working day, not counted", 9, false, false, false, false, 3, Duration(), false},
        {"day off, not applied on days off", 0, false, true, false, true, 0, Duration(), false},
        {"day off, applied on days off", 0, false, false, true, false, 3, Duration(), false},
        {"holiday off, applied on holidays", 0, true, false, false, true, 3, Duration(), false},
        {"holiday off, applied on days off only", 0, true, false, true, false, 0, Duration(), false},
        {"no planned day, applied on days off", -1, false, false, true, false, 3, Duration(), false},
        {"no planned day, not applied on days off", -1, false, true, false, true, 0, Duration(), true},
    };
    // A holiday needs PDay: with only WDay set, the holiday case leaves type 0, while the same
    // flag on a plain day off gives type 3.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DayContext ctx = context();
        ctx.FHol = c.holiday;
        EmployeeDayInput e = employee();
        if (c.planHours < 0)
            e.plan.reset();
        else
            e.plan = planned(c.planHours);
        // Absence code 3 with the case's WTime, WDay and PDay flags.
        e.absence = {3, QStringLiteral("Б"), c.WTime, c.WDay, c.PDay};
        const EmployeeDayOutcome o = calculateEmployeeDay(ctx, e);
        EXPECT_FALSE(o.leftOut);
        EXPECT_FALSE(o.analysed) << "the door events of an absence day are not analysed";
        EXPECT_EQ(o.fact.tp, c.expectType);
        EXPECT_EQ(o.fact.dur, c.expectDur);
        // An absence fact starts at midnight of the day in every case.
        EXPECT_EQ(o.fact.in, kDay);
        EXPECT_EQ(o.plan.tp, 0);
        // Only a day with no plan where the absence is not applied on days off reports the missing
        // schedule.
        EXPECT_EQ(o.errors.size(), c.expectNoScheduleError ? 1u : 0u);
        if (c.expectNoScheduleError) {
            EXPECT_EQ(o.errors[0].text, "12.03.2024 график не найден! Табель не может быть рассчитан.");
        }
    }
}

TEST(EmployeeDay, CardsAndContours)
{
    const QString noContour = QStringLiteral(
        "Не найден входной контур для позиции Цех сборки <=> Слесарь в настройках штатного расписания!");
    const struct {
        const char *name;
        int card1;
        bool blocked, outPerim;
        // nullopt means the post has no contour; -1 together with FErrSt gives the reported
        // fallback to the department contour.
        std::optional<int> postContour;
        int depContour;
        bool errState;
        bool leftOut;
        // -1 files the error as a general one under kGeneralFio; 31 files it under the employee.
        int errorUser; // 0: no error
        QString error;
        Duration dur;
    } cases[] = {
        {"post contour", 1031, false, false, 5, -1, false, false, 0, {}, Duration::hours(8)},
        {"events at another contour's door", 1031, false, false, 6, 5, false, false, 31, "12.03.2024  неявка",
         Duration()},
        {"department contour, quietly", 1031, false, false, std::nullopt, 5, false, false, 0, {}, Duration::hours(8)},
        {"department contour, reported", 1031, false, false, -1, 5, true, false, -1,
         noContour + " Будет использован контур подразделения.", Duration::hours(8)},
        {"no contour at all", 1031, false, false, std::nullopt, -1, false, true, -1,
         noContour + " Вх.контур подразделения также не указан! Табель не может быть рассчитан.", Duration()},
        {"card never issued", 0, false, false, 5, 5, false, true, -1,
         "12.03.2024 сотруднику Андреев Иван Петрович в \"Картовед\" не была выдана карта.", Duration()},
        {"blocked card", 0, true, false, 5, 5, false, false, 31, "12.03.2024 карта сотрудника была заблокирована.",
         Duration()},
        {"outside the perimeter without a card", 0, false, true, 5, 5, false, false, 0, {}, Duration::hours(8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DayContext ctx = context();
        ctx.CDKont = c.depContour;
        ctx.FErrSt = c.errState;
        EmployeeDayInput e = employee();
        e.card1 = c.card1;
        e.blockedCard = c.blocked;
        e.OUT_PERIM = c.outPerim;
        e.post.cdKont = c.postContour;
        // Without a card there are no door events.
        if (c.card1 == 0)
            e.events.clear();
        const EmployeeDayOutcome o = calculateEmployeeDay(ctx, e);
        EXPECT_EQ(o.leftOut, c.leftOut);
        // A blocked card is reported under the employee but still calculated, while a card never
        // issued leaves the employee out under a general error.
        if (c.errorUser == 0) {
            EXPECT_TRUE(o.errors.empty()) << o.errors.front().text.toStdString();
        } else {
            ASSERT_FALSE(o.errors.empty());
            EXPECT_EQ(o.errors.front().userId, c.errorUser);
            EXPECT_EQ(o.errors.front().text, c.error);
            EXPECT_EQ(o.errors.front().fio, c.errorUser == -1 ? kGeneralFio : e.fio);
        }
        if (!c.leftOut) {
            EXPECT_EQ(o.fact.dur, c.dur);
        }
    }
}

TEST(EmployeeDay, PostTolerancesReplaceTheDepartmentsOnlyWithALongestAbsence)
{
    // Arrival 8 minutes late: the department allows 10 minutes, the post 5.
    DayContext ctx = context();
    // Arrival 08:08: within the department's 10 minutes, beyond the post's 5.
    ctx.DepPIn = 10;
    EmployeeDayInput e = employee();
    e.events[0].DT = kDay + Duration::hm(8, 8);
    e.post.pIn = 5;
    EXPECT_TRUE(calculateEmployeeDay(ctx, e).errors.empty()) << "the post gives no longest absence: department values";
    // With a longest absence set, the post's tolerances replace the department's: 8 minutes
    // exceeds 5, so lateness is reported and iTMax becomes 30.
    e.post.maxAb = 30;
    const EmployeeDayOutcome o = calculateEmployeeDay(ctx, e);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].text, "12.03.2024  опоздание на 00:08");
    EXPECT_EQ(o.analysed->record.iTMax, 30);
}

TEST(EmployeeDay, TheDumpedInputReproducesTheAnalysis)
{
    DayContext ctx = context();
    // An evening shift from 14:00 with a break at 18:00-18:30, a night window of 22:00-08:00,
    // overtime after the end and an unpaid leave pass, so the dump carries every input kind.
    ctx.params.MultiIO = true;
    ctx.windows.night = AddWindow::fromParams(true, Duration::hours(22), Duration::hours(8));
    EmployeeDayInput e = employee();
    e.plan->TIME_I = kDay + Duration::hours(14);
    e.plan->DIN1 = kDay + Duration::hours(18);
    e.plan->DIN2 = kDay + Duration::hm(18, 30);
    e.events = {{kDay + Duration::hm(14, 20), DoorEvent::kEntry, 101},
                {kDay + Duration::hm(19, 0), DoorEvent::kEntry, 101},
                {kDay + Duration::hm(23, 10), DoorEvent::kExit, 101}};
    e.overtime = {{OvertimeRow::AfterEnd, kDay + Duration::hours(23), kDay + Duration::hm(23, 30), true}};
    e.leavePasses = {{kDay + Duration::hm(15, 0), kDay + Duration::hm(15, 45), LeavePassRow::Unpaid}};
    const EmployeeDayOutcome o = calculateEmployeeDay(ctx, e, true);
    ASSERT_TRUE(o.analysed);
    // The analysed input goes to JSON and back, is analysed again, and both runs must give the
    // same output JSON.
    const AnalyseCase back = parseAnalyseInput(analyseInputJson(*o.analysed));
    const AnalyseOutcome again = runAnalyseCase(back, true);
    EXPECT_EQ(analyseOutputJson(back, again, true), analyseOutputJson(*o.analysed, *o.analysis, true));
    // This input yields errors, so the comparison covers the error output as well.
    EXPECT_FALSE(again.result.errors.empty());
}

} // namespace
