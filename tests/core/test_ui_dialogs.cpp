/*
 * Tests the program's own Qt widgets and dialogs: the department tree and its search, the find
 * dialog, the department picker, the wait and progress windows, the error list with saving and
 * printing, the employee-depth settings dialog, text clipping in every dialog, and time and date
 * fields. Each question a dialog would ask is replaced through setAsker, setSaveAsker or
 * setPrintAsker with a lambda, and each message goes to a ScriptedInteraction, so nothing blocks
 * on a modal window. Tests that press keys first make the window active with activate, because the
 * shortcuts work only in the active window. Most trees come from enterprise(), seven nodes whose
 * positions the tests index directly.
 */
#include "base/interaction.h"
#include "core/ui/deptree.h"
#include "core/ui/errlistfile.h"
#include "core/ui/tfdepth.h"
#include "core/ui/tfdeppicker.h"
#include "core/ui/tferrlist.h"
#include "core/ui/tffind.h"
#include "core/ui/tfprogress.h"
#include "core/ui/tfwait.h"
#include "core/ui/timefields.h"
#include "core/ui/treesearch.h"
#include "scratchdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using core::DepartmentNode;

namespace {

// Display order: 0 Предприятие, 1 Цех № 1, 2 Участок сборки, 3 Участок покраски,
// 4 Отдел кадров, 5 Цех № 2, 6 Склад.
std::vector<DepartmentNode> enterprise()
{
    // There are three levels: code 1 at the top, codes 10, 20 and 30 below it, and codes 11, 12
    // and 31 below those. Node 12 is written partly in capitals so that case-insensitive search
    // can be tested.
    return {{1,
             "Предприятие",
             {{10, "Цех № 1", {{11, "Участок сборки", {}}, {12, "Участок ПОКРАСКИ", {}}}},
              {20, "Отдел кадров", {}},
              {30, "Цех № 2", {{31, "Склад", {}}}}}}};
}

int selectedCode(const DepTreeWidget &tree)
{
    // -1 stands for "nothing selected" and is not one of the codes used in enterprise().
    return tree.selectedNode() ? DepTreeWidget::codeOf(tree.selectedNode()) : -1;
}

QStringList texts(const QList<QTreeWidgetItem *> &items)
{
    QStringList out;
    for (const QTreeWidgetItem *i : items)
        out << i->text(0);
    return out;
}

// Shows a window and makes it the active one, so that its keyboard shortcuts work.
void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// Two trees are equal when they have the same codes, texts and child lists in the same order,
// compared recursively.
bool equalTrees(const std::vector<DepartmentNode> &a, const std::vector<DepartmentNode> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].text != b[i].text || !equalTrees(a[i].children, b[i].children))
            return false;
    return true;
}

} // namespace

// ---- Department tree ----

TEST(DepTree, CopiesTheTreeWithCodesDepthsAndOrder)
{
    DepTreeWidget tree;
    tree.setDepartments(enterprise());
    // The nodes come in pre-order, each parent before its children, which is the display order
    // listed above enterprise().
    const QList<QTreeWidgetItem *> nodes = tree.nodesInOrder();
    EXPECT_EQ(texts(nodes), (QStringList{"Предприятие", "Цех № 1", "Участок сборки", "Участок ПОКРАСКИ", "Отдел кадров",
                                         "Цех № 2", "Склад"}));
    QList<int> codes, depths;
    for (const QTreeWidgetItem *n : nodes) {
        codes << DepTreeWidget::codeOf(n);
        depths << DepTreeWidget::depthOf(n);
    }
    EXPECT_EQ(codes, (QList<int>{1, 10, 11, 12, 20, 30, 31}));
    EXPECT_EQ(depths, (QList<int>{0, 1, 2, 2, 1, 1, 2}));
    EXPECT_EQ(tree.findCode(31), nodes[6]);
    // An unknown code gives a null pointer rather than some other node.
    EXPECT_EQ(tree.findCode(99), nullptr);
    // departments() must rebuild the same structure that setDepartments was given.
    EXPECT_TRUE(equalTrees(tree.departments(), enterprise()));
    EXPECT_EQ(tree.selectedNode(), nullptr);

    // Filling again replaces the content.
    tree.setDepartments({{5, "Другое", {}}});
    EXPECT_EQ(texts(tree.nodesInOrder()), QStringList{"Другое"});
}

