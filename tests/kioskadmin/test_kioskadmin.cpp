// Kiosk administration services on both engines: terminals with their protocol records
// and cascading deletion, operators with hashed passwords, the mail settings without
// the password ever coming back, addresses and their terminal links.
#include "../core/corefixture.h"

#include "base/errors.h"
#include "core/passwords.h"
#include "kioskadmin/kioskadmin.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::kioskadmin;
using tabu::test::CoreProgram;

namespace {

// One protocol row: event code, event text and object. The defaulted == and the PrintTo overload
// let gtest compare records and print failing ones readably.
struct Record {
    int code;
    QString event, object;
    bool operator==(const Record &) const = default;
};

void PrintTo(const Record &r, std::ostream *os)
{
    *os << r.code << " " << r.event.toStdString() << " / " << r.object.toStdString();
}

// Each test gets a fresh CoreProgram on its engine, logged in as administrator. The seed data is
// doors 3 and 5, contour 1, and personnel 1 and 2, which the terminals and operators below refer
// to.
class KioskAdmin : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<CoreProgram>(GetParam());
        p_->logInAsAdmin();
        db::Database &v = p_->vorta.db();
        db::Query(v, "insert into DOORSTAB (N, SNSN, OPIS) values (3, 1, 'Проходная'), (5, 2, 'Склад')").exec();
        db::Query(v, "insert into TABU_KONTUR (CODE, NAIM) values (1, 'Внешний')").exec();
        db::Query(tab(), "insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME) values "
                         "(1, 'Яковлев', 'Иван', 'Петрович'), (2, 'Андреева', 'Мария', '')")
            .exec();
    }
    db::Database &tab() { return p_->tab.db(); }
    core::Session &s() { return p_->session; }

    // Reads only the kiosk-administration codes seen in the expectations: 5 for operators, 31 for
    // terminal saves, 32 for terminal deletion, 33 for mailing. Rows come in CODE order.
    std::vector<Record> protocol()
    {
        db::Query q(
            tab(), "select COD_EVENT, EVENT_, OBJ from TABU_TKEEPING where COD_EVENT in (5, 31, 32, 33) order by CODE");
        q.exec();
        std::vector<Record> out;
        while (q.next())
            out.push_back({int(q.integer(0)), q.text(1), q.text(2)});
        return out;
    }
    // Returns the first column of the first row. The callers pass count(*) queries, which yield a
    // row even on an empty table.
    long long count(const QString &sql)
    {
        db::Query q(tab(), sql);
        q.exec();
        q.next();
        return q.integer(0);
    }

    std::unique_ptr<CoreProgram> p_;
};

// Every terminal made here uses door 3, with contour and level left unset.
Terminal terminal(const QString &name, const QString &comp)
{
    Terminal t;
    t.name = name;
    t.computer = comp;
    t.door = 3;
    return t;
}

TEST_P(KioskAdmin, TerminalsAreSavedWithProtocolAndRefusedWhenIncompleteOrOnATakenComputer)
{
    TerminalService svc(s());
    Terminal t = terminal("Проходная 1", "Kiosk-01");
    t.contour = 1;
    t.level = 7;
    t.note = "у входа";
    // save returns the new code on insert and the same code when editing an existing terminal.
    t.code = svc.save(t);
    EXPECT_GT(t.code, 0);
    const int second = svc.save(terminal("Проходная 2", ""));
    EXPECT_NE(second, t.code);
    svc.save(terminal("Цех", "")); // an empty computer name may repeat

    t.name = "Главная проходная";
    EXPECT_EQ(svc.save(t), t.code);
    const QList<Terminal> all = svc.list();
    ASSERT_EQ(all.size(), 3);
    // list is sorted by name, so the renamed "Главная проходная" comes before "Проходная 2" and
    // "Цех".
    EXPECT_EQ(all[0], t); // sorted by name: "Главная" first
    EXPECT_EQ(all[1].name, "Проходная 2");
    EXPECT_FALSE(all[1].contour);

    struct Case {
        const char *what;
        std::function<void(Terminal &)> change;
        QString message;
    };
    // A missing door or a whitespace-only name gives the incomplete-terminal message. "KIOSK-01"
    // clashes with "Kiosk-01" despite the case, and the refusal names the terminal that holds the
    // computer.
    const std::vector<Case> refusals = {
        {"no door", [](Terminal &x) { x.door.reset(); }, kTerminalIncomplete},
        {"blank name", [](Terminal &x) { x.name = "  "; }, kTerminalIncomplete},
        {"taken computer in another case", [](Terminal &x) { x.computer = "KIOSK-01"; },
         "Этот компьютер уже закреплен за терминалом Главная проходная !"},
    };
    for (const Case &c : refusals) {
        Terminal x = terminal("Новый", "");
        c.change(x);
        try {
            svc.save(x);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), c.message) << c.what;
        }
    }
    // The terminal keeps its own computer name when edited.
    t.computer = "kiosk-01";
    EXPECT_NO_THROW(svc.save(t));
    EXPECT_EQ(count("select count(*) from TABU_TERMINAL"), 3);

    // Three creations and two changes: the rename and the computer-case save. The refused saves
    // wrote nothing.
    EXPECT_EQ(protocol(), (std::vector<Record>{{31, "Создание мобильного терминала", "Терминал: Проходная 1"},
                                               {31, "Создание мобильного терминала", "Терминал: Проходная 2"},
                                               {31, "Создание мобильного терминала", "Терминал: Цех"},
                                               {31, "Изменение мобильного терминала", "Терминал: Главная проходная"},
                                               {31, "Изменение мобильного терминала", "Терминал: Главная проходная"}}));
}

