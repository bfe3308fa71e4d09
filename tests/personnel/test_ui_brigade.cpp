// The brigade windows over a small enterprise: listing brigades and members of a period,
// joining through the membership editor, a refused period edit, and the rights.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "core/ui/treesearch.h"
#include "core/ui/windowregistry.h"
#include "personnel/ui/windows.h"
#include "personnel/brigade.h"
#include "personnel/ui/brigadewindow.h"
#include "personnel/ui/employeesearchdialog.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Shared setup: an SQLite program logged in as admin, one tab-side employee (USER_ID 1, number
// 101, Яковлев), and the department tree read from the vorta database.
struct Program {
    CoreProgram p{db::Engine::SQLite};
    std::vector<core::DepartmentNode> tree;
    Program()
    {
        p.logInAsAdmin();
        db::Query(p.tab.db(), "insert into TABU_PERSONNEL (USER_ID, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME)"
                              " values (1, '101', '101', 'Яковлев', 'Иван', 'Петрович')")
            .exec();
        // The tree is built once, after the insert, so a department added later in a test is not
        // in g.tree.
        tree = core::buildDepartmentTree(p.vorta.db(), true, {}, false);
    }
};

// Three more employees working in department 15 today (personnel numbers 105 to 107),
// known to both databases.
void addCrew(CoreProgram &p)
{
    // For i = 0..2 the ids are 5..7 and the personnel numbers 105..107; i = 0 gives Зайцев, 105.
    const char *names[][2] = {{"Зайцев", "Олег"}, {"Волков", "Денис"}, {"Алексеев", "Юрий"}};
    for (int i = 0; i < 3; ++i) {
        const int id = 5 + i;
        const QString f = QString::fromUtf8(names[i][0]), n = QString::fromUtf8(names[i][1]);
        db::Query(p.vorta.db(), "insert into PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN, TABN_REAL, CLI_N, "
                                "INDICATION) values (:id, :f, :s, '', :t, :t, :id, '1')")
            .bind(":id", id).bind(":f", f).bind(":s", n).bind(":t", QString::number(100 + id)).exec();
        // The open-ended history from 2020-01-01 puts each of them in department 15 for any later
        // date, which is what "working today" relies on.
        db::Query(p.vorta.db(), "insert into PERS_HISTORY (CODE, USER_ID, DEPARTMENT_ID, DATE_START, DATE_END) "
                                "values (:id, :id, 15, :s, null)")
            .bind(":id", id).bind(":s", Moment::date(2020, 1, 1)).exec();
        db::Query(p.tab.db(), "insert into TABU_PERSONNEL (USER_ID, TABN, TABN_REAL, F_NAME, S_NAME, M_NAME)"
                              " values (:id, :t, :t, :f, :s, '')")
            .bind(":id", id).bind(":f", f).bind(":s", n).bind(":t", QString::number(100 + id)).exec();
    }
}

// Fills the employee search dialog of a window once it opens and presses a button.
void answerSearch(QWidget *owner, bool bySurname, const QString &text, bool next)
{
    // The zero-delay timer runs only once the event loop turns, which is inside the modal search
    // dialog. It must therefore be armed before the call that opens the dialog, or that call would
    // block the test.
    QTimer::singleShot(0, owner, [=] {
        // The dialog is looked up among the owner's children, so the window must create it as its
        // own child.
        auto *d = owner->findChild<TFFindEmployee *>();
        (bySurname ? d->bySurname() : d->byNumber())->setChecked(true);
        (bySurname ? d->surnameEdit() : d->numberEdit())->setText(text);
        // find() searches from the top; findNext() continues after the current row.
        next ? d->findNext() : d->find();
    });
}

// An empty string when nothing is selected lets a comparison fail instead of dereferencing null.
QString selectedName(TFBrig &w)
{
    return w.tree()->selectedNode() ? w.tree()->selectedNode()->text(0) : QString();
}

} // namespace

