// The two bulk operations on stored schedule days: exchanging the days of two dates and
// shortening the working days before a holiday.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "schedules/calendar.h"
#include "schedules/calendarops.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::schedules;
using tabu::test::CoreProgram;

namespace {

// A planned day as stored, for comparison.
struct Day {
    // Fields are in the column order read by stored(): TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1..4.
    // The defaulted == compares every field, including shift and template.
    Moment start, end, length, b1, b2, b3, b4;
    int shift = 0, templ = 0;
    bool operator==(const Day &) const = default;
};

// Lets gtest print a Day in failure messages as stored text.
std::ostream &operator<<(std::ostream &os, const Day &d)
{
    return os << d.start.toStorage().toStdString() << " - " << d.end.toStorage().toStdString() << " all "
              << d.length.toStorage().toStdString() << " breaks " << d.b1.toStorage().toStdString() << ".."
              << d.b2.toStorage().toStdString() << ", " << d.b3.toStorage().toStdString() << ".."
              << d.b4.toStorage().toStdString() << " shift " << d.shift << " templ " << d.templ;
}

Day dayOff(Moment date, int templ = 0)
{
    // Every time is midnight of the date, the length is zero and the shift is 0; only the template
    // is kept.
    return {date, date, Moment::zero(), date, date, date, date, 0, templ};
}

// A working day from `from` lasting `len`, with one break at the given times (on the day
// or, when earlier than the start, on the next one).
Day working(Moment date, Duration from, Duration len, Duration brk, Duration brkLen, int shift, int templ)
{
    // Example: date 11.03, from 22:00, break at 02:00. 02:00 is before the 22:00 start, so the
    // break moves to 12.03 02:00. The length is kept as onZeroDate(len), and b3 and b4 hold the
    // bare date.
    const Moment s = date + from;
    Moment b = date + brk;
    if (b < s)
        b = b.addDays(1);
    return {s, s + len, Moment::onZeroDate(len), b, b + brkLen, date, date, shift, templ};
}

// Each test gets a fresh database for its engine and two templates: code 1 with Continual '0' and
// code 2 with Continual '1'. Days under template 2 are the continuous ones that the
// onlyInterrupted and Interrupted choices leave out.
class CalendarOps : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        as(QStringLiteral("ALL"));
        db::Query(db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (2, 'Непрерывный', '1')").exec();
    }
    void as(const QString &rights) { p_->session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, "ALL", "ALL"}; }
    db::Database &db() { return p_->tab.db(); }
    // New operations object per call, so rights set by as() apply to the next call.
    CalendarOperations ops() { return CalendarOperations(p_->session); }

    // The employee's header of the month (made on first use).
    int header(int user, Moment month)
    {
        // Headers are keyed by user and the month's first day, so two dates in different months
        // get two headers.
        const QVariant v = db::Query(db(), "select CODE from TABU_GRAPHS where USER_ID=:u and MON=:m")
                               .bind(":u", user).bind(":m", month.startOfMonth()).scalar();
        // No row yields an invalid or null value; a new header is made then.
        if (v.isValid() && !v.isNull())
            return v.toInt();
        // Codes 1, 2, … come from lastHeader_, which relies on the fresh database holding no
        // headers. Every header gets template 1, so the continuous case can be told only by the
        // day row's COD_SHABL.
        const int code = ++lastHeader_;
        db::Query(db(), "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, :u, :m, 1)")
            .bind(":c", code).bind(":u", user).bind(":m", month.startOfMonth()).exec();
        return code;
    }
    // Stores the employee's day of `date`; returns the row's key.
    int store(int user, Moment date, const Day &d)
    {
        db::Query(db(), "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                        " TIME_DIN3, TIME_DIN4, COD_SMEN, COD_SHABL) values (:g, :d, :i, :o, :a, :b1, :b2, :b3, :b4, :s, :t)")
            .bind(":g", header(user, date)).bind(":d", date).bind(":i", d.start).bind(":o", d.end).bind(":a", d.length)
            .bind(":b1", d.b1).bind(":b2", d.b2).bind(":b3", d.b3).bind(":b4", d.b4).bind(":s", d.shift).bind(":t", d.templ)
            .exec();
        // The new row's key is read back as the largest CODE, which holds while codes increase
        // with each insert.
        return db::Query(db(), "select max(CODE) from TABU_TIMETABLE").scalar().toInt();
    }
    Day stored(int code)
    {
        db::Query q(db(), "select TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2, TIME_DIN3, TIME_DIN4, COD_SMEN, COD_SHABL"
                          " from TABU_TIMETABLE where CODE=:c");
        q.bind(":c", code).exec();
        EXPECT_TRUE(q.next());
        // A NULL column becomes msecs -1, which differs from every time an expected Day holds, so
        // a missing value fails the comparison.
        auto m = [&](int i) { return q.moment(i).value_or(Moment::fromMsecs(-1)); };
        return {m(0), m(1), m(2), m(3), m(4), m(5), m(6), int(q.integer(7)), int(q.integer(8))};
    }
    QStringList protocol()
    {
        // Only log entries with event code 10, in insertion order, each flattened to "code
        // event|object|comment".
        db::Query q(db(), "select COD_EVENT, EVENT_, OBJ, COMM from TABU_TKEEPING where COD_EVENT=10 order by CODE");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.text(0) + u' ' + q.text(1) + u'|' + q.text(2) + u'|' + q.text(3);
        return out;
    }

    std::unique_ptr<CoreProgram> p_;
    int lastHeader_ = 0;
};

