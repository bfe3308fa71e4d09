#include "corefixture.h"

#include "core/timekeepers.h"
#include "core/ui/deptree.h"
#include "core/ui/tfattroper.h"
#include "core/ui/tfcparam.h"
#include "core/ui/tfinitcli.h"
#include "core/ui/tfmain.h"
#include "core/ui/tfoper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Pictures of the windows for a look by eye: TABU_SCREENSHOTS=/some/folder.
void shoot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("TABU_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

void login(CoreProgram &p, int code, const QString &password)
{
    ScriptedInteraction ui;
    LoginService l(p.session, ui);
    l.open();
    ASSERT_EQ(l.connect(code, password), LoginService::Outcome::LoggedIn);
}

} // namespace

TEST(MainWindow, RightsShapeTheMenusButtonsAndTree)
{
    CoreProgram p(db::Engine::SQLite);
    p.addKeeper(2, "tk", "Табельщикова", "TCV", "12", "pw");
    login(p, 2, "pw");
    ScriptedInteraction ui;
    TFMain w(p.session, ui);
    w.setRights();
    w.resize(1100, 700);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Табулон - Предприятие");
    EXPECT_EQ(w.statusText(), "  Табельщик: tk");
    // Letter rights: the timesheet menus show (their windows come later, so disabled with
    // a tooltip), the employee directory button shows, reports and settings are hidden.
    EXPECT_TRUE(w.action(Cmd::DailyTimesheet)->isVisible());
    EXPECT_FALSE(w.action(Cmd::DailyTimesheet)->isEnabled());
    EXPECT_FALSE(w.action(Cmd::DailyTimesheet)->toolTip().isEmpty());
    EXPECT_TRUE(w.action(Cmd::MenuTimesheets)->isVisible());
    EXPECT_FALSE(w.action(Cmd::MenuReports)->isVisible());
    EXPECT_FALSE(w.action(Cmd::MenuSettings)->isVisible());
    EXPECT_FALSE(w.action(Cmd::MenuAdmin)->isVisible());
    EXPECT_TRUE(w.action(Cmd::MenuPassword)->isEnabled());
    EXPECT_TRUE(w.panel(Panel::Personnel)->isVisible());
    EXPECT_FALSE(w.panel(Panel::Reports)->isVisible());
    // The tree holds department 12 with its sub-tree only.
    const auto nodes = w.departmentTree()->nodesInOrder();
    QStringList texts;
    for (auto *n : nodes)
        texts << n->text(0);
    EXPECT_EQ(texts, (QStringList{"Цех", "Участок 1", "Бригада", "Участок 2"}));
    shoot(&w, "main_letters");

    // The senior timekeeper: everything, the whole structure, the admin menu.
    login(p, 1, "secret12");
    w.setRights();
    EXPECT_TRUE(w.action(Cmd::MenuAdmin)->isVisible());
    EXPECT_TRUE(w.action(Cmd::Timekeepers)->isEnabled());
    EXPECT_TRUE(w.action(Cmd::ProtocolView)->isEnabled());
    EXPECT_EQ(w.departmentTree()->nodesInOrder().size(), 6);
    EXPECT_EQ(w.statusText(), "  Табельщик: admin");
    shoot(&w, "main_admin");

    // Exit asks; No keeps the window, Yes closes it and writes the end of work.
    w.run(Cmd::MenuExit);
    EXPECT_EQ(ui.questions, QStringList{"Завершить работу программы?"});
    EXPECT_TRUE(w.isVisible());
    ui.confirmAnswers = {true};
    w.run(Cmd::MenuExit);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(db::Query(p.tab.db(), "select count(*) from TABU_TKEEPING where COD_EVENT = 8").scalar().toInt(), 2);
}

