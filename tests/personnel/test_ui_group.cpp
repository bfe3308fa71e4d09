// The group window follows the rights, searches its members, and the add dialog writes
// the gathered list after the move question.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/windowregistry.h"
#include "personnel/group.h"
#include "personnel/ui/employeesearchdialog.h"
#include "personnel/ui/groupwindow.h"
#include "personnel/ui/pickerdialog.h"
#include "personnel/ui/windows.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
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

// GroupProgram builds a fresh SQLite program logged in as admin, with three employees (user ids 1
// to 3) and two groups. Group a (Сменные) holds users 1 and 2, and group b (Дневные) holds user 3.
// The tests compare against a and b rather than fixed codes, because the codes come back from
// addGroup.
struct GroupProgram {
    CoreProgram p{db::Engine::SQLite};
    int a = 0, b = 0;
    GroupProgram()
    {
        p.logInAsAdmin();
        // Each row holds surname, first name and table number in that order. The loop reads row id
        // - 1, so user 1 gets the first row. The middle name is always stored empty.
        const char *names[][3] = {{"Яковлев", "Иван", "101"}, {"Андреева", "Марьяна", "102"}, {"Борисов", "Пётр", "103"}};
        for (int id = 1; id <= 3; ++id)
            db::Query(p.tab.db(), "insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, TABN_REAL) "
                                  "values (:id, :f, :s, '', :n)")
                .bind(":id", id).bind(":f", QString::fromUtf8(names[id - 1][0]))
                .bind(":s", QString::fromUtf8(names[id - 1][1])).bind(":n", QString::fromUtf8(names[id - 1][2])).exec();
        // Both groups are made before any members are set. setMembers gets its own
        // ScriptedInteraction here, so nothing it records reaches the interactions the tests
        // inspect.
        personnel::GroupService g(p.session);
        ScriptedInteraction ui;
        a = g.addGroup("Сменные");
        b = g.addGroup("Дневные");
        g.setMembers(a, {{1, "101", "Яковлев", "Иван", ""}, {2, "102", "Андреева", "Марьяна", ""}}, ui);
        g.setMembers(b, {{3, "103", "Борисов", "Пётр", ""}}, ui);
    }
    // Returns user ids in the service's own order, so expected lists encode that order. For
    // example, group a reads {2, 1}: Андреева (user 2) comes before Яковлев (user 1).
    QList<int> members(int group)
    {
        QList<int> out;
        for (const auto &e : personnel::GroupService(p.session).members(group))
            out.append(e.userId);
        return out;
    }
};

// Fills the search dialog of a window once it opens and presses a button.
void answerSearch(QWidget *owner, const QString &surname, bool next)
{
    // A zero-delay single shot queues the lambda, so it runs only once the search dialog, opened
    // by the following findMember call, spins its event loop. Passing owner as the context drops
    // the call if the window is gone. The dialog is looked up among the owner's children.
    QTimer::singleShot(0, owner, [owner, surname, next] {
        auto *d = owner->findChild<TFFindEmployee *>();
        d->surnameEdit()->setText(surname);
        d->bySurname()->setChecked(true);
        // next picks "find next" from the current row; otherwise a fresh search runs from the
        // start.
        next ? d->findNext() : d->find();
    });
}

} // namespace

