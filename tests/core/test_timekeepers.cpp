/*
 * Tests the timekeeper services against a CoreProgram for each engine. LoginService is checked for
 * its sorted keeper list, the remembered nick and the limit of three attempts. The department and
 * employee scope of a keeper is checked. TimekeeperDirectory loads forms through editForm or
 * newForm, writes them back with save and refuses with a UserError when a rule fails; the rule
 * tested most is that an editor may grant, change or delete only what he holds himself. Changes
 * are checked in the TABU_TKEEPING protocol, read back in CODE order by the fixture's protocol
 * helper.
 */
#include "corefixture.h"

#include "base/settings.h"
#include "core/timekeepers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;

namespace {

// The text of the UserError an action throws; empty when it throws none.
template <class F>
QString refusal(F &&action)
{
    try {
        action();
    } catch (const UserError &e) {
        return e.text();
    }
    return {};
}

} // namespace

class Keepers : public ::testing::TestWithParam<db::Engine> {
protected:
    // Each test starts from a new CoreProgram whose databases already hold the senior timekeeper,
    // code 1, whose password the tests log in with.
    void SetUp() override { p = std::make_unique<CoreProgram>(GetParam()); }
    Session &s() { return p->session; }
    // Each record is returned as its event code and the text EVENT_ | OBJ, in the order of CODE.
    QList<std::pair<int, QString>> protocol()
    {
        QList<std::pair<int, QString>> out;
        db::Query q(p->tab.db(), "select COD_EVENT, EVENT_, OBJ from TABU_TKEEPING order by CODE");
        q.exec();
        while (q.next())
            out.append({int(q.integer(0)), q.text(1) + " | " + q.text(2)});
        return out;
    }
    // Logs in through the real service so the session gets the keeper's identity and a login
    // record; on failure the interaction's messages are printed.
    void loginAs(int code, const QString &password)
    {
        ScriptedInteraction ui;
        LoginService login(s(), ui);
        login.open();
        ASSERT_EQ(login.connect(code, password), LoginService::Outcome::LoggedIn) << ui.texts().join(";").toStdString();
    }
    std::unique_ptr<CoreProgram> p;
};

TEST_P(Keepers, LoginListRemembersTheNickAndAllowsThreeAttempts)
{
    // addKeeper takes code, nick, surname, rights, departments and password; with the senior
    // timekeeper the list then holds three keepers.
    p->addKeeper(2, "ivanova", "Иванова", "TC", "12", "pw2");
    p->addKeeper(3, "abramov", "Абрамов", "ALL", "ALL", "pw3");
    ScriptedInteraction ui;
    LoginService login(s(), ui);
    LoginService::Opening o = login.open();
    ASSERT_EQ(o.keepers.size(), 3);
    // Russian order of surnames: Абрамов, Иванова, Старший.
    EXPECT_EQ(o.keepers[0].nick, "abramov");
    EXPECT_EQ(o.keepers[1].nick, "ivanova");
    EXPECT_EQ(o.selected, 0); // nothing remembered: the first one

    // Choosing nobody is refused without counting as an attempt, since Closed comes only with the
    // third password failure after it.
    EXPECT_EQ(login.connect(std::nullopt, "x"), LoginService::Outcome::Stay);
    EXPECT_EQ(login.connect(2, "wrong"), LoginService::Outcome::Stay);
    EXPECT_EQ(login.connect(2, "PW2"), LoginService::Outcome::Stay);   // case matters
    EXPECT_EQ(login.connect(2, "wrong"), LoginService::Outcome::Closed); // the third failure
    EXPECT_EQ(ui.texts(), (QStringList{"Оператор не выбран!", "Неверный пароль!", "Неверный пароль!", "Неверный пароль!"}));
    EXPECT_FALSE(s().keeper.loggedIn());
    // The nick of the last attempt is remembered, wrong password or not.
    EXPECT_EQ(p->ini.readString("Login", "TimeKeeper"), "ivanova");
    // The remembered nick selects its index in the sorted list, here 1; a nick that is not in the
    // list gives -1.
    EXPECT_EQ(login.open().selected, 1);
    p->ini.writeString("Login", "TimeKeeper", "gone");
    EXPECT_EQ(login.open().selected, -1);
    // Failed logins write no protocol record.
    EXPECT_TRUE(protocol().isEmpty());
}

