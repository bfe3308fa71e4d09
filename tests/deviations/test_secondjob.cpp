// Second-job registrations on both engines: the save rules against the main job's
// planned day, protocol records and rights; and the monthly second-job timesheet, from
// the door events of a contour to the rows of the written workbook.
#include "leavepassfixture.h"

#include "deviations/secondjob.h"
#include "deviations/secondjobsheet.h"
#include "xlsx/reader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tabu;
using namespace tabu::deviations;
using tabu::test::mar;

namespace {

// The gross planned length of the fixture's working day 08:00-17:00 is nine hours: the
// planned day of the main job runs from its start for that length.
class SecondJobRules : public tabu::test::PassProgram {
protected:
    void SetUp() override
    {
        PassProgram::SetUp();
        // Lengths are stored as a time of day on the zero date. Only 11 March is changed, so its
        // planned day runs from 08:00 for nine hours, the 08:00-17:00 that the expected overlap
        // text for that date names.
        db::Query(tab(), "update TABU_TIMETABLE set TIME_ALL = :a where DAT = :d")
            .bind(":a", Moment::onZeroDate(Duration::hours(9)))
            .bind(":d", mar(11))
            .exec();
    }
};

TEST_P(SecondJobRules, SaveRulesAgainstTheMainJobsPlannedDay)
{
    struct Case {
        const char *what;
        std::optional<Moment> dat, beg, end;
        QString refusal; // empty: stored
    };
    // The overlap refusal quotes the main job's planned interval, not the registration's, so every
    // refused case on one date expects the same text.
    const QString day = secondJobOverlapText(mar(11, 8), mar(11, 17));
    // 12 March's planned day is a night shift from 22:00 to 06:00 of the next day. Refusals
    // against it quote that interval even when the registration lies wholly on 13 March.
    const QString night = secondJobOverlapText(mar(12, 22), mar(13, 6));
    const std::optional<Moment> none;
    // Touching ends do not overlap: 06:00-08:00 and 17:00-19:00 are stored beside the 08:00-17:00
    // day, while 16:00-20:00 is refused. A day off, or a date with no planned day, has nothing to
    // overlap. The length limit allows exactly 24 hours and refuses 24 hours and one minute. In
    // the last case the end also lies before the start, yet the missing date is the refusal
    // reported.
    const Case cases[] = {
        {"evening after the planned day", mar(11), mar(11, 18), mar(11, 23), {}},
        {"reaching into the planned day", mar(11), mar(11, 16), mar(11, 20), day},
        {"ending at the planned start", mar(11), mar(11, 6), mar(11, 8), {}},
        {"starting at the planned end", mar(11), mar(11, 17), mar(11, 19), {}},
        {"inside the planned day", mar(11), mar(11, 9), mar(11, 12), day},
        {"around the planned day", mar(11), mar(11, 7), mar(11, 18), day},
        {"before a night shift", mar(12), mar(12, 14), mar(12, 22), {}},
        {"into a night shift", mar(12), mar(12, 20), mar(12, 23), night},
        {"into a night shift past midnight", mar(12), mar(13, 5), mar(13, 8), night},
        {"on a stored day off", mar(16), mar(16, 10), mar(16, 15), {}},
        {"without a stored day", mar(20), mar(20, 9), mar(20, 18), {}},
        {"exactly one day", mar(20), mar(20, 20), mar(21, 20), {}},
        {"one minute longer than a day", mar(20), mar(20, 20), mar(21, 20, 1), kSecondJobLongerThanDay},
        {"end equal to the start", mar(20), mar(20, 10), mar(20, 10), kSecondJobEndNotAfterStart},
        {"end before the start", mar(20), mar(20, 10), mar(20, 9), kSecondJobEndNotAfterStart},
        {"no end", mar(20), mar(20, 10), none, kSecondJobEndNotAfterStart},
        {"no accounting date (checked first)", none, mar(20, 10), mar(20, 9), kSecondJobNoDate},
    };
    SecondJobService svc(session());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the zero count after a refusal and the single row read back
        // after a save concern that case alone.
        tab().exec("delete from TABU_PLURAL");
        SecondJob j;
        j.userId = 1;
        j.dat = c.dat;
        j.datBeg = c.beg;
        j.datEnd = c.end;
        if (!c.refusal.isEmpty()) {
            try {
                svc.save(j);
                // Reached only if save returned normally on a case that must be refused.
                ADD_FAILURE() << "stored";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), c.refusal);
            }
            // A refused save leaves no row behind.
            EXPECT_EQ(count("TABU_PLURAL"), 0);
            continue;
        }
        svc.save(j);
        // Read back by employee and accounting date; the stored start and end must come back
        // unchanged.
        const auto stored = svc.forDay(1, *c.dat);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].datBeg, c.beg);
        EXPECT_EQ(stored[0].datEnd, c.end);
    }
}

