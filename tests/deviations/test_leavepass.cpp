// Leave passes on both engines: the 24-hour rule, which passes a day and an interval
// list, the new pass taken from the schedule, the door events shown beside them, the
// protocol records, the import file, the rights and the printed pass read back.
#include "leavepassfixture.h"

#include "deviations/leavepass.h"
#include "xlsx/reader.h"

#include <QDir>

using namespace tabu;
using namespace tabu::deviations;
using tabu::test::mar;

namespace {

class LeavePasses : public tabu::test::PassProgram {
protected:
    // Builds a pass for employee 1 with the given times and document number; every other field
    // keeps its default.
    LeavePass pass(Moment beg, Moment end, const QString &doc = "7")
    {
        LeavePass p;
        p.userId = 1;
        p.nDoc = doc;
        p.datBeg = beg;
        p.datEnd = end;
        return p;
    }
};

TEST_P(LeavePasses, APassLastsMoreThanNothingAndAtMostADay)
{
    struct Case {
        const char *what;
        Moment beg, end;
        QString refusal;
    };
    // The cases sit on the limits. Exactly 24 hours is accepted and one minute more is refused. An
    // end equal to or before the start is refused with a different message.
    const Case cases[] = {
        {"exactly 24 hours", mar(11, 8), mar(12, 8), {}},
        {"one minute more", mar(11, 8), mar(12, 8, 1), kPassLongerThanDay},
        {"end equal to start", mar(11, 8), mar(11, 8), kPassEndNotAfterStart},
        {"end before start", mar(11, 9), mar(11, 8), kPassEndNotAfterStart},
        {"part of a day", mar(11, 10), mar(11, 12), {}},
    };
    LeavePassService svc(session());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the table before each case lets the count check see only what this case stored.
        tab().exec("delete from TABU_LEAVEPASS");
        LeavePass p = pass(c.beg, c.end);
        if (c.refusal.isEmpty()) {
            // save assigns the code, and find must return a pass equal in every field to the one
            // saved.
            svc.save(p);
            EXPECT_GT(p.code, 0);
            EXPECT_EQ(svc.find(p.code), p);
        } else {
            try {
                svc.save(p);
                ADD_FAILURE() << "stored";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), c.refusal);
            }
            EXPECT_EQ(count("TABU_LEAVEPASS"), 0);
        }
    }

    // The register carries the end along with a start set past it; the save then refuses
    // the empty pass rather than storing it.
    LeavePass edited = pass(mar(11, 10), mar(11, 12));
    edited.datBeg = mar(11, 13);
    // The register moves the end up to a start set past it, leaving a zero-length pass that save
    // refuses by the end-after-start rule.
    startEditedInRegister(edited);
    EXPECT_EQ(edited.datEnd, mar(11, 13));
    EXPECT_THROW(svc.save(edited), UserError);
}

TEST_P(LeavePasses, ListsTakeEveryPassThatOverlaps)
{
    LeavePassService svc(session());
    // Saved in the order 3, 2, 4, 1, but lists come back by start time, as the expectations below
    // show.
    LeavePass lateNight = pass(mar(13, 5), mar(13, 7), "3");  // inside the night shift of 12.03
    LeavePass evening = pass(mar(12, 20), mar(12, 23), "2");
    LeavePass overlapping = pass(mar(12, 21), mar(12, 22), "4"); // passes may overlap
    LeavePass march10 = pass(mar(10, 23), mar(11, 1), "1");
    for (LeavePass *p : {&lateNight, &evening, &overlapping, &march10})
        svc.save(*p);

    auto docs = [](const std::vector<LeavePass> &l) {
        QStringList out;
        for (const auto &p : l)
            out << p.nDoc;
        return out;
    };
    // The night shift's day reaches to its planned end at 06:00 of the next morning.
    EXPECT_EQ(docs(svc.forDay(1, mar(12))), QStringList({"2", "4", "3"}));
    // A pass reaching over midnight belongs to both days.
    EXPECT_EQ(docs(svc.forDay(1, mar(11))), QStringList({"1"}));
    EXPECT_EQ(docs(svc.forDay(1, mar(10))), QStringList({"1"}));
    // The March 13–31 list takes pass 3 only, since pass 1 ends at 01:00 on 11.03.
    EXPECT_EQ(docs(svc.list(1, mar(13), mar(31))), QStringList({"3"}));
    // firstInMonth takes any day of the month, here the 20th, and returns its earliest pass; for a
    // month with none it returns an empty optional.
    EXPECT_EQ(svc.firstInMonth(1, mar(20))->nDoc, "1");
    EXPECT_FALSE(svc.firstInMonth(1, Moment::date(2024, 4, 1)));
}