TEST_P(Keepers, LoginTakesTheIdentityAndWritesLoginAndLogoutRecords)
{
    p->addKeeper(2, "ivanova", "Иванова", "TC", "12", "pw2");
    // Keeper 3 is added with the extra true flag and the legacy password; after logging in, its
    // stored value is a hash, so the first login replaces the old form.
    p->addKeeper(3, "old", "Петров", "V", "", "legacy", true);
    loginAs(2, "pw2");
    EXPECT_EQ(s().keeper.code, 2);
    EXPECT_EQ(s().keeper.fullName, "Иванова Имя Отчество");
    EXPECT_EQ(s().keeper.rights, "TC");
    // Department 12 is widened to itself and the departments below it: 14, 15 and 19.
    EXPECT_EQ(s().keeper.workDepartments, "12,14,15,19");
    // Logging in as another keeper first writes the logout of the current one, as the protocol
    // below shows.
    loginAs(3, "legacy");
    // Keeper 3 was given an empty department string, so his work departments stay empty.
    EXPECT_EQ(s().keeper.workDepartments, "");
    EXPECT_EQ(protocol(), (QList<std::pair<int, QString>>{
                              {7, "Регистрация в системе оператора | Иванова Имя Отчество (ivanova)"},
                              {8, "Завершение работы оператора | Иванова Имя Отчество (ivanova)"},
                              {7, "Регистрация в системе оператора | Петров Имя Отчество (old)"}}));
    // The old scrambled password was replaced by a hash and still works.
    const QString stored = db::Query(p->tab.db(), "select PASSW from TABU_TKEEPERS where CODE = 3").scalar().toString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, "legacy").ok);
}

TEST_P(Keepers, ScopeOfDepartmentsAndEmployees)
{
    Timekeeper &k = s().keeper;
    k.nick = "t";
    const Moment today = p->clock.today();
    auto names = [&](const QList<DepartmentItem> &l) {
        QStringList n;
        for (const auto &d : l)
            n << d.name;
        return n;
    };
    auto people = [&] {
        QStringList n;
        for (const auto &e : scopeEmployees(s(), today))
            n << e.fName;
        return n;
    };
    // ALL expands to every department, so all five names are listed, sorted, and all three
    // employees are in scope.
    k.workDepartments = workDepartments(p->vorta.db(), "ALL");
    EXPECT_EQ(names(scopeDepartments(p->vorta.db(), k, today)), (QStringList{"Бригада", "Гараж", "Участок 1", "Участок 2", "Цех"}));
    EXPECT_EQ(people(), (QStringList{"Андреева", "Борисов", "Яковлев"}));

    // Items that are not numbers and empty items are dropped, and 12 brings in the departments
    // below it.
    k.workDepartments = workDepartments(p->vorta.db(), "12,x,");
    EXPECT_EQ(k.workDepartments, "12,14,15,19");
    EXPECT_EQ(names(scopeDepartments(p->vorta.db(), k, today)), (QStringList{"Бригада", "Участок 1", "Участок 2", "Цех"}));
    // History open, or ended less than 100 days ago; the scope rows are gone afterwards.
    EXPECT_EQ(people(), (QStringList{"Андреева", "Яковлев"}));
    EXPECT_EQ(db::Query(p->vorta.db(), "select count(*) from DepCh").scalar().toInt(), 0);

    // An empty department list gives no departments and no employees.
    k.workDepartments = workDepartments(p->vorta.db(), "");
    EXPECT_TRUE(scopeDepartments(p->vorta.db(), k, today).isEmpty());
    EXPECT_TRUE(people().isEmpty());
}

