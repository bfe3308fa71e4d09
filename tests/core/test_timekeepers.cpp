#include "corefixture.h"

#include "base/settings.h"
#include "core/timekeepers.h"

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using tabu::test::CoreProgram;

class Keepers : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override { p = std::make_unique<CoreProgram>(GetParam()); }
    Session &s() { return p->session; }
    QList<std::pair<int, QString>> protocol()
    {
        QList<std::pair<int, QString>> out;
        db::Query q(p->tab.db(), "select COD_EVENT, EVENT_, OBJ from TABU_TKEEPING order by CODE");
        q.exec();
        while (q.next())
            out.append({int(q.integer(0)), q.text(1) + " | " + q.text(2)});
        return out;
    }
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

    EXPECT_EQ(login.connect(std::nullopt, "x"), LoginService::Outcome::Stay);
    EXPECT_EQ(login.connect(2, "wrong"), LoginService::Outcome::Stay);
    EXPECT_EQ(login.connect(2, "PW2"), LoginService::Outcome::Stay);   // case matters
    EXPECT_EQ(login.connect(2, "wrong"), LoginService::Outcome::Closed); // the third failure
    EXPECT_EQ(ui.texts(), (QStringList{"Оператор не выбран!", "Неверный пароль!", "Неверный пароль!", "Неверный пароль!"}));
    EXPECT_FALSE(s().keeper.loggedIn());
    // The nick of the last attempt is remembered, wrong password or not.
    EXPECT_EQ(p->ini.readString("Login", "TimeKeeper"), "ivanova");
    EXPECT_EQ(login.open().selected, 1);
    p->ini.writeString("Login", "TimeKeeper", "gone");
    EXPECT_EQ(login.open().selected, -1);
    EXPECT_TRUE(protocol().isEmpty());
}

TEST_P(Keepers, LoginTakesTheIdentityAndWritesLoginAndLogoutRecords)
{
    p->addKeeper(2, "ivanova", "Иванова", "TC", "12", "pw2");
    p->addKeeper(3, "old", "Петров", "V", "", "legacy", true);
    loginAs(2, "pw2");
    EXPECT_EQ(s().keeper.code, 2);
    EXPECT_EQ(s().keeper.fullName, "Иванова Имя Отчество");
    EXPECT_EQ(s().keeper.rights, "TC");
    EXPECT_EQ(s().keeper.workDepartments, "12,14,15,19");
    loginAs(3, "legacy");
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
    k.workDepartments = workDepartments(p->vorta.db(), "ALL");
    EXPECT_EQ(names(scopeDepartments(p->vorta.db(), k, today)), (QStringList{"Бригада", "Гараж", "Участок 1", "Участок 2", "Цех"}));
    EXPECT_EQ(people(), (QStringList{"Андреева", "Борисов", "Яковлев"}));

    k.workDepartments = workDepartments(p->vorta.db(), "12,x,");
    EXPECT_EQ(k.workDepartments, "12,14,15,19");
    EXPECT_EQ(names(scopeDepartments(p->vorta.db(), k, today)), (QStringList{"Бригада", "Участок 1", "Участок 2", "Цех"}));
    // History open, or ended less than 100 days ago; the scope rows are gone afterwards.
    EXPECT_EQ(people(), (QStringList{"Андреева", "Яковлев"}));
    EXPECT_EQ(db::Query(p->vorta.db(), "select count(*) from DepCh").scalar().toInt(), 0);

    k.workDepartments = workDepartments(p->vorta.db(), "");
    EXPECT_TRUE(scopeDepartments(p->vorta.db(), k, today).isEmpty());
    EXPECT_TRUE(people().isEmpty());
}

TEST_P(Keepers, DirectorySavesWithTheRulesAndRecordsEveryChange)
{
    loginAs(1, "secret12");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    TimekeeperForm f = dir.newForm();
    EXPECT_TRUE(f.adminBoxEnabled);
    f.fName = "  Сидорова ";
    f.sName = "Анна";
    f.nick = " sid ";
    f.password = "a1";
    f.confirmation = "a2";
    EXPECT_FALSE(dir.save(f));
    f.confirmation = "a1";
    f.rights = "CTU"; // stored in the dialog's order
    f.departments = {19, 12};
    const auto code = dir.save(f);
    ASSERT_TRUE(code);
    EXPECT_GE(*code, 2);
    db::Query row(p->tab.db(), "select F_NAME, NickName, PRIV, DEP, PASSW from TABU_TKEEPERS where CODE = :c");
    row.bind(":c", *code).exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), "Сидорова");
    EXPECT_EQ(row.text(1), "sid");
    EXPECT_EQ(XorDecode(row.text(2)), "UTC");
    EXPECT_EQ(XorDecode(row.text(3)), "19,12");
    const QString hash = row.text(4);
    row.finish();

    // Editing: password fields empty keep the password; an empty nick or a taken one stops.
    TimekeeperForm e = dir.editForm(*code);
    EXPECT_TRUE(e.password.isEmpty());
    EXPECT_EQ(e.rights, "UTC");
    EXPECT_EQ(e.departments, (QList<int>{19, 12}));
    e.nick = "";
    EXPECT_FALSE(dir.save(e));
    e.nick = "admin";
    EXPECT_FALSE(dir.save(e));
    e.nick = "sid";
    e.rights = "UTCV";
    ASSERT_TRUE(dir.save(e));
    EXPECT_EQ(db::Query(p->tab.db(), QStringLiteral("select PASSW from TABU_TKEEPERS where CODE = %1").arg(*code)).scalar().toString(), hash);
    EXPECT_EQ(ui.texts(), (QStringList{"Пароль не подтверждён! Сохранение невозможно.",
                                       "Не задано имя в системе! Сохранение невозможно.",
                                       "Имя в системе \"admin\" уже занято! Сохранение невозможно."}));

    // The senior timekeeper keeps "ALL" whatever is ticked, and cannot be deleted.
    TimekeeperForm senior = dir.editForm(1);
    EXPECT_TRUE(senior.rights.contains('1'));
    senior.rights = "T";
    senior.allDepartments = false;
    ASSERT_TRUE(dir.save(senior));
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select PRIV from TABU_TKEEPERS where CODE = 1").scalar().toString()), "ALL");
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select DEP from TABU_TKEEPERS where CODE = 1").scalar().toString()), "ALL");
    EXPECT_FALSE(dir.remove(1));
    EXPECT_EQ(ui.texts().last(), "Старший табельщик не может быть удалён!");
    EXPECT_FALSE(dir.remove(*code)); // asked, answered No
    ui.confirmAnswers = {true};
    EXPECT_TRUE(dir.remove(*code));
    EXPECT_EQ(ui.questions.last(), "Удалить табельщика?");

    const auto recs = protocol();
    ASSERT_EQ(recs.size(), 5);
    EXPECT_EQ(recs[1], (std::pair<int, QString>{5, "Создание табельщика | Сидорова Анна (sid)"}));
    EXPECT_EQ(recs[2].second, "Изменение настроек для табельщика | Сидорова Анна (sid)");
    EXPECT_EQ(recs[4].second, "Удаление табельщика | Сидорова Анна (sid)");
}