// 09.03.2024 is a Saturday and 11.03.2024 the Monday after it.
const Moment kSat = Moment::date(2024, 3, 9);
const Moment kMon = Moment::date(2024, 3, 11);

TEST_P(CalendarOps, SwapExchangesTheDaysAndMovesTheirTimesToTheNewDate)
{
    // 1: Monday 09:00-18:00 with a break, Saturday off. 2: Monday night shift 22:00-06:00
    // with a break after midnight, Saturday 08:00-17:00. 3: no Saturday day.
    const int mon1 = store(1, kMon, working(kMon, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), Duration::hours(1), 5, 1));
    const int sat1 = store(1, kSat, dayOff(kSat, 1));
    const int mon2 = store(2, kMon, working(kMon, Duration::hm(22, 0), Duration::hours(8), Duration::hm(2, 0), Duration::minutes(30), 7, 1));
    const int sat2 = store(2, kSat, working(kSat, Duration::hm(8, 0), Duration::hours(9), Duration::hm(12, 0), Duration::hours(1), 6, 1));
    const Day alone = working(kMon, Duration::hm(8, 0), Duration::hours(8), Duration::hm(12, 0), Duration::hours(1), 6, 1);
    const int mon3 = store(3, kMon, alone);

    // The Saturday given first, the Monday drives.
    const SwapOutcome r = ops().swapDays(kSat, kMon, false);
    EXPECT_EQ(r.driving, kMon);
    EXPECT_EQ(r.partner, kSat);
    EXPECT_EQ(r.swapped, 2);

    // Monday's times move onto the Saturday's date; the Monday becomes a day off that keeps
    // template 1.
    EXPECT_EQ(stored(sat1), working(kSat, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), Duration::hours(1), 5, 1));
    EXPECT_EQ(stored(mon1), dayOff(kMon, 1));
    // The night shift ends and breaks on the Sunday after the Saturday.
    const Day night = stored(sat2);
    // 22:00 Saturday plus 8 hours ends at 06:00 on Sunday 10.03, and the 02:00 break also falls on
    // the Sunday.
    EXPECT_EQ(night, working(kSat, Duration::hm(22, 0), Duration::hours(8), Duration::hm(2, 0), Duration::minutes(30), 7, 1));
    EXPECT_EQ(night.end, Moment::dateTime(2024, 3, 10, 6, 0));
    EXPECT_EQ(night.b1, Moment::dateTime(2024, 3, 10, 2, 0));
    EXPECT_EQ(stored(mon2), working(kMon, Duration::hm(8, 0), Duration::hours(9), Duration::hm(12, 0), Duration::hours(1), 6, 1));
    EXPECT_EQ(stored(mon3), alone);

    // One log entry: the driving date, the partner date and the number of employees changed.
    EXPECT_EQ(protocol(), QStringList{"10 Изменение рабочего графика|Перенос выходных|11.03.2024 - 09.03.2024: изменены 2"});

    // Exchanging back restores both employees' days exactly.
    EXPECT_EQ(ops().swapDays(kMon, kSat, false).swapped, 2);
    EXPECT_EQ(stored(sat1), dayOff(kSat, 1));
    EXPECT_EQ(stored(mon2), working(kMon, Duration::hm(22, 0), Duration::hours(8), Duration::hm(2, 0), Duration::minutes(30), 7, 1));
}