TEST(MainWindow, LoginDialogConnectsOrClosesAfterThreeFailures)
{
    CoreProgram p(db::Engine::SQLite);
    ScriptedInteraction ui;
    {
        TFInitCli d(p.session, ui);
        EXPECT_EQ(d.windowTitle(), "Подключение к базе данных");
        EXPECT_EQ(d.comboSt()->currentText(), "admin");
        EXPECT_EQ(d.ePass()->maxLength(), 20);
        shoot(&d, "login");
        d.show();
        for (int i = 0; i < 3; ++i) {
            d.ePass()->setText("nope");
            QTest::keyClick(d.ePass(), Qt::Key_Return);
        }
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(ui.texts(), (QStringList{"Неверный пароль!", "Неверный пароль!", "Неверный пароль!"}));
    }
    TFInitCli d(p.session, ui);
    d.show();
    d.ePass()->setText("secret12");
    d.connectButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(p.session.keeper.nick, "admin");
}

TEST(MainWindow, PropertiesDialogNeverShowsAPasswordAndKeepsAdministrationLocked)
{
    CoreProgram p(db::Engine::SQLite);
    p.addKeeper(2, "boss", "Начальник", "NTV", "12", "pw");
    p.addKeeper(4, "all", "Всемогущий", "ALL", "14", "pw");
    login(p, 2, "pw");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(p.session, ui);
    TFAttrOper d(p.session, ui, dir.editForm(4), {}, nullptr);
    EXPECT_TRUE(d.password()->text().isEmpty());
    EXPECT_TRUE(d.rightBox(u'T')->isChecked());
    EXPECT_FALSE(d.rightBox(u'1')->isChecked());
    EXPECT_FALSE(d.rightBox(u'1')->isEnabled());
    EXPECT_FALSE(d.allDepartmentsBox()->isChecked());
    ASSERT_EQ(d.departmentList()->count(), 1);
    EXPECT_EQ(d.departmentList()->item(0)->text(), "Участок 1");
    // A department inside a listed one is not added.
    d.addDepartment(15, "Бригада");
    EXPECT_EQ(d.departmentList()->count(), 1);
    EXPECT_EQ(ui.texts().last(),
              "Нет необходимости добавлять подразделение \"Бригада\" в список, т.к. в него уже включено вышестоящее подразделение.");
    d.resize(d.sizeHint());
    shoot(&d, "attroper");

    // The directory lists everyone; editing an administrator is refused with a message.
    TFOper o(p.session, ui, {}, nullptr);
    EXPECT_EQ(o.grid()->rowCount(), 3);
    o.grid()->selectRow(2); // "Старший табельщик" sorts last
    ASSERT_EQ(o.currentCode(), 1);
    o.editKeeper();
    EXPECT_EQ(ui.texts().last(), "Изменять настройки администратора может только старший табельщик или администратор!");
    shoot(&o, "oper");
}

TEST(MainWindow, ConnectionDialogShowsTheFieldsOfTheChosenKind)
{
    TFCParam d;
    ConnectionParams p;
    p.driver = DbDriver::PostgreSQL;
    p.hostName = "db:5433";
    p.database = "tabulon";
    p.userName = "tab";
    p.password = "stored";
    d.setParams(p);
    d.setErrorLine("Нет соединения с БД \"Табулон\"!  Укажите параметры подключения:", "connection refused");
    d.show();
    auto *form = d.findChild<QFormLayout *>();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isRowVisible(d.eHost()));
    EXPECT_FALSE(form->isRowVisible(d.comboYear()));
    EXPECT_TRUE(d.ePass()->text().isEmpty());
    EXPECT_EQ(d.params().password, "stored"); // empty field: unchanged
    shoot(&d, "cparam_psql");
    d.driverBox()->setCurrentIndex(d.driverBox()->findData(int(DbDriver::ODBC)));
    EXPECT_TRUE(form->isRowVisible(d.comboYear()));
    d.comboYear()->setCurrentIndex(1);
    d.ePass()->setText("new");
    EXPECT_EQ(d.params().mssql, 2005);
    EXPECT_EQ(d.params().password, "new");
    d.driverBox()->setCurrentIndex(d.driverBox()->findData(int(DbDriver::SQLite)));
    EXPECT_FALSE(form->isRowVisible(d.eHost()));
    EXPECT_FALSE(form->isRowVisible(d.ePass()));
    shoot(&d, "cparam_sqlite");
}
