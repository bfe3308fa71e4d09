/*
 * Drives the main window and the dialogs through real Qt widgets under GoogleTest. Each test
 * builds a CoreProgram on SQLite and logs a timekeeper in through LoginService, then checks what
 * the windows show, enable, say or write to the database. ScriptedInteraction stands in for
 * message boxes: tests read the texts and questions it recorded and queue confirmAnswers for it,
 * while one test uses WidgetInteraction to inspect real QMessageBox parents and flags. The local
 * helpers take screenshots only when TABU_SCREENSHOTS is set. The Tab checks show and activate the
 * top window before pressing keys, and TFMain::setRights is re-run after each new login so the
 * window follows the new keeper.
 */
#include "corefixture.h"

#include "core/help.h"
#include "core/timekeepers.h"
#include "core/ui/deptree.h"
#include "core/ui/tfattroper.h"
#include "core/ui/tfcparam.h"
#include "core/ui/tfinitcli.h"
#include "core/ui/tfmain.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfoper.h"
#include "core/ui/tfparams.h"
#include "core/ui/tfpassw.h"
#include "core/ui/tfprotoclear.h"
#include "core/ui/tfprotocol.h"
#include "core/ui/tfprotofilter.h"
#include "core/ui/tfprotosort.h"
#include "core/ui/tfservicetables.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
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
    // An unset or empty variable makes the helper a no-op, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("TABU_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // mkpath also creates missing parent folders; the file is the name plus ".png", so
    // "main_admin" becomes main_admin.png in that folder.
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

// ASSERT_EQ in a void helper only returns from the helper, so a failed login marks the test failed
// but the caller keeps running.
void login(CoreProgram &p, int code, const QString &password)
{
    // A separate ScriptedInteraction, so messages raised during login never reach the test's own
    // ui object.
    ScriptedInteraction ui;
    LoginService l(p.session, ui);
    l.open();
    ASSERT_EQ(l.connect(code, password), LoginService::Outcome::LoggedIn);
}

} // namespace

TEST(MainWindow, RightsShapeTheMenusButtonsAndTree)
{
    CoreProgram p(db::Engine::SQLite);
    // Keeper 2 gets the rights letters "TCV" and department "12", which is why the tree check
    // below expects only that sub-tree.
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
    // Column 0 texts in the tree's own order, so the comparison checks both the contents and the
    // order.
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
    // The whole structure has six nodes, against four for department 12 alone.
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
    // Read straight from the database, so this checks what was written rather than what the window
    // reports.
    EXPECT_EQ(db::Query(p.tab.db(), "select count(*) from TABU_TKEEPING where COD_EVENT = 8").scalar().toInt(), 2);
}

TEST(MainWindow, LoginDialogConnectsOrClosesAfterThreeFailures)
{
    CoreProgram p(db::Engine::SQLite);
    ScriptedInteraction ui;
    {
        TFInitCli d(p.session, ui);
        EXPECT_EQ(d.windowTitle(), "Подключение к базе данных");
        // The login dialog preselects admin, whose password in this fixture is "secret12", as the
        // second dialog below shows.
        EXPECT_EQ(d.comboSt()->currentText(), "admin");
        EXPECT_EQ(d.ePass()->maxLength(), 20);
        shoot(&d, "login");
        d.show();
        // Three wrong passwords sent with Return: each leaves one "Неверный пароль!" text, and
        // after the third the dialog rejects itself and hides.
        for (int i = 0; i < 3; ++i) {
            d.ePass()->setText("nope");
            QTest::keyClick(d.ePass(), Qt::Key_Return);
        }
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(ui.texts(), (QStringList{"Неверный пароль!", "Неверный пароль!", "Неверный пароль!"}));
    }
    // The first dialog is gone with its scope; a fresh one on the same session connects on the
    // first try, this time through the button.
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
    p.addKeeper(2, "boss", "Начальник", "ALL", "12", "pw");
    p.addKeeper(4, "all", "Всемогущий", "ALL", "14", "pw");
    login(p, 2, "pw");
    ScriptedInteraction ui;
    TimekeeperDirectory dir(p.session, ui);
    // Keeper 2 is logged in and opens the properties of keeper 4, which has the "ALL" letters but
    // department "14".
    TFAttrOper d(p.session, ui, dir.editForm(4), {}, nullptr);
    EXPECT_TRUE(d.password()->text().isEmpty());
    EXPECT_TRUE(d.rightBox(u'T')->isChecked());
    EXPECT_FALSE(d.rightBox(u'1')->isChecked());
    // Right '1' is shown unchecked and cannot be toggled from this dialog.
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

    // The directory lists everyone; editing someone who holds more is refused with a message.
    TFOper o(p.session, ui, {}, nullptr);
    // The fixture's admin plus the two keepers added above.
    EXPECT_EQ(o.grid()->rowCount(), 3);
    o.grid()->selectRow(2); // "Старший табельщик" sorts last
    ASSERT_EQ(o.currentCode(), 1);
    // Refused because keeper 1 holds rights or departments that the logged-in keeper 2 lacks.
    o.editKeeper();
    EXPECT_EQ(ui.texts().last(), "Нельзя изменять табельщика, у которого есть права или подразделения, которых нет у вас самих!");
    shoot(&o, "oper");
}