TEST_P(CalendarOps, SwapFindsThePartnerDayUnderItsOwnMonth)
{
    // 30.03 and 01.04 fall under different monthly headers of the same employee.
    const Moment sat = Moment::date(2024, 3, 30), mon = Moment::date(2024, 4, 1);
    const int m = store(1, mon, working(mon, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), Duration::hours(1), 5, 1));
    const int s = store(1, sat, dayOff(sat, 1));
    // Another employee's Saturday is never taken.
    const int other = store(2, sat, working(sat, Duration::hm(8, 0), Duration::hours(8), Duration::hm(12, 0), Duration::hours(1), 6, 1));
    // Only employee 1 has both dates, so one swap.
    EXPECT_EQ(ops().swapDays(sat, mon, false).swapped, 1);
    EXPECT_EQ(stored(m), dayOff(mon, 1));
    EXPECT_EQ(stored(s), working(sat, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), Duration::hours(1), 5, 1));
    EXPECT_EQ(stored(other).start, sat + Duration::hours(8));
}

// With onlyInterrupted, days under the continuous template 2 stay in place and only employee 1 is
// swapped. Without it, both employees are swapped.
TEST_P(CalendarOps, OnlyInterruptedSchedulesLeavesContinuousDaysInPlace)
{
    struct Case { bool onlyInterrupted; int swapped; bool continuousMoved; };
    for (const Case c : {Case{true, 1, false}, Case{false, 2, true}}) {
        SCOPED_TRACE(c.onlyInterrupted);
        // Only days are cleared between cases; the headers are reused by header().
        db::Query(db(), "delete from TABU_TIMETABLE").exec();
        const Day five = working(kMon, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), Duration::hours(1), 5, 1);
        const Day cont = working(kMon, Duration::hm(8, 0), Duration::hours(12), Duration::hm(12, 0), Duration::hours(1), 9, 2);
        const int m1 = store(1, kMon, five);
        store(1, kSat, dayOff(kSat, 1));
        const int m2 = store(2, kMon, cont);
        store(2, kSat, dayOff(kSat, 2));
        EXPECT_EQ(ops().swapDays(kSat, kMon, c.onlyInterrupted).swapped, c.swapped);
        EXPECT_EQ(stored(m1), dayOff(kMon, 1));
        // The continuous Monday is unchanged exactly when it was not moved.
        EXPECT_EQ(stored(m2) == cont, !c.continuousMoved);
    }
}

