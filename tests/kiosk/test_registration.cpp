// Registration at a kiosk: the card check with its special cards, the terminal's
// access rules, refusals in the event log, RegUser, the open registrations, the message
// to the access-control server (received by a plexor service on 127.0.0.1) and the
// contour mail hook; on both engines.
#include "access/kioskprocs.h"
#include "access/schema.h"
#include "db/migrations.h"
#include "kiosk/registration.h"
#include "plexor.h"
#include "scratchdb.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <vector>

using namespace tabu;
using namespace tabu::kiosk;
using tabu::test::ScratchDatabase;

namespace {

const QString kEmployeeCard = QStringLiteral("00A1B2C3"); // Иванов, level 3, passes the kiosk door
// setOperatorCardCode in service() sets this as the operator's card. confirm also accepts other
// spellings of the same value, such as "badcafe".
const QString kOperatorCard = QStringLiteral("0BADCAFE");
const QString kBlockedCard = QStringLiteral("00000101"); // level 32
const QString kNoDoorCard = QStringLiteral("00000102");  // its mask lacks the kiosk door
// checkCard still finds this code as card 105, as the card test shows.
const QString kHighCard = QStringLiteral("FFFFFFFE");    // a card number above 7FFFFFFF
constexpr int kKioskDoor = 900;                          // SNSN of the kiosk's door, N = 12

// Builds a terminal with code 5 at the kiosk door. Its rules map door N to bit N minus 10 of a
// card's door mask, because firstDoor 9 makes 10 the smallest N. So door 12 is bit 2, the byte
// 0x04. A level above 0 makes confirm send a card message to the server, and a contour other than
// 0 turns on the mail hook.
Terminal terminal(int level = 0, int contour = 0)
{
    Terminal t;
    t.code = 5;
    t.name = QStringLiteral("Проходная 1");
    t.door = kKioskDoor;
    t.contour = contour;
    t.level = level;
    t.access.levelCount = 32;
    t.access.terminalDoorNumber = 12;
    t.access.firstDoor = 9; // the smallest N is 10
    return t;
}

// Each TEST_P runs once per engine from testEngines(). Every test gets two fresh scratch
// databases, the access-control one behind v() and the timesheet one behind t(), each migrated
// with the fixed clock.
class Registration : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        vorta = std::make_unique<ScratchDatabase>(GetParam());
        tab = std::make_unique<ScratchDatabase>(GetParam());
        db::migrate(v(), db::kAccessScope, access::accessMigrations(), clock);
        db::migrate(t(), db::kTimesheetScope, db::timesheetMigrations(), clock);
        // Doors N 10, 11 and 12 carry SNSN 101, 102 and 900. N 12 with SNSN 900 is the kiosk's own
        // door, the one that every door mask below is tested against.
        exec(v(), "insert into DOORSTAB (N, SNSN, OPIS) values (10, 101, 'Проходная'), (11, 102, 'Цех'), "
                  "(12, 900, 'Киоск')");
        exec(v(), "insert into DEPARTMENT (CODE, NAME) values (5, 'Цех №1')");
        exec(v(), "insert into PROFESSION (PROFESSION_ID, NAME) values (7, 'Слесарь')");
        // Kinds 3 and 4 are what make cards 303 and 302 special in checkCard: a vehicle card and a
        // guest card.
        exec(v(), "insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (1, 'Сотрудник', '1'), "
                  "(3, 'Транспорт', '3'), (4, 'Гость', '4')");
        // Person 4 has no middle name and no personnel number, which shows in the refusal log as
        // an empty second initial.
        person(1, "Иванов", "Иван", "Петрович", "0042");
        person(2, "Оператов", "Олег", "Олегович", "0001");
        person(3, "Петров", "Пётр", "Павлович", "0043");
        person(4, "Сидоров", "Семён", "", "");
        person(5, "Фёдоров", "Фёдор", "Фомич", "0045");
        card(100, kEmployeeCard, 3, 1, 1, QByteArray(1, '\x04')); // bit 2: door N 12
        card(200, kOperatorCard, 3, 1, 2, QByteArray(1, '\x04'));
        card(101, kBlockedCard, 32, 1, 3, QByteArray(1, '\x04'));
        card(102, kNoDoorCard, 3, 1, 4, QByteArray(1, '\x03'));
        card(105, kHighCard, 3, 1, 5, QByteArray(1, '\x04'));
        // Cards 300 to 304 have no holder. checkCard tells them apart by CLI_NAME and kind: 300
        // lost, 301 free, 302 guest, and 303 vehicle with the plate in CLI_NAME. Card 304 has
        // nothing special and becomes NoOwner.
        card(300, "00000300", 3, 1, 0, {}, "Карта утеряна (неисправна)");
        card(301, "00000301", 3, 1, 0, {}, "Свободная карта");
        card(302, "00000302", 3, 4, 0, {});
        card(303, "00000303", 3, 3, 0, {}, "А123ВС");
        card(304, "00000304", 3, 1, 0, {});
        // checkCard("0000ABCD") finds this row, so card codes are matched by value, not by text.
        card(106, "abcd", 3, 1, 5, QByteArray(1, '\x04')); // stored short and in small letters
    }

    db::Database &v() { return vorta->db(); }
    db::Database &t() { return tab->db(); }

    static void exec(db::Database &d, const char *sql) { db::Query(d, QString::fromUtf8(sql)).exec(); }

    // Every person is a kind-1 employee of department 5 with profession 7. That is where the
    // department and profession texts in forms and log rows come from.
    void person(int id, const char *f, const char *s, const char *m, const char *tabn)
    {
        db::Query(v(), "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN_REAL, CLI_KIND, DEPARTMENT_ID, "
                       "PROFESSION_ID) values (:id, :f, :s, :m, :t, 1, 5, 7)")
            .bind(":id", id)
            .bind(":f", QString::fromUtf8(f))
            .bind(":s", QString::fromUtf8(s))
            .bind(":m", QString::fromUtf8(m))
            .bind(":t", QString::fromUtf8(tabn))
            .exec();
    }

    // A card; holder 0: issued to nobody.
    void card(int n, const QString &code, int level, int kind, int holder, const QByteArray &doors,
              const char *name = nullptr)
    {
        // NUMBER_ is the number printed on the card, NUM_KD the code its reader returns.
        db::Query q(v(), "insert into CLITAB (N, NUMBER_, NUM_KD, LEVEL_KD, CLI_KIND, CLI_NAME) "
                         "values (:n, :p, :c, :l, :k, :nm)");
        q.bind(":n", n).bind(":p", QString::number(n)).bind(":c", code).bind(":l", level).bind(":k", kind);
        if (name)
            q.bind(":nm", QString::fromUtf8(name));
        else
            q.bindNull(":nm");
        q.exec();
        // The holder link starts before the fixed clock, so the card counts as issued at test
        // time.
        if (holder)
            db::Query(v(), "insert into HIST_PCARD (USER_ID, CLI_N, DATE_START, CARD_STS) values (:u, :n, :d, 1)")
                .bind(":u", holder)
                .bind(":n", n)
                .bind(":d", Moment::date(2020, 1, 1))
                .exec();
        // Cards given an empty mask get no CLIDOORACCESS row. The access rules treat a missing
        // mask as holding no door.
        if (!doors.isEmpty())
            db::Query(v(), "insert into CLIDOORACCESS (CLI_N, DOORS) values (:n, :d)")
                .bind(":n", n)
                .bind(":d", doors)
                .exec();
    }

    // Every service built here already knows kOperatorCard as the operator's card, which all the
    // confirm steps below depend on.
    RegistrationService service(Terminal term = terminal())
    {
        RegistrationService s(v(), t(), clock, std::move(term));
        s.setOperatorCardCode(kOperatorCard);
        return s;
    }

    // Fields follow the select in log() in order: ev is EV_N, objText is POBJ_TEXT, objTextNone is
    // OBJ_TEXT, pobj is POBJ_N and cli is CLI_N.
    struct LogRow {
        int ev;
        QString evText, cliText, objText, numKd, number, logType, objTextNone;
        int pobj, cli;
        std::optional<Moment> dt;
    };
    std::vector<LogRow> log()
    {
        // Ordered by N, so rows[0], rows[1] follow the row numbers the service wrote.
        db::Query q(v(),
                    "select EV_N, EV_TEXT, CLI_TEXT, POBJ_TEXT, NUM_KD, NUMBER_, LOGTYPE, OBJ_TEXT, POBJ_N, CLI_N, DT "
                    "from LOGTAB order by N");
        q.exec();
        std::vector<LogRow> rows;
        while (q.next())
            rows.push_back({int(q.integer(0)), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6),
                            q.text(7), int(q.integer(8)), int(q.integer(9)), q.moment(10)});
        return rows;
    }

    // Returns the DATA_REG of the user's open registration at the kiosk door, or nullopt when
    // there is none. It also checks that terminal code 5 made it and that no second row exists.
    std::optional<Moment> openRegistration(int user)
    {
        db::Query q(t(), "select DATA_REG, TERM_ID from TABU_IN_TERMINAL where USER_ID = :u and POBJ_N = :d");
        q.bind(":u", user).bind(":d", kKioskDoor).exec();
        if (!q.next())
            return std::nullopt;
        EXPECT_EQ(q.integer(1), 5);
        const auto at = q.moment(0);
        EXPECT_FALSE(q.next()) << "one row per employee and door";
        return at;
    }

    // Every test starts at this fixed moment and moves it with advance. The service reads the same
    // clock, so form times and log times compare exactly.
    FixedClock clock{Moment::dateTime(2024, 3, 14, 8, 55, 12)};
    std::unique_ptr<ScratchDatabase> vorta, tab;
    // Records the messages and questions the service raises, and answers yes/no questions from
    // confirmAnswers.
    ScriptedInteraction ui;
};

} // namespace