TEST(MainWindow, ConnectionDialogShowsTheFieldsOfTheChosenKind)
{
    // TFCParam needs no session; it only edits a ConnectionParams value.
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
    // isRowVisible asks about the whole form row of that field: the host row shows for PostgreSQL
    // and the year row does not.
    EXPECT_TRUE(form->isRowVisible(d.eHost()));
    EXPECT_FALSE(form->isRowVisible(d.comboYear()));
    // The stored password is never copied into the field.
    EXPECT_TRUE(d.ePass()->text().isEmpty());
    EXPECT_EQ(d.params().password, "stored"); // empty field: unchanged
    shoot(&d, "cparam_psql");
    // findData finds the item whose data equals the driver enum cast to int; ODBC brings the year
    // row back.
    d.driverBox()->setCurrentIndex(d.driverBox()->findData(int(DbDriver::ODBC)));
    EXPECT_TRUE(form->isRowVisible(d.comboYear()));
    d.comboYear()->setCurrentIndex(1);
    d.ePass()->setText("new");
    // Year index 1 maps to 2005, and a typed password replaces the stored one.
    EXPECT_EQ(d.params().mssql, 2005);
    EXPECT_EQ(d.params().password, "new");
    // SQLite hides both the host and the password rows.
    d.driverBox()->setCurrentIndex(d.driverBox()->findData(int(DbDriver::SQLite)));
    EXPECT_FALSE(form->isRowVisible(d.eHost()));
    EXPECT_FALSE(form->isRowVisible(d.ePass()));
    shoot(&d, "cparam_sqlite");
}

TEST(MainWindow, LoginMessagesOpenInFrontOfTheAlwaysOnTopLoginDialog)
{
    // At start-up the login has no parent; "Регистрация " opens it over the main window.
    for (const bool overMain : {false, true}) {
        CoreProgram p(db::Engine::SQLite);
        QWidget mainWindow;
        if (overMain)
            mainWindow.show();
        WidgetInteraction ui(overMain ? &mainWindow : nullptr);
        TFInitCli d(p.session, ui, overMain ? &mainWindow : nullptr);
        // A precondition: the login dialog stays on top, so any message box must also be on top or
        // it would open hidden behind it.
        ASSERT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // open() shows the dialog window-modal and returns at once, unlike exec().
        d.open();

        struct Seen {
            QWidget *parent;
            bool onTop;
            QString text;
        };
        std::vector<Seen> seen;
        // tryConnect blocks inside the message box's own event loop; the zero-delay timer fires
        // there, records the box's parent, on-top flag and text, then clicks its first button to
        // close it. With no modal box open it records nothing, and the size check fails.
        auto look = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.push_back({box->parentWidget(), box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->text()});
            box->buttons().first()->click();
        };
        d.ePass()->setText("nope");
        // The timer must be queued before tryConnect, because tryConnect does not return until the
        // box is closed.
        QTimer::singleShot(0, look);
        d.tryConnect();
        // Index -1 leaves no operator chosen, which gives the second message.
        d.comboSt()->setCurrentIndex(-1);
        QTimer::singleShot(0, look);
        d.tryConnect();

        ASSERT_EQ(seen.size(), 2u) << overMain;
        EXPECT_EQ(seen[0].text, "Неверный пароль!");
        EXPECT_EQ(seen[1].text, "Оператор не выбран!");
        for (const Seen &s : seen) {
            // In both cases the boxes belong to the dialog, not to the main window, and stay on
            // top.
            EXPECT_EQ(s.parent, &d) << overMain;
            EXPECT_TRUE(s.onTop) << overMain;
        }
        // Neither message closes the dialog; reject closes it before the next iteration.
        EXPECT_TRUE(d.isVisible());
        d.reject();
    }
}