TEST(DepTree, MarkerFollowsTheSelection)
{
    DepTreeWidget tree;
    tree.setDepartments(enterprise());
    tree.setSelectionMarker(true);
    const QList<QTreeWidgetItem *> nodes = tree.nodesInOrder();
    // nodes[1] is never selected in this test, so its icon key serves as the unmarked baseline.
    const qint64 plain = nodes[1]->icon(0).cacheKey();
    EXPECT_EQ(tree.markedNode(), nullptr);

    tree.selectNode(nodes[2]);
    EXPECT_EQ(tree.markedNode(), nodes[2]);
    EXPECT_NE(nodes[2]->icon(0).cacheKey(), plain);
    // nodes[2] is a child of nodes[1], so selecting it has to open nodes[1].
    EXPECT_TRUE(nodes[1]->isExpanded()) << "selecting a node opens its branch";

    tree.selectNode(nodes[6]);
    EXPECT_EQ(tree.markedNode(), nodes[6]);
    EXPECT_EQ(nodes[2]->icon(0).cacheKey(), plain) << "the marker left the previous node";
    EXPECT_NE(nodes[6]->icon(0).cacheKey(), plain);

    tree.clearSelection();
    EXPECT_EQ(tree.markedNode(), nullptr);
    EXPECT_EQ(nodes[6]->icon(0).cacheKey(), plain);
}

// ---- Tree search ----

TEST(TreeSearch, FindSelectsTheFirstMatchIgnoringCaseOrChangesNothing)
{
    DepTreeWidget tree;
    tree.setDepartments(enterprise());
    ScriptedInteraction said;
    TreeSearch search(&tree, said);
    const QList<QTreeWidgetItem *> nodes = tree.nodesInOrder();

    // Lower case finds capitals anywhere in the name, also in a collapsed branch.
    EXPECT_TRUE(search.findFirst("покраски"));
    EXPECT_EQ(selectedCode(tree), 12);
    EXPECT_EQ(search.text(), "ПОКРАСКИ");
    EXPECT_TRUE(nodes[1]->isExpanded());

    // "Найти" always starts at node 0, whatever is selected.
    tree.selectNode(nodes[6]);
    // "цех" matches code 10 before code 30 in display order, so starting from node 0 gives 10 even
    // though node 6 was selected.
    EXPECT_TRUE(search.findFirst("цех"));
    EXPECT_EQ(selectedCode(tree), 10);

    // No match: the selection stays where it was and nothing is said.
    EXPECT_FALSE(search.findFirst("бухгалтерия"));
    EXPECT_EQ(selectedCode(tree), 10);
    EXPECT_TRUE(said.messages.empty());
    // ... while "Найти далее" with the same text says the search is over.
    EXPECT_FALSE(search.findNext());
    EXPECT_EQ(selectedCode(tree), 10);
    EXPECT_EQ(said.texts(), QStringList{"Поиск закончен!"});
}

TEST(TreeSearch, FindNextContinuesAfterTheSelectedNode)
{
    DepTreeWidget tree;
    tree.setDepartments(enterprise());
    ScriptedInteraction said;
    TreeSearch search(&tree, said);
    const QList<QTreeWidgetItem *> nodes = tree.nodesInOrder();

    // Nothing remembered yet: nothing happens.
    EXPECT_FALSE(search.findNext());
    EXPECT_EQ(tree.selectedNode(), nullptr);

    ASSERT_TRUE(search.findFirst("е"));   // Предприятие, Цех № 1, Отдел кадров, Цех № 2
    EXPECT_EQ(selectedCode(tree), 1);
    QList<int> visited{selectedCode(tree)};
    // The loop ends when findNext returns false; that same call reports the end of the search.
    while (search.findNext())
        visited << selectedCode(tree);
    EXPECT_EQ(visited, (QList<int>{1, 10, 20, 30}));
    EXPECT_EQ(said.texts(), QStringList{"Поиск закончен!"});
    EXPECT_EQ(selectedCode(tree), 30) << "the selection stays on the last match";

    // With nothing selected the search starts at node 0, which may itself match.
    search.findFirst("ПРЕДПРИЯТИЕ");
    tree.clearSelection();
    // findNext with no selection checks node 0 itself, so code 1 is found rather than skipped.
    EXPECT_TRUE(search.findNext());
    EXPECT_EQ(selectedCode(tree), 1);

    // The last node selected: the search is over at once.
    said.messages.clear();
    search.findFirst("склад");
    EXPECT_EQ(tree.selectedNode(), nodes[6]);
    // Node 6 is last in display order, so nothing follows it.
    EXPECT_FALSE(search.findNext());
    EXPECT_EQ(said.texts(), QStringList{"Поиск закончен!"});
}