TEST(GroupWindow, RightsMembersAndSearch)
{
    registerPersonnelWindows();
    // Registering the personnel windows is what makes the EmployeeGroups command resolve to an
    // opener.
    EXPECT_NE(registeredWindow(core::Cmd::EmployeeGroups), nullptr);

    GroupProgram g;
    struct Case {
        const char *rights;
        bool edit;
    };
    // "ALL" and "Z" must enable editing, while "UV" must not. A new window is built for each case,
    // so the rights are read as it is constructed.
    for (const Case &c : {Case{"ALL", true}, Case{"Z", true}, Case{"UV", false}}) {
        g.p.session.keeper.rights = c.rights;
        ScriptedInteraction ui;
        TFGroups w(g.p.session, ui);
        EXPECT_EQ(w.addMembersAction()->isEnabled(), c.edit) << c.rights;
        EXPECT_EQ(w.removeMemberAction()->isEnabled(), c.edit) << c.rights;
        EXPECT_EQ(w.nameEdit()->isReadOnly(), !c.edit) << c.rights;
        // The add and remove group buttons are found by object names equal to their captions.
        for (const QString name : {"Добавить группу", "Удалить группу"})
            EXPECT_EQ(w.findChild<QPushButton *>(name)->isEnabled(), c.edit) << c.rights;
    }

    g.p.session.keeper.rights = "UV";
    ScriptedInteraction ui;
    TFGroups w(g.p.session, ui);
    ASSERT_EQ(w.groupList()->count(), 2);
    // Row 1 is Сменные, which shows the list puts Дневные first.
    w.groupList()->setCurrentRow(1); // Сменные
    EXPECT_EQ(w.header()->text(), "  Группа: Сменные");
    EXPECT_EQ(w.memberBox()->title(), "  Сотрудники (2 чел)");
    // Column 1 joins surname, first name and the empty middle name, hence the trailing space. Row
    // 0 is Андреева.
    EXPECT_EQ(w.memberGrid()->item(0, 1)->text(), "Андреева Марьяна ");
    // Searching the members works without the right; a second match does not exist.
    answerSearch(&w, "як", false);
    // The lower-case "як" finds Яковлев in row 1, so the match ignores case.
    w.findMember();
    EXPECT_EQ(w.memberGrid()->currentRow(), 1);
    w.memberGrid()->setCurrentCell(0, 1);
    // Starting from row 0 (Андреева), find next with "ан" has no later match. The row stays at 0
    // and the end-of-search message is the only text recorded across both searches.
    answerSearch(&w, "ан", true);
    w.findMember();
    EXPECT_EQ(w.memberGrid()->currentRow(), 0);
    EXPECT_EQ(ui.texts(), QStringList{"Поиск окончен!"});
    // Removing is refused even if a command were reached.
    w.removeMember();
    EXPECT_EQ(g.members(g.a), (QList<int>{2, 1}));
}

TEST(GroupWindow, TheNavigatorDropsOrKeepsAnEditedName)
{
    GroupProgram g;
    ScriptedInteraction ui;
    TFGroups w(g.p.session, ui);
    // Navigator buttons are tool buttons found by object names equal to their Russian captions.
    auto click = [&](const char *tip) { w.findChild<QToolButton *>(QString::fromUtf8(tip))->click(); };
    auto type = [&](const QString &text) { // as typing does: the field is marked changed
        // QLineEdit::setText clears the modified flag, so it is set again to look like user input.
        w.nameEdit()->setText(text);
        w.nameEdit()->setModified(true);
    };
    auto stored = [&] {
        QStringList names;
        for (const auto &x : personnel::GroupService(g.p.session).groups())
            names << x.name;
        return names;
    };
    // The last record is a and the first is b, so the navigator follows the same name order as the
    // list.
    click("Последняя запись");
    EXPECT_EQ(w.currentGroup(), g.a); // Дневные, Сменные
    click("Первая запись");
    EXPECT_EQ(w.currentGroup(), g.b);

    type("Ночные");
    click("Отменить изменения");
    EXPECT_EQ(w.nameEdit()->text(), "Дневные");
    // Moving to another row after a cancel must not write "Ночные".
    w.groupList()->setCurrentRow(1); // moving on after the cancel stores nothing
    EXPECT_EQ(stored(), (QStringList{"Дневные", "Сменные"}));

    // Leaving the groups pane for the members keeps the edit.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.nameEdit()->setFocus();
    type("Вечерние");
    w.memberGrid()->setFocus();
    // "Вечерние" is stored under group a and now sorts ahead of "Дневные". The current group and
    // header follow the new name.
    EXPECT_EQ(stored(), (QStringList{"Вечерние", "Дневные"}));
    EXPECT_EQ(w.currentGroup(), g.a);
    EXPECT_EQ(w.header()->text(), "  Группа: Вечерние");
}