TEST_P(KioskAdmin, DeletingATerminalTakesItsRegistrationsAndLinksOnlyWhenConfirmed)
{
    TerminalService svc(s());
    const int a = svc.save(terminal("А", "a"));
    const int b = svc.save(terminal("Б", "b"));
    MailingService mail(s());
    const int addr = mail.saveAddress({0, "boss@factory.test"});
    mail.saveLink(addr, {0, a});
    mail.saveLink(addr, {0, b});
    // Each terminal gets one registration row, with the terminal id bound to both TERM_ID and
    // POBJ_N.
    for (int term : {a, b})
        db::Query(tab(), "insert into TABU_IN_TERMINAL (USER_ID, DATA_REG, TERM_ID, POBJ_N) values (:u, :d, :t, :t)")
            .bind(":u", 1)
            .bind(":d", Moment::date(2024, 3, 14))
            .bind(":t", term)
            .exec();

    // With no scripted answer the confirmation comes back negative, so remove returns false after
    // asking once and deletes nothing.
    ScriptedInteraction no;
    EXPECT_FALSE(svc.remove(a, no));
    EXPECT_EQ(no.questions, QStringList{kDeleteTerminalQuestion});
    EXPECT_EQ(count("select count(*) from TABU_TERMINAL"), 2);

    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    // Once confirmed, terminal a, its registration and its address link go, while b's stay.
    EXPECT_TRUE(svc.remove(a, yes));
    EXPECT_EQ(count("select count(*) from TABU_TERMINAL"), 1);
    EXPECT_EQ(count("select count(*) from TABU_IN_TERMINAL"), 1);
    ASSERT_EQ(mail.links(addr).size(), 1);
    EXPECT_EQ(mail.links(addr)[0].terminal, b);
    EXPECT_EQ(protocol().back(), (Record{32, "Удаление мобильного терминала", "Терминал: А"}));
}

TEST_P(KioskAdmin, EveryChangeNeedsAnAdministrator)
{
    // A non-administrator keeper makes canEdit false for all three services. The three confirm
    // answers cover the three remove calls, so each refusal must come from rights, not from the
    // confirmation. No protocol row may result.
    p_->session.keeper = core::Timekeeper{7, "clerk", "Табельщик", "RN", "ALL", "ALL"};
    TerminalService terms(s());
    OperatorService ops(s());
    MailingService mail(s());
    EXPECT_FALSE(terms.canEdit());
    EXPECT_FALSE(ops.canEdit());
    EXPECT_FALSE(mail.canEdit());
    ScriptedInteraction yes;
    yes.confirmAnswers = {true, true, true};
    const std::vector<std::function<void()>> changes = {
        [&] { terms.save(terminal("X", "")); },
        [&] { terms.remove(1, yes); },
        [&] {
            ops.save({0, 1, "nick", "pass", "pass"});
        },
        [&] { ops.remove(1, yes); },
        [&] { mail.saveSettings(mail.settings()); },
        [&] {
            mail.saveAddress({0, "a@b.test"});
        },
        [&] { mail.removeAddress(1, yes); },
        [&] {
            mail.saveLink(1, {0, 1});
        },
        [&] { mail.removeLink(1); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            changes[i]();
            // Reached only when the change did not throw.
            ADD_FAILURE() << "change " << i << " allowed";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), kNoRights) << i;
        }
    }
    EXPECT_EQ(count("select count(*) from TABU_TKEEPING where COD_EVENT in (5, 31, 32, 33)"), 0);
}