TEST(BrigadeWindows, DepartmentsAreFoundByTheBeginningOfTheirNames)
{
    Program g;
    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(12);
    // The dialog "Найти" is answered from a script.
    std::vector<TFFind::Answer> answers;
    // Each trigger of the search action asks once and takes the front answer, so exactly one
    // answer must be queued per trigger.
    w.departmentSearch()->setAsker([&](QWidget *, const QString &) {
        const TFFind::Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    auto search = [&](TFFind::Outcome outcome, const QString &text) {
        answers.push_back({outcome, text});
        w.action("Найти подразделение")->trigger();
        return selectedName(w);
    };
    // "Бригада" holds "ригада" but does not begin with it: nothing changes, nothing is said.
    EXPECT_EQ(search(TFFind::Outcome::Find, "ригада"), "Цех");
    // "уч" matches the beginning of "Участок 1" case-insensitively, and the first find says
    // nothing.
    EXPECT_EQ(search(TFFind::Outcome::Find, "уч"), "Участок 1");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(search(TFFind::Outcome::FindNext, "уч"), "Участок 2");
    // A third search with nothing left after Участок 2 keeps the selection and reports "Поиск
    // закончен!" once.
    EXPECT_EQ(search(TFFind::Outcome::FindNext, "уч"), "Участок 2");
    EXPECT_EQ(ui.texts(), QStringList{"Поиск закончен!"});
    // Selecting a department through the search lists its brigades, as a click does.
    personnel::BrigadeService(g.p.session).create(15, "A1", "Слесари");
    EXPECT_EQ(search(TFFind::Outcome::Find, "бриг"), "Бригада");
    EXPECT_EQ(w.brigades()->rowCount(), 1);

    // F3 belongs to the member search alone: an ambiguous key would do nothing.
    int f3 = 0;
    // F3 shortcuts are counted on the window's actions only; those owned by the separate employee
    // search dialog are skipped.
    for (QAction *a : w.findChildren<QAction *>())
        if (!qobject_cast<TFFindEmployee *>(a->parent())) // the search dialog is a window of its own
            f3 += a->shortcut() == QKeySequence(Qt::Key_F3) ? 1 : 0;
    EXPECT_EQ(f3, 1);
    EXPECT_EQ(w.action("Найти сотрудника далее")->shortcut(), QKeySequence(Qt::Key_F3));
}

TEST(BrigadeWindows, MemberSearchAndTheBrigadeNavigator)
{
    Program g;
    addCrew(g.p);
    personnel::BrigadeService svc(g.p.session);
    const int a = svc.create(15, "A1", "Слесари").code;
    svc.create(15, "B2", "Монтажники");
    // All four employees become members of Слесари from 1 March 2024.
    svc.join(a, {1, 5, 6, 7}, Moment::date(2024, 3, 1));

    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(15);
    // Row 1 is Слесари because the brigades are listed by name, with Монтажники first.
    w.brigades()->setCurrentCell(1, 0); // Слесари
    // Алексеев 107, Волков 106, Зайцев 105, Яковлев 101.
    ASSERT_EQ(w.members()->rowCount(), 4);
    struct Step {
        bool bySurname;
        const char *text;
        bool next;
        int from, expected;
        const char *said;
    };
    // Traced on the rows 0 Алексеев 107, 1 Волков 106, 2 Зайцев 105, 3 Яковлев 101. A Find for "в"
    // from row 2 skips Алексеев and lands on Волков at 1. FindNext for "10" from row 1 lands on
    // 105 at row 2. "я" from the last row has nothing after it, so the row stays and a message is
    // shown.
    const Step steps[] = {
        {true, "ЗАЙ", false, 0, 2, nullptr}, // case not counted
        {true, "в", false, 2, 1, nullptr},   // "Найти" starts at the top
        {false, "10", true, 1, 2, nullptr},  // "Найти далее" continues after the current row
        {false, "101", false, 0, 3, nullptr},
        {true, "Ю", false, 1, 1, nullptr},   // no match: the position stays, nothing is said
        {true, "я", true, 3, 3, "Поиск окончен!"},
    };
    for (const Step &st : steps) {
        // Messages are cleared per step, so each expectation sees only that step's output.
        ui.messages.clear();
        w.members()->setCurrentCell(st.from, 1);
        answerSearch(&w, st.bySurname, QString::fromUtf8(st.text), st.next);
        w.findMember();
        EXPECT_EQ(w.members()->currentRow(), st.expected) << st.text;
        EXPECT_EQ(ui.texts(), st.said ? QStringList{QString::fromUtf8(st.said)} : QStringList{}) << st.text;
    }
    // F3 goes on from wherever the list stands, and comes back at the end.
    answerSearch(&w, true, "з", false);
    w.findMember();
    ui.messages.clear();
    w.members()->setCurrentCell(0, 1);
    // Repeating "з" from row 0 reaches Зайцев at row 2. A second repeat finds nothing after him,
    // stays on row 2 and says "Поиск окончен!".
    w.findMemberAgain();
    EXPECT_EQ(w.members()->currentRow(), 2);
    w.findMemberAgain();
    EXPECT_EQ(w.members()->currentRow(), 2);
    EXPECT_EQ(ui.texts(), QStringList{"Поиск окончен!"});

    // Navigator: first and last; an edit dropped by "cancel", an edit kept by "save".
    auto click = [&](const char *tip) { w.findChild<QToolButton *>(QString::fromUtf8(tip))->click(); };
    click("Первая запись");
    EXPECT_EQ(w.currentBrigade(), svc.brigades(15)[0].code);
    click("Последняя запись");
    EXPECT_EQ(w.currentBrigade(), a);
    w.brigades()->item(1, 1)->setText("Сварщики");
    // Cancel puts back the stored name in the grid, keeps the current brigade and writes nothing.
    click("Отменить изменения");
    EXPECT_EQ(w.brigades()->item(1, 1)->text(), "Слесари");
    EXPECT_EQ(w.currentBrigade(), a);
    EXPECT_EQ(svc.brigade(a)->naim, "Слесари");
    w.brigades()->item(1, 0)->setText("A7");
    // Saving the code edit also updates the header, which shows code and name of the current
    // brigade.
    click("Сохранить изменения");
    EXPECT_EQ(svc.brigade(a)->kod, "A7");
    EXPECT_EQ(w.header()->text(), "  Подразделение: Бригада  Бригада: (A7) Слесари");

}

// Moving focus away from the brigade grid commits a pending edit. The window has to be shown and
// active for focus changes to be delivered.
TEST(BrigadeWindows, LeavingTheBrigadePaneKeepsAnEdit)
{
    Program g;
    personnel::BrigadeService svc(g.p.session);
    const int a = svc.create(15, "A1", "Слесари").code;
    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(15);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.brigades()->setFocus();
    w.brigades()->item(0, 1)->setText("Слесари-сантехники");
    // The typed name stays uncommitted while the grid keeps the focus.
    EXPECT_EQ(svc.brigade(a)->naim, "Слесари");
    w.members()->setFocus();
    EXPECT_EQ(svc.brigade(a)->naim, "Слесари-сантехники");
}

TEST(BrigadeWindows, TheEditorChoosesDepartmentsAndFindsNumbers)
{
    Program g;
    addCrew(g.p);
    personnel::BrigadeService svc(g.p.session);
    const int a = svc.create(15, "A1", "Слесари").code;
    const int c = svc.create(19, "C3", "Сварщики").code;
    const int d = svc.create(19, "D4", "Маляры").code;
    svc.join(a, {5}, Moment::date(2024, 1, 10));
    svc.join(a, {6}, Moment::date(2023, 6, 1));
    svc.join(a, {7}, Moment::date(2024, 2, 1));
    // The membership at index 1 is Волков's (number 106, checked below); its end is set to 31
    // December 2024.
    svc.changePeriod(svc.memberships(a, Moment::date(2023, 1, 1), Moment::date(2025, 1, 1))[1].code,
                     Moment::date(2023, 6, 1), Moment::date(2024, 12, 31)); // Волков until the end of 2024

    ScriptedInteraction ui;
    TFBrigEdit e(g.p.session, 15, a, ui);
    // The timekeeper's departments, the brigade's own chosen.
    EXPECT_EQ(e.departmentChoice()->currentData().toInt(), 15);
    EXPECT_GE(e.departmentChoice()->findData(19), 0);
    EXPECT_EQ(e.currentBrigade(), a);
    // Left: Алексеев 107, Волков 106, Зайцев 105, Яковлев 101.
    ASSERT_EQ(e.employees()->rowCount(), 4);
    struct Seek {
        const char *text;
        int expected;
    };
    e.employees()->setCurrentCell(0, 0);
    // Number search on the left list from row 0: "105" gives row 2, and "10" gives row 0, the
    // first row from the top beginning with it (107). "101" gives row 3; "109" matches nothing and
    // leaves row 3.
    for (const Seek &k : {Seek{"105", 2}, Seek{"10", 0}, Seek{"101", 3}, Seek{"109", 3}}) {
        e.employeeNumberSearch()->setText(QString::fromUtf8(k.text));
        // setText does not emit textEdited in Qt, so the signal is emitted by hand to run the
        // search.
        emit e.employeeNumberSearch()->textEdited(e.employeeNumberSearch()->text());
        EXPECT_EQ(e.employees()->currentRow(), k.expected) << k.text;
    }

    // Right: the rows in the orders of the titles.
    auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < e.memberships()->rowCount(); ++r)
            out << e.memberships()->item(r, c)->text();
        return out;
    };
    // Initial order is by name: Алексеев 107, Волков 106, Зайцев 105.
    EXPECT_EQ(column(0), (QStringList{"107", "106", "105"})); // by name
    const struct {
        int title;
        QStringList numbers;
    } orders[] = {{0, {"105", "106", "107"}}, {2, {"106", "105", "107"}}, {3, {"105", "107", "106"}},
                  {1, {"107", "106", "105"}}};
    for (const auto &o : orders) {
        emit e.memberships()->horizontalHeader()->sectionClicked(o.title);
        EXPECT_EQ(column(0), o.numbers) << o.title;
    }
    // After the name sort, 106 is at row 1.
    e.rowNumberSearch()->setText("106");
    emit e.rowNumberSearch()->textEdited("106");
    EXPECT_EQ(e.memberships()->currentRow(), 1);

    // A changed date is saved when the cursor leaves its row; the cursor stays where it went.
    e.memberships()->item(1, 3)->setText("30.11.2024"); // Волков
    e.memberships()->setCurrentCell(2, 0);
    // Processing events lets the save tied to leaving the row run before the database is read.
    QCoreApplication::processEvents();
    const auto stored = svc.memberships(a, Moment::date(2023, 1, 1), Moment::date(2025, 1, 1));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].tabn, "106");
    // The stored end becomes 30 November 2024 with no message shown, and the grid keeps the new
    // text and the row the cursor moved to.
    EXPECT_EQ(stored[1].end, Moment::date(2024, 11, 30));
    EXPECT_EQ(e.memberships()->currentRow(), 2);
    EXPECT_EQ(column(3)[1], "30.11.2024");
    EXPECT_TRUE(ui.messages.empty());

    // Another department: its brigades (the first by name chosen), no one working there today.
    e.departmentChoice()->setCurrentIndex(e.departmentChoice()->findData(19));
    ASSERT_EQ(e.brigadeChoice()->count(), 2);
    EXPECT_EQ(e.currentBrigade(), d);
    EXPECT_EQ(e.brigadeChoice()->itemData(1).toInt(), c);
    EXPECT_EQ(e.employees()->rowCount(), 0);
    EXPECT_EQ(e.memberships()->rowCount(), 0);
}

