// The windows of the two bulk operations on stored schedules: what they refuse, what
// they ask and report, and that the shortening window remembers its times.
#include "../core/corefixture.h"

#include "base/interaction.h"
#include "core/ui/timefields.h"
#include "schedules/calendar.h"
#include "schedules/ui/calendaropswindows.h"

#include <QCheckBox>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Every test here works as keeper code 2 with all rights, on a fresh SQLite database.
struct Program : CoreProgram {
    Program() : CoreProgram(db::Engine::SQLite)
    {
        session.keeper = core::Timekeeper{2, "tk", "Табельщик", "ALL", "ALL", "ALL"};
    }
    // Employee 1's day of the date from `h` for `len` hours (0: a day off); returns its key.
    int store(Moment date, int h, int len)
    {
        // The header CODE is the month number, and a header is only inserted if none exists, so
        // all days of one month share one header for employee 1.
        if (!db::Query(tab.db(), "select count(*) from TABU_GRAPHS where CODE=:c").bind(":c", date.month()).scalar().toInt())
            db::Query(tab.db(), "insert into TABU_GRAPHS (CODE, USER_ID, MON, COD_SHABL) values (:c, 1, :m, 1)")
                .bind(":c", date.month()).bind(":m", date.startOfMonth()).exec();
        // A day off keeps its start at midnight of the date, and its end equals its start since
        // len is 0. For example, store(mon, 9, 9) stores 09:00 to 18:00 with TIME_ALL 09:00 on the
        // zero date.
        const Moment s = len ? date + Duration::hours(h) : date;
        // The four break columns are all bound to ":d", the date itself.
        db::Query(tab.db(), "insert into TABU_TIMETABLE (COD_GRAF, DAT, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                            " TIME_DIN3, TIME_DIN4, COD_SMEN, COD_SHABL) values (:g, :d, :s, :e, :a, :d, :d, :d, :d, 1, 1)")
            .bind(":g", date.month()).bind(":d", date).bind(":s", s).bind(":e", s + Duration::hours(len))
            .bind(":a", Moment::onZeroDate(Duration::hours(len))).exec();
        // The returned key is the highest CODE in the table, taken to be the row just inserted.
        return db::Query(tab.db(), "select max(CODE) from TABU_TIMETABLE").scalar().toInt();
    }
    Moment end(int code)
    {
        db::Query q(tab.db(), "select TIME_OUT from TABU_TIMETABLE where CODE=:c");
        q.bind(":c", code).exec();
        // A missing row or a null TIME_OUT both give a default Moment.
        return q.next() ? q.moment(0).value_or(Moment()) : Moment();
    }
};

TEST(CalendarOpsWindows, SwapAsksThenReportsTheDaysExchanged)
{
    Program p;
    // 9 March 2024 is a Saturday and 11 March a Monday; the Monday works 09:00 to 18:00 and the
    // Saturday is a day off.
    const Moment sat = Moment::date(2024, 3, 9), mon = Moment::date(2024, 3, 11);
    const int m = p.store(mon, 9, 9);
    p.store(sat, 0, 0);
    ScriptedInteraction ui;
    TFPerenos w(p.session, ui);
    w.firstDate()->setDate(sat.toQDate());

    // Only the first date is set, so the window refuses with a message and asks nothing.
    w.run(); // one date only
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages.back().text, "Укажите даты");
    EXPECT_TRUE(ui.questions.isEmpty());

    w.secondDate()->setDate(mon.toQDate());
    // No answer is queued, so the question is answered No and Monday still ends at 18:00.
    w.run(); // answered No
    EXPECT_EQ(ui.questions.value(0), "Выполнить перенос графиков?");
    EXPECT_EQ(p.end(m), mon + Duration::hours(18));

    ui.confirmAnswers = {true};
    // After the swap, Monday carries Saturday's day off, so its end is midnight of the Monday, and
    // one schedule is reported changed.
    w.run();
    EXPECT_EQ(ui.messages.back().level, Interaction::Level::Information);
    EXPECT_EQ(ui.messages.back().text, "Изменены 1 графиков.");
    EXPECT_EQ(p.end(m), mon);
}

TEST(CalendarOpsWindows, ShorteningChecksAsksAndRemembersItsTimes)
{
    Program p;
    const Moment d = p.clock.today();
    // Today's day for employee 1 runs from 10:00 to 18:00.
    const int k = p.store(d, 10, 8);
    ScriptedInteraction ui;
    {
        TFSokr w(p.session, ui);
        EXPECT_EQ(w.date()->date(), d.toQDate());
        EXPECT_EQ(w.reduction()->value(), Duration::hours(1));
        EXPECT_TRUE(w.allChoice()->isChecked());
        EXPECT_EQ(w.startTime()->value(), Duration::hm(9, 0));
        EXPECT_EQ(w.endTime()->value(), Duration::hm(18, 0));

        // A reduction of 4:01 is over the limit and is refused with kReductionTooLong before any
        // question.
        w.reduction()->setValue(Duration::hm(4, 1));
        w.run();
        EXPECT_EQ(ui.messages.back().text, schedules::kReductionTooLong);
        EXPECT_TRUE(ui.questions.isEmpty());

        // Editing a time selects the start-and-end choice.
        w.reduction()->setValue(Duration::hm(0, 30));
        w.startTime()->setValue(Duration::hm(10, 0));
        // setValue alone does not stand for typing, so textEdited is emitted by hand to switch the
        // choice to the start-and-end window.
        emit w.startTime()->textEdited(w.startTime()->text());
        EXPECT_TRUE(w.windowChoice()->isChecked());
        ui.confirmAnswers = {true};
        // The stored 10:00–18:00 day matches the chosen start and end, so its end is moved back by
        // 30 minutes to 17:30.
        w.run();
        EXPECT_EQ(ui.questions.value(0), "Выполнить сокращение графиков, начинающихся в 10:00 и заканчивающихся в 18:00, за "
                                         + d.toShortDate() + " на 00:30 ?");
        EXPECT_EQ(ui.messages.back().text, "Сокращение выполнено. Изменены 1 графиков.");
        EXPECT_EQ(p.end(k), d + Duration::hm(17, 30));
    }
    // A second window built after the first is destroyed shows the 10:00 start chosen before.
    TFSokr again(p.session, ui);
    EXPECT_EQ(again.startTime()->value(), Duration::hm(10, 0));
    // An empty date is refused with its own message.
    again.date()->clear();
    again.run();
    EXPECT_EQ(ui.messages.back().text, "Укажите дату!");
}

} // namespace