// Each case reads one code and checks both the outcome and the exact status line, leading spaces
// included. Ready cards carry an empty status.
TEST_P(Registration, CardCheckAnswersEveryKindOfCard)
{
    auto s = service();
    struct Case {
        QString code;
        CardOutcome outcome;
        QString status;
    };
    const Case cases[] = {
        {QStringLiteral("0000DEAD"), CardOutcome::Unknown, QStringLiteral("   Карта не зарегистрирована в системе!")},
        {QStringLiteral("XYZ"), CardOutcome::Unknown, QStringLiteral("   Карта не зарегистрирована в системе!")},
        {QStringLiteral("00000300"), CardOutcome::Special,
         QStringLiteral("   Эта карта числится как утерянная (неисправная)!")},
        {QStringLiteral("00000301"), CardOutcome::Special, QStringLiteral("   Это свободная карта")},
        {QStringLiteral("00000302"), CardOutcome::Special, QStringLiteral("   Это гостевая карта")},
        {QStringLiteral("00000303"), CardOutcome::Special,
         QStringLiteral("   Эта карта выдана на транспортное средство номер А123ВС")},
        {QStringLiteral("00000304"), CardOutcome::NoOwner, QStringLiteral("   Владелец карты не найден!")},
        {QStringLiteral("a1b2c3"), CardOutcome::Ready, QString()}, // by value, not by text
        {kHighCard, CardOutcome::Ready, QString()},
        {QStringLiteral("0000ABCD"), CardOutcome::Ready, QString()},
    };
    for (const Case &c : cases) {
        const CardCheck r = s.checkCard(c.code);
        EXPECT_EQ(r.outcome, c.outcome) << c.code.toStdString();
        EXPECT_EQ(r.statusText, c.status) << c.code.toStdString();
    }

    // A ready card carries the holder's data joined from PERSONNEL, DEPARTMENT, PROFESSION and
    // CLITYPES. registered is false because the timesheet has no open row yet.
    const CardCheck r = s.checkCard(kEmployeeCard);
    EXPECT_EQ(r.card.CliN, 100);
    EXPECT_EQ(r.card.UsID, 1);
    EXPECT_EQ(r.card.LVL, 3);
    EXPECT_EQ(r.card.TabN, QStringLiteral("0042"));
    EXPECT_EQ(r.card.NDEP, QStringLiteral("Цех №1"));
    EXPECT_EQ(r.card.NJOB, QStringLiteral("Слесарь"));
    EXPECT_EQ(r.card.NKIND, QStringLiteral("Сотрудник"));
    EXPECT_EQ(r.card.DOORS, QByteArray(1, '\x04'));
    EXPECT_FALSE(r.registered);
    // Codes above 7FFFFFFF and codes stored short in small letters are matched by numeric value:
    // FFFFFFFE finds card 105 and 0000ABCD finds the row stored as "abcd".
    EXPECT_EQ(s.checkCard(kHighCard).card.CliN, 105);
    EXPECT_EQ(s.checkCard(QStringLiteral("0000ABCD")).card.CliN, 106);
}

