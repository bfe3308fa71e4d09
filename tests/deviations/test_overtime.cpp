// Overtime registrations on both engines: the save rules in their order with the silent
// clipping to the planned day, one registration per date and kind, protocol records,
// the import file and the rights.
#include "leavepassfixture.h"

#include "deviations/overtime.h"

using namespace tabu;
using namespace tabu::deviations;
using tabu::test::mar;

namespace {

class OvertimeRules : public tabu::test::PassProgram {};

// The text of the schedule-rule refusals, quoting employee 1's 08:00–17:00 day of 11.03.
const QString kScheduleMsg =
    QStringLiteral("Не корректно введены сверхурочные! График сотрудника на этот день: с 08:00 по 17:00");

TEST_P(OvertimeRules, EachSaveRuleRefusesOrClipsInItsOrder)
{
    // An empty refusal means the registration is stored; savedBeg and savedEnd are then the times
    // expected after clipping.
    struct Case {
        const char *what;
        Moment dat;
        QString kind;
        std::optional<Moment> beg, end;
        QString refusal;                       // empty: stored
        std::optional<Moment> savedBeg, savedEnd;
    };
    const std::optional<Moment> none;
    // Clipping examples follow. "After" kind 16:00–19:00 is stored as 17:00–19:00, while
    // 16:00–17:00 would become empty and is refused. "Before" kind 06:00–08:30 is cut to 08:00,
    // and 08:00–09:00 is refused. The case with an empty kind and an end past 18.03 00:00 gets the
    // "По" message, so the end is checked before the kind. 00:00–00:00 of the next day is
    // accepted, while 25 hours is refused.
    const Case cases[] = {
        {"after the day, outside it", mar(11), "1", mar(11, 17, 30), mar(11, 19), {}, mar(11, 17, 30), mar(11, 19)},
        {"after the day, starting inside it: moved to the planned end", mar(11), "1", mar(11, 16), mar(11, 19), {},
         mar(11, 17), mar(11, 19)},
        {"after the day, ending at the planned end", mar(11), "1", mar(11, 16), mar(11, 17), kScheduleMsg},
        {"before the day, ending inside it: cut at the planned start", mar(11), "0", mar(11, 6), mar(11, 8, 30), {},
         mar(11, 6), mar(11, 8)},
        {"before the day, starting at the planned start", mar(11), "0", mar(11, 8), mar(11, 9), kScheduleMsg},
        {"a day off's kind on a working day", mar(11), "2", mar(11, 18), mar(11, 20),
         "Не корректный тип сверхурочных! У сотрудника на этот день введен график с 08:00 по 17:00"},
        {"work on a stored day off", mar(16), "2", mar(16, 10), mar(16, 15), {}, mar(16, 10), mar(16, 15)},
        {"work on a day without schedule", mar(20), "2", mar(20, 10), mar(20, 15), {}, mar(20, 10), mar(20, 15)},
        {"after the day on a day off", mar(16), "1", mar(16, 10), mar(16, 15), kOvertimeDayOff},
        {"before the day without schedule", mar(20), "0", mar(20, 6), mar(20, 8), kOvertimeNoSchedule},
        {"start before the accounting date", mar(11), "0", mar(10, 23), mar(11, 7),
         "Не верно заполнено поле \"С\". Идет оформление сверхурочных на 11.03.2024 !"},
        {"no start", mar(16), "2", none, mar(16, 7),
         "Не верно заполнено поле \"С\". Идет оформление сверхурочных на 16.03.2024 !"},
        {"end past two days after the date (checked before the kind)", mar(16), "", mar(16, 22), mar(18, 0, 1),
         "Не верно заполнено поле \"По\". Идет оформление сверхурочных на 16.03.2024 !"},
        {"end equal to the start", mar(16), "2", mar(16, 10), mar(16, 10), kOvertimeEndNotAfterStart},
        {"no end", mar(16), "2", mar(16, 10), none, kOvertimeEndNotAfterStart},
        {"no kind", mar(16), "", mar(16, 10), mar(16, 12), kOvertimeNoKind},
        {"a night on a day off", mar(16), "2", mar(16, 22), mar(17, 6), {}, mar(16, 22), mar(17, 6)},
        {"longer than a day", mar(16), "2", mar(16, 0), mar(17, 1), kOvertimeLongerThanDay},
        {"exactly a day", mar(20), "2", mar(20, 0), mar(21, 0), {}, mar(20, 0), mar(21, 0)},
    };
    OvertimeService svc(session());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied, so each case starts from the same state and the protocol holds
        // only this case's record.
        tab().exec("delete from TABU_OVERTIME");
        tab().exec("delete from TABU_TKEEPING");
        // newOvertime sets the user and date; the case then replaces kind, start and end.
        Overtime o = svc.newOvertime(1, c.dat);
        o.typeOver = c.kind;
        o.datBeg = c.beg;
        o.datEnd = c.end;
        if (!c.refusal.isEmpty()) {
            try {
                svc.save(o);
                ADD_FAILURE() << "stored";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), c.refusal);
            }
            EXPECT_EQ(count("TABU_OVERTIME"), 0);
            // A refusal writes neither the registration nor a protocol record; a stored one adds
            // exactly one record.
            EXPECT_TRUE(records().empty());
            continue;
        }
        svc.save(o);
        const auto stored = svc.forDay(1, c.dat);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].datBeg, c.savedBeg);
        EXPECT_EQ(stored[0].datEnd, c.savedEnd);
        EXPECT_EQ(stored[0].typeOver, c.kind);
        EXPECT_EQ(records().size(), 1u);
    }
}

