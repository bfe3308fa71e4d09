// The schedule blank dialogs offscreen with a scripted Interaction: the checks of
// "Параметры графика" and what it remembers, the two commands run from the employee
// schedules window (shown by right "3"), the load protocol, and the help page.
#include "../core/corefixture.h"

#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/help.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "schedules/blanks.h"
#include "schedules/ui/blankswindows.h"
#include "schedules/ui/employeeschedulewindow.h"
#include "schedules/ui/windows.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// SQLite-only program seeded with template 1 and its shift 5 of period 1. It also has an output
// folder "blanks" made under the program's directory.
struct Program : CoreProgram {
    Program() : CoreProgram(db::Engine::SQLite)
    {
        as(QStringLiteral("ALL"));
        db::Query(tab.db(), "insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')").exec();
        db::Query(tab.db(), "insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (5, 1, 'Дневная', 1, 1, 1)").exec();
        folder = dir.filePath("blanks");
        QDir().mkpath(folder);
    }
    // The timekeeper is always code 2; only the rights change between steps.
    void as(const QString &rights) { session.keeper = core::Timekeeper{2, "tk", "Табельщик", rights, "ALL", "ALL"}; }
    std::vector<core::DepartmentNode> tree() { return core::buildDepartmentTree(vorta.db(), true, {}, false); }
    QString folder;
};

// Matches the exact caption and returns nullptr when no button has it, which the tests use to
// check that a command is not offered.
QPushButton *button(QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST(BlankDialogs, ParametersShowEveryFailedCheckAndRememberTheChoices)
{
    Program p;
    // The remembered list: numbers that are departments of the timekeeper, in order, once.
    p.ini.writeString(schedules::kBlanksIniSection, schedules::kBlanksDepartmentsKey, "19,x,999,14,19");
    ScriptedInteraction ui;
    TFGraphParams d(p.session, p.tree(), ui);
    ASSERT_EQ(d.list()->count(), 2);
    EXPECT_EQ(d.list()->item(0)->text(), "Участок 2");
    EXPECT_EQ(d.list()->item(1)->text(), "Участок 1");
    EXPECT_EQ(d.scope(), TFGraphParams::Scope::All);
    EXPECT_EQ(d.request().month, Moment::date(2024, 3, 1)); // the clock's month

    // "Для подразделения" without a department and no folder: both said, the dialog stays.
    d.setScope(TFGraphParams::Scope::One);
    // Both failed checks are reported from one accept, and the dialog does not close.
    d.accept();
    EXPECT_EQ(ui.texts(), (QStringList{"Выберите подразделение!", "Укажите путь к выходным файлам!"}));
    EXPECT_NE(d.result(), QDialog::Accepted);

    // An emptied list.
    d.setScope(TFGraphParams::Scope::Listed);
    d.list()->setCurrentRow(0);
    d.removeSelectedFromList();
    d.list()->setCurrentRow(0);
    d.removeSelectedFromList();
    // The old messages are cleared so only this accept's messages are compared.
    ui.messages.clear();
    d.accept();
    EXPECT_EQ(ui.texts(), (QStringList{"Укажите подразделения!", "Укажите путь к выходным файлам!"}));

    // The tree's department joins the list once and ticks the option.
    d.setScope(TFGraphParams::Scope::All);
    d.tree()->selectNode(d.tree()->findCode(15));
    d.addSelectedFromTree();
    // The second add of the same department is ignored.
    d.addSelectedFromTree();
    EXPECT_EQ(d.listedDepartments(), std::vector<int>{15});
    EXPECT_EQ(d.scope(), TFGraphParams::Scope::Listed);
    d.setFolder(p.folder);
    d.setMonth(2, 2024);
    ui.messages.clear();
    // A valid accept writes the folder and the department list ("15") to the ini file.
    d.accept();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.request().departments, std::vector<int>{15});
    EXPECT_EQ(d.request().month, Moment::date(2024, 2, 1));
    EXPECT_EQ(p.ini.readString(schedules::kBlanksIniSection, schedules::kBlanksFolderKey), p.folder);
    EXPECT_EQ(p.ini.readString(schedules::kBlanksIniSection, schedules::kBlanksDepartmentsKey), "15");

    // Picking a department ticks "Для подразделения".
    EXPECT_TRUE(d.pickDepartment(19));
    EXPECT_EQ(d.scope(), TFGraphParams::Scope::One);
    // 999 is not in the tree, so picking it fails.
    EXPECT_FALSE(d.pickDepartment(999));
}