TEST_P(SecondJobRules, ChangesAreRecordedAndNeedTheRight)
{
    SecondJobService svc(session());
    // The accounting date keeps only the date of the given moment: 11 March 15:00 gives 11 March.
    // Both the evening and night flags start cleared.
    SecondJob j = SecondJobService::newSecondJob(1, mar(11, 15));
    EXPECT_EQ(j.dat, mar(11));
    EXPECT_FALSE(j.tEven || j.tNight);
    // With true, the start comes out as the accounting date. With false, an end of 12:00 that lies
    // before the 18:00 start is raised to 18:00.
    secondJobEdited(j, true);
    EXPECT_EQ(j.datBeg, mar(11));
    j.datBeg = mar(11, 18);
    j.datEnd = mar(11, 12);
    secondJobEdited(j, false);
    EXPECT_EQ(j.datEnd, mar(11, 18));
    j.datEnd = mar(11, 22);
    j.tNight = true;
    j.reason = QStringLiteral("Сторож");
    // Saved once as 18:00-22:00 with the night flag and a reason, then saved again with a 23:00
    // end. The protocol below records the second save as a change of the same registration, not as
    // a second entry.
    svc.save(j);
    j.datEnd = mar(11, 23);
    svc.save(j);
    // Several registrations of a date may overlap each other; lists go by start.
    SecondJob early = SecondJobService::newSecondJob(1, mar(11));
    // 17:00-19:00 overlaps the 18:00-23:00 registration of the same date and is still accepted.
    early.datBeg = mar(11, 17);
    early.datEnd = mar(11, 19);
    svc.save(early);
    const auto day = svc.forDay(1, mar(11));
    ASSERT_EQ(day.size(), 2u);
    // The registration saved later comes first because it starts at 17:00, before 18:00.
    EXPECT_EQ(day[0].code, early.code);
    EXPECT_TRUE(day[1].tNight);
    EXPECT_EQ(day[1].reason, QStringLiteral("Сторож"));
    // Any day of the month selects the month: 20 March finds the earliest March registration, and
    // April, which has none, gives an empty result.
    EXPECT_EQ(svc.firstInMonth(1, mar(20))->code, early.code);
    EXPECT_FALSE(svc.firstInMonth(1, Moment::date(2024, 4, 1)));

    // `no` has no scripted answers, so its confirmation comes out as No; `yes` answers Yes once.
    ScriptedInteraction no, yes;
    yes.confirmAnswers = {true};
    // A declined removal returns false and writes no protocol record.
    EXPECT_FALSE(svc.remove(j.code, no));
    EXPECT_EQ(no.questions, QStringList{"Удалить запись?"});
    EXPECT_TRUE(svc.remove(j.code, yes));
    // Code 24 marks entries and changes, and 25 marks removals. OBJ carries the employee's name
    // and the registration's interval; the removal record shows the 23:00 end that was stored
    // last.
    db::Query q(tab(), "select COD_EVENT, EVENT_, OBJ from TABU_TKEEPING where COD_EVENT in (24, 25) order by CODE");
    q.exec();
    QStringList got;
    while (q.next())
        got << QString::number(q.integer(0)) + u'|' + q.text(1) + u'|' + q.text(2);
    EXPECT_EQ(got,
              QStringList({"24|Ввод работы по совместительству|Яковлев Иван: с 11.03.24 18:00 по 11.03.24 22:00",
                           "24|Изменение работы по совместительству|Яковлев Иван: с 11.03.24 18:00 по 11.03.24 23:00",
                           "24|Ввод работы по совместительству|Яковлев Иван: с 11.03.24 17:00 по 11.03.24 19:00",
                           "25|Удаление работы по совместительству|Яковлев Иван: с 11.03.24 18:00 по 11.03.24 23:00"}));

    // Without right "Y" nothing changes.
    session().keeper.rights = QStringLiteral("2R");
    // "2R" lacks "Y", so editing is off, and both save and remove throw instead of writing.
    EXPECT_FALSE(svc.canEdit());
    SecondJob other = SecondJobService::newSecondJob(1, mar(20));
    other.datBeg = mar(20, 9);
    other.datEnd = mar(20, 10);
    EXPECT_THROW(svc.save(other), UserError);
    EXPECT_THROW(svc.remove(early.code, yes), UserError);
    // Only the 17:00-19:00 registration remains: the removed one is gone and the refused one was
    // never stored.
    EXPECT_EQ(count("TABU_PLURAL"), 1);
}