TEST_P(KioskAdmin, OperatorPasswordsAreHashedRefusedWhenEmptyAndKeptWhenLeftBlank)
{
    OperatorService svc(s());
    struct Case {
        OperatorForm form;
        QString message;
    };
    // Refusals for a new operator: no person (userId 0), a blank nick, an empty password, and
    // confirmation differing only in case.
    const std::vector<Case> refusals = {
        {{0, 0, "nick", "pw", "pw"}, kNoPerson},
        {{0, 1, "   ", "pw", "pw"}, kNoNick},
        {{0, 1, "nick", "", ""}, kEmptyPassword},
        {{0, 1, "nick", "pw", "pW"}, kPasswordMismatch},
    };
    for (const Case &c : refusals) {
        try {
            svc.save(c.form);
            ADD_FAILURE() << c.message.toStdString() << ": saved";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), c.message);
        }
    }
    EXPECT_EQ(count("select count(*) from TABU_TMOBILE"), 0);

    // The nick is stored trimmed, and the password is stored as a hash that verifies against the
    // typed text.
    const int code = svc.save({0, 1, " yakovlev ", "Пароль1", "Пароль1"});
    auto stored = [&] {
        db::Query q(tab(), "select PASSW, NICKNAME, USER_ID from TABU_TMOBILE where CODE = :c");
        q.bind(":c", code).exec();
        q.next();
        return std::tuple{q.text(0), q.text(1), int(q.integer(2))};
    };
    auto [hash, nick, user] = stored();
    EXPECT_TRUE(core::isPasswordHash(hash));
    EXPECT_TRUE(core::verifyPassword(hash, "Пароль1").ok);
    EXPECT_EQ(nick, "yakovlev");

    // load never returns the password. Saving with both fields blank keeps the stored hash while
    // the person changes to 2.
    OperatorForm f = svc.load(code);
    EXPECT_TRUE(f.password.isEmpty() && f.confirmation.isEmpty()); // never shown
    f.userId = 2;
    svc.save(f); // both fields blank: the password stays
    auto [hash2, nick2, user2] = stored();
    EXPECT_EQ(hash2, hash);
    EXPECT_EQ(user2, 2);

    f.password = "новый";
    f.confirmation = "другой";
    // A mismatching confirmation is refused on edit too, before anything is written.
    EXPECT_THROW(svc.save(f), UserError);
    f.confirmation = "новый";
    svc.save(f);
    EXPECT_TRUE(core::verifyPassword(std::get<0>(stored()), "новый").ok);

    const QList<OperatorRow> list = svc.list();
    ASSERT_EQ(list.size(), 1);
    // An empty middle name leaves just surname and first name.
    EXPECT_EQ(list[0].fullName, "Андреева Мария");

    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    EXPECT_TRUE(svc.remove(code, yes));
    EXPECT_EQ(count("select count(*) from TABU_TMOBILE"), 0);
    // The create record names person 1. The two changes and the deletion name person 2, and the
    // deletion adds the nick in brackets. The refused save in between wrote nothing.
    EXPECT_EQ(protocol(),
              (std::vector<Record>{{5, "Создание оператора мобильного терминала", "Яковлев Иван Петрович"},
                                   {5, "Изменение настроек для оператора моб.терминала", "Андреева Мария"},
                                   {5, "Изменение настроек для оператора моб.терминала", "Андреева Мария"},
                                   {5, "Удаление оператора мобильного терминала", "Андреева Мария (yakovlev)"}}));
}

TEST_P(KioskAdmin, LoginNameDefaultsToTheSurnameOnlyWhenEmpty)
{
    const Person p{1, "Яковлев", "Яковлев Иван Петрович"};
    // A typed nick is kept. An empty one takes the surname, or stays empty without a person.
    EXPECT_EQ(OperatorService::suggestedNick("", p), "Яковлев");
    EXPECT_EQ(OperatorService::suggestedNick("ivan", p), "ivan");
    EXPECT_EQ(OperatorService::suggestedNick("", Person{}), "");
}