// CheckDMask returns an empty string when the card may register and one of the refusal texts
// otherwise. The cases go through the block, level and door rules and the cases where each is
// skipped.
TEST(AccessRules, CheckDMaskAppliesBlockLevelAndDoorRules)
{
    const QString mask = access::levelMaskFromAcc(0b100); // level 3 only
    struct Case {
        int level;
        QByteArray doors;
        QString levelMask;
        int doorNumber;
        QString refusal;
    };
    // Door N 12 with firstDoor 9 is bit 12 - 10 = 2, the value 0x04 in the first byte.
    const QByteArray door12(1, '\x04');
    const Case cases[] = {
        {3, door12, mask, 12, QString()},
        {32, door12, QString(), 12, access::kCardBlocked},
        {2, door12, mask, 12, access::kLevelRefused},
        {0, door12, mask, 12, access::kLevelRefused},
        {40, door12, mask, 12, QString()},     // at or above the level count: not checked
        {2, door12, QString(), 12, QString()}, // no level mask: levels not checked
        {3, QByteArray(1, '\x03'), mask, 12, access::kDoorRefused},
        {3, QByteArray(), mask, 12, access::kDoorRefused},   // an empty mask holds no door
        {3, QByteArray(), mask, 0, QString()},               // no door of the terminal: doors not checked
        {3, QByteArray("\x00\x01", 2), mask, 18, QString()}, // door N 18: bit 8, second byte
    };
    for (const Case &c : cases) {
        // Only levelMask, terminalDoorNumber and firstDoor are set per case; the rest of
        // TerminalAccess keeps its defaults.
        access::TerminalAccess t;
        t.levelMask = c.levelMask;
        t.terminalDoorNumber = c.doorNumber;
        t.firstDoor = 9;
        EXPECT_EQ(access::CheckDMask(c.level, c.doors, t), c.refusal) << c.level << " " << c.doorNumber;
    }
}