TEST(MainWindow, EveryHelpContextOfTheWindowsHasItsPage)
{
    CoreProgram p(db::Engine::SQLite);
    login(p, 1, "secret12");
    // The help pages sit two folders above this test's source folder.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    ScriptedInteraction ui;

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFMain>(p.session, ui));
    windows.push_back(std::make_unique<TFInitCli>(p.session, ui));
    windows.push_back(std::make_unique<TFPassw>(p.session, ui));
    windows.push_back(std::make_unique<TFOper>(p.session, ui, std::vector<DepartmentNode>{}));
    TimekeeperDirectory dir(p.session, ui);
    windows.push_back(std::make_unique<TFAttrOper>(p.session, ui, dir.newForm(), std::vector<DepartmentNode>{}, nullptr));
    windows.push_back(std::make_unique<TFProtocol>(p.session, ui));
    windows.push_back(std::make_unique<TFProtoFilter>(p.session, ui));
    windows.push_back(std::make_unique<TFProtoSort>(p.session, ProtocolOrder()));
    windows.push_back(std::make_unique<TFProtoClear>(p.session, ui));
    windows.push_back(std::make_unique<TFServiceTables>(p.session, ui));
    windows.push_back(std::make_unique<TFCParam>());
    auto params = std::make_unique<TFParams>(p.session, ui);
    // Each of the four TFParams tabs may have its own help context, so they are walked separately
    // below.
    ASSERT_EQ(params->tabs()->count(), 4);

    // Keyed by context, so windows sharing a context collapse into one entry and the later insert
    // replaces the window name.
    QMap<int, QString> used;   // context -> a window that opens it
    for (const auto &w : windows)
        used.insert(HelpKey::contextOf(w.get()), QString::fromLatin1(w->metaObject()->className()));
    for (int tab = 0; tab < params->tabs()->count(); ++tab) {
        params->tabs()->setCurrentIndex(tab);
        used.insert(HelpKey::contextOf(params.get()), "TFParams " + params->tabs()->tabText(tab));
    }
    // At least ten distinct contexts.
    EXPECT_GE(used.size(), 10);
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        // An empty path means no page was found; the message explains why in the failure output.
        const HelpPage page = findHelpPage(help, it.key());
        EXPECT_FALSE(page.path.isEmpty()) << it.key() << " " << it.value().toStdString() << ": "
                                          << page.message.toStdString();
    }
    // The table of contents links every page.
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // Context 0 is exempt; any other context N must appear as a link, e.g. context 5 as
    // href="5.html".
    for (int context : used.keys()) {
        if (context != 0) {
            EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
        }
    }
}

namespace {

// The fields Tab can reach in a window: visible, enabled, taking focus by Tab. A group of
// radio buttons is one field: Tab enters it on one button, the arrow keys move in it.
QList<QList<QWidget *>> tabStops(QWidget *window)
{
    // out holds one list of widgets per field; groups maps a radio group to that field's index in
    // out.
    QList<QList<QWidget *>> out;
    QMap<QObject *, int> groups;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Skips widgets hidden relative to the window, disabled ones, ones without Tab focus, and
        // ones that hand focus to a proxy.
        if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        // Tab bars and direct children of a scroll area, such as its viewport, are not separate
        // stops.
        if (qobject_cast<QTabBar *>(w) || qobject_cast<QAbstractScrollArea *>(w->parentWidget()))
            continue;
        if (auto *r = qobject_cast<QRadioButton *>(w)) {
            // A radio button with no QButtonGroup is grouped by its parent widget, like Qt's
            // auto-exclusive sibling radios.
            QObject *group = r->group() ? static_cast<QObject *>(r->group()) : r->parentWidget();
            if (groups.contains(group)) {
                out[groups[group]] << w;
                continue;
            }
            // Recorded before the append, so out.size() is exactly the index the new field gets.
            groups.insert(group, int(out.size()));
        }
        out << QList<QWidget *>{w};
    }
    return out;
}