TEST(TreeSearch, DialogOutcomesAndKeys)
{
    DepTreeWidget tree;
    tree.setDepartments(enterprise());
    ScriptedInteraction said;
    TreeSearch search(&tree, said);

    QStringList prefills;
    TFFind::Answer next;
    // The asker stands in for the dialog. It records the prefilled text and returns whatever
    // answer the test set up in next.
    search.setAsker([&](QWidget *, const QString &prefill) {
        prefills << prefill;
        return next;
    });

    next = {TFFind::Outcome::Find, "цех"};
    search.find();
    EXPECT_EQ(selectedCode(tree), 10);

    // The dialog opens with the remembered text; "Найти далее" there goes on from the selection.
    next = {TFFind::Outcome::FindNext, "цех"};
    // From code 10, the next node containing "цех" is code 30, because "Отдел кадров" does not
    // match.
    search.find();
    EXPECT_EQ(selectedCode(tree), 30);

    // Cancel changes nothing, not even the remembered text.
    next = {TFFind::Outcome::Cancel, "склад"};
    search.find();
    EXPECT_EQ(selectedCode(tree), 30);
    EXPECT_EQ(search.text(), "ЦЕХ");
    // The first prefill is empty because nothing was remembered before the first search; after
    // that the upper-case remembered text is offered.
    EXPECT_EQ(prefills, (QStringList{"", "ЦЕХ", "ЦЕХ"}));

    // F3 with a remembered text searches on without the dialog.
    search.findNextAction()->trigger();
    EXPECT_EQ(prefills.size(), 3);
    EXPECT_EQ(said.texts(), QStringList{"Поиск закончен!"});

    // F3 before any search opens the dialog.
    TreeSearch fresh(&tree, said);
    int asked = 0;
    fresh.setAsker([&](QWidget *, const QString &) {
        ++asked;
        return TFFind::Answer{};
    });
    fresh.findNextAction()->trigger();
    EXPECT_EQ(asked, 1);
}

// ---- Search dialog ----

TEST(FindDialog, ButtonsKeysAndEmptyText)
{
    {
        TFFind dlg("Цех");
        EXPECT_EQ(dlg.windowTitle(), "Найти");
        EXPECT_EQ(dlg.text(), "Цех");
        activate(&dlg);
        // F3 inside the dialog accepts it with the FindNext outcome, matching the tree's F3
        // shortcut.
        QTest::keyClick(&dlg, Qt::Key_F3);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.outcome(), TFFind::Outcome::FindNext);
    }
    {
        TFFind dlg("Склад");
        activate(&dlg);
        QTest::keyClick(&dlg, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.outcome(), TFFind::Outcome::Find);
    }
    {
        TFFind dlg("Склад");
        activate(&dlg);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.outcome(), TFFind::Outcome::Cancel);
        EXPECT_FALSE(dlg.isVisible());
    }
    {
        // Entering a text and pressing Enter searches from the start.
        TFFind dlg;
        activate(&dlg);
        QLineEdit *edit = dlg.findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->insert("отдел");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(dlg.outcome(), TFFind::Outcome::Find);
        EXPECT_EQ(dlg.text(), "отдел");
    }
    {
        // Nothing to search for: the dialog stays open.
        TFFind dlg;
        activate(&dlg);
        QTest::keyClick(&dlg, Qt::Key_F, Qt::ControlModifier);
        // With an empty text neither search choice closes the dialog, the outcome stays Cancel,
        // and the find action is disabled.
        dlg.chooseFindNext();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.outcome(), TFFind::Outcome::Cancel);
        EXPECT_FALSE(dlg.findAction()->isEnabled());
    }
}

// ---- Department picker ----

TEST(DepPicker, ChoosingAndRefusingWithoutASelection)
{
    ScriptedInteraction said;
    TFDepPicker picker(enterprise(), said);
    picker.show();
    EXPECT_EQ(picker.windowTitle(), "Поиск подразделения в структуре предприятия");
    const QList<QTreeWidgetItem *> nodes = picker.tree()->nodesInOrder();
    // The picker opens with only the top node expanded.
    EXPECT_TRUE(nodes[0]->isExpanded());
    EXPECT_FALSE(nodes[1]->isExpanded());

    // Choosing without a selection is refused with an error, the dialog stays open and no choice
    // is stored.
    picker.choose();
    EXPECT_EQ(said.texts(), QStringList{"Подразделение не выбрано!"});
    EXPECT_EQ(said.messages[0].level, Interaction::Level::Error);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_FALSE(picker.choice());

    picker.tree()->selectNode(nodes[2]);
    QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    ASSERT_TRUE(picker.choice());
    // A choice is the pair of department code and name.
    EXPECT_EQ(picker.choice()->first, 11);
    EXPECT_EQ(picker.choice()->second, "Участок сборки");
}