// levelMaskFromAcc writes bit i of the value as character i, giving 32 characters. 0x80000005 sets
// bits 0, 2 and 31, so the string starts "1010", ends in "1" and holds three ones.
TEST(AccessRules, LevelMasksOfBothLevelCounts)
{
    const QString m32 = access::levelMaskFromAcc(qint64(0x80000005));
    EXPECT_EQ(m32.size(), 32);
    EXPECT_EQ(m32.left(4), QStringLiteral("1010"));
    EXPECT_EQ(m32.at(31), u'1');
    EXPECT_EQ(m32.count(u'1'), 3);

    // 256 levels from a short value: what is missing grants nothing (padding with the
    // character "0" would have granted levels 13, 14, 21, 22 ...).
    const QString m256 = access::levelMaskFromLevels(QByteArray("\x01\x80", 2));
    // Bits run low to high within each byte: the first byte 0x01 sets position 0, and the second
    // byte 0x80 sets position 8 + 7 = 15. Positions past the given bytes stay "0" up to 256.
    EXPECT_EQ(m256.size(), 256);
    EXPECT_EQ(m256.at(0), u'1');
    EXPECT_EQ(m256.at(15), u'1');
    EXPECT_EQ(m256.count(u'1'), 2);
    // An empty value gives a mask that grants no level.
    EXPECT_EQ(access::levelMaskFromLevels(QByteArray()).count(u'1'), 0);
}