TEST(BlankDialogs, TheWindowsCommandsWriteAndLoadABlank)
{
    registerBlankWindows();
    Program p;
    ScriptedInteraction ui;
    {
        // Without right "3" the window offers neither command.
        p.as("GE");
        TFGraphs w(p.session, p.tree(), ui);
        EXPECT_EQ(button(w, kCreateBlanksCaption), nullptr);
        EXPECT_EQ(button(w, kLoadBlanksCaption), nullptr);
        p.as("GE3");
        TFGraphs w3(p.session, p.tree(), ui);
        EXPECT_NE(button(w3, kCreateBlanksCaption), nullptr);
        EXPECT_NE(button(w3, kLoadBlanksCaption), nullptr);
    }

    BlankCommandHooks hooks;
    // Stands in for running the modal dialog. It fills in the parameters (department 15 and the
    // folder) or the load folder, then accepts and reports whether the dialog accepted.
    hooks.runDialog = [&](QDialog &d) {
        if (auto *params = qobject_cast<TFGraphParams *>(&d)) {
            EXPECT_TRUE(params->pickDepartment(15));
            params->setFolder(p.folder);
        } else if (auto *load = qobject_cast<TFGraphLoad *>(&d)) {
            // The folder is given in quotes; the load still finds the files, and the quoted text
            // is what gets remembered.
            load->setFolder(QStringLiteral("\"") + p.folder + QStringLiteral("\""));
        }
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    QStringList shownLog;
    // Captures the load log instead of showing a window.
    hooks.showLog = [&](const QStringList &lines, QWidget *) { shownLog = lines; };

    const auto written = createScheduleBlanks(p.session, ui, nullptr, hooks);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->files.size(), 1);
    EXPECT_TRUE(ui.texts().last().startsWith("Создано заготовок графиков: 1"));

    // Яковлев (15) works 08:00-16:00 on 1 March.
    xlsx::Workbook book = xlsx::readWorkbook(written->files[0]);
    book.sheet(1).set("E7", "8:00");
    book.sheet(1).set("F7", "8:00");
    OutputFileOptions overwrite;
    overwrite.replace = true;
    // replace is needed because the blank being overwritten already exists.
    xlsx::writeWorkbook(book, written->files[0], overwrite);

    // A timekeeper without "E" is refused before anything is asked.
    p.as("G3");
    ui.messages.clear();
    EXPECT_FALSE(loadScheduleBlanks(p.session, ui, nullptr, hooks));
    EXPECT_EQ(ui.texts(), QStringList{schedules::kNoScheduleEditRight});

    p.as("E3");
    // Loading with "E" and "3" stores the edited day; the second log line reports the file as
    // processed.
    const auto loaded = loadScheduleBlanks(p.session, ui, nullptr, hooks);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->loaded, 1);
    EXPECT_EQ(shownLog.value(1), " Обработан.");
    schedules::EmployeeScheduleService svc(p.session);
    const auto h = svc.headerOf(1, Moment::date(2024, 3, 1));
    ASSERT_TRUE(h);
    const auto days = svc.days(h->code);
    // March 2024 has 31 days, and all of them are stored even though only the first was filled.
    ASSERT_EQ(days.size(), 31u);
    EXPECT_EQ(days[0].start, Moment::dateTime(2024, 3, 1, 8, 0));
    EXPECT_EQ(days[0].end, Moment::dateTime(2024, 3, 1, 16, 0));
    EXPECT_EQ(p.ini.readString(schedules::kBlanksIniSection, schedules::kBlanksLoadFolderKey),
              QStringLiteral("\"") + p.folder + QStringLiteral("\""));

    // "Обработать" without a folder says so and stays open.
    TFGraphLoad d(p.session, ui);
    d.setFolder(QString());
    ui.messages.clear();
    // An empty folder is refused with its message, and the dialog stays open.
    d.accept();
    EXPECT_EQ(ui.texts(), QStringList{"Укажите путь к файлам с графиками!"});
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST(BlankDialogs, BothDialogsHaveTheirHelpPage)
{
    Program p;
    ScriptedInteraction ui;
    // The help folder is read from the source tree, relative to this test's directory.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    TFGraphParams params(p.session, p.tree(), ui);
    TFGraphLoad load(p.session, ui);
    for (QWidget *w : {static_cast<QWidget *>(&params), static_cast<QWidget *>(&load)}) {
        const int context = HelpKey::contextOf(w);
        // Both dialogs share help context 159. A page exists for it, and the help index links to
        // "159.html".
        EXPECT_EQ(context, 159);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty());
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context)));
    }
}

} // namespace