// ---- Measuring presence ----

TEST(SecondJobTime, PresenceInsideTheRegisteredInterval)
{
    using timesheet::DoorEvent;
    // Each window is a start time and a length: night runs from 22:00 for eight hours, to 06:00,
    // and evening from 18:00 for four hours, to 22:00.
    timesheet::AddWindows w;
    w.night = {Duration::hours(22), Duration::hours(8)};
    w.evening = {Duration::hours(18), Duration::hours(4)};
    const auto in = [](Moment m) { return DoorEvent{m, DoorEvent::kEntry}; };
    const auto out = [](Moment m) { return DoorEvent{m, DoorEvent::kExit}; };
    struct Case {
        const char *what;
        Moment begin, end;
        std::vector<DoorEvent> events;
        // upDown is the clock change in that night: 1 when the clock goes back an hour, -1 when it
        // goes forward, 0 otherwise.
        int upDown;
        SecondJobTime expected;
    };
    const auto hm = Duration::hm;
    // Presence is clipped to the registration: entry 17:00 and exit 21:00 against 18:00-20:00
    // count two hours, all of them in the evening. In the gap case the repeated 09:30 entry is
    // ignored, giving 09:00-11:00 plus 12:00-14:00, four hours. A whole day from 08:00 counts 24
    // hours, eight of them night and four evening. An exit without an entry counts from the
    // registration's start, 10:00-13:00. With the clock going back, 22:00-06:00 holds nine hours;
    // going forward, seven.
    const Case cases[] = {
        {"present beyond both ends",
         mar(4, 18),
         mar(4, 20),
         {in(mar(4, 17)), out(mar(4, 21))},
         0,
         {hm(2, 0), {}, hm(2, 0)}},
        {"under one hour", mar(4, 10), mar(4, 10, 40), {in(mar(4, 9)), out(mar(4, 12))}, 0, {hm(0, 40), {}, {}}},
        {"a gap is not counted; a repeated entry changes nothing",
         mar(4, 9),
         mar(4, 15),
         {in(mar(4, 8)), in(mar(4, 9, 30)), out(mar(4, 11)), in(mar(4, 12)), out(mar(4, 14))},
         0,
         {hm(4, 0), {}, {}}},
        {"a night across midnight",
         mar(4, 22),
         mar(5, 6),
         {in(mar(4, 21, 50)), out(mar(5, 6, 10))},
         0,
         {hm(8, 0), hm(8, 0), {}}},
        {"a whole day", mar(4, 8), mar(5, 8), {in(mar(4, 7)), out(mar(5, 9))}, 0, {hm(24, 0), hm(8, 0), hm(4, 0)}},
        {"the entry was missed: counted from the start",
         mar(4, 10),
         mar(4, 14),
         {out(mar(4, 13))},
         0,
         {hm(3, 0), {}, {}}},
        {"no exit: not counted", mar(4, 10), mar(4, 14), {in(mar(4, 10, 30))}, 0, {}},
        {"no events", mar(4, 10), mar(4, 14), {}, 0, {}},
        {"the clock goes back in that night",
         mar(4, 22),
         mar(5, 6),
         {in(mar(4, 21)), out(mar(5, 7))},
         1,
         {hm(9, 0), hm(9, 0), {}}},
        {"the clock goes forward in that night",
         mar(4, 22),
         mar(5, 6),
         {in(mar(4, 21)), out(mar(5, 7))},
         -1,
         {hm(7, 0), hm(7, 0), {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only whole minutes are compared, for worked, night and evening time alike.
        const SecondJobTime t = measureSecondJob(mar(4), c.begin, c.end, c.events, w, c.upDown);
        EXPECT_EQ(t.worked.wholeMinutes(), c.expected.worked.wholeMinutes());
        EXPECT_EQ(t.night.wholeMinutes(), c.expected.night.wholeMinutes());
        EXPECT_EQ(t.evening.wholeMinutes(), c.expected.evening.wholeMinutes());
    }
    // The registration's own length, not its end's time of day, makes the interval.
    const SecondJobSpan whole = secondJobSpan(mar(4), mar(4, 20), mar(5, 20));
    EXPECT_EQ(whole.end - whole.begin, Duration::days(1));
    // Minutes become hours with two decimals and a comma: 210 minutes are 3.5 hours, "3,50", and
    // 40 minutes are 0.666… hours, rounded to "0,67".
    EXPECT_EQ(secondJobHours(210), QStringLiteral("3,50"));
    EXPECT_EQ(secondJobHours(40), QStringLiteral("0,67"));
}

// ---- The timesheet ----

class SecondJobSheetTest : public tabu::test::PassProgram {
protected:
    void SetUp() override
    {
        PassProgram::SetUp();
        db::Database &v = vorta();
        // Working days 08:00-17:00 on 4 and 5 March besides the fixture's days.
        addDay(mar(4), mar(4, 8), mar(4, 17), Duration::hours(9));
        addDay(mar(5), mar(5, 8), mar(5, 17), Duration::hours(9));
        // A namesake of employee 1 in department 14, and his position.
        db::Query(v, "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, CLI_N, INDICATION) "
                     "values (5, 'Яковлев', 'Иван', '', '105', '105', 5, '1')")
            .exec();
        db::Query(v, "insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Сторож')").exec();
        // His history starts in 2020 in department 14, which lies inside department 12's subtree,
        // as his line in the sheet below shows.
        db::Query(v, "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, PROFESSION_ID, DATE_START) "
                     "values (50, 5, 14, 7, :s)")
            .bind(":s", Moment::date(2020, 1, 1))
            .exec();
        // Contour 3: readers 1 and 2; reader 9 lies outside it.
        for (int r : {1, 2})
            db::Query(v, "insert into TABU_D_IN_KONT (COD_KONT, SNS_N) values (3, :r)").bind(":r", r).exec();
        // Cards: employee 1 all month, employee 5 from 10 March on.
        db::Query card(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) "
                          "values (:u, :n, :s, null, 1)");
        // One prepared statement is rebound for each card. The null DATE_END leaves both cards
        // open through March.
        card.bind(":u", 1).bind(":n", 501).bind(":s", Moment::date(2024, 1, 1)).exec();
        // With a card only from 10 March, his 2 March registration has no card to match door
        // events against and yields a message instead.
        card.bind(":u", 5).bind(":n", 505).bind(":s", mar(10)).exec();
        // Night 22:00-06:00 and evening 18:00-22:00 counted, codes "Н" and "ВЧ".
        tab().exec("delete from TABU_PARAMS");
        // Night starts at 22:00 and lasts eight hours, evening starts at 18:00 and lasts four: the
        // same windows as in the presence-measuring test.
        db::Query(tab(), "insert into TABU_PARAMS (FNight, NBeg, NAll, FEven, EBeg, EAll, NmEv, NmNight, RULang) "
                         "values ('1', :nb, :na, '1', :eb, :ea, 'ВЧ', 'Н', :lang)")
            .bind(":nb", Moment::onZeroDate(Duration::hours(22)))
            .bind(":na", Moment::onZeroDate(Duration::hours(8)))
            .bind(":eb", Moment::onZeroDate(Duration::hours(18)))
            .bind(":ea", Moment::onZeroDate(Duration::hours(4)))
            .bind(":lang", QStringLiteral("1"))
            .exec();
        // Day 8 of month 3 is a holiday, which puts the hours of the 8 March night registration
        // into the holiday total.
        db::Query(tab(), "insert into TABU_HLDTAB (D, M, OPIS) values (8, 3, 'Праздник')").exec();
    }

    // Writes event 7 at the entry moment and event 8 at the exit, for the given card at the given
    // reader. Reader 1 is inside contour 3.
    void presence(int card, Moment in, Moment out, int reader = 1)
    {
        db::Query ev(vorta(), "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N) values (:d, :e, :r, :c)");
        ev.bind(":d", in).bind(":e", 7).bind(":r", reader).bind(":c", card).exec();
        ev.bind(":d", out).bind(":e", 8).bind(":r", reader).bind(":c", card).exec();
    }

    // Stored as they are: the timesheet meets registrations whatever the schedule became.
    void registration(int user, Moment dat, Moment beg, Moment end, bool even = false, bool night = false)
    {
        // Inserted directly rather than through the service, so the 4 and 5 March rows that
        // overlap the main day are still stored.
        db::Query(tab(), "insert into TABU_PLURAL (USER_ID, DAT, DatBeg, DatEnd, TEven, TNight, Reason) "
                         "values (:u, :d, :b, :e, :ev, :n, '')")
            .bind(":u", user)
            .bind(":d", dat)
            .bind(":b", beg)
            .bind(":e", end)
            .bind(":ev", even ? 1 : 0)
            .bind(":n", night ? 1 : 0)
            .exec();
    }

    SecondJobSheetRequest department12() const
    {
        SecondJobSheetRequest r;
        // Any day selects the month. The subtree flag takes in departments below 12, and contour 3
        // limits which readers count.
        r.month = mar(15);
        r.department = 12;
        r.subtree = true;
        r.contour = 3;
        r.selectionName = QStringLiteral("Цех");
        return r;
    }
};

TEST_P(SecondJobSheetTest, LinesFromPresenceInTheContour)
{
    // Employee 1.
    presence(501, mar(4, 15), mar(4, 21));                 // 4.03: main day 08-17
    registration(1, mar(4), mar(4, 16), mar(4, 20), true); // overlaps: counted 17-20, evening 18-20
    presence(501, mar(5, 6), mar(5, 19));                  // 5.03: main day 08-17
    registration(1, mar(5), mar(5, 9), mar(5, 12));        // inside the day: listed, not counted
    registration(1, mar(5), mar(5, 7), mar(5, 18));        // around it: counted 07-08
    presence(501, mar(8, 21, 45), mar(9, 6, 15));          // a holiday night
    registration(1, mar(8), mar(8, 22), mar(9, 6), false, true);
    presence(501, mar(20, 7), mar(21, 9)); // a whole day
    registration(1, mar(20), mar(20, 8), mar(21, 8));
    presence(501, mar(25, 10, 5), mar(25, 12)); // under an hour
    registration(1, mar(25), mar(25, 10), mar(25, 11));
    presence(501, mar(26, 9), mar(26, 12), 9); // a door outside the contour
    registration(1, mar(26), mar(26, 9), mar(26, 12));
    registration(1, Moment::date(2024, 4, 2), Moment::date(2024, 4, 2) + Duration::hours(9),
                 Moment::date(2024, 4, 2) + Duration::hours(12)); // another month
    // The namesake: a day before his card, and three and a half hours.
    registration(5, mar(2), mar(2, 9), mar(2, 12));
    presence(505, mar(11, 9), mar(11, 13));
    registration(5, mar(11), mar(11, 9), mar(11, 12, 30));
    // Employee 2 belonged to department 19 but has no registrations: no line.

    const SecondJobSheet sheet = makeSecondJobSheet(session(), department12());
    ASSERT_EQ(sheet.lines.size(), 2u);
    const SecondJobLine &a = sheet.lines[0];
    const SecondJobLine &b = sheet.lines[1];
    EXPECT_EQ(a.userId, 1);
    EXPECT_EQ(b.userId, 5);
    EXPECT_EQ(a.fullName, b.fullName);
    EXPECT_EQ(b.position, QStringLiteral("Сторож"));

    // Days are indexed from 0, so days[3] is 4 March: 17:00-20:00 gives three hours, two of them
    // in the evening window with the evening flag set, hence "3 ВЧ2". Days[4] is 5 March, where
    // the two registrations give one hour together.
    EXPECT_EQ(a.days[3], QStringLiteral("3 ВЧ2"));
    EXPECT_EQ(a.days[4], QStringLiteral("1"));
    // The 8 March night, 22:00-06:00 with the night flag, gives eight hours, all of them night: "8
    // Н8". Because the registration is dated on the 8 March holiday, all eight hours go to the
    // holiday total.
    EXPECT_EQ(a.days[7], QStringLiteral("8 Н8"));
    // The whole day has neither flag set, so its night and evening hours stay out of the totals.
    // Night and evening minutes come only from the flagged 8 and 4 March registrations.
    EXPECT_EQ(a.days[19], QStringLiteral("24"));
    // Part hours show as hours and minutes: 10:05-11:00 is 55 minutes, "0:55". The 26 March day
    // stays empty because reader 9 is outside the contour.
    EXPECT_EQ(a.days[24], QStringLiteral("0:55"));
    EXPECT_EQ(a.days[25], QString());
    // The five counted days are 4, 5, 8, 20 and 25 March; the 26 March and April registrations add
    // nothing.
    EXPECT_EQ(a.workedDays, 5);
    EXPECT_EQ(a.totalMinutes, (3 + 1 + 8 + 24) * 60 + 55);
    EXPECT_EQ(a.nightMinutes, 8 * 60);
    EXPECT_EQ(a.eveningMinutes, 2 * 60);
    EXPECT_EQ(a.holidayMinutes, 8 * 60);

    // His 2 March registration predates his card, so that day is empty. On 11 March, 09:00-12:30
    // inside 09:00-13:00 presence is 210 minutes, "3:30".
    EXPECT_EQ(b.days[1], QString());
    EXPECT_EQ(b.days[10], QStringLiteral("3:30"));
    EXPECT_EQ(b.workedDays, 1);
    EXPECT_EQ(b.totalMinutes, 210);

    // One overlap message per overlapping registration, the two of 5 March in order of start, then
    // the missing-card message with a four-digit year. Joined into std::string so a mismatch
    // prints as readable text in the failure output.
    EXPECT_EQ(sheet.messages.join(u'\n').toStdString(),
              QStringList({"04.03.24 Яковлев Иван рабочий график (08:00 - 17:00) пересекается с графиком на "
                           "совместительство (16:00 - 20:00)!",
                           "05.03.24 Яковлев Иван рабочий график (08:00 - 17:00) пересекается с графиком на "
                           "совместительство (07:00 - 18:00)!",
                           "05.03.24 Яковлев Иван рабочий график (08:00 - 17:00) пересекается с графиком на "
                           "совместительство (09:00 - 12:00)!",
                           "02.03.2024 сотруднику Яковлев Иван в \"Картовед\" не была выдана карта."})
                  .join(u'\n')
                  .toStdString());

    // One employee: always his line, even without registrations.
    SecondJobSheetRequest one = department12();
    // With no department and a user id, the sheet covers that employee alone, and his line appears
    // although he has no registration.
    one.department.reset();
    one.userId = 2;
    one.selectionName = QStringLiteral("Андреева Мар'яна");
    const SecondJobSheet alone = makeSecondJobSheet(session(), one);
    ASSERT_EQ(alone.lines.size(), 1u);
    EXPECT_EQ(alone.lines[0].tabn, QStringLiteral("102"));
    EXPECT_EQ(alone.lines[0].workedDays, 0);

    // What the window refuses.
    SecondJobSheetRequest bad = department12();
    // Contour 0 is refused outright.
    bad.contour = 0;
    EXPECT_THROW(makeSecondJobSheet(session(), bad), UserError);
    bad = department12();
    // Without both a department and an employee, the refusal is kSecondJobNoDepartment.
    bad.department.reset();
    try {
        makeSecondJobSheet(session(), bad);
        ADD_FAILURE() << "made";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), kSecondJobNoDepartment);
    }
}