TEST_P(Keepers, DirectorySavesWithTheRulesAndRecordsEveryChange)
{
    loginAs(1, "secret12");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    // The senior timekeeper holds administration, so his new forms enable the administration box.
    TimekeeperForm f = dir.newForm();
    EXPECT_TRUE(f.adminBoxEnabled);
    // Surrounding spaces in the name and the nick are trimmed on save, as the stored row shows.
    f.fName = "  Сидорова ";
    f.sName = "Анна";
    f.nick = " sid ";
    f.password = "a1";
    f.confirmation = "a2";
    EXPECT_EQ(refusal([&] { dir.save(f); }), "Пароль не подтверждён! Сохранение невозможно.");
    f.confirmation = "a1";
    f.rights = "CTU"; // stored in the dialog's order
    f.departments = {19, 12};
    const int code = dir.save(f);
    EXPECT_GE(code, 2);
    db::Query row(p->tab.db(), "select F_NAME, NickName, PRIV, DEP, PASSW from TABU_TKEEPERS where CODE = :c");
    row.bind(":c", code).exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), "Сидорова");
    EXPECT_EQ(row.text(1), "sid");
    // PRIV and DEP are stored scrambled. XorDecode recovers the text: the rights in the dialog's
    // order, and the departments in the order given.
    EXPECT_EQ(XorDecode(row.text(2)), "UTC");
    EXPECT_EQ(XorDecode(row.text(3)), "19,12");
    const QString hash = row.text(4);
    EXPECT_TRUE(verifyPassword(hash, "a1").ok);
    row.finish();

    // Editing: password fields empty keep the password; an empty nick or a taken one stops.
    TimekeeperForm e = dir.editForm(code);
    EXPECT_TRUE(e.password.isEmpty());
    EXPECT_EQ(e.rights, "UTC");
    EXPECT_EQ(e.departments, (QList<int>{19, 12}));
    e.nick = "";
    EXPECT_EQ(refusal([&] { dir.save(e); }), "Не задано имя в системе! Сохранение невозможно.");
    e.nick = "admin";
    EXPECT_EQ(refusal([&] { dir.save(e); }), "Имя в системе \"admin\" уже занято! Сохранение невозможно.");
    e.nick = "sid";
    e.rights = "UTCV";
    EXPECT_EQ(dir.save(e), code);
    // Password fields left empty keep the stored hash exactly as it was.
    EXPECT_EQ(db::Query(p->tab.db(), QStringLiteral("select PASSW from TABU_TKEEPERS where CODE = %1").arg(code)).scalar().toString(), hash);

    // The senior timekeeper keeps "ALL" whatever is ticked, and cannot be deleted.
    TimekeeperForm senior = dir.editForm(1);
    // The senior timekeeper's form ticks the administration letter 1.
    EXPECT_TRUE(senior.rights.contains('1'));
    senior.rights = "T";
    senior.allDepartments = false;
    dir.save(senior);
    // Whatever was ticked, both of the senior's columns still decode to ALL.
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select PRIV from TABU_TKEEPERS where CODE = 1").scalar().toString()), "ALL");
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select DEP from TABU_TKEEPERS where CODE = 1").scalar().toString()), "ALL");
    EXPECT_EQ(refusal([&] { dir.remove(1); }), "Старший табельщик не может быть удалён!");
    EXPECT_FALSE(dir.remove(code)); // asked, answered No
    // Only now is one Yes scripted, so the second removal is confirmed and deletes the keeper;
    // both attempts asked the same question.
    ui.confirmAnswers = {true};
    EXPECT_TRUE(dir.remove(code));
    EXPECT_EQ(ui.questions, (QStringList{"Удалить табельщика?", "Удалить табельщика?"}));
    EXPECT_TRUE(ui.texts().isEmpty());

    // Five records: the login, the creation, the changes to the new keeper and to the senior
    // timekeeper, and the deletion.
    const auto recs = protocol();
    ASSERT_EQ(recs.size(), 5);
    EXPECT_EQ(recs[1], (std::pair<int, QString>{5, "Создание табельщика | Сидорова Анна (sid)"}));
    EXPECT_EQ(recs[2].second, "Изменение настроек для табельщика | Сидорова Анна (sid)");
    EXPECT_EQ(recs[4].second, "Удаление табельщика | Сидорова Анна (sid)");
}