TEST_P(LeavePasses, ANewPassCoversThePlannedDay)
{
    LeavePassService svc(session());
    // The new pass copies the stored planned day for the date. On 11.03 that is the 08:00–17:00
    // day, and on 12.03 the night from 22:00 to 06:00 of the next day. The type always starts as
    // "0".
    const LeavePass day = svc.newPass(1, mar(11));
    EXPECT_EQ(day.datBeg, mar(11, 8));
    EXPECT_EQ(day.datEnd, mar(11, 17));
    EXPECT_EQ(day.typePass, "0");
    const LeavePass night = svc.newPass(1, mar(12));
    EXPECT_EQ(night.datBeg, mar(12, 22));
    EXPECT_EQ(night.datEnd, mar(13, 6));
    // Without a stored day the pass is empty and refused until corrected.
    LeavePass none = svc.newPass(1, mar(20));
    // Without a stored day both ends are midnight of the date, and that zero-length pass fails the
    // end-after-start rule.
    EXPECT_EQ(none.datBeg, mar(20));
    EXPECT_EQ(none.datEnd, mar(20));
    EXPECT_THROW(svc.save(none), UserError);
}

TEST_P(LeavePasses, DoorEventsOfBothCardsInTheWindow)
{
    db::Database &v = vorta();
    // Card 501 is valid until 11.03 12:00 and card 502 from then on. The one query is rebound and
    // executed for each card.
    db::Query card(v, "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, DATE_END, CARD_STS) values (1, :n, :s, :e, 1)");
    card.bind(":n", 501).bind(":s", Moment::date(2024, 1, 1)).bind(":e", mar(11, 12)).exec();
    card.bind(":n", 502).bind(":s", mar(11, 12)).bindNull(":e").exec();
    db::Query ev(v, "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N, POBJ_TEXT) values (:d, :e, 1, :c, :t)");
    struct E { Moment at; int ev, card; const char *door; };
    // Of the six events, three must drop out. Card 999 is not the employee's, 03:59 lies before
    // the window, and the kind-3 event is not listed though it is inside the window on a held
    // card. The 12:00 event on card 501 stays, though that card ends at 12:00.
    const E events[] = {{mar(11, 7, 50), 7, 501, "Проходная 1"}, {mar(11, 12), 166, 501, "Ворота"},
                        {mar(11, 17, 5), 8, 502, "Проходная 2"}, {mar(11, 9), 3, 501, "Проходная 1"},
                        {mar(11, 10), 7, 999, "Проходная 1"},    {mar(11, 3, 59), 7, 501, "Проходная 1"}};
    for (const E &e : events)
        ev.bind(":d", e.at).bind(":e", e.ev).bind(":c", e.card).bind(":t", QString::fromUtf8(e.door)).exec();

    // For the 08:00–17:00 day the window opens four hours before the planned start and closes four
    // hours after the planned end. For 16.03 it closes at 23:59 of that day.
    const auto window = eventWindow(mar(11), storedDay(session(), 1, mar(11)));
    EXPECT_EQ(window.from, mar(11, 4));
    EXPECT_EQ(window.to, mar(11, 21));
    EXPECT_EQ(eventWindow(mar(16), storedDay(session(), 1, mar(16))).to, mar(16, 23, 59));

    ScriptedInteraction ui;
    const auto list = doorEvents(session(), ui, 1, window);
    // The remaining events come back in time order, with a direction text per event kind.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].direction, "вход");
    EXPECT_EQ(list[1].direction, "въезд");
    EXPECT_EQ(list[2].direction, "выход");
    EXPECT_EQ(list[2].door, "Проходная 2");
    EXPECT_TRUE(ui.messages.empty());

    // Employee 2 holds no card.
    EXPECT_TRUE(doorEvents(session(), ui, 2, window).empty());
    EXPECT_EQ(ui.texts(), QStringList{kNoCardText});

    // Typed fields: empty dates are the day and the next day; a bad time is midnight.
    const auto typed = typedEventWindow(mar(11), std::nullopt, "", mar(11), "25:99");
    // An empty start date means the day itself, and the unreadable time "25:99" becomes midnight,
    // so both ends are 11.03 00:00.
    EXPECT_EQ(typed.from, mar(11));
    EXPECT_EQ(typed.to, mar(11));
    // An empty end date means the next day and an empty time midnight, giving 12.03 00:00.
    EXPECT_EQ(typedEventWindow(mar(11), mar(11), "06:30", std::nullopt, "").to, mar(12));
}