TEST_P(Keepers, NobodyGrantsWhatHeDoesNotHoldOrEditsAnAdministrator)
{
    p->addKeeper(2, "boss", "Начальник", "NTV", "12", "pw");
    p->addKeeper(3, "adm", "Админ", "N1", "ALL", "pw");
    p->addKeeper(4, "all", "Всемогущий", "ALL", "14", "pw");
    loginAs(2, "pw");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    EXPECT_FALSE(dir.newForm().adminBoxEnabled);
    EXPECT_THROW(dir.editForm(3), UserError);
    EXPECT_THROW(dir.editForm(1), UserError);
    EXPECT_FALSE(dir.remove(3));

    // Editing someone with "ALL" ticks the letters only, keeps the departments, and
    // saving unchanged keeps "ALL" without adding administration or departments.
    TimekeeperForm all = dir.editForm(4);
    EXPECT_FALSE(all.rights.contains('1'));
    EXPECT_EQ(all.rights.size(), 28);
    EXPECT_FALSE(all.allDepartments);
    EXPECT_EQ(all.departments, QList<int>{14});
    ASSERT_TRUE(dir.save(all));
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select PRIV from TABU_TKEEPERS where CODE = 4").scalar().toString()), "ALL");
    EXPECT_EQ(XorDecode(db::Query(p->tab.db(), "select DEP from TABU_TKEEPERS where CODE = 4").scalar().toString()), "14");

    TimekeeperForm f = dir.newForm();
    f.nick = "new";
    f.password = f.confirmation = "pw";
    f.rights = "TR";  // R is not his
    f.departments = {14};
    EXPECT_FALSE(dir.save(f));
    f.rights = "T1";
    EXPECT_FALSE(dir.save(f));
    f.rights = "TV";
    f.allDepartments = true; // he does not have all departments himself
    EXPECT_FALSE(dir.save(f));
    f.allDepartments = false;
    f.departments = {20};     // outside his departments
    EXPECT_FALSE(dir.save(f));
    f.departments = {14};
    EXPECT_TRUE(dir.save(f));
    EXPECT_EQ(ui.texts().mid(1),
              (QStringList{"Нельзя предоставить права, которых нет у вас самих: R. Сохранение невозможно.",
                           "Нельзя предоставить права, которых нет у вас самих: 1. Сохранение невозможно.",
                           "Нельзя разрешить работу со всеми подразделениями: у вас самих нет такого права. "
                           "Сохранение невозможно.",
                           "Нельзя предоставить доступ к подразделению вне вашего списка. Сохранение невозможно."}));
}

TEST_P(Keepers, DepartmentListAndPasswordChange)
{
    loginAs(1, "secret12");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(s(), ui);
    EXPECT_EQ(dir.checkDepartmentAdd({12}, 15, "Бригада"),
              "Нет необходимости добавлять подразделение \"Бригада\" в список, т.к. в него уже включено вышестоящее подразделение.");
    EXPECT_TRUE(dir.checkDepartmentAdd({19}, 15, "Бригада").isEmpty());
    EXPECT_TRUE(dir.checkDepartmentAdd({15}, 12, "Цех").isEmpty()); // an ancestor added after its descendant
    const auto names = dir.departmentNames({15, 999, 12});
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1].name, "Цех");

    EXPECT_FALSE(changeOwnPassword(s(), ui, "secret12", "n1", "n2"));
    EXPECT_FALSE(changeOwnPassword(s(), ui, "bad", "n1", "n1"));
    EXPECT_TRUE(changeOwnPassword(s(), ui, "secret12", "n1", "n1"));
    EXPECT_EQ(ui.texts(), (QStringList{"Пароль не подтверждён! Сохранение невозможно.", "Неверный пароль!"}));
    const QString stored = db::Query(p->tab.db(), "select PASSW from TABU_TKEEPERS where CODE = 1").scalar().toString();
    EXPECT_TRUE(verifyPassword(stored, "n1").ok);
}

INSTANTIATE_TEST_SUITE_P(Engines, Keepers, ::testing::ValuesIn(tabu::test::testEngines()),
                         [](const auto &info) { return std::string(tabu::test::engineName(info.param)); });