TEST(GroupWindow, AddDialogWritesTheListAfterTheMoveQuestion)
{
    GroupProgram g;
    // The same GroupProgram serves both passes, so the "yes" pass starts from what the "no" pass
    // wrote.
    for (bool yes : {false, true}) {
        ScriptedInteraction ui;
        // The single queued answer is consumed by the question about Борисов, who is already in
        // group b.
        ui.confirmAnswers = {yes};
        TFPickEmployees d(g.p.session, ui, {{1, "101", "Яковлев", "Иван", ""}, {2, "102", "Андреева", "Марьяна", ""}},
                          personnel::EmployeeGroup{g.a, "Сменные"});
        EXPECT_EQ(d.windowTitle(), "Добавление сотрудников в группу \"Сменные\"");
        // Alphabetical source: Андреева (already listed), Борисов, Яковлев.
        ASSERT_EQ(d.alphabet()->count(), 3);
        d.alphabet()->setCurrentRow(0);
        // Андреева is already on the list, so adding her again leaves the size at 2.
        d.addFromAlphabet();
        EXPECT_EQ(d.list().size(), 2u);
        d.alphabet()->setCurrentRow(1);
        // Adding Борисов brings the list to 3, and the radio mark records the alphabet as the
        // source.
        d.addFromAlphabet();
        EXPECT_TRUE(d.fromAlphabetMark()->isChecked());
        // Яковлев leaves the list.
        d.listWidget()->item(0)->setSelected(true);
        d.removeSelected();
        ASSERT_EQ(d.list().size(), 2u);
        d.findChild<QPushButton *>("ok")->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The progress bar counts the two written entries.
        EXPECT_EQ(d.progressBar()->maximum(), 2); // the list counted through
        EXPECT_EQ(d.progressBar()->value(), 2);
        EXPECT_EQ(ui.questions,
                  QStringList{"Сотрудник Борисов Пётр  уже принадежит группе \"Дневные\". Переместить его в новую группу?"});
        // Answering "no" leaves Борисов in b, so a keeps only user 2. Answering "yes" moves him
        // into a, leaving b empty. Яковлев is dropped both times because he was removed from the
        // list.
        EXPECT_EQ(g.members(g.a), (yes ? QList<int>{2, 3} : QList<int>{2}));
        EXPECT_EQ(g.members(g.b), (yes ? QList<int>{} : QList<int>{3}));
    }

    // The list editor writes nothing; the department source lists today's sub-tree.
    ScriptedInteraction ui;
    // With no target group, the dialog acts as a list editor. Pressing OK must leave group a at
    // {2, 3}, as the second pass left it.
    TFPickEmployees editor(g.p.session, ui, {});
    EXPECT_EQ(editor.windowTitle(), "Редактирование списка сотрудников");
    // findData looks up department code 12 in the combo. The test needs that department to exist
    // in the fixture and to contain only user 1.
    const int cex = editor.departmentChoice()->findData(12);
    ASSERT_GE(cex, 0);
    editor.departmentChoice()->setCurrentIndex(cex);
    ASSERT_EQ(editor.departmentGrid()->rowCount(), 1);
    editor.addFromDepartment();
    EXPECT_TRUE(editor.fromDepartmentMark()->isChecked());
    ASSERT_EQ(editor.list().size(), 1u);
    EXPECT_EQ(editor.list()[0].userId, 1);
    editor.findChild<QPushButton *>("ok")->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(g.members(g.a), (QList<int>{2, 3}));
}

TEST(GroupWindow, EveryWindowHasItsHelpPage)
{
    GroupProgram g;
    ScriptedInteraction ui;
    // QT_TESTCASE_SOURCEDIR is this test's source folder. The help folder sits two levels above
    // it.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    TFGroups groups(g.p.session, ui);
    TFPickEmployees add(g.p.session, ui, {}, personnel::EmployeeGroup{g.a, "Сменные"});
    TFPickEmployees editor(g.p.session, ui, {});
    for (const QWidget *w : std::initializer_list<const QWidget *>{&groups, &add, &editor}) {
        // Each window's helpContext property must resolve to a help page, and index.html must link
        // "<context>.html".
        const int context = w->property("helpContext").toInt();
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
    // The add dialog and the list editor are told apart by their help context.
    EXPECT_NE(add.property("helpContext"), editor.property("helpContext"));
}