// prepare writes each refusal to LOGTAB while it builds the form, and a refused form preselects
// None.
TEST_P(Registration, RefusedCardsAreLoggedAsRefusedEntryOrExit)
{
    auto s = service();
    // Card 101 has level 32, the blocked level, so the blocked-card text wins even though its mask
    // holds the kiosk door.
    RegistrationForm f = s.prepare(s.checkCard(kBlockedCard), false);
    EXPECT_EQ(f.refusal, QStringLiteral("Карта заблокирована! Регистрация запрещена."));
    EXPECT_EQ(f.preselected, WorkEvent::None);

    // Registered at this door: the refusal is a refused exit.
    db::Query(t(), "insert into TABU_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID, POBJ_N) values (4, :d, 5, 900)")
        .bind(":d", Moment::dateTime(2024, 3, 14, 7, 0))
        .exec();
    // Card 102's mask 0x03 holds doors N 10 and 11 but not 12. Its holder 4 now has an open row at
    // door 900, so this refusal is logged as a refused exit, EV_N 32, not a refused entry, EV_N
    // 25.
    f = s.prepare(s.checkCard(kNoDoorCard), false);
    EXPECT_EQ(f.refusal,
              QStringLiteral("Маска проходов, установленная для карты не даёт права регистрации на этом терминале!"));

    const auto rows = log();
    ASSERT_EQ(rows.size(), 2u);
    // NUM_KD gets the card's code, NUMBER_ the holder's personnel number, and DT the clock's
    // current moment.
    EXPECT_EQ(rows[0].ev, 25);
    EXPECT_EQ(rows[0].evText, QStringLiteral("Запрет входа"));
    EXPECT_EQ(rows[0].cliText, QStringLiteral("Петров П.П./Цех №1"));
    EXPECT_EQ(rows[0].objText, QStringLiteral("Проходная 1"));
    EXPECT_EQ(rows[0].numKd, kBlockedCard);
    EXPECT_EQ(rows[0].number, QStringLiteral("0043"));
    EXPECT_EQ(rows[0].logType, QStringLiteral("A"));
    EXPECT_EQ(rows[0].objTextNone, QStringLiteral("Не определен"));
    EXPECT_EQ(rows[0].pobj, kKioskDoor);
    EXPECT_EQ(rows[0].cli, 101);
    EXPECT_EQ(rows[0].dt, clock.now());
    EXPECT_EQ(rows[1].ev, 32);
    EXPECT_EQ(rows[1].evText, QStringLiteral("Запрет выхода"));
    // Person 4 has no middle name, so the second initial is empty and the short name ends in two
    // dots. Refusal rows stop after the department.
    EXPECT_EQ(rows[1].cliText, QStringLiteral("Сидоров С../Цех №1"));

    // A refused card cannot be confirmed.
    EXPECT_EQ(s.confirm(f, WorkEvent::Start, kOperatorCard, ui).outcome, ConfirmOutcome::NoEvent);
    // confirm on a refused form returns NoEvent and writes nothing; the log still holds only the
    // two refusals.
    EXPECT_EQ(log().size(), 2u);
}

// With no open row the form preselects Start. After a confirmed Start the next prepare preselects
// End, and after End it is Start again.
TEST_P(Registration, StartAndEndOfWorkConfirmedByTheOperatorsCard)
{
    auto s = service();
    RegistrationForm f = s.prepare(s.checkCard(kEmployeeCard), false);
    EXPECT_TRUE(f.refusal.isEmpty());
    EXPECT_EQ(f.preselected, WorkEvent::Start);
    EXPECT_EQ(f.fio, QStringLiteral("Иванов Иван Петрович"));
    EXPECT_EQ(f.shortName, QStringLiteral("Иванов И.П."));
    EXPECT_EQ(f.dateTime, clock.now());

    // With no event chosen, confirm answers with this status even when given the operator's card.
    EXPECT_EQ(s.confirm(f, WorkEvent::None, kOperatorCard, ui).statusText, QStringLiteral("Событие не выбрано"));
    // The employee's own card again is not a confirmation.
    const ConfirmResult own = s.confirm(f, WorkEvent::Start, kEmployeeCard, ui);
    // Neither of these two refusals writes a log row or an open registration.
    EXPECT_EQ(own.outcome, ConfirmOutcome::NotOperator);
    EXPECT_EQ(own.statusText, QStringLiteral("Это не карта оператора"));
    EXPECT_TRUE(log().empty());
    EXPECT_FALSE(openRegistration(1));

    // The operator's card, read in another form of the same number.
    const ConfirmResult done = s.confirm(f, WorkEvent::Start, QStringLiteral("badcafe"), ui);
    EXPECT_EQ(done.outcome, ConfirmOutcome::Registered);
    EXPECT_EQ(done.statusText, QStringLiteral("Подтверждение получено"));
    // A confirmed Start writes the open row at the form's time and a LOGTAB row with EV_N 7 for
    // card 100 at the kiosk door.
    EXPECT_EQ(openRegistration(1), f.dateTime);
    auto rows = log();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ev, 7);
    EXPECT_EQ(rows[0].dt, f.dateTime);
    EXPECT_EQ(rows[0].pobj, kKioskDoor);
    EXPECT_EQ(rows[0].cli, 100);
    // Registration rows add the profession to the client text, after the short name and
    // department.
    EXPECT_EQ(rows[0].cliText, QStringLiteral("Иванов И.П./Цех №1/Слесарь"));
    EXPECT_EQ(rows[0].numKd, kEmployeeCard);
    EXPECT_TRUE(ui.messages.empty()) << "a terminal without level sends nothing to the server";

    // The next card of the employee: "end of work" comes preselected and closes the row.
    clock.advance(Duration::hours(8));
    f = s.prepare(s.checkCard(kEmployeeCard), false);
    EXPECT_TRUE(f.check.registered);
    EXPECT_EQ(f.preselected, WorkEvent::End);
    EXPECT_EQ(s.confirm(f, WorkEvent::End, kOperatorCard, ui).outcome, ConfirmOutcome::Registered);
    EXPECT_FALSE(openRegistration(1));
    rows = log();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].ev, 8);
    EXPECT_EQ(rows[1].dt, clock.now());
    EXPECT_EQ(s.prepare(s.checkCard(kEmployeeCard), false).preselected, WorkEvent::Start);
}