TEST_P(CalendarOps, ShorteningChoices)
{
    const Moment d = Moment::date(2024, 3, 7);
    const Duration h = Duration::hours(1);
    // Template 1 marks day and night as interrupted; template 2 marks cont as continuous. The
    // 30-minute day is not longer than the 1-hour reduction, so it is never shortened. The day off
    // and the day on the next date never match.
    const Day day = working(d, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), h, 1, 1);
    const Day cont = working(d, Duration::hm(8, 0), Duration::hours(9), Duration::hm(12, 0), h, 2, 2);
    const Day night = working(d, Duration::hm(22, 0), Duration::hours(8), Duration::hm(2, 0), h, 3, 1);
    const Day tiny = working(d, Duration::hm(9, 0), Duration::minutes(30), Duration::hm(9, 0), Duration(), 4, 1);
    const Day off = dayOff(d, 1);
    const Moment next = d.addDays(1);
    const Day elsewhere = working(next, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), h, 1, 1);
    // The expected shortened day: end and length one hour less; start and breaks stay.
    auto cut = [&](Day x) { x.end -= h; x.length -= h; return x; };

    struct Case {
        const char *name;
        ShorteningChoice choice;
        Duration start, end;
        int changed;
        bool day, cont, night;  // shortened or not
    };
    // AllWorking changes the three long days. A window matches only the day with those exact
    // times: 09-18 the day, 22-06 the night across midnight. Interrupted takes the template-1
    // days, day and night.
    const Case cases[] = {
        {"all", ShorteningChoice::AllWorking, {}, {}, 3, true, true, true},
        {"09-18", ShorteningChoice::StartAndEnd, Duration::hm(9, 0), Duration::hm(18, 0), 1, true, false, false},
        {"22-06", ShorteningChoice::StartAndEnd, Duration::hm(22, 0), Duration::hm(6, 0), 1, false, false, true},
        {"interrupted", ShorteningChoice::Interrupted, {}, {}, 2, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Query(db(), "delete from TABU_TIMETABLE").exec();
        // Each case restores all six rows, since the previous case shortened some of them.
        const int k1 = store(1, d, day), k2 = store(2, d, cont), k3 = store(3, d, night), k4 = store(4, d, tiny);
        const int k5 = store(5, d, off), k6 = store(1, next, elsewhere);
        EXPECT_EQ(ops().shorten(d, h, c.choice, c.start, c.end), c.changed);
        EXPECT_EQ(stored(k1), c.day ? cut(day) : day);
        EXPECT_EQ(stored(k2), c.cont ? cut(cont) : cont);
        EXPECT_EQ(stored(k3), c.night ? cut(night) : night);
        EXPECT_EQ(stored(k4), tiny);
        EXPECT_EQ(stored(k5), off);
        EXPECT_EQ(stored(k6), elsewhere);
    }
    // 09:00-18:00 becomes 09:00-17:00 of 8 hours.
    EXPECT_EQ(stored(store(6, d, day)).end, d + Duration::hm(9, 0) + Duration::hours(9));
    ops().shorten(d, h, ShorteningChoice::StartAndEnd, Duration::hm(9, 0), Duration::hm(18, 0));
    // The day just stored has the largest CODE.
    const Day after = stored(int(db::Query(db(), "select max(CODE) from TABU_TIMETABLE").scalar().toInt()));
    EXPECT_EQ(after.end, d + Duration::hm(17, 0));
    EXPECT_EQ(after.length, Moment::onZeroDate(Duration::hours(8)));
    // Only the new day matches: the first one was shortened by the last case already.
    EXPECT_EQ(protocol().last().toStdString(), "10 Изменение рабочего графика|Сокращение графика в предпраздничные дни|"
                                 "07.03.2024 на 01:00, графики 09:00 - 18:00: изменены 1");
}