TEST(BrigadeWindows, MembersJoinThroughTheEditorAndShowInThePeriod)
{
    Program g;
    personnel::BrigadeService svc(g.p.session);
    const int a = svc.create(15, "A1", "Слесари").code;
    const int b = svc.create(15, "B2", "Монтажники").code;
    svc.join(a, {1}, Moment::date(2024, 1, 10));

    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(15);
    ASSERT_EQ(w.brigades()->rowCount(), 2);
    EXPECT_EQ(w.brigades()->item(0, 1)->text(), "Монтажники"); // by name
    w.brigades()->setCurrentCell(1, 0);
    EXPECT_EQ(w.header()->text(), "  Подразделение: Бригада  Бригада: (A1) Слесари");
    // Only the open membership from 10 January counts in the window's period, giving one row.
    EXPECT_EQ(w.members()->rowCount(), 1); // March 2024, the open membership
    // An edited name is kept when the department changes.
    w.brigades()->item(1, 1)->setText("Слесари-ремонтники");
    w.selectDepartment(19);
    EXPECT_EQ(svc.brigade(a)->naim, "Слесари-ремонтники");
    w.selectDepartment(15);
    w.brigades()->setCurrentCell(1, 0);
    EXPECT_EQ(w.countLabel()->text(), "1 чел.   ");

    {
        TFBrigEdit e(g.p.session, 15, b, ui);
        ASSERT_EQ(e.employees()->rowCount(), 1);
        // Column 2 of the left list shows the employee's current brigade as code and name.
        EXPECT_EQ(e.employees()->item(0, 2)->text(), "A1 Слесари-ремонтники");
        e.employees()->setCurrentCell(0, 0);
        // Joining B2 on 1 March 2024 moves him. The list now shows B2, and the A1 membership ends
        // on 29 February, as the period checks below confirm.
        e.addCurrent(Moment::date(2024, 3, 1));
        ASSERT_EQ(e.memberships()->rowCount(), 1);
        EXPECT_EQ(e.memberships()->item(0, 2)->text(), "01.03.2024");
        EXPECT_EQ(e.employees()->item(0, 2)->text(), "B2 Монтажники");
        // A start inside the closed January membership is refused; the grid shows what is stored.
        e.memberships()->item(0, 2)->setText("01.02.2024");
        e.saveRow(0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.endsWith("Изменения не принимаются!"));
        EXPECT_EQ(e.memberships()->item(0, 2)->text(), "01.03.2024");
    }
    // A brigade of another department: the tree and the list follow it.
    const int c = svc.create(19, "C3", "Сварщики").code;
    // Finding by name ignores case. It switches the tree to department 19 and makes the new
    // brigade current.
    EXPECT_TRUE(w.findBrigade(personnel::BrigadeSearchMode::ByName, "сварщики"));
    EXPECT_EQ(DepTreeWidget::codeOf(w.tree()->selectedNode()), 19);
    EXPECT_EQ(w.currentBrigade(), c);
    EXPECT_FALSE(w.findBrigade(personnel::BrigadeSearchMode::ByCode, "нет"));
    // A failed search returns false and shows "Бригада не найдена.".
    EXPECT_EQ(ui.messages.back().text, "Бригада не найдена.");
    EXPECT_TRUE(w.findBrigade(personnel::BrigadeSearchMode::ByCode, "A1"));
    EXPECT_EQ(w.currentBrigade(), a);

    // Slesari ended on 29 February: not a member in March, a member in January.
    w.setPeriod(3, 2024, 3, 2024);
    EXPECT_EQ(w.members()->rowCount(), 0);
    w.setPeriod(1, 2024, 3, 2024);
    EXPECT_EQ(w.members()->rowCount(), 1);
}