// A Start over an open Start asks the operator. No keeps the old row and logs nothing; Yes moves
// the row to the new time and logs a second Start.
TEST_P(Registration, AStartOverAnOpenOneAsksAndReplacesTheRow)
{
    auto s = service();
    ASSERT_EQ(s.confirm(s.prepare(s.checkCard(kEmployeeCard), false), WorkEvent::Start, kOperatorCard, ui).outcome,
              ConfirmOutcome::Registered);
    const Moment first = clock.now();

    clock.advance(Duration::minutes(30));
    const RegistrationForm f = s.prepare(s.checkCard(kEmployeeCard), false);
    // The question shows the first registration's time to the minute, with seconds dropped, and
    // breaks the line with \r.
    const QString question = QStringLiteral("Сотрудник Иванов И.П. уже зарегистрирован на этом виртуальном устройстве. "
                                            "Дата регистрации: 14.03.2024 08:55.\rПродолжить регистрацию?");
    // ScriptedInteraction answers the next question from this list.
    ui.confirmAnswers = {false};
    EXPECT_EQ(s.confirm(f, WorkEvent::Start, kOperatorCard, ui).outcome, ConfirmOutcome::Declined);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0], question);
    EXPECT_EQ(openRegistration(1), first);
    EXPECT_EQ(log().size(), 1u);

    ui.confirmAnswers = {true};
    EXPECT_EQ(s.confirm(f, WorkEvent::Start, kOperatorCard, ui).outcome, ConfirmOutcome::Registered);
    // The row now holds the later time, and openRegistration still finds only one row.
    EXPECT_EQ(openRegistration(1), clock.now());
    EXPECT_EQ(log().size(), 2u);
}

namespace {

// The access-control server's service, in this process, on a free port of 127.0.0.1.
struct TestServer {
    // m guards every field below. onNotify runs on the library's threads, and the test thread
    // reads the fields under the same lock.
    std::mutex m;
    std::condition_variable cv;
    // Each IPN_EV_DATA delivery is kept as one payload of n->value bytes; connects counts
    // IPN_EV_CONNECT events.
    std::vector<QByteArray> payloads;
    int connects = 0;
    uint16_t port = 0;
    int32_t service = 0;

    // One instance serves the whole process, so the service made once in start is reused by every
    // engine's run of the test.
    static TestServer &get()
    {
        static auto *s = new TestServer; // the library's threads may deliver while the process ends
        return *s;
    }

    // Counts connects, stores data payloads and wakes waitFor on any event. It returns 1 in every
    // case.
    static int32_t onNotify(stIpnNotify *n)
    {
        TestServer &s = get();
        std::lock_guard<std::mutex> g(s.m);
        if (n->event == IPN_EV_CONNECT)
            ++s.connects;
        else if (n->event == IPN_EV_DATA)
            s.payloads.emplace_back(static_cast<const char *>(n->data), n->value);
        s.cv.notify_all();
        return 1;
    }

    // Once a service exists start just returns true. Otherwise it tries up to 200 random ports in
    // 20000..31999, seeded from the process id. It keeps the first port where create and run both
    // succeed and closes a server whose run failed. Then it creates and runs the callback service
    // named "vorta_srv".
    bool start()
    {
        if (service)
            return true;
        std::mt19937 rng(unsigned(::getpid()) * 7919u);
        for (int i = 0; i < 200 && !port; ++i) {
            const int p = 20000 + int(rng() % 12000);
            const int32_t srv = IPNsrvdo(0, IPN_OP_CREATE, p);
            if (srv && IPNsrvdo(srv, IPN_OP_RUN, 0))
                port = uint16_t(p);
            else if (srv)
                IPNsrvdo(srv, IPN_OP_CLOSE, 0);
        }
        stIpnCreate rec{};
        rec.kind = 1;
        rec.options = IPN_OPT_CALLBACK;
        rec.mask = 0x10;
        rec.callback = &TestServer::onNotify;
        rec.name = "vorta_srv";
        rec.maximum = 10;
        service = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
        return port && service && IPNsrvcdo(service, IPN_OP_RUN, nullptr);
    }