// Each case starts from a form that saves and changes one thing; nothing is written.
TEST_P(Keepers, SaveRefusesWithTheReasonAndWritesNothing)
{
    // The editor holds rights N, T and V and department 12 with its sub-departments, without ALL
    // and without administration.
    p->addKeeper(2, "boss", "Начальник", "NTV", "12", "pw");
    p->addKeeper(3, "taken", "Занятов", "T", "14", "pw");
    loginAs(2, "pw");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    // An editor without administration gets the administration box disabled.
    EXPECT_FALSE(dir.newForm().adminBoxEnabled);
    // This form saves as it stands; each case copies it and changes one field.
    TimekeeperForm valid = dir.newForm();
    valid.fName = "Новиков";
    valid.nick = "new";
    valid.password = valid.confirmation = "pw";
    valid.rights = "TV";
    valid.departments = {14, 19};
    const QString longList(QStringLiteral("Слишком длинный список подразделений! Сохранение невозможно."));
    struct Case {
        const char *what;
        std::function<void(TimekeeperForm &)> change;
        QString says;
    };
    // The long list is 700 copies of department 15, too long to store. Department 20 is not under
    // the editor's 12, and code 99 names no keeper.
    const Case cases[] = {
        {"no nick", [](auto &f) { f.nick = "  "; }, "Не задано имя в системе! Сохранение невозможно."},
        {"not confirmed", [](auto &f) { f.confirmation = "pW"; }, "Пароль не подтверждён! Сохранение невозможно."},
        {"no password", [](auto &f) { f.password = f.confirmation = ""; }, "Не задан пароль! Сохранение невозможно."},
        {"a right he lacks", [](auto &f) { f.rights = "TRV"; },
         "Нельзя предоставить права, которых нет у вас самих: R. Сохранение невозможно."},
        {"administration", [](auto &f) { f.rights = "TV1"; },
         "Нельзя предоставить права, которых нет у вас самих: 1. Сохранение невозможно."},
        {"all departments", [](auto &f) { f.allDepartments = true; },
         "Нельзя разрешить работу со всеми подразделениями: у вас самих нет такого права. Сохранение невозможно."},
        {"a department outside", [](auto &f) { f.departments = {14, 20}; },
         "Нельзя предоставить доступ к подразделению вне вашего списка. Сохранение невозможно."},
        {"a nick taken", [](auto &f) { f.nick = "taken"; },
         "Имя в системе \"taken\" уже занято! Сохранение невозможно."},
        {"a list too long", [](auto &f) { f.departments = QList<int>(700, 15); }, longList},
        {"nobody to edit", [](auto &f) { f.code = 99; }, "Табельщик не найден"},
    };
    // The row count and the protocol are taken before the cases, so any partial write by a refused
    // save would show.
    const int rows = db::Query(p->tab.db(), "select count(*) from TABU_TKEEPERS").scalar().toInt();
    const auto records = protocol();
    for (const Case &c : cases) {
        TimekeeperForm f = valid;
        c.change(f);
        EXPECT_EQ(refusal([&] { dir.save(f); }), c.says) << c.what;
    }
    EXPECT_EQ(db::Query(p->tab.db(), "select count(*) from TABU_TKEEPERS").scalar().toInt(), rows);
    EXPECT_EQ(protocol(), records);
    EXPECT_TRUE(ui.texts().isEmpty()); // refusals are thrown, not shown by the service
    // After all the refusals the unchanged form still saves, getting a code above the existing 3.
    EXPECT_GT(dir.save(valid), 3);
}