TEST_P(CalendarOps, ReductionLimitAndNeverNegative)
{
    const Moment d = Moment::date(2024, 3, 7);
    // The long day runs 08:00-18:00 (10 hours); the short one runs 09:00-12:00 (3 hours).
    const Day longDay = working(d, Duration::hm(8, 0), Duration::hours(10), Duration::hm(12, 0), Duration::hours(1), 1, 1);
    const Day shortDay = working(d, Duration::hm(9, 0), Duration::hours(3), Duration::hm(10, 0), Duration::minutes(15), 1, 1);
    const int kl = store(1, d, longDay), ks = store(2, d, shortDay);

    // 04:01 is refused before anything changes.
    try {
        ops().shorten(d, Duration::hm(4, 1), ShorteningChoice::AllWorking);
        ADD_FAILURE() << "04:01 accepted";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kReductionTooLong);
    }
    EXPECT_EQ(stored(kl), longDay);
    // The refusal wrote no log entry either.
    EXPECT_TRUE(protocol().isEmpty());

    // 04:00 is accepted; the 3-hour day is left as it is, never negative.
    EXPECT_EQ(ops().shorten(d, Duration::hours(4), ShorteningChoice::AllWorking), 1);
    EXPECT_EQ(stored(kl).end, d + Duration::hm(14, 0));
    EXPECT_EQ(stored(kl).length, Moment::onZeroDate(Duration::hours(6)));
    EXPECT_EQ(stored(ks), shortDay);
    // Nor does the start-and-end mode shorten a window shorter than the reduction.
    EXPECT_EQ(ops().shorten(d, Duration::hours(4), ShorteningChoice::StartAndEnd, Duration::hm(9, 0), Duration::hm(12, 0)), 0);
    EXPECT_EQ(stored(ks), shortDay);
}

TEST_P(CalendarOps, RefusalsAndRights)
{
    const int k = store(1, kMon, working(kMon, Duration::hm(9, 0), Duration::hours(9), Duration::hm(13, 0), Duration::hours(1), 5, 1));
    store(1, kSat, dayOff(kSat, 1));
    const Day before = stored(k);
    // Swap needs W and Shorten needs I. The last three cases hold the right but leave out an
    // input: no date for shortening, a window with no end, and a swap without a second date.
    enum Op { Swap, Shorten, ShortenNoDate, ShortenNoTime, SwapNoDate };
    struct Case { const char *rights; Op op; QString refusal; };
    const Case cases[] = {
        {"I", Swap, kNoSwapRight},
        {"", Swap, kNoSwapRight},
        {"W", Shorten, kNoShortenRight},
        {"ABC", Shorten, kNoShortenRight},
        {"I", ShortenNoDate, kNoDate},
        {"I", ShortenNoTime, kBadTime},
        {"W", SwapNoDate, kNoDates},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        SCOPED_TRACE(int(c.op));
        as(QString::fromUtf8(c.rights));
        try {
            switch (c.op) {
            case Swap: ops().swapDays(kSat, kMon, false); break;
            case Shorten: ops().shorten(kMon, Duration::hours(1), ShorteningChoice::AllWorking); break;
            case ShortenNoDate: ops().shorten(std::nullopt, Duration::hours(1), ShorteningChoice::AllWorking); break;
            case ShortenNoTime: ops().shorten(kMon, Duration::hours(1), ShorteningChoice::StartAndEnd, Duration::hm(9, 0)); break;
            case SwapNoDate: ops().swapDays(kSat, std::nullopt, false); break;
            }
            ADD_FAILURE() << "not refused";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), c.refusal);
        }
        // After each refusal the stored Monday is unchanged.
        EXPECT_EQ(stored(k), before);
    }
    EXPECT_TRUE(protocol().isEmpty());
    // The right alone is enough for each.
    as("W");
    EXPECT_EQ(ops().swapDays(kSat, kMon, false).swapped, 1);
    as("I");
    EXPECT_EQ(ops().shorten(kSat, Duration::hours(1), ShorteningChoice::AllWorking), 1);
    // One log entry per operation that went through.
    EXPECT_EQ(protocol().size(), 2);
}

// Instantiated like the other suites, one run per engine named after it.
INSTANTIATE_TEST_SUITE_P(Engines, CalendarOps, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

} // namespace