    // Waits up to ten seconds for pred, checked under m after each notify. Returns false on
    // time-out.
    template <class Pred>
    bool waitFor(Pred pred)
    {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), pred);
    }
};

} // namespace

// A terminal with level 6 sends one card message to the server on confirm. It also raises the
// card's LEVEL_KD to 6 and leaves a DBCMDS row for record 100.
TEST_P(Registration, ATerminalThatGrantsALevelTellsTheServerAndTheCardGetsTheLevel)
{
    TestServer &server = TestServer::get();
    ASSERT_TRUE(server.start());
    int before = 0;
    {
        std::lock_guard<std::mutex> g(server.m);
        server.payloads.clear();
        // Counting connects first lets the wait below see this run's own connection even when an
        // earlier run has already connected.
        before = server.connects;
    }
    PlexorServerLink link;
    // The address carries the port that start chose and the service name; a positive result means
    // connected.
    ASSERT_GT(link.connect(QStringLiteral("127.0.0.1:%1/vorta_srv").arg(server.port)), 0);
    ASSERT_TRUE(server.waitFor([&] { return server.connects > before; }));

    auto s = service(terminal(6));
    s.setServerLink(&link);
    // The client counts itself connected right after the server has accepted it.
    QElapsedTimer wait;
    wait.start();
    const RegistrationForm f = s.prepare(s.checkCard(kEmployeeCard), false);
    ConfirmResult r;
    // confirm is retried until it raises no message or ten seconds pass. The comma expression
    // sleeps 20 ms and yields true. The open row is deleted before each try, so a retry is a fresh
    // Start and not a Start over an open one.
    do {
        ui.messages.clear();
        db::Query(t(), "delete from TABU_IN_TERMINAL").exec();
        r = s.confirm(f, WorkEvent::Start, kOperatorCard, ui);
    } while (!ui.messages.empty() && wait.elapsed() < 10000 && (QThread::msleep(20), true));
    EXPECT_EQ(r.outcome, ConfirmOutcome::Registered);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join(" | ").toStdString();

    // The payload arrives on the library's thread, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(server.waitFor([&] { return !server.payloads.empty(); }));
    std::lock_guard<std::mutex> g(server.m);
    ASSERT_EQ(server.payloads.size(), 1u);
    // 115 as 16 bits, card 100 as 32 bits, 1.0 as a double; little-endian, no padding.
    const QByteArray expected = QByteArray::fromHex("7300"
                                                    "64000000"
                                                    "000000000000f03f");
    EXPECT_EQ(server.payloads[0].toHex(), expected.toHex());
    // cardMessage builds the same bytes without a server. -2 is written in two's complement as
    // feffffff.
    EXPECT_EQ(cardMessage(100), expected);
    EXPECT_EQ(cardMessage(-2).toHex(), QByteArray("7300"
                                                  "feffffff"
                                                  "000000000000f03f"));

    // The card's level, set to 3 in SetUp, now equals the terminal's level 6.
    db::Query q(v(), "select LEVEL_KD from CLITAB where N = 100");
    EXPECT_EQ(q.scalar().toInt(), 6);
    db::Query cmd(v(), "select TABN, RECN, ACT from DBCMDS");
    cmd.exec();
    ASSERT_TRUE(cmd.next());
    EXPECT_EQ(cmd.integer(0), 3);
    EXPECT_EQ(cmd.integer(1), 100);
    EXPECT_EQ(cmd.integer(2), 2);
}

// A link that never connected makes confirm report kServerLinkDown as an Error message. The
// outcome is still Registered, and the open row is kept.
TEST_P(Registration, AServerThatCannotBeReachedIsReportedAndTheRegistrationStands)
{
    PlexorServerLink link; // never pointed anywhere
    auto s = service(terminal(6));
    s.setServerLink(&link);
    const ConfirmResult r = s.confirm(s.prepare(s.checkCard(kEmployeeCard), false), WorkEvent::Start, kOperatorCard,
                                      ui);
    EXPECT_EQ(r.outcome, ConfirmOutcome::Registered);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].level, Interaction::Level::Error);
    EXPECT_EQ(ui.messages[0].text, kServerLinkDown);
    EXPECT_TRUE(openRegistration(1));
}