// A timekeeper changes or deletes another only when he holds every right and every
// department of that one (the senior timekeeper holds everything and administration).
TEST_P(Keepers, NobodyChangesATimekeeperWhoHoldsMoreThanHimself)
{
    // Every right letter plus administration. Keeper 9 holds them as explicit letters and so holds
    // administration, which ALL does not.
    const QString everyLetter = "ULABGEDTCFSJHWXZMNKRVPIQOY123";
    p->addKeeper(2, "few", "Немногих", "N", "14", "pw2");      // right N and a few departments
    p->addKeeper(3, "all", "Всемогущий", "ALL", "ALL", "pw3");  // everything but administration
    p->addKeeper(4, "sub", "Подчинённый", "N", "15", "pw4");    // inside few's department 14
    p->addKeeper(5, "wide", "Широков", "N", "12", "pw5");       // 12 is above 14
    p->addKeeper(6, "more", "Большаков", "TN", "14", "pw6");    // right T besides
    p->addKeeper(7, "adm", "Админов", "TN1", "ALL", "pw7");     // administration
    p->addKeeper(8, "chief", "Главный", "ALL", "ALL", "pw8");
    p->addKeeper(9, "super", "Суперов", everyLetter, "ALL", "pw9");
    p->addKeeper(10, "nonset", "Безнастроек", "TV", "ALL", "pw10"); // no right N
    // Passwords are tracked because each allowed edit sets a new one, and later cases must log in
    // with it.
    QMap<int, QString> passwords{{1, "secret12"}};
    for (int c = 2; c <= 10; ++c)
        passwords[c] = QStringLiteral("pw%1").arg(c);

    const QString change = "Нельзя изменять табельщика, у которого есть права или подразделения, которых нет у вас самих!";
    const QString removal = "Нельзя удалить табельщика, у которого есть права или подразделения, которых нет у вас самих!";
    const QString noRight = "Недостаточно прав для изменения списка табельщиков!";
    struct Case {
        int editor, target;
        QString changeRefusal, removeRefusal; // empty: allowed
    };
    // Allowed: keeper 4's department 15 lies under few's 14; adm holds T, N and all departments,
    // covering keeper 6; super holds every letter with administration, covering the senior
    // timekeeper. Refused: wide's 12 lies above few's 14, and adm lacks letters that ALL includes.
    const Case cases[] = {
        {2, 3, change, removal},  // the escalation: a new password for someone with everything
        {2, 4, {}, {}},
        {2, 5, change, removal},
        {2, 6, change, removal},
        {2, 1, change, "Старший табельщик не может быть удалён!"},
        {2, 2, {}, {}},           // himself
        {8, 3, {}, {}},
        {8, 7, change, removal},  // administration is not his
        {8, 1, change, "Старший табельщик не может быть удалён!"},
        {7, 3, change, removal},
        {7, 6, {}, {}},
        {9, 1, {}, "Старший табельщик не может быть удалён!"},
        {1, 7, {}, {}},
        {10, 4, noRight, noRight},
    };
    // Returns the stored hash with the decoded rights and departments, for comparing before and
    // after.
    auto stored = [&](int code) {
        db::Query q(p->tab.db(), "select PASSW, PRIV, DEP from TABU_TKEEPERS where CODE = :c");
        q.bind(":c", code).exec();
        EXPECT_TRUE(q.next());
        return QStringList{q.text(0), XorDecode(q.text(1)), XorDecode(q.text(2))};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.editor).arg(c.target).toStdString());
        loginAs(c.editor, passwords[c.editor]);
        ScriptedInteraction ui;
        TimekeeperDirectory dir(s(), ui);
        // Only keeper 10, who lacks right N, cannot edit the list at all.
        EXPECT_EQ(dir.canEdit(), c.editor != 10);
        const QStringList before = stored(c.target);
        const QString fresh = QStringLiteral("new-%1-%2").arg(c.editor).arg(c.target);
        if (c.changeRefusal.isEmpty()) {
            // The form as the dialog shows it, saved with a new password only: the
            // rights and departments stay as they were.
            TimekeeperForm f = dir.editForm(c.target);
            f.password = f.confirmation = fresh;
            EXPECT_EQ(dir.save(f), c.target);
            const QStringList after = stored(c.target);
            EXPECT_TRUE(verifyPassword(after[0], fresh).ok);
            EXPECT_EQ(after.mid(1), before.mid(1));
            // Later cases that log in as this target must use its new password.
            passwords[c.target] = fresh;
        } else {
            // For a target who holds more, even opening his form is refused with the change
            // message.
            EXPECT_EQ(refusal([&] { dir.editForm(c.target); }), c.changeRefusal);
            // A form made up without the dialog: a new password, rights and departments.
            TimekeeperForm f = dir.newForm();
            f.code = c.target;
            // The nick is copied from the list so that only the holdings rule can refuse the save,
            // not a taken or empty nick.
            for (const TimekeeperEntry &k : listTimekeepers(p->tab.db()))
                if (k.code == c.target)
                    f.nick = k.nick;
            f.password = f.confirmation = fresh;
            EXPECT_EQ(refusal([&] { dir.save(f); }), c.changeRefusal);
            // Password, rights and departments of the target are all unchanged.
            EXPECT_EQ(stored(c.target), before);
        }
        // No Yes is scripted, so a permitted removal stops at the question and returns false; a
        // refused one throws before asking, which the question count checks.
        const QString removed = refusal([&] { EXPECT_FALSE(dir.remove(c.target)); }); // answered No when asked
        EXPECT_EQ(removed, c.removeRefusal);
        EXPECT_EQ(ui.questions.size(), c.removeRefusal.isEmpty() ? 1 : 0);
    }

    // Without right N a new timekeeper is refused by the service too.
    loginAs(10, passwords[10]);
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    TimekeeperForm f = dir.newForm();
    f.nick = "x";
    f.password = f.confirmation = "pw";
    f.rights = "T";
    // Without right N, creating a new keeper is refused by save itself, not only by the dialog.
    EXPECT_EQ(refusal([&] { dir.save(f); }), noRight);
}