TEST_P(OvertimeRules, OneRegistrationPerDateAndKind)
{
    OvertimeService svc(session());
    Overtime after = svc.newOvertime(1, mar(11));
    after.typeOver = overtime_kind::kAfter;
    after.datBeg = mar(11, 17);
    after.datEnd = mar(11, 18);
    svc.save(after);

    Overtime again = after;
    // Code 0 makes this a new registration, so it meets the one-per-date-and-kind rule; saving
    // under the existing code is a change and passes.
    again.code = 0;
    again.datBeg = mar(11, 19);
    again.datEnd = mar(11, 20);
    try {
        svc.save(again);
        ADD_FAILURE() << "a second registration of the kind was stored";
    } catch (const OvertimeRefusal &e) {
        EXPECT_EQ(e.text(), kOvertimeDuplicate);
        // The duplicate refusal is an OvertimeRefusal flagged as information, not a plain
        // UserError.
        EXPECT_TRUE(e.information());
    }

    // The registration itself may be changed; another kind of the same date is accepted.
    after.datEnd = mar(11, 21);
    svc.save(after);
    Overtime before = svc.newOvertime(1, mar(11));
    before.typeOver = overtime_kind::kBefore;
    before.datBeg = mar(11, 7);
    before.datEnd = mar(11, 8);
    svc.save(before);
    EXPECT_EQ(svc.forDay(1, mar(11)).size(), 2u);

    // The table itself refuses a second row, whoever writes it.
    db::Query dup(tab(), "insert into TABU_OVERTIME (USER_ID, DAT, TypeOver, DatBeg, DatEnd, WOrder)"
                         " values (1, :d, '1', :b, :e, 0)");
    dup.bind(":d", mar(11)).bind(":b", mar(11, 22)).bind(":e", mar(11, 23));
    EXPECT_THROW(dup.exec(), DbError);
}

TEST_P(OvertimeRules, FieldsFollowTheKindAndTheStart)
{
    OvertimeService svc(session());
    // On a stored day off the day-off kind is chosen at once. On a working day the kind is left
    // empty and the start is midnight of the date.
    EXPECT_EQ(svc.newOvertime(1, mar(16)).typeOver, overtime_kind::kDayOff);
    EXPECT_EQ(svc.newOvertime(1, mar(11)).typeOver, QString());
    EXPECT_EQ(svc.newOvertime(1, mar(11)).datBeg, mar(11));

    const auto day = storedDay(session(), 1, mar(11));
    ASSERT_TRUE(day);
    Overtime o = svc.newOvertime(1, mar(11));
    o.typeOver = overtime_kind::kAfter;
    // Choosing "after" moves the start to the planned end, 17:00. Choosing "before" sets the end
    // to the planned start, 08:00.
    kindChosen(o, day);
    EXPECT_EQ(o.datBeg, mar(11, 17));
    o.typeOver = overtime_kind::kBefore;
    o.datBeg = mar(11, 6);
    kindChosen(o, day);
    EXPECT_EQ(o.datEnd, mar(11, 8));
    o.datBeg = mar(11, 9);
    // With the "before" kind, moving the start past the planned start leaves the end at 08:00.
    startChanged(o, day);
    EXPECT_EQ(o.datEnd, mar(11, 8));

    Overtime off = svc.newOvertime(1, mar(20));
    off.datBeg.reset();
    off.typeOver = overtime_kind::kDayOff;
    // With no stored day, choosing the day-off kind puts start and end at midnight of the date,
    // and a later start change drags the end along to 09:00.
    kindChosen(off, std::nullopt);
    EXPECT_EQ(off.datBeg, mar(20));
    EXPECT_EQ(off.datEnd, mar(20));
    off.datBeg = mar(20, 9);
    startChanged(off, std::nullopt);
    EXPECT_EQ(off.datEnd, mar(20, 9));

    Overtime reg;
    reg.dat = mar(20);
    // A registration edited in the register with no start gets midnight of its date.
    editedInRegister(reg, true);
    EXPECT_EQ(reg.datBeg, mar(20));
}

