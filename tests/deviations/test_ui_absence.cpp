// The absence windows offscreen with a scripted Interaction: the register edits in place
// through the service (checks and protocol records), the read-only register without the
// right, the employee search of the browser, the per-employee window, the exception-type
// directory with its mapping page, the help pages and the main menu.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/deptree.h"
#include "core/ui/helpviewer.h"
#include "core/ui/tfmain.h"
#include "deviations/absence.h"
#include "deviations/ui/absencepane.h"
#include "deviations/ui/absencetypeswindow.h"
#include "deviations/ui/absencewindow.h"
#include "deviations/ui/browser.h"
#include "deviations/ui/windows.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Day first, then month; the year defaults to 2024, the current year of the program set-up.
Moment d(int day, int month, int year = 2024)
{
    return Moment::date(year, month, day);
}

// Shared set-up: an administrator session, the department tree built from the vorta database, and
// two absence types whose stored codes are kept for the tests.
struct Program {
    CoreProgram p{db::Engine::SQLite}; // today 14.03.2024; the interval February to April
    std::vector<core::DepartmentNode> tree;
    int vacation = 0, sick = 0;
    Program()
    {
        p.logInAsAdmin();
        tree = core::buildDepartmentTree(p.vorta.db(), true, {}, false);
        deviations::AbsenceTypeService types(p.session);
        // Passed with code 0; the code the save assigns is read from its result.
        vacation = types.save({0, "ОТ", "Ежегодный отпуск"}).code;
        sick = types.save({0, "Б", "Больничный лист"}).code;
    }
    // Reads the absence back through a new service and dereferences the result, so the code must
    // exist.
    deviations::Absence stored(int code) { return *deviations::AbsenceService(p.session).absence(code); }
    QStringList protocol()
    {
        // Events 15 and 16 are the absence protocol records. COMM is coalesced so that a record
        // without a comment still yields the trailing separator, and ordering by CODE keeps the
        // order of writing.
        db::Query q(p.tab.db(), "select EVENT_ || ' | ' || OBJ || ' | ' || coalesce(COMM, '') from TABU_TKEEPING "
                                "where COD_EVENT in (15, 16) order by CODE");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.text(0);
        return out;
    }
};

QModelIndex cell(AbsencePane *pane, int row, int column)
{
    return pane->model()->index(row, column);
}

} // namespace