TEST_P(KioskAdmin, SmtpSettingsKeepThePasswordHiddenAndTheKioskColumnsUntouched)
{
    MailingService svc(s());
    // Without a row the settings report exists = false and charset windows-1251.
    SmtpSettings st = svc.settings();
    EXPECT_FALSE(st.exists);
    EXPECT_EQ(st.charset, "windows-1251");

    st.host = "mail.factory.test";
    st.user = "kiosk";
    st.from = "kiosk@factory.test";
    st.newPassword = "S3cret";
    svc.saveSettings(st);
    // These two columns are changed outside the service. Later saves must leave them as they are.
    db::Query(tab(), "update TABU_SMTP_PARAM set LastRelease = 4, NewVersionPass = '//srv/kiosk'").exec();

    SmtpSettings back = svc.settings();
    EXPECT_TRUE(back.exists);
    EXPECT_EQ(back.host, "mail.factory.test");
    // settings never returns the password. server uses the stored one when newPassword is blank
    // and the typed one otherwise.
    EXPECT_TRUE(back.newPassword.isEmpty());
    EXPECT_EQ(svc.server(back).password, "S3cret"); // the tests use the stored one

    back.host = "smtp.factory.test";
    svc.saveSettings(back); // blank: unchanged
    back.newPassword = "Other";
    EXPECT_EQ(svc.server(back).password, "Other"); // typed, not yet saved
    // A single group with count 1 shows there is still one row, holding the first password, the
    // new host and the untouched columns.
    db::Query q(tab(), "select SMTP_PASSW, SMTP_HOST, LastRelease, NewVersionPass, count(*) from TABU_SMTP_PARAM "
                       "group by SMTP_PASSW, SMTP_HOST, LastRelease, NewVersionPass");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "S3cret");
    EXPECT_EQ(q.text(1), "smtp.factory.test");
    EXPECT_EQ(q.integer(2), 4);
    EXPECT_EQ(q.text(3), "//srv/kiosk");
    EXPECT_EQ(q.integer(4), 1);
    EXPECT_FALSE(q.next());

    // One record per saveSettings call. The event text is cut to the protocol column length, the
    // object is the host, and no record holds the password.
    const auto recs = protocol();
    ASSERT_EQ(recs.size(), 2u);
    // The text is longer than the protocol column holds.
    EXPECT_EQ(
        recs[1],
        (Record{
            33,
            QStringLiteral("Изменение настроек SMTP-сервера рассылки для моб.терм.").left(core::protocol_len::kEvent),
            "smtp.factory.test"}));
    EXPECT_EQ(count("select count(*) from TABU_TKEEPING where OBJ like '%S3cret%' or COMM like '%S3cret%'"), 0);
}

TEST_P(KioskAdmin, AddressesAndLinksWithTheirProtocol)
{
    TerminalService terms(s());
    const int t1 = terms.save(terminal("А", ""));
    const int t2 = terms.save(terminal("Б", ""));
    MailingService svc(s());
    // CRLF, a trailing LF and a control character are each refused as a bad address, and nothing
    // is stored.
    for (const QString &bad :
         {QStringLiteral("a@b.test\r\nBcc: x@y.test"), QStringLiteral("a@b.test\n"), QStringLiteral("a\x01@b.test")})
        try {
            svc.saveAddress({0, bad});
            ADD_FAILURE() << "saved";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), kBadAddress);
        }
    EXPECT_TRUE(svc.addresses().isEmpty());

    const int boss = svc.saveAddress({0, "boss@factory.test"});
    const int guard = svc.saveAddress({0, "alarm@factory.test"});
    // Saving with an existing id edits that address. The list puts boss before guard, and guard
    // keeps its id.
    svc.saveAddress({guard, "guard@factory.test"});
    const QList<Address> list = svc.addresses();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].address, "boss@factory.test");
    EXPECT_EQ(list[1].id, guard);

    // Saving with l1's id retargets that link to t2 instead of adding one, so boss ends with a
    // single link.
    const int l1 = svc.saveLink(boss, {0, t1});
    svc.saveLink(boss, {l1, t2});
    svc.saveLink(guard, {0, t1});
    ASSERT_EQ(svc.links(boss).size(), 1);
    EXPECT_EQ(svc.links(boss)[0].terminal, t2);
    svc.removeLink(l1);
    EXPECT_TRUE(svc.links(boss).isEmpty());

    ScriptedInteraction yes;
    yes.confirmAnswers = {true};
    // Removing an address asks the delete-address question once and takes its links along. With l1
    // already removed, no links remain.
    EXPECT_TRUE(svc.removeAddress(guard, yes));
    EXPECT_EQ(yes.questions, QStringList{kDeleteAddressQuestion});
    EXPECT_EQ(count("select count(*) from TABU_CORR_TERM"), 0);

    std::vector<Record> recs = protocol();
    recs.erase(recs.begin(), recs.begin() + 2); // the two terminals
    // Every saveLink and removeLink writes an "Изменение в списке" record naming the address:
    // three saves and one removal here.
    EXPECT_EQ(recs,
              (std::vector<Record>{{33, "Добаление адреса в список рассылки для моб.терм.", "boss@factory.test"},
                                   {33, "Добаление адреса в список рассылки для моб.терм.", "alarm@factory.test"},
                                   {33, "Изменение адреса в списке рассылки для моб.терм.", "guard@factory.test"},
                                   {33, "Изменение в списке рассылки для моб.терм.", "boss@factory.test"},
                                   {33, "Изменение в списке рассылки для моб.терм.", "boss@factory.test"},
                                   {33, "Изменение в списке рассылки для моб.терм.", "guard@factory.test"},
                                   {33, "Изменение в списке рассылки для моб.терм.", "boss@factory.test"},
                                   {33, "Удаление адреса из списка рассылки для моб.терм.", "guard@factory.test"}}));
}

// engineName turns each parameter into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, KioskAdmin, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });

} // namespace