TEST_P(OvertimeRules, ChangesAreRecordedInTheProtocol)
{
    OvertimeService svc(session());
    Overtime o = svc.newOvertime(1, mar(11));
    o.typeOver = overtime_kind::kAfter;
    o.datBeg = mar(11, 17, 30);
    o.datEnd = mar(11, 19);
    o.wOrder = true;
    svc.save(o);
    o.wOrder = false;
    o.datEnd = mar(11, 20);
    svc.save(o);
    ScriptedInteraction no, yes;
    yes.confirmAnswers = {true};
    // The first interaction has no scripted answer: remove asks once, returns false and deletes
    // nothing.
    EXPECT_FALSE(svc.remove(o.code, no));
    EXPECT_EQ(no.questions, QStringList{"Удалить запись?"});
    EXPECT_TRUE(svc.remove(o.code, yes));
    using R = Record;
    // Entry and change share a code and deletion has another. The words "по приказу" appear only
    // while wOrder is set, and the deletion text omits the kind.
    const std::vector<R> expected = {
        {22, "Ввод сверхурочных", "Яковлев Иван: после окончания рабочего дня с 11.03.24 17:30 по 11.03.24 19:00 по приказу", ""},
        {22, "Изменение сверхурочных", "Яковлев Иван: после окончания рабочего дня с 11.03.24 17:30 по 11.03.24 20:00", ""},
        {23, "Удаление оформленных сверхурочных", "Яковлев Иван: с 11.03.24 17:30 по 11.03.24 20:00", ""},
    };
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(count("TABU_OVERTIME"), 0);
}

TEST_P(OvertimeRules, ImportStoresAllRowsOrNone)
{
    OvertimeService svc(session());
    // The first reason is quoted because it contains the field separator; its 16:00 start is
    // clipped to 17:00 on import as on save.
    const QByteArray good = "TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason\n"
                            "101;11.03.2024;1;11.03.2024 16:00;11.03.2024 19:00;1;\"Отгрузка; срочно\"\n"
                            "101;16.03.2024;2;16.03.2024 09:00;16.03.2024 13:00;0;Инвентаризация\n";
    // The third line asks for a second "after" registration of 11.03.
    const QByteArray bad = good + "101;11.03.2024;1;11.03.2024 18:00;11.03.2024 20:00;0;\n";
    try {
        svc.importCsv(bad);
        ADD_FAILURE() << "imported";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Строка 4: ") + kOvertimeDuplicate);
    }
    EXPECT_EQ(count("TABU_OVERTIME"), 0);
    EXPECT_TRUE(records().empty());

    const QByteArray unknown = "TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason\n"
                               "999;16.03.2024;2;16.03.2024 09:00;16.03.2024 13:00;0;\n";
    // Tab number 999 belongs to nobody, so the whole file is refused.
    EXPECT_THROW(svc.importCsv(unknown), UserError);

    EXPECT_EQ(svc.importCsv(good), 2);
    const auto rows = svc.list(1, mar(1), mar(31));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].datBeg, mar(11, 17)); // clipped like a saved one
    EXPECT_EQ(rows[0].reason, "Отгрузка; срочно");
    EXPECT_TRUE(rows[0].wOrder);
    EXPECT_EQ(records().size(), 2u);

    // What the export writes, the import reads back.
    const QByteArray exported = svc.exportCsv(mar(1), mar(31));
    // The export is imported back into an emptied table; only the codes may differ.
    tab().exec("delete from TABU_OVERTIME");
    EXPECT_EQ(svc.importCsv(exported), 2);
    const auto again = svc.list(1, mar(1), mar(31));
    ASSERT_EQ(again.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        Overtime a = again[i], b = rows[i];
        a.code = b.code = 0;
        EXPECT_EQ(a, b);
    }
}

TEST_P(OvertimeRules, ChangesNeedTheOvertimeRight)
{
    // Rights "UL" lack the overtime letter. Even a header-only import is refused, and nothing is
    // written.
    session().keeper.rights = QStringLiteral("UL");
    OvertimeService svc(session());
    EXPECT_FALSE(svc.canEdit());
    Overtime o = svc.newOvertime(1, mar(16));
    o.typeOver = overtime_kind::kDayOff;
    o.datEnd = mar(16, 5);
    try {
        svc.save(o);
        ADD_FAILURE() << "stored without the right";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Недостаточно прав для оформления сверхурочных!");
    }
    EXPECT_THROW(svc.importCsv("TABN;DAT;TypeOver;DatBeg;DatEnd;WOrder;Reason\n"), UserError);
    EXPECT_EQ(count("TABU_OVERTIME"), 0);
    // "Y" alone grants the right, and the same registration is then stored.
    session().keeper.rights = QStringLiteral("Y");
    EXPECT_TRUE(svc.canEdit());
    svc.save(o);
    EXPECT_EQ(count("TABU_OVERTIME"), 1);
}

} // namespace

// Each overtime test runs once for every engine that testEngines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, OvertimeRules, ::testing::ValuesIn(tabu::test::testEngines()));