TEST_P(SecondJobSheetTest, WorkbookRowsReadBack)
{
    presence(501, mar(20, 7), mar(21, 9));
    registration(1, mar(20), mar(20, 8), mar(21, 8));
    presence(505, mar(11, 9), mar(11, 13));
    registration(5, mar(11), mar(11, 9), mar(11, 12, 30));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name from data never leaves the report folder.
    const QString path = secondJobSheetPath(dir.path(), mar(1), QStringLiteral("../Цех: 1/2"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Табель на совместительство за март 2024 ")));

    ScriptedInteraction ui;
    // Writes the workbook at path. The title is in row 0, the selection name in row 1, and data
    // lines start at row index 4.
    writeSecondJobSheet(session(), department12(), path, ui);
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    const xlsx::Sheet *s = book.findSheet(u"Rep");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value(0, 0).text(), QStringLiteral("Табель на совместительство за март 2024г."));
    EXPECT_EQ(s->value(1, 0).text(), QStringLiteral("Цех"));
    // Column 0 holds the line number and columns 1-3 the tab number, name and position. Day d of
    // the month sits in column 3 + d, worked days in column 35 and total hours in column 36, as
    // text with a comma.
    struct Row {
        double number;
        QString tabn, name, position, day, days, total;
        int dayCol;
    };
    const Row rows[] = {
        {1, "101", "Яковлев Иван", "", "24", "1", "24,00", 4 + 19},
        {2, "105", "Яковлев Иван", "Сторож", "3:30", "1", "3,50", 4 + 10},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Row &r = rows[i];
        EXPECT_EQ(s->value(4 + i, 0).number(), r.number);
        EXPECT_EQ(s->value(4 + i, 1).text(), r.tabn);
        EXPECT_EQ(s->value(4 + i, 2).text(), r.name);
        EXPECT_EQ(s->value(4 + i, 3).text(), r.position);
        EXPECT_EQ(s->value(4 + i, r.dayCol).text(), r.day);
        EXPECT_EQ(s->value(4 + i, 35).number(), r.days.toDouble());
        EXPECT_EQ(s->value(4 + i, 36).text(), r.total);
    }
    // The row after the two data lines is empty, the signature line follows in column 3, and a row
    // starting "Сформирован " comes at index 12.
    EXPECT_TRUE(s->value(6, 0).text().isEmpty());
    EXPECT_EQ(s->value(7, 3).text(), QStringLiteral("Начальник цеха _____________________  /__________/"));
    EXPECT_TRUE(s->value(12, 0).text().startsWith(QStringLiteral("Сформирован ")));

    // An existing file is replaced only when the user agrees.
    ScriptedInteraction no;
    // The file now exists. Answering No to the one question writes nothing, and the returned sheet
    // has no lines.
    EXPECT_TRUE(writeSecondJobSheet(session(), department12(), path, no).lines.empty());
    EXPECT_EQ(no.questions.size(), 1);
}

// Each suite runs once per engine returned by testEngines(), so the rules and the sheet are
// checked on every listed database engine.
INSTANTIATE_TEST_SUITE_P(Engines, SecondJobRules, ::testing::ValuesIn(tabu::test::testEngines()));
INSTANTIATE_TEST_SUITE_P(Engines, SecondJobSheetTest, ::testing::ValuesIn(tabu::test::testEngines()));

} // namespace