TEST(DepPicker, DoubleClickChooses)
{
    ScriptedInteraction said;
    TFDepPicker picker(enterprise(), said);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    DepTreeWidget *tree = picker.tree();
    QTreeWidgetItem *shop = tree->nodesInOrder()[4];   // Отдел кадров
    const QPoint at = tree->visualItemRect(shop).center();
    // The single click first selects the item so that the double click lands on a selected node.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    ASSERT_TRUE(picker.choice());
    EXPECT_EQ(picker.choice()->first, 20);
    EXPECT_EQ(picker.choice()->second, "Отдел кадров");
}

TEST(DepPicker, ViewMenuSearchKeysAndEmptyTree)
{
    ScriptedInteraction said;
    TFDepPicker picker(enterprise(), said);
    const QList<QTreeWidgetItem *> nodes = picker.tree()->nodesInOrder();
    // expandAction must open every node that has children, at every depth.
    picker.expandAction()->trigger();
    for (QTreeWidgetItem *n : nodes) {
        if (n->childCount() > 0) {
            EXPECT_TRUE(n->isExpanded()) << n->text(0).toStdString();
        }
    }
    picker.collapseAction()->trigger();
    EXPECT_TRUE(nodes[0]->isExpanded()) << "collapsing keeps the top node open";
    EXPECT_FALSE(nodes[1]->isExpanded());
    EXPECT_FALSE(nodes[5]->isExpanded());

    // Ctrl+F opens the search dialog; F3 then searches on.
    int asked = 0;
    picker.search()->setAsker([&](QWidget *, const QString &) {
        ++asked;
        return TFFind::Answer{TFFind::Outcome::Find, "участок"};
    });
    activate(&picker);
    // Ctrl+F goes through the asker, whose "участок" answer selects code 11. F3 then moves to code
    // 12 without asking again, and the marker follows each selection.
    QTest::keyClick(&picker, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(selectedCode(*picker.tree()), 11);
    EXPECT_EQ(picker.tree()->markedNode(), nodes[2]);
    QTest::keyClick(&picker, Qt::Key_F3);
    EXPECT_EQ(selectedCode(*picker.tree()), 12);
    EXPECT_EQ(picker.tree()->markedNode(), nodes[3]);
    EXPECT_EQ(asked, 1);

    // A timekeeper without departments: an empty picker that cannot choose.
    ScriptedInteraction emptySaid;
    // An empty department list gives an empty tree, which must still refuse to choose.
    TFDepPicker empty({}, emptySaid);
    empty.show();
    EXPECT_EQ(empty.tree()->topLevelItemCount(), 0);
    empty.choose();
    EXPECT_EQ(emptySaid.texts(), QStringList{"Подразделение не выбрано!"});
    EXPECT_TRUE(empty.isVisible());
}

TEST(DepPicker, KeepsItsPlaceInTheIni)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tabulon.INI"));
    {
        ScriptedInteraction said;
        TFDepPicker picker(enterprise(), said, nullptr, &ini);
        picker.show();
        // The resize gives the picker a placement to store. By the time the picker is destroyed at
        // the end of the scope, a separate IniFile on the same path must find a non-empty entry.
        picker.resize(520, 600);
        picker.reject();
    }
    EXPECT_FALSE(IniFile(ini.path()).readString("Размещение окон", "TFDepPicker").isEmpty());
}

// ---- Wait and progress windows ----

