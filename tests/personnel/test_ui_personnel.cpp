// The personnel windows on the demo enterprise: the directory lists, filters and searches,
// the dialogs keep their input checks, the history window dismisses, and a timekeeper who
// may only view gets no editing commands.
#include "../core/corefixture.h"

#include "access/procedures.h"
#include "base/interaction.h"
#include "core/help.h"
#include "core/ui/windowregistry.h"
#include "demo/demo.h"
#include "demo/demo_personnel.h"
#include "personnel/ui/history.h"
#include "personnel/ui/personnelwindow.h"
#include "personnel/ui/windows.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using personnel::Filter;
using personnel::Selection;

namespace {

// Each test gets a fresh SQLite program whose data is replaced by a demo enterprise of 120
// employees, generated for the program clock's today. It is then mirrored into the personnel
// database that the windows read. The keeper has ALL rights, and parameters are read after the
// demo is written so they match it.
class PersonnelWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        p_ = std::make_unique<test::CoreProgram>(db::Engine::SQLite);
        // The demo enterprise in place of the fixture's small one.
        demo::Options o;
        o.employees = 120;
        o.today = p_->clock.today();
        o.replace = true;
        demo::generate(p_->vorta.db(), o);
        // The demo's seed is passed again so the personnel copy matches the generated employees.
        demo::mirrorPersonnel(p_->vorta.db(), p_->tab.db(), o.seed);
        core::Session &s = p_->session;
        s.keeper = core::Timekeeper{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
        s.params = core::readParameters(p_->tab.db());
        // The trailing slash lets report file names be appended directly to the folder.
        s.reportFolder = p_->dir.path() + '/';
    }

    // Runs a single-value query on the personnel database.
    long long count(const QString &sql) { return db::Query(p_->tab.db(), sql).scalar().toLongLong(); }

    std::unique_ptr<test::CoreProgram> p_;
    ScriptedInteraction ui_;
};

} // namespace

TEST_F(PersonnelWindows, TheMainMenuOpensTheDirectory)
{
    registerPersonnelWindows();
    EXPECT_NE(registeredWindow(core::Cmd::Employees), nullptr);
}

TEST_F(PersonnelWindows, DirectoryListsFiltersSearchesAndMakesTheList)
{
    TFState w(p_->session, ui_);
    EXPECT_EQ(w.model()->rowCount(), 0) << "nothing before a filter";
    w.cancelFilter();
    const long long positive = count("select count(*) from TABU_PERSONNEL where CLI_KIND > 0");
    ASSERT_GT(positive, 50);
    // cancelFilter loads every row with CLI_KIND > 0, and the count label shows that number. The
    // 50-row floor above guards against an almost empty demo.
    EXPECT_EQ(w.model()->rowCount(), positive);
    EXPECT_EQ(w.countLabel()->text(), QStringLiteral("Выбрано %1 чел.").arg(positive));
    // The header keeps the hyphen and space from a wrapped caption, so it is compared exactly.
    EXPECT_EQ(w.model()->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), "Работа за пери- метром");

    w.applyFilter(Filter{Filter::Mode::None, 0, true, 0, Selection::Dismissed});
    // Selection::Dismissed must yield exactly the rows with CLI_KIND = 4.
    EXPECT_EQ(w.model()->rowCount(), count("select count(*) from TABU_PERSONNEL where CLI_KIND = 4"));

    // Quick search moves to the first surname with the typed beginning, in any case.
    w.cancelFilter();
    // The middle row is picked as a target, and its first three letters are typed in lower case.
    // The landing row need only share that prefix, since an earlier surname may start the same
    // way.
    const personnel::Employee target = w.model()->rows()[size_t(w.model()->rowCount() / 2)];
    w.quickField()->setText(target.fName.left(3).toLower());
    ASSERT_GE(w.currentRow(), 0);
    EXPECT_TRUE(w.model()->rows()[size_t(w.currentRow())].fName.startsWith(target.fName.left(3)));

    // The list goes into the report folder.
    const QString path = w.makeList();
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    // makeList must place its file under the report folder.
    EXPECT_TRUE(path.startsWith(p_->dir.path()));
}