TEST_P(Keepers, EditingAllRightsTicksTheLettersAndSavingKeepsAll)
{
    p->addKeeper(2, "chief", "Главный", "ALL", "12", "pw");
    p->addKeeper(4, "all", "Всемогущий", "ALL", "14", "pw");
    loginAs(2, "pw");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    // Someone with "ALL" shows every letter but administration and his departments; saving
    // unchanged keeps "ALL" without adding administration or departments.
    TimekeeperForm all = dir.editForm(4);
    EXPECT_FALSE(all.rights.contains('1'));
    // 28 letters are ticked: every right except administration.
    EXPECT_EQ(all.rights.size(), 28);
    EXPECT_FALSE(all.allDepartments);
    // Only the target's own department 14 is shown, not the departments below it, and the
    // all-departments box stays off.
    EXPECT_EQ(all.departments, QList<int>{14});
    // The editor has ALL rights and department 12, which covers keeper 4's rights and his 14, so
    // the save passes and stores ALL again.
    dir.save(all);
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select PRIV from TABU_TKEEPERS where CODE = 4").scalar().toString()), "ALL");
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select DEP from TABU_TKEEPERS where CODE = 4").scalar().toString()), "14");
    // One letter less is no longer "ALL".
    all.rights.remove(u'T');
    dir.save(all);
    // Twenty-seven explicit letters are stored in place of ALL.
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select PRIV from TABU_TKEEPERS where CODE = 4").scalar().toString()).size(), 27);
}

TEST_P(Keepers, DepartmentListAndPasswordChange)
{
    loginAs(1, "secret12");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    // Adding 15 while its ancestor 12 is listed is refused with this text; next to 19 it is
    // allowed.
    EXPECT_EQ(dir.checkDepartmentAdd({12}, 15, "Бригада"),
              "Нет необходимости добавлять подразделение \"Бригада\" в список, т.к. в него уже включено вышестоящее подразделение.");
    EXPECT_TRUE(dir.checkDepartmentAdd({19}, 15, "Бригада").isEmpty());
    EXPECT_TRUE(dir.checkDepartmentAdd({15}, 12, "Цех").isEmpty()); // an ancestor added after its descendant
    // Code 999 matches no department and yields no name.
    const auto names = dir.departmentNames({15, 999, 12});
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1].name, "Цех");

    // Each refusal starts from the change "secret12" -> "n1", "n1" and alters one thing.
    const struct { const char *old, *fresh, *confirmation, *says; } refusals[] = {
        {"secret12", "n1", "n2", "Пароль не подтверждён! Сохранение невозможно."},
        {"bad", "n1", "n1", "Неверный пароль!"},
        {"secret12", "", "", "Не задан пароль! Сохранение невозможно."},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.says);
        EXPECT_EQ(refusal([&] { changeOwnPassword(s(), r.old, r.fresh, r.confirmation); }), QString::fromUtf8(r.says));
        // After each refusal the stored password still verifies as the senior timekeeper's
        // original one.
        EXPECT_TRUE(verifyPassword(db::Query(p->tab.db(), "select PASSW from TABU_TKEEPERS where CODE = 1").scalar().toString(), "secret12").ok);
    }
    changeOwnPassword(s(), "secret12", "n1", "n1");
    const QString stored = db::Query(p->tab.db(), "select PASSW from TABU_TKEEPERS where CODE = 1").scalar().toString();
    // The accepted change stores a hash that verifies with the new password.
    EXPECT_TRUE(verifyPassword(stored, "n1").ok);
}

INSTANTIATE_TEST_SUITE_P(Engines, Keepers, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