TEST(AbsenceWindows, TheRegisterEditsInPlaceThroughTheService)
{
    Program g;
    deviations::Absence a;
    a.userId = 1;
    a.type = g.vacation;
    a.start = d(25, 2);
    a.end = d(5, 3);
    // Saved through the service before the window opens, so the first protocol record is this
    // entry.
    const int existing = deviations::AbsenceService(g.p.session).save(a).code;

    ScriptedInteraction ui;
    TFAbsence w(g.p.session, g.tree, ui);
    // 129 is the help context that the help test looks up in the help folder and index.
    EXPECT_EQ(w.property("helpContext").toInt(), 129);
    DepEmployeeBrowser *b = w.browser();
    // The default view interval runs from February to April 2024, around today's 14 March.
    EXPECT_EQ(b->interval(), (deviations::ViewInterval{2024, 2, 2024, 4}));
    ASSERT_TRUE(b->selectDepartment(14)); // depth 1: with department 15 below it
    EXPECT_EQ(b->employeeTitle()->text(), "  Сотрудники (1 чел)");
    EXPECT_EQ(b->detailsHeader()->text(), "Яковлев Иван");
    EXPECT_EQ(b->statusLabel()->text(), "  Подразделение: Участок 1");
    AbsencePane *pane = w.pane();
    ASSERT_EQ(pane->model()->rowCount(), 1);
    EXPECT_EQ(pane->model()->data(cell(pane, 0, AbsenceModel::TypeColumn), Qt::DisplayRole), "Ежегодный отпуск");

    // An end before the start, typed into the grid, is saved as the start with its record.
    ASSERT_TRUE(pane->model()->setData(cell(pane, 0, AbsenceModel::EndColumn), "01.02.2024"));
    EXPECT_TRUE(pane->saveAction()->isEnabled());
    ASSERT_TRUE(pane->post());
    EXPECT_EQ(g.stored(existing).end, std::optional<Moment>(d(25, 2)));
    // An unreadable date is refused in the cell and changes nothing.
    EXPECT_FALSE(pane->model()->setData(cell(pane, 0, AbsenceModel::StartColumn), "32.13.2024"));
    EXPECT_EQ(ui.texts(), QStringList{"'32.13.2024' - неверная дата"});
    EXPECT_FALSE(pane->hasPending());

    // A new absence starts today and takes the first type; the end may stay empty.
    w.addCommand()->trigger();
    ASSERT_EQ(pane->model()->rowCount(), 2);
    ASSERT_TRUE(pane->model()->setData(cell(pane, 1, AbsenceModel::TypeColumn), g.sick));
    ASSERT_TRUE(pane->model()->setData(cell(pane, 1, AbsenceModel::CommentColumn), "справка"));
    ASSERT_TRUE(pane->post());
    // Listed from 14 March on, only the new absence falls in range.
    const auto list = deviations::AbsenceService(g.p.session).ofEmployee(1, d(14, 3), d(1, 1, 2030));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].start, d(14, 3));
    EXPECT_FALSE(list[0].end);
    EXPECT_EQ(list[0].type, g.sick);
    EXPECT_EQ(pane->view()->currentIndex().row(), 1) << "the saved row stays current";

    // Deleting asks first; No keeps the row.
    pane->view()->setCurrentIndex(cell(pane, 0, 0));
    w.deleteCommand()->trigger();
    EXPECT_EQ(pane->model()->rowCount(), 2);
    ui.confirmAnswers = {true};
    w.deleteCommand()->trigger();
    EXPECT_EQ(pane->model()->rowCount(), 1);
    EXPECT_FALSE(deviations::AbsenceService(g.p.session).absence(existing));

    // A pending edit at closing is asked about; No drops it.
    ASSERT_TRUE(pane->model()->setData(cell(pane, 0, AbsenceModel::CommentColumn), "не сохранять"));
    // The one scripted Yes was used by the delete, so the closing question comes out as No and the
    // stored comment stays "справка".
    w.reject();
    EXPECT_EQ(ui.questions.last(), "Сохранить изменения?");
    EXPECT_EQ(g.stored(list[0].code).comment, "справка");

    // Entry, change, entry and deletion, in the order written. The deletion record carries no type
    // name in its comment part.
    EXPECT_EQ(g.protocol(),
              (QStringList{
                  "Ввод отсутствия по ув.причине | Яковлев Иван: с 25.02.2024 по 05.03.2024 | Ежегодный отпуск",
                  "Изменение отсутствия по ув.причине | Яковлев Иван: с 25.02.2024 по 25.02.2024 | Ежегодный отпуск",
                  "Ввод отсутствия по ув.причине | Яковлев Иван: с 14.03.2024 по  | Больничный лист",
                  "Удаление отсутствия по ув.причине | Яковлев Иван: с 25.02.2024 по 25.02.2024 | ",
              }));
}