TEST_F(PersonnelWindows, DialogsKeepTheirInputChecks)
{
    TFFindSt find(ui_, {{1, "Дирекция"}});
    // An empty tab number refuses the search and records "Укажите фамилию!".
    find.findButton()->click();
    EXPECT_EQ(find.result(), QDialog::Rejected);
    find.tabNumber()->setText("001");
    // setText does not emit textEdited, so the signal is sent by hand as typing would send it.
    emit find.tabNumber()->textEdited("001");
    find.findButton()->click();
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(find.mode(), personnel::SearchMode::TabNumber);

    TFFiltrSt filter(p_->session, ui_, {{1, "Дирекция"}}, {});
    filter.byDepartment()->setChecked(true);
    // Choosing "by department" with no department picked is refused with "Выберите
    // подразделение!".
    filter.setButton()->click();
    EXPECT_EQ(filter.result(), QDialog::Rejected);
    // Combo index 1 yields department code 1.
    filter.department()->setCurrentIndex(1);
    // Button id 1 of the selection group maps to Selection::Dismissed.
    filter.selection()->button(1)->setChecked(true);
    const Filter f = filter.filter();
    EXPECT_EQ(f.mode, Filter::Mode::Department);
    EXPECT_EQ(f.department, 1);
    EXPECT_TRUE(f.subtree);
    EXPECT_EQ(f.select, Selection::Dismissed);
    filter.reject();
    // The choice of whom to list is remembered for the next opening.
    TFFiltrSt again(p_->session, ui_, {}, {});
    // The choice survives reject(), since a new dialog opens with id 1 checked.
    EXPECT_EQ(again.selection()->checkedId(), 1);

    const personnel::Employee e = *personnel::PersonnelDirectory(p_->session).employee(1);
    personnel::PersonnelDirectory dir(p_->session);
    TFEdSotr ed(dir, ui_, e);
    // An index of -1 clears the sex, so save is refused with "Укажите пол сотрудника!".
    ed.sex()->setCurrentIndex(-1);
    ed.save();
    EXPECT_EQ(ed.result(), QDialog::Rejected);

    // The three texts in this order show that each refusal gave one message and nothing else was
    // said.
    EXPECT_EQ(ui_.texts(), (QStringList{"Укажите фамилию!", "Выберите подразделение!", "Укажите пол сотрудника!"}));
}

TEST_F(PersonnelWindows, HistoryWindowDismisses)
{
    personnel::PersonnelDirectory dir(p_->session);
    const auto working = dir.load(Filter{Filter::Mode::None, 0, true, 0, Selection::Working});
    ASSERT_FALSE(working.empty());
    const personnel::Employee e = working.front();
    access::SqlProcedures procs(p_->vorta.db());
    TFHistory h(p_->session, ui_, procs, e);
    ASSERT_GT(h.grid()->rowCount(), 0);
    // The history opens with its last row current.
    EXPECT_EQ(h.grid()->currentRow(), h.grid()->rowCount() - 1) << "the last row is current";

    // Dismissing appends a row with kReasonDismissal and sets the employee's type to the
    // directory's dismissed type.
    h.dismiss(p_->clock.today());
    EXPECT_TRUE(h.changed());
    EXPECT_EQ(h.rows().back().reason, personnel::kReasonDismissal);
    EXPECT_EQ(dir.employee(e.userId)->userType, dir.dismissedType());
    h.reject();
    // Closing after a dismissal must ask no question. The joined questions are printed if it does.
    EXPECT_TRUE(ui_.questions.isEmpty()) << ui_.questions.join(" | ").toStdString();
}

TEST_F(PersonnelWindows, ViewingOnlyGivesNoEditingCommands)
{
    // With only the "V" right, the directory loads but no editing command is enabled.
    p_->session.keeper.rights = "V";
    TFState w(p_->session, ui_);
    w.cancelFilter();
    ASSERT_GT(w.model()->rowCount(), 0);
    // Buttons are matched by caption, so the check only bites where that caption exists.
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        if (b->text() == "Редактировать данные") {
            EXPECT_FALSE(b->isEnabled());
        }
    }
    for (QAction *a : w.actions()) {
        if (a->text().contains("VIP")) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    access::SqlProcedures procs(p_->vorta.db());
    TFHistory h(p_->session, ui_, procs, w.model()->rows().front());
    // The history window under the same rights must disable dismissal.
    EXPECT_FALSE(h.dismissButton()->isEnabled());
}

TEST_F(PersonnelWindows, EveryHelpContextHasItsPage)
{
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    personnel::PersonnelDirectory dir(p_->session);
    const personnel::Employee e = *dir.employee(1);
    access::SqlProcedures procs(p_->vorta.db());
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFState>(p_->session, ui_));
    windows.push_back(std::make_unique<TFFindSt>(ui_, QList<std::pair<int, QString>>{}));
    windows.push_back(std::make_unique<TFFiltrSt>(p_->session, ui_, QList<std::pair<int, QString>>{},
                                                  std::vector<personnel::Employee>{}));
    windows.push_back(std::make_unique<TFEdSotr>(dir, ui_, e));
    windows.push_back(std::make_unique<TFHistory>(p_->session, ui_, procs, e));
    windows.push_back(std::make_unique<TFFireDT>(ui_, p_->clock.today()));
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    for (const auto &w : windows) {
        const int context = w->property("helpContext").toInt();
        const char *name = w->metaObject()->className();
        // A context of 0 would mean no help key was set, so each window must carry a positive one.
        ASSERT_GT(context, 0) << name;
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << name;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << name;
    }
}