TEST_P(LeavePasses, ChangesAreRecordedInTheProtocol)
{
    LeavePassService svc(session());
    LeavePass p = pass(mar(11, 10), mar(11, 12), "15");
    svc.save(p);
    p.typePass = "1";
    p.datEnd = mar(11, 13);
    svc.save(p);
    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    EXPECT_TRUE(svc.remove(p.code, yes));
    // Entry and change share one code and deletion another. The last text names the type and
    // number of the pass, and is empty for a deletion. Each record shows the times as they were
    // when written.
    const std::vector<Record> expected = {
        {17, "Ввод увольнительной записки", "Яковлев Иван: с 11.03.24 10:00 по 11.03.24 12:00", "оплачиваемая, № 15"},
        {17, "Изменение увольнительной записки", "Яковлев Иван: с 11.03.24 10:00 по 11.03.24 13:00",
         "не оплачиваемая, № 15"},
        {18, "Удаление увольнительной записки", "Яковлев Иван: с 11.03.24 10:00 по 11.03.24 13:00", ""},
    };
    EXPECT_EQ(records(), expected);
}

TEST_P(LeavePasses, ImportWithABadRowStoresNothing)
{
    LeavePassService svc(session());
    // The two good rows use different date forms, "ДД.ММ.ГГГГ ЧЧ:ММ" and ISO, and both must be
    // read.
    const QByteArray header = "TABN;NDoc;TypePass;DatBeg;DatEnd;Reason\n";
    const QByteArray good = header + "101;1;0;11.03.2024 10:00;11.03.2024 12:00;Поликлиника\n"
                                     "101;2;1;2024-03-12 08:00;2024-03-13 08:00;Семейные обстоятельства\n";
    struct Bad {
        QByteArray line;
        QString refusal;
    };
    const Bad bads[] = {
        {"101;3;0;11.03.2024 08:00;12.03.2024 08:01;\n", QStringLiteral("Строка 4: ") + kPassLongerThanDay},
        {"555;3;0;11.03.2024 08:00;11.03.2024 09:00;\n", "Строка 4: Сотрудник с таб.№ 555 не найден!"},
        {"101;3;2;11.03.2024 08:00;11.03.2024 09:00;\n",
         "Строка 4: тип увольнительной должен быть 0 (оплачиваемая) или 1 (не оплачиваемая)."},
        {"101;3;0;вчера;11.03.2024 09:00;\n", "Строка 4: дата и время ожидаются в виде ДД.ММ.ГГГГ ЧЧ:ММ."},
        {"101;3;0;11.03.2024 08:00\n", "Строка 4: ожидается полей: 6, получено: 4."},
    };
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.line.constData());
        try {
            svc.importCsv(good + b.line);
            ADD_FAILURE() << "imported";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), b.refusal);
        }
        EXPECT_EQ(count("TABU_LEAVEPASS"), 0);
        EXPECT_TRUE(records().empty());
    }
    // A header that lacks the required columns is refused even with no data rows.
    EXPECT_THROW(svc.importCsv("TABN;NDoc\n"), UserError);

    EXPECT_EQ(svc.importCsv(good), 2);
    const auto rows = svc.list(1, mar(1), mar(31));
    ASSERT_EQ(rows.size(), 2u);
    // The second pass lasts exactly 24 hours, up to 13.03 08:00, and is accepted as unpaid type
    // "1".
    EXPECT_TRUE(rows[1].unpaid());
    EXPECT_EQ(rows[1].datEnd, mar(13, 8));
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(QString::fromUtf8(svc.exportCsv(mar(1), mar(31))).split(u'\n')[1],
              "101;1;0;11.03.2024 10:00;11.03.2024 12:00;Поликлиника");
}