TEST(AbsenceWindows, WithoutRightBTheRegisterIsReadOnly)
{
    Program g;
    deviations::Absence a;
    a.userId = 1;
    a.type = g.vacation;
    a.start = d(1, 3);
    deviations::AbsenceService(g.p.session).save(a);
    // "A" lacks "B", so the register opens read-only.
    g.p.session.keeper.rights = "A";
    ScriptedInteraction ui;
    TFAbsence w(g.p.session, g.tree, ui);
    w.browser()->selectDepartment(15);
    AbsencePane *pane = w.pane();
    ASSERT_EQ(pane->model()->rowCount(), 1);
    EXPECT_FALSE(w.addCommand()->isEnabled());
    EXPECT_FALSE(w.deleteCommand()->isEnabled());
    EXPECT_FALSE(pane->saveAction()->isEnabled());
    // Column 1 is not editable and setData is refused, so nothing becomes pending.
    EXPECT_FALSE(pane->model()->flags(cell(pane, 0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(pane->model()->setData(cell(pane, 0, AbsenceModel::EndColumn), "02.03.2024"));
    // Adding is ignored silently: no new row and no message.
    pane->addAbsence();
    EXPECT_EQ(pane->model()->rowCount(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(AbsenceWindows, TheBrowserFindsAnEmployeeInTheInterval)
{
    Program g;
    ScriptedInteraction ui;
    TFAbsence w(g.p.session, g.tree, ui);
    DepEmployeeBrowser *b = w.browser();
    // Within February to April, department 19 has nobody.
    b->selectDepartment(19);
    EXPECT_TRUE(b->employees().empty()) << "employee 2 left in January";

    // True as the first field searches by tab number; false with 2 searches by user id. A found
    // employee moves the browser to his department.
    b->findEmployee(EmployeeQuery{true, 0, "101"});
    EXPECT_EQ(b->currentDepartment(), 15);
    ASSERT_TRUE(b->currentEmployee());
    EXPECT_EQ(b->currentEmployee()->userId, 1);
    EXPECT_TRUE(ui.messages.empty());

    b->findEmployee(EmployeeQuery{true, 0, "555"});
    b->findEmployee(EmployeeQuery{false, 2, {}});
    // Both failures are reported through the interaction. The search by user id gives
    // kNotInAnyDepartment because employee 2 has no department in the February to April interval.
    EXPECT_EQ(ui.texts(), (QStringList{"Сотрудник с таб.№ 555 не найден!", deviations::kNotInAnyDepartment}));
    EXPECT_EQ(b->currentDepartment(), 15) << "a failed search moves nothing";

    // A wider interval lists employee 2 again, and the search finds him.
    b->setInterval(deviations::ViewInterval{2024, 1, 2024, 3});
    ui.messages.clear();
    b->findEmployee(EmployeeQuery{false, 2, {}});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(b->currentDepartment(), 19);
    EXPECT_EQ(b->currentEmployee()->userId, 2);
    // The absence pane follows the browser's current employee.
    EXPECT_EQ(w.pane()->userId(), 2);
}

TEST(AbsenceWindows, ThePerEmployeeWindowShowsTheDayAndTellsItsOpener)
{
    Program g;
    deviations::Absence a;
    a.userId = 1;
    a.type = g.vacation;
    // Two absences: 1 to 10 March, and an open one from 11 March.
    a.start = d(1, 3);
    a.end = d(10, 3);
    deviations::AbsenceService(g.p.session).save(a);
    a.start = d(11, 3);
    a.end = std::nullopt;
    deviations::AbsenceService(g.p.session).save(a);

    ScriptedInteraction ui;
    // Opened for 12 March, the window lists only the absence in force that day, the open one from
    // 11 March.
    TFAbsenceEmployee w(g.p.session, 1, "Яковлев Иван", d(12, 3), ui);
    EXPECT_EQ(w.windowTitle(), "Отсутствия по уважительным причинам сотрудника Яковлев Иван");
    ASSERT_EQ(w.pane()->model()->rowCount(), 1);
    EXPECT_EQ(w.pane()->model()->data(cell(w.pane(), 0, AbsenceModel::StartColumn), Qt::DisplayRole), "11.03.2024");
    EXPECT_FALSE(w.changed());
    // The new row starts on the window's day, 12 March, not on today, 14 March.
    w.pane()->addAbsence();
    EXPECT_EQ(w.pane()->model()->data(cell(w.pane(), 1, AbsenceModel::StartColumn), Qt::DisplayRole), "12.03.2024");
    ui.confirmAnswers = {true}; // "Сохранить изменения?" at closing
    w.reject();
    // changed() reports the save to whoever opened the window; two absences are now in force on 12
    // March.
    EXPECT_TRUE(w.changed());
    EXPECT_EQ(deviations::AbsenceService(g.p.session).inForce(1, d(12, 3)).size(), 2u);
}

TEST(AbsenceWindows, TypeDirectoryAndReportMapping)
{
    Program g;
    db::Database &t = g.p.tab.db();
    // RETURNING gives the new code as a scalar. The report and its column are what the mapping
    // page offers.
    const int rep = int(
        db::Query(t, "insert into TAB_REP (NAIM_K, COL_TABS) values ('ТАБЕЛЬ П5', 'ColP5') returning CODE")
            .scalar()
            .toLongLong());
    const int col = int(
        db::Query(t, "insert into TAB_REP_COL (COD_TR, NUMCOL, TTL_COL) values (:r, 1, 'Отпуска') returning CODE")
            .bind(":r", rep)
            .scalar()
            .toLongLong());
    ScriptedInteraction ui;
    TFTipeAbs w(g.p.session, ui);
    EXPECT_EQ(w.property("helpContext").toInt(), 123);
    AbsenceTypeModel *m = w.typeModel();
    // The two types saved by Program.
    ASSERT_EQ(m->rowCount(), 2);
    w.addType();
    ASSERT_EQ(m->rowCount(), 3);
    // A new row starts with InRep checked and WTime unchecked.
    EXPECT_EQ(m->data(m->index(2, AbsenceTypeModel::InRep), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(2, AbsenceTypeModel::WTime), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Without a short name the row stays pending with the service's message.
    ASSERT_TRUE(m->setData(m->index(2, AbsenceTypeModel::FullName), "Командировка"));
    // Posting without a short name fails with the service's message, and the row stays in the
    // model.
    EXPECT_FALSE(w.post());
    EXPECT_EQ(ui.texts(), QStringList{"Укажите краткое наименование!"});
    ASSERT_TRUE(m->setData(m->index(2, AbsenceTypeModel::ShortName), "К"));
    ASSERT_TRUE(m->setData(m->index(2, AbsenceTypeModel::WDay), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(w.post());
    const auto stored = deviations::AbsenceTypeService(g.p.session).types();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_GT(stored[2].code, 0);
    // After a successful post the row is reloaded and carries the code the database gave it.
    EXPECT_EQ(m->rows()[2].code, stored[2].code) << "reloaded with its code";
    EXPECT_TRUE(stored[2].wDay);

    // Page 1 is the mapping page. Its column 1 belongs to the only report and is titled after it.
    w.pages()->setCurrentIndex(1);
    AbsenceMappingModel *mm = w.mappingModel();
    ASSERT_EQ(mm->columnCount(), 2);
    EXPECT_EQ(mm->headerData(1, Qt::Horizontal, Qt::DisplayRole), "Итоговая колонка отчета ТАБЕЛЬ П5");
    // The stored value is the column's code, and the cell shows the column's title.
    ASSERT_TRUE(mm->setData(mm->index(0, 1), col));
    EXPECT_EQ(mm->data(mm->index(0, 1), Qt::DisplayRole), "Отпуска");
    EXPECT_EQ(deviations::AbsenceTypeService(g.p.session).mappingRows(mm->mappings())[0].values[0], col);

    // Without "X" both pages are read-only.
    g.p.session.keeper.rights = "AB";
    TFTipeAbs r(g.p.session, ui);
    EXPECT_FALSE(r.addAction_()->isEnabled());
    EXPECT_FALSE(r.typeModel()->setData(r.typeModel()->index(0, 0), "Х"));
    EXPECT_FALSE(r.mappingModel()->setData(r.mappingModel()->index(0, 1), 0));
}

TEST(AbsenceWindows, HelpPagesAndTheMainMenu)
{
    Program g;
    // Registers the windows before the main menu is built.
    registerDeviationsWindows();
    ScriptedInteraction ui;
    TFAbsence a(g.p.session, g.tree, ui);
    TFTipeAbs t(g.p.session, ui);
    // The help folder lies two levels above the test sources.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // Each window's help context must have its own page and a link in index.html.
    for (QWidget *x : std::initializer_list<QWidget *>{&a, &t}) {
        const int context = HelpKey::contextOf(x);
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty()) << context;
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context))) << context;
    }
    TFMain main(g.p.session, ui);
    // As administrator both commands are enabled. With rights "U" alone, setRights disables the
    // absence register.
    main.setRights();
    EXPECT_TRUE(main.action(core::Cmd::Absences)->isEnabled());
    EXPECT_TRUE(main.action(core::Cmd::ExceptionTypes)->isEnabled());
    g.p.session.keeper.rights = "U";
    main.setRights();
    EXPECT_FALSE(main.action(core::Cmd::Absences)->isEnabled());
}