TEST(BrigadeWindows, WithoutRightMTheListIsReadOnly)
{
    Program g;
    personnel::BrigadeService(g.p.session).create(15, "A1", "Слесари");
    // Rights "V" lack M, so the brigade grid takes no edits.
    g.p.session.keeper.rights = "V";
    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    w.selectDepartment(15);
    EXPECT_EQ(w.brigades()->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char *name : {"Добавить бригаду", "Удалить бригаду", "Изменить запись", "Сохранить изменения",
                             "Отменить изменения", "Изменить состав бригады"}) {
        auto *b = w.findChild<QAbstractButton *>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
        // An edit command may have no action at all; the check passes when the action is missing
        // or disabled.
        EXPECT_FALSE(w.action(QString::fromUtf8(name)) && w.action(QString::fromUtf8(name))->isEnabled()) << name;
    }
    // Searching stays open to him.
    for (const char *name : {"Найти подразделение", "Найти бригаду", "Найти сотрудника", "Найти сотрудника далее"}) {
        ASSERT_TRUE(w.action(QString::fromUtf8(name))) << name;
        EXPECT_TRUE(w.action(QString::fromUtf8(name))->isEnabled()) << name;
    }
}

TEST(BrigadeWindows, HelpPageExistsAndIsLinked)
{
    Program g;
    ScriptedInteraction ui;
    TFBrig w(g.p.session, g.tree, ui);
    // Brigade code 0 is enough here: only the editor's help context is read.
    TFBrigEdit e(g.p.session, 15, 0, ui);
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    for (QWidget *x : std::initializer_list<QWidget *>{&w, &e}) {
        // Each window's help context must have a page under the help folder and a link
        // "<context>.html" in index.html.
        const int context = HelpKey::contextOf(x);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
}

TEST(BrigadeWindows, TheMainMenuOpensThem)
{
    Program g;
    // The personnel windows are registered before the menu is built, so the Brigades command has a
    // window to open.
    registerPersonnelWindows();
    ScriptedInteraction ui;
    TFMain main(g.p.session, ui);
    // setRights enables the menu commands for the admin logged in by the fixture.
    main.setRights();
    EXPECT_TRUE(main.action(core::Cmd::Brigades)->isEnabled());
    EXPECT_TRUE(registeredWindow(core::Cmd::Brigades));
}