// Presses Tab from the first field of a window (or of one page of it) until the focus
// comes back: every field once, none skipped, none keeping the focus to itself.
void expectTabReachesEveryFieldOnce(QWidget *window, QWidget *first, const char *name)
{
    // window may be a page inside a dialog; keys only move focus in the active top-level window,
    // hence the show, activate and wait.
    QWidget *top = window->window();
    top->show();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top)) << name;
    first->setFocus(Qt::TabFocusReason);
    // Starts from the widget that actually got focus, which can differ from first.
    QList<QWidget *> visited{QApplication::focusWidget()};
    const QList<QList<QWidget *>> stops = tabStops(window);
    // The bound lets focus cycle back to first after every stop, with slack, yet still ends if
    // focus never returns; with three stops that is at most five Tabs.
    for (int i = 0; i < stops.size() + 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        // A widget reached twice before first comes back means Tab is looping in a cycle that
        // leaves first out.
        ASSERT_FALSE(visited.contains(QApplication::focusWidget()))
            << name << ": Tab stays in or returns to " << QApplication::focusWidget()->metaObject()->className();
        visited << QApplication::focusWidget();
    }
    // A field counts as reached if any of its widgets got focus, so one button is enough for a
    // radio group.
    for (const QList<QWidget *> &field : stops) {
        bool reached = false;
        for (QWidget *w : field)
            reached = reached || visited.contains(w);
        EXPECT_TRUE(reached) << name << ": Tab skips a " << field.first()->metaObject()->className() << " "
                             << field.first()->objectName().toStdString();
    }
}

} // namespace

TEST(MainWindow, TabReachesEveryFieldOfTheDialogs)
{
    CoreProgram p(db::Engine::SQLite);
    login(p, 1, "secret12");
    ScriptedInteraction ui;
    {
        TFInitCli d(p.session, ui);
        expectTabReachesEveryFieldOnce(&d, d.comboSt(), "login");
    }
    {
        TFPassw d(p.session, ui);
        expectTabReachesEveryFieldOnce(&d, d.findChildren<QLineEdit *>().first(), "password");
    }
    {
        TFParams d(p.session, ui);
        for (int tab = 0; tab < d.tabs()->count(); ++tab) {
            d.tabs()->setCurrentIndex(tab);
            // Each page starts from the first widget of its first stop, and the tab text names the
            // page in failure output.
            expectTabReachesEveryFieldOnce(d.tabs()->currentWidget(), tabStops(d.tabs()->currentWidget()).first().first(),
                                           d.tabs()->tabText(tab).toUtf8().constData());
        }
    }
    {
        TFProtoFilter d(p.session, ui);
        expectTabReachesEveryFieldOnce(&d, d.startDateEdit(), "protocol filter");
    }
    {
        TFProtoClear d(p.session, ui);
        expectTabReachesEveryFieldOnce(&d, d.dateEdit(), "protocol clean-up");
    }
    {
        TimekeeperDirectory dir(p.session, ui);
        TFAttrOper d(p.session, ui, dir.newForm(), {}, nullptr);
        // Only the current page of the properties dialog's tab widget is walked.
        auto *page = d.findChild<QTabWidget *>()->currentWidget();
        expectTabReachesEveryFieldOnce(page, tabStops(page).first().first(), "timekeeper properties");
    }
    {
        TFCParam d;
        expectTabReachesEveryFieldOnce(&d, tabStops(&d).first().first(), "connection parameters");
    }
}