TEST_P(LeavePasses, ChangesNeedTheLeavePassRight)
{
    // Rights "UY" lack the letter needed for changes, so canEdit is false and save refuses before
    // writing.
    session().keeper.rights = QStringLiteral("UY");
    LeavePassService svc(session());
    EXPECT_FALSE(svc.canEdit());
    LeavePass p = pass(mar(11, 10), mar(11, 12));
    try {
        svc.save(p);
        ADD_FAILURE() << "stored without the right";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), "Недостаточно прав для изменения увольнительных записок!");
    }
    EXPECT_EQ(count("TABU_LEAVEPASS"), 0);

    // With "L" the save goes through. Back at "U", remove throws before asking anything, so the
    // confirmation is never reached.
    session().keeper.rights = QStringLiteral("L");
    svc.save(p);
    session().keeper.rights = QStringLiteral("U");
    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    EXPECT_THROW(svc.remove(p.code, yes), UserError);
    EXPECT_TRUE(yes.questions.isEmpty());
    EXPECT_EQ(count("TABU_LEAVEPASS"), 1);
    // Reading stays open.
    EXPECT_EQ(svc.list(1, mar(1), mar(31)).size(), 1u);
}

TEST_P(LeavePasses, ThePrintedPassReadsBack)
{
    LeavePassService svc(session());
    LeavePass p = pass(mar(12, 22), mar(13, 6), "44");
    p.typePass = "1";
    p.reason = "Больничный лист ребёнка";
    svc.save(p);
    // The report folder must end in a separator; the returned path lies inside the canonical form
    // of that folder.
    session().reportFolder = p_->dir.path() + u'/';
    ScriptedInteraction ui;
    const QString path = svc.printPass(p, "Бригада", ui);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(QDir(p_->dir.path()).canonicalPath()));

    // The file is read back as a workbook. Its cells must show the number, type, name, tab number,
    // given department, times and reason.
    const xlsx::Workbook book = xlsx::readWorkbook(path);
    const xlsx::Sheet &sh = book.sheet(0);
    struct Cell { const char *at; QString text; };
    const Cell cells[] = {
        {"A1", "УВОЛЬНИТЕЛЬНАЯ ЗАПИСКА №44"}, {"A2", "(не оплачиваемая)"},
        {"A4", "ФИО:"},                       {"B4", "Яковлев Иван"},
        {"A5", "Табельный номер:"},           {"B5", "101"},
        {"A6", "Подразделение:"},             {"B6", "Бригада"},
        {"A8", "Дата и время действия:"},     {"B8", "с  12.03.24 22:00  по  13.03.24 06:00"},
        {"A9", "Причина:"},                   {"B9", "Больничный лист ребёнка"},
        {"A12", "Подпись руководителя"},
    };
    for (const Cell &c : cells)
        EXPECT_EQ(sh.value(xlsx::CellRef(c.at)).text(), c.text) << c.at;
    // B1 and B2 belong to merged ranges, so the title and type rows span more than column A.
    EXPECT_TRUE(sh.mergeAt(xlsx::CellRef("B1")));
    EXPECT_TRUE(sh.mergeAt(xlsx::CellRef("B2")));

    // The same pass again: the file is replaced only when the user agrees.
    ScriptedInteraction no;
    // The file for this pass already exists, so printing asks exactly one question. With no answer
    // scripted it writes nothing and returns an empty path.
    EXPECT_TRUE(svc.printPass(p, "Бригада", no).isEmpty());
    EXPECT_EQ(no.questions.size(), 1);
}

} // namespace

// Each leave-pass test runs once for every engine that testEngines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, LeavePasses, ::testing::ValuesIn(tabu::test::testEngines()));