TEST(WaitWindow, ShownForAScopeWithTheCallersMessage)
{
    TFWait plain;
    EXPECT_EQ(plain.message(), "ЖДИТЕ !");
    EXPECT_EQ(plain.windowTitle(), "ЖДИТЕ !");

    // Counts visible TFWait top-level windows, so that a window left open by the scope would show
    // up after it ends.
    auto visibleWaits = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFWait *>(w) && w->isVisible())
                ++n;
        return n;
    };
    {
        // Inside the scope exactly one wait window is visible and an override cursor is set; both
        // must be gone after the scope.
        WaitScope wait("Ждите! Идет выборка...");
        EXPECT_EQ(visibleWaits(), 1);
        EXPECT_EQ(wait.window()->message(), "Ждите! Идет выборка...");
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // The wait window is expected to have no close button.
        EXPECT_FALSE(wait.window()->windowFlags() & Qt::WindowCloseButtonHint);
        wait.setMessage("Ждите! Идет поиск...");
        EXPECT_EQ(wait.window()->message(), "Ждите! Идет поиск...");
        // setMessage changes the window title as well as the shown text.
        EXPECT_EQ(wait.window()->windowTitle(), "Ждите! Идет поиск...");
    }
    EXPECT_EQ(visibleWaits(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ProgressWindow, RangeStepsAndStaysOnTop)
{
    TFProgress progress("Идет построение отчета ...");
    EXPECT_EQ(progress.windowTitle(), "Идет построение отчета ...");
    // The default range is 0 to 100.
    EXPECT_EQ(progress.maximum(), 100);
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    progress.showNow();
    EXPECT_TRUE(progress.isVisible());
    for (int i = 0; i < 30; ++i)
        progress.step();
    EXPECT_EQ(progress.value(), 30);
    EXPECT_EQ(progress.bar()->value(), 30);

    progress.setMaximum(3);
    // Setting a new maximum resets the value to 0.
    EXPECT_EQ(progress.value(), 0);
    for (int i = 0; i < 5; ++i)
        progress.step();
    // step stops at the maximum, so five steps with a maximum of 3 give 3.
    EXPECT_EQ(progress.value(), 3) << "steps past the end keep the bar full";

    // No rows to go through: a range of one step, not a busy indicator.
    progress.setMaximum(0);
    // A QProgressBar whose range is 0 to 0 shows a busy indicator, so a maximum of 0 is raised to
    // 1.
    EXPECT_EQ(progress.maximum(), 1);
}

// ---- Error list ----

TEST(ErrorListFile, PresetNameAndExtension)
{
    struct Preset {
        QString suggested, folder, firstLine, expected;
    };
    // An empty suggested name uses the first line plus ".txt" in the program folder, an absolute
    // suggestion is kept as it is, and a relative one is placed in the folder. In the last case
    // slashes and the colon are removed while the dots stay, so "Ошибки 01/02/2024: ../x" becomes
    // "Ошибки 01022024 ..x.txt".
    const Preset presets[] = {
        {"", "/opt/tabulon", "Ошибки загрузки", "/opt/tabulon/Ошибки загрузки.txt"},
        {"/home/u/Отчет.txt", "/opt/tabulon", "Ошибки", "/home/u/Отчет.txt"},
        {"Отчет.txt", "/opt/tabulon", "Ошибки", "/opt/tabulon/Отчет.txt"},
        // Characters that would point the name elsewhere are removed.
        {"", "/opt/tabulon", "Ошибки 01/02/2024: ../x", "/opt/tabulon/Ошибки 01022024 ..x.txt"},
    };
    for (const Preset &p : presets)
        EXPECT_EQ(errorListSavePath(p.suggested, p.folder, p.firstLine), p.expected) << p.firstLine.toStdString();

    // ".txt" is added only when the name has no suffix of its own. A trailing dot gets "txt" after
    // it, and a dot in a folder name, as in v1.2, does not count as a suffix.
    const std::pair<QString, QString> names[] = {
        {"/tmp/errors", "/tmp/errors.txt"},       {"/tmp/errors.txt", "/tmp/errors.txt"},
        {"/tmp/errors.log", "/tmp/errors.log"},   {"/tmp/errors.", "/tmp/errors.txt"},
        {"/tmp/v1.2/errors", "/tmp/v1.2/errors.txt"},
    };
    for (const auto &[typed, expected] : names)
        EXPECT_EQ(withTxtExtension(typed), expected) << typed.toStdString();
}

TEST(ErrorList, SaveWritesEveryLineAndCloses)
{
    ScriptedInteraction quiet;
    QTemporaryDir dir;
    TFErrList list(quiet);
    list.setProgramFolder(dir.path());
    list.addLine("Список ошибок");
    list.addLine("");
    list.addLine("Сотрудник с табельным номером <17> не найден в системе!");
    EXPECT_EQ(list.lines(), (QStringList{"Список ошибок", "", "Сотрудник с табельным номером <17> не найден в системе!"}));

    QString offered;
    list.setSaveAsker([&](QWidget *, const QString &preset) {
        offered = preset;
        // Returning a name without a suffix checks that the save adds ".txt" and writes
        // errors.txt.
        return dir.filePath("errors");   // typed without an extension
    });
    list.show();
    list.save();
    // The offered name comes from the first line, "Список ошибок", placed in the program folder.
    EXPECT_EQ(offered, QDir(dir.path()).filePath("Список ошибок.txt"));
    EXPECT_EQ(readText(dir.filePath("errors.txt")),
              "Список ошибок\n\nСотрудник с табельным номером <17> не найден в системе!\n");
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(list.result(), QDialog::Accepted);

    // An existing file is replaced; the caller's name is offered.
    TFErrList again(quiet);
    again.setLines({"Одна строка"});
    // A name set by the caller is offered instead of the one built from the first line.
    again.setSuggestedFileName(dir.filePath("errors.txt"));
    again.setSaveAsker([&](QWidget *, const QString &preset) {
        offered = preset;
        return preset;
    });
    again.save();
    EXPECT_EQ(offered, dir.filePath("errors.txt"));
    EXPECT_EQ(readText(dir.filePath("errors.txt")), "Одна строка\n");
}

TEST(ErrorList, EmptyCancelledAndFailedSaves)
{
    ScriptedInteraction quiet;
    QTemporaryDir dir;
    int asked = 0;
    // An empty name from the asker means the save dialog was cancelled.
    auto cancel = [&](QWidget *, const QString &) {
        ++asked;
        return QString();
    };

    // Empty list: nothing to save, the list closes without asking.
    TFErrList empty(quiet);
    empty.setSaveAsker(cancel);
    empty.show();
    empty.save();
    // With no lines the asker is never called at all.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(empty.isVisible());

    // Cancelled save dialog: nothing written, the list closes.
    TFErrList cancelled(quiet);
    cancelled.setProgramFolder(dir.path());
    cancelled.setLines({"Ошибки"});
    cancelled.setSaveAsker(cancel);
    cancelled.show();
    cancelled.save();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A file that cannot be written: said, and the list stays open with its lines.
    ScriptedInteraction said;
    TFErrList failing(said);
    failing.setLines({"Ошибки"});
    // The folders on this path do not exist, so the file cannot be created.
    failing.setSaveAsker([&](QWidget *, const QString &) { return dir.filePath("no/such/folder/errors.txt"); });
    failing.show();
    failing.save();
    ASSERT_EQ(said.messages.size(), 1u);
    EXPECT_EQ(said.messages[0].level, Interaction::Level::Error);
    EXPECT_TRUE(said.messages[0].text.contains("errors.txt"));
    EXPECT_TRUE(failing.isVisible());
}

TEST(ErrorList, SaveNeverWritesOverTheProgramsOpenDatabaseOrIni)
{
    test::ScratchDatabase base(db::Engine::SQLite);
    base.db().exec("create table T (X integer)");
    base.db().exec("insert into T values (17)");
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tabulon.INI"));
    ini.writeString("Раздел", "Ключ", "1");
    core::Session session;
    session.timesheet = &base.db();
    session.ini = &ini;
    const QString dbFile = base.db().filePath();
    const QString link = dir.filePath("errors.txt");
    // A symbolic link to the database file checks that the save refuses the file the link points
    // to, not only the database path itself.
    ASSERT_TRUE(QFile::link(dbFile, link));

    // The open database, the link to it and the settings file must each be refused with the same
    // message and left unchanged byte for byte.
    for (const QString &target : {dbFile, link, ini.path()}) {
        SCOPED_TRACE(target.toStdString());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        ScriptedInteraction said;
        TFErrList list(said, session);
        list.setLines({"Ошибки"});
        list.setSaveAsker([&](QWidget *, const QString &) { return target; });
        list.show();
        list.save();
        ASSERT_EQ(said.messages.size(), 1u);
        EXPECT_EQ(said.messages[0].text, "Не удалось записать файл \"" + target +
                                             "\": это файл открытой базы данных или файл настроек программы.");
        EXPECT_TRUE(list.isVisible());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // The database still answers with its row, so the refused saves did not damage it.
    EXPECT_EQ(db::Query(base.db(), "select X from T").scalar().toInt(), 17);
}

TEST(ErrorList, PrintsTheDocumentErrorListAndStaysOpen)
{
    ScriptedInteraction quiet;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("printed.pdf");
    TFErrList list(quiet);
    list.setLines({"Ошибка 1", "Ошибка 2"});
    QString docName;
    // The printer is sent to a PDF file, so printing can be checked without a real printer; the
    // asker also records the document name that the list set.
    list.setPrintAsker([&](QPrinter &printer, QWidget *) {
        docName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    activate(&list);
    QTest::keyClick(&list, Qt::Key_F4);
    EXPECT_EQ(docName, "Error list");
    EXPECT_GT(QFile(pdf).size(), 0);
    EXPECT_TRUE(list.isVisible());

    // A cancelled print dialog prints nothing.
    QFile::remove(pdf);
    list.setPrintAsker([](QPrinter &, QWidget *) { return false; });
    // print returns false when the print dialog is cancelled.
    EXPECT_FALSE(list.print());
    EXPECT_FALSE(QFile::exists(pdf));

    // F2 saves and closes; Esc closes.
    list.setProgramFolder(dir.path());
    list.setSaveAsker([](QWidget *, const QString &preset) { return preset; });
    QTest::keyClick(&list, Qt::Key_F2);
    EXPECT_FALSE(list.isVisible());
    // F2 uses the offered preset, built from the first line "Ошибка 1" in the program folder, and
    // closes the list.
    EXPECT_EQ(readText(dir.filePath("Ошибка 1.txt")), "Ошибка 1\nОшибка 2\n");

    TFErrList other(quiet);
    activate(&other);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

// ---- Employee-selection depth ----

TEST(DepthDialog, ReadsSetsAndCancels)
{
    ScriptedInteraction quiet;
    QTemporaryDir dir;
    const QString path = dir.filePath("Tabulon.INI");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The file is written directly before IniFile opens it, so the dialog reads a value it did
        // not store itself.
        f.write("[Графики]\nУровень вложенности=4\n");
    }
    IniFile ini(path);
    {
        TFDepth dlg(ini, quiet);
        EXPECT_EQ(dlg.windowTitle(), "Настройка выборки сотрудников");
        EXPECT_EQ(dlg.level(), 4);
        EXPECT_EQ(dlg.levelBox()->minimum(), 0);
        EXPECT_EQ(dlg.levelBox()->maximum(), 10);
        dlg.setLevel(0);
        dlg.reject();
        // The file on disk still holds 4 after the dialog was set to 0 and cancelled.
        EXPECT_EQ(IniFile(path).readInteger("Графики", "Уровень вложенности"), 4) << "Отмена writes nothing";
    }
    {
        TFDepth dlg(ini, quiet);
        dlg.show();
        dlg.setLevel(10);
        QPushButton *set = nullptr;
        for (QPushButton *b : dlg.findChildren<QPushButton *>())
            if (b->text() == "Установить")
                set = b;
        ASSERT_NE(set, nullptr);
        QTest::mouseClick(set, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(IniFile(path).readInteger("Графики", "Уровень вложенности"), 10);
    }
    {
        IniFile none(dir.filePath("other.INI"));
        // Without the key the level defaults to 1.
        EXPECT_EQ(TFDepth(none, quiet).level(), 1) << "default without the key";
    }
    {
        // The INI file cannot be written: said, and the dialog stays open.
        QFile blocker(dir.filePath("file"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // "file" is an ordinary file, so a path that uses it as a folder cannot be written.
        IniFile broken(dir.filePath("file/Tabulon.INI"));
        ScriptedInteraction said;
        TFDepth dlg(broken, said);
        dlg.show();
        dlg.setLevel(3);
        // Calling store directly must report the write error and keep the dialog open.
        dlg.store();
        ASSERT_EQ(said.messages.size(), 1u);
        EXPECT_EQ(said.messages[0].level, Interaction::Level::Error);
        EXPECT_TRUE(dlg.isVisible());
    }
}

// ---- Layout ----

// Every label and button of every dialog is at least as large as its text needs. With
// TABU_SCREENSHOTS set to a folder, each dialog is also saved there as a picture.
TEST(DialogLayout, NoClippedTexts)
{
    QTemporaryDir iniDir;
    IniFile ini(iniDir.filePath("Tabulon.INI"));
    ScriptedInteraction quiet;
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
    // Each dialog gets long, realistic texts so that the widths are tested under load.
    windows.emplace_back("find", std::make_unique<TFFind>("участок"));
    auto picker = std::make_unique<TFDepPicker>(enterprise(), quiet);
    picker->tree()->selectNode(picker->tree()->findCode(11));
    windows.emplace_back("deppicker", std::move(picker));
    windows.emplace_back("wait", std::make_unique<TFWait>("Ждите! Идет настройка профиля пользователя ..."));
    auto progress = std::make_unique<TFProgress>("Формируется табель для отдела \"Цех № 1\"...", 40);
    progress->setValue(17);
    windows.emplace_back("progress", std::move(progress));
    auto errors = std::make_unique<TFErrList>(quiet);
    errors->setLines({"Список сотрудников, в графиках которых возникли ошибки при переносе выходных",
                      "01.03.2024 - 04.03.2024", "", "Иванов Иван Иванович: нет графика на 04.03.2024",
                      "Петров Петр Петрович: нет графика на 04.03.2024"});
    windows.emplace_back("errlist", std::move(errors));
    windows.emplace_back("depth", std::make_unique<TFDepth>(ini, quiet));

    const QString shots = qEnvironmentVariable("TABU_SCREENSHOTS");
    for (auto &[name, w] : windows) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            const auto *label = qobject_cast<QLabel *>(child);
            if (!label && !qobject_cast<QAbstractButton *>(child))
                continue;
            // A word-wrapped label only needs enough height for its current width, so it is
            // checked with heightForWidth instead of sizeHint.
            if (label && label->wordWrap()) {
                EXPECT_GE(child->height(), label->heightForWidth(child->width()))
                    << name.toStdString() << ": " << label->text().toStdString();
                continue;
            }
            // Every other label and button must get at least its full size hint in both
            // directions.
            const QSize need = child->sizeHint();
            EXPECT_GE(child->width(), need.width()) << name.toStdString() << ": " << child->objectName().toStdString()
                                                    << (label ? label->text().toStdString() : std::string());
            EXPECT_GE(child->height(), need.height()) << name.toStdString();
        }
        // A picture is saved only when TABU_SCREENSHOTS names a folder.
        if (!shots.isEmpty())
            w->grab().save(QDir(shots).filePath(name + ".png"));
    }
}

// ---- Time and date fields ----

namespace {

// Gives a field the focus as the Tab key does and types into it.
void typeInto(QLineEdit *field, const QString &keys, Qt::FocusReason how = Qt::TabFocusReason)
{
    QWidget *window = field->window();
    activate(window);
    field->setFocus(how);
    // Processing events lets the field handle gaining focus before any key arrives.
    QApplication::processEvents();
    if (how == Qt::MouseFocusReason)
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 30, field->height() / 2));
    QTest::keyClicks(field, keys);
}

} // namespace

TEST(TimeFields, TypedDigitsFillTheSectionsAndIncompleteValuesAreRefused)
{
    struct Case {
        const char *start;
        const char *typed;
        Qt::FocusReason how;
        bool length;            // a window length (up to 24:00) rather than a time of day
        std::optional<int> minutes;
        const char *shown;
    };
    // '_' marks a position not yet typed, and such a value is refused. 25:00 and 12:60 are shown
    // as typed but give no value. With a 24-hour maximum, 24:00 is 1440 minutes, while 24:01 is
    // refused.
    const Case cases[] = {
        {"22:00", "2130", Qt::TabFocusReason, false, 21 * 60 + 30, "21:30"},
        {"22:00", "0730", Qt::MouseFocusReason, false, 7 * 60 + 30, "07:30"},   // a click selects it all too
        {"22:00", "213", Qt::TabFocusReason, false, std::nullopt, "21:3_"},     // incomplete
        {"00:00", "2500", Qt::TabFocusReason, false, std::nullopt, "25:00"},    // no such time
        {"00:00", "1260", Qt::TabFocusReason, false, std::nullopt, "12:60"},
        {"08:00", "2400", Qt::TabFocusReason, true, 24 * 60, "24:00"},         // a whole day
        {"08:00", "2401", Qt::TabFocusReason, true, std::nullopt, "24:01"},
    };
    for (const Case &c : cases) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        auto *field = new TimeField(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        if (c.length)
            field->setMaximum(Duration::hours(24));
        // The start value is parsed from fixed texts that are valid, so it is dereferenced without
        // a check.
        field->setValue(*Duration::parse(QString::fromLatin1(c.start)));
        typeInto(field, QString::fromLatin1(c.typed), c.how);
        const QString what = QStringLiteral("%1 + %2").arg(c.start, c.typed);
        EXPECT_EQ(field->shownText(), c.shown) << what.toStdString();
        // The value is compared in whole minutes, and an empty value counts as nullopt.
        EXPECT_EQ(field->value() ? std::optional<int>(int(field->value()->wholeMinutes())) : std::nullopt, c.minutes)
            << what.toStdString();
        // Refused visibly: marked once the field is left.
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The "unacceptable" property must be set exactly when the field holds no value, once
        // focus has moved to the other field.
        EXPECT_EQ(field->property("unacceptable").toBool(), !c.minutes.has_value()) << what.toStdString();
    }
}

TEST(TimeFields, DatesTypedInFullOrRefused)
{
    struct Case {
        const char *typed;
        bool optional;
        const char *date;       // "" when the field holds no date
        bool acceptable;
    };
    // "1212" fills only day and month, and 31.02 does not exist, so both leave no date and are
    // refused. An empty optional field is accepted, but a part-typed optional date is not.
    const Case cases[] = {
        {"31122024", false, "31.12.2024", true},
        {"1212", false, "", false},            // a month typed in part is no date at all
        {"31022024", false, "", false},        // no such day
        {"", true, "", true},                  // an optional field may stay empty
        {"0103", true, "", false},
    };
    for (const Case &c : cases) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new DateField(&window, c.optional);
        layout->addWidget(field);
        field->setDate(QDate(2024, 5, 20));
        activate(&window);
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // An empty typed text means the field is cleared with Delete instead of being typed into.
        if (*c.typed)
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(field, Qt::Key_Delete);
        EXPECT_EQ(field->dateText(), c.date) << c.typed;
        EXPECT_EQ(field->isAcceptable(), c.acceptable) << c.typed;
    }
}