// Contour 8 contains only reader 101. confirm mails a ViolationNotice through the sender when the
// employee has no EV_N 7 entry through a contour reader on the clock's day.
TEST_P(Registration, ARegistrationWithoutAPassThroughTheContourIsMailed)
{
    exec(v(), "insert into TABU_D_IN_KONT (COD_KONT, SNS_N) values (8, 101)");
    std::vector<ViolationNotice> sent;
    auto s = service(terminal(0, 8));
    // The sender only collects notices, so sent holds every mail that confirm sends.
    s.setViolationSender([&](const ViolationNotice &n) { sent.push_back(n); });

    // An entry yesterday and an entry through a door outside the contour do not count.
    for (const auto &[at, reader] :
         {std::pair{Moment::dateTime(2024, 3, 13, 8, 0), 101}, std::pair{Moment::dateTime(2024, 3, 14, 8, 10), 102}})
        db::Query(v(), "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N) values (:d, 7, :r, 100)")
            .bind(":d", at)
            .bind(":r", reader)
            .exec();
    // Neither prepared entry qualifies, so the Start is mailed and r.mailed is true.
    ConfirmResult r = s.confirm(s.prepare(s.checkCard(kEmployeeCard), false), WorkEvent::Start, kOperatorCard, ui);
    EXPECT_EQ(r.outcome, ConfirmOutcome::Registered);
    EXPECT_TRUE(r.mailed);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].shortName, QStringLiteral("Иванов И.П."));
    EXPECT_EQ(sent[0].tabN, QStringLiteral("0042"));
    EXPECT_EQ(sent[0].department, QStringLiteral("Цех №1"));
    EXPECT_EQ(sent[0].terminalName, QStringLiteral("Проходная 1"));

    // Through the contour this morning: no mail.
    db::Query(v(), "insert into LOGTAB (DT, EV_N, POBJ_N, CLI_N) values (:d, 7, 101, 100)")
        .bind(":d", Moment::dateTime(2024, 3, 14, 8, 20))
        .exec();
    // The End eight hours later finds this morning's entry through reader 101, so nothing is
    // mailed and sent stays at one.
    clock.advance(Duration::hours(8));
    r = s.confirm(s.prepare(s.checkCard(kEmployeeCard), false), WorkEvent::End, kOperatorCard, ui);
    EXPECT_EQ(r.outcome, ConfirmOutcome::Registered);
    EXPECT_FALSE(r.mailed);
    EXPECT_EQ(sent.size(), 1u);
}

// A closed database makes confirm and checkCard throw UserError, and nothing reaches LOGTAB.
TEST_P(Registration, ALostDatabaseIsReportedAndNothingCountsAsRegistered)
{
    auto s = service();
    const RegistrationForm f = s.prepare(s.checkCard(kEmployeeCard), false);

    // The timesheet database stops answering before the operator's card.
    auto keep = tab->connectAgain();
    t().close();
    try {
        s.confirm(f, WorkEvent::Start, kOperatorCard, ui);
        FAIL() << "confirmed without a database";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Потеряна связь с БД! Повторите регистрацию сотрудника после восстановления "
                                           "связи."));
    }
    EXPECT_TRUE(log().empty()) << "nothing registered in the access-control database";
    // checkCard reads the timesheet too, for the registered flag, so it throws as well.
    EXPECT_THROW(s.checkCard(kEmployeeCard), UserError);

    // The access-control database away at the moment of a card.
    auto s2 = RegistrationService(v(), *keep, clock, terminal());
    v().close();
    EXPECT_THROW(s2.checkCard(kEmployeeCard), UserError);
}

// With TABU_IN_TERMINAL dropped, the timesheet write fails. confirm throws DbError instead of
// returning any outcome.
TEST_P(Registration, AFailureAfterRegUserIsNotReportedAsRegistered)
{
    auto s = service();
    const RegistrationForm f = s.prepare(s.checkCard(kEmployeeCard), false);
    exec(t(), "drop table TABU_IN_TERMINAL");
    EXPECT_THROW(s.confirm(f, WorkEvent::Start, kOperatorCard, ui), DbError);
}

// Each instance is named by engineName, so a failure shows which engine it ran on.
INSTANTIATE_TEST_SUITE_P(Engines, Registration, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
