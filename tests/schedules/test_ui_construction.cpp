// The construction windows: the checks of the target-and-period dialog, a month built,
// edited in the grid and saved through the window, the refusal of an incomplete month,
// a failed save that keeps the window and its days, and the work area emptied on closing.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/timefields.h"
#include "core/ui/windowregistry.h"
#include "schedules/ui/constructionwindow.h"
#include "schedules/ui/windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Gives a time of day as a Moment on the zero date, the form the shift day rows use.
Moment tod(int h, int m = 0)
{
    return Moment::onZeroDate(Duration::hm(h, m));
}

class ConstructionWindow : public ::testing::Test {
protected:
    // Template 1 has shift 11, which works 08:00–17:00 (9 hours) on days 1–5 of seven, and shift
    // 12, which works 14:00–22:00 on its single day. Employees 1 and 2 are placed in departments
    // 15 and 19.
    void SetUp() override
    {
        p_.logInAsAdmin();
        exec("insert into TABU_SHABL (CODE, NAIM_K, Continual) values (1, 'Пятидневка', '0')");
        exec("insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (11, 1, 'Дневная', 7, 1, 1)");
        exec("insert into TABU_SMENA (CODE, COD_SH, NAIM_K, PERIOD, TNight, TEven) values (12, 1, 'Вечерняя', 1, 1, 1)");
        // Days 6 and 7 of shift 11 get default Moments, which the construction shows as days off.
        for (int n = 1; n <= 7; ++n)
            day(11, n, n <= 5 ? tod(8) : Moment(), n <= 5 ? tod(17) : Moment(), n <= 5 ? tod(9) : Moment());
        day(12, 1, tod(14), tod(22), tod(8));
        exec("insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPARTMENT_ID)"
             " values (1, 'Яковлев', 'Иван', 'Петрович', 1, 15)");
        exec("insert into TABU_PERSONNEL (USER_ID, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPARTMENT_ID)"
             " values (2, 'Андреева', 'Марьяна', 'Олеговна', 1, 19)");
    }

    void exec(const char *sql) { db::Query(p_.tab.db(), QString::fromUtf8(sql)).exec(); }
    int count(const char *sql) { return db::Query(p_.tab.db(), QString::fromUtf8(sql)).scalar().toInt(); }
    void day(int shift, int npp, Moment s, Moment e, Moment all)
    {
        // The four breaks of every shift day are bound to Moment::zero().
        db::Query(p_.tab.db(), "insert into TABU_SH_FIELD (COD_SMEN, NPP, TIME_I, TIME_OUT, TIME_ALL, TIME_DIN1, TIME_DIN2,"
                               " TIME_DIN3, TIME_DIN4) values (:s, :n, :i, :o, :a, :z, :z, :z, :z)")
            .bind(":s", shift).bind(":n", npp).bind(":i", s).bind(":o", e).bind(":a", all).bind(":z", Moment::zero()).exec();
    }

    // The caption is taken from the service's defaultCaption, so the expected window title below
    // follows it.
    schedules::ConstructionSetup aprilFor(int user)
    {
        schedules::ConstructionSetup st;
        st.year = 2024;
        st.month = 4;
        st.target = {schedules::ConstructionTarget::Kind::Employee, user};
        st.caption = schedules::ConstructionService(p_.session, st).defaultCaption();
        return st;
    }

    static void choose(QComboBox *c, int code)
    {
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice; it is
        // emitted here so the window reacts as if the item had been picked.
        c->setCurrentIndex(c->findData(code));
        emit c->activated(c->currentIndex());
    }

    CoreProgram p_{db::Engine::SQLite};
};

// Collects the text of every column of row r; every cell must have an item.
QStringList rowTexts(QTableWidget *t, int r)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << t->item(r, c)->text();
    return out;
}

} // namespace

TEST_F(ConstructionWindow, TargetDialogChecksItsChoicesInOrder)
{
    ScriptedInteraction ui;
    TFNewGraph d(p_.session, ui);
    EXPECT_EQ(d.property("helpContext").toInt(), 116);
    // With no target chosen, the first next() is refused with an Error-level question of whom to
    // build for. Each option checked without its item then adds its own warning, in the order
    // checked.
    EXPECT_EQ(d.monthBox()->currentIndex(), 2); // the clock stands in March 2024
    EXPECT_EQ(d.monthYearBox()->value(), 2024);

    EXPECT_FALSE(d.next());
    d.employeeOption()->setChecked(true);
    EXPECT_FALSE(d.next());
    d.groupOption()->setChecked(true);
    EXPECT_FALSE(d.next());
    // Choosing a department item also checks the department option, so the next refusal comes from
    // the brigade option.
    choose(d.departmentBox(), 19);
    EXPECT_TRUE(d.departmentOption()->isChecked());
    d.brigadeOption()->setChecked(true);
    EXPECT_FALSE(d.next());
    EXPECT_EQ(ui.texts(), (QStringList{"Для кого будем строить график?", "Выберите сотрудника!", "Выберите группу!",
                                       "Выберите бригаду!"}));
    EXPECT_EQ(ui.messages.front().level, Interaction::Level::Error);
    EXPECT_EQ(ui.messages.back().level, Interaction::Level::Warning);

    // Choosing an employee selects his option and clears the department.
    d.nestedBox()->setChecked(true);
    choose(d.employeeBox(), 2);
    EXPECT_TRUE(d.employeeOption()->isChecked());
    EXPECT_EQ(d.departmentBox()->currentIndex(), -1);
    d.yearMode()->setChecked(true);
    // startMonthBox is zero-based: index 2 gives st.month 3, and the caption reads "начиная с
    // марта".
    d.startMonthBox()->setCurrentIndex(2);
    ASSERT_TRUE(d.next());
    EXPECT_FALSE(d.nestedBox()->isChecked());
    const auto &st = *d.setup();
    EXPECT_TRUE(st.yearMode);
    EXPECT_EQ(st.month, 3);
    EXPECT_EQ(st.target.id, 2);
    EXPECT_EQ(st.caption, "Построение рабочего графика на 2024г. начиная с марта.  Сотрудник: Андреева Марьяна Олеговна");

    // A whole department keeps its nested flag.
    choose(d.departmentBox(), 12);
    d.wholeDepartment()->setChecked(true);
    d.nestedBox()->setChecked(true);
    d.monthMode()->setChecked(true);
    ASSERT_TRUE(d.next());
    EXPECT_TRUE(d.setup()->target.nested);
    EXPECT_EQ(d.setup()->target.kind, schedules::ConstructionTarget::Kind::Department);
    EXPECT_EQ(d.setup()->caption, "Построение рабочего графика на Март 2024г.  Подразделение: Цех (включая вложенные)");
}

TEST_F(ConstructionWindow, AMonthIsBuiltEditedAndSaved)
{
    ScriptedInteraction ui;
    {
        TFGraph w(p_.session, ui, aprilFor(1));
        EXPECT_EQ(w.windowTitle(), "Построение рабочего графика на Апрель 2024г.  Сотрудник: Яковлев Иван Петрович");
        EXPECT_EQ(w.property("helpContext").toInt(), 116);
        // Nothing chosen yet: the fill is refused and the grid stays closed.
        w.create();
        EXPECT_EQ(ui.texts(), QStringList{"Выберите шаблон!"});
        EXPECT_EQ(w.grid()->rowCount(), 0);

        choose(w.templateBox(), 1);
        // Choosing the template fills the shift box in name order, so "Вечерняя" comes first and
        // is selected, and both shifts enter the rotation list.
        EXPECT_EQ(w.shiftBox()->currentText(), "Вечерняя"); // shifts in name order, the first chosen
        EXPECT_EQ(w.rotationList()->count(), 2);
        choose(w.shiftBox(), 11);
        w.create();
        // April 2024 has 30 days, one row each. The columns are date, start, end, the four breaks,
        // length and shift.
        ASSERT_EQ(w.grid()->rowCount(), 30);
        EXPECT_EQ(rowTexts(w.grid(), 0),
                  (QStringList{"01.04.2024 (Пн)", "08:00", "17:00", "00:00", "00:00", "00:00", "00:00", "09:00", "Дневная"}));
        // Row 5 is Saturday 6 April, day 6 of shift 11 with no times, so it shows the weekend
        // code, or "В" when that code is empty.
        EXPECT_EQ(w.grid()->item(5, TFGraph::ColShift)->text(), p_.session.params.weekendCode.isEmpty()
                                                                   ? QStringLiteral("В")
                                                                   : p_.session.params.weekendCode);

        // A time typed into the grid is stored against the row's own date.
        w.grid()->item(2, TFGraph::ColEnd)->setText("07:30");
        EXPECT_EQ(w.grid()->item(2, TFGraph::ColLength)->text(), "23:30");
        // Copy the night-ending day onto Saturday, and multiply Monday onto two days.
        w.grid()->setCurrentCell(2, 0);
        w.copyRow();
        w.grid()->setCurrentCell(5, 0);
        w.pasteRow();
        EXPECT_EQ(rowTexts(w.grid(), 5)[TFGraph::ColEnd], "07:30");
        w.grid()->setCurrentCell(0, 0);
        // multiplyRow(2) from Monday's row overwrites the following rows: row 2 has Monday's 17:00
        // end again instead of the 07:30 typed.
        w.multiplyRow(2);
        EXPECT_EQ(rowTexts(w.grid(), 2)[TFGraph::ColEnd], "17:00");

        // Another shift for Sunday through the shift column.
        w.grid()->setCurrentCell(6, 0);
        // The chooser's first entry, index 0, is "Вечерняя", so Sunday takes its 14:00 start and
        // its name.
        ui.chooseAnswers = {0}; // "Вечерняя"
        w.chooseShift();
        EXPECT_EQ(rowTexts(w.grid(), 6)[TFGraph::ColStart], "14:00");
        EXPECT_EQ(rowTexts(w.grid(), 6)[TFGraph::ColShift], "Вечерняя");

        // A deleted day is named when saving, and nothing is stored.
        w.grid()->setCurrentCell(14, 0);
        // Two Yes answers are queued for the questions that follow, one of them the deletion.
        ui.confirmAnswers = {true, true};
        w.deleteRow();
        EXPECT_EQ(w.grid()->rowCount(), 29);
        w.save();
        // Row 14 was 15 April: the save names that date, leaves the dialog not accepted and stores
        // no header.
        EXPECT_EQ(ui.texts().back(), "Сохранение невозможно! Не создан график за  15.04.2024.");
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(count("select count(*) from TABU_GRAPHS"), 0);

        // The missing day filled alone; then everything shifted by a day, the first day
        // becoming a day off.
        w.fromField()->setDate(QDate(2024, 4, 15));
        w.toField()->setDate(QDate(2024, 4, 15));
        w.create();
        ASSERT_EQ(w.grid()->rowCount(), 30);
        EXPECT_EQ(rowTexts(w.grid(), 14)[TFGraph::ColStart], "08:00");
        // Shifting forward by a day keeps 30 rows: row 0 becomes a day off with length 00:00, and
        // row 1 takes the 08:00 start that row 0 had.
        w.shiftSchedule(1, true);
        ASSERT_EQ(w.grid()->rowCount(), 30);
        EXPECT_EQ(rowTexts(w.grid(), 0)[TFGraph::ColLength], "00:00");
        EXPECT_EQ(rowTexts(w.grid(), 1)[TFGraph::ColStart], "08:00");
        ui.confirmAnswers = {true};
        w.save();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // The save question is built from the caption followed by " ?".
        EXPECT_EQ(ui.questions.back(), "Сохранить график на Апрель 2024г.  Сотрудник: Яковлев Иван Петрович ?");
    }
    // These counts are taken after the window has been destroyed at the end of the block. One
    // header and 30 days are stored, and TABU_BUFER, where the window kept its days, has been
    // emptied.
    EXPECT_EQ(count("select count(*) from TABU_GRAPHS where USER_ID = 1"), 1);
    EXPECT_EQ(count("select count(*) from TABU_TIMETABLE"), 30);
    // Closing the window emptied the work area.
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 0);
}

TEST_F(ConstructionWindow, AFailedSaveKeepsTheWindowAndItsDays)
{
    ScriptedInteraction ui;
    schedules::ConstructionSetup st = aprilFor(1);
    TFGraph w(p_.session, ui, st);
    choose(w.templateBox(), 1);
    w.create();
    ASSERT_EQ(w.grid()->rowCount(), 30);
    // Dropping the header table makes the save fail inside the window.
    exec("drop table TABU_GRAPHS");
    ui.confirmAnswers = {true};
    w.save();
    ASSERT_FALSE(ui.texts().isEmpty());
    EXPECT_TRUE(ui.texts().back().startsWith("Ошибка при сохранении графика:\n")) << ui.texts().back().toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.grid()->rowCount(), 30);
    // After the failure, the 30 days are still in TABU_BUFER and in the grid.
    EXPECT_EQ(count("select count(*) from TABU_BUFER"), 30);
}

TEST_F(ConstructionWindow, WithoutTheRightTheCommandsAreOff)
{
    // "G" alone lets the window open but disables creating and saving.
    p_.session.keeper.rights = QStringLiteral("G");
    ScriptedInteraction ui;
    TFGraph w(p_.session, ui, aprilFor(1));
    EXPECT_FALSE(w.createButton()->isEnabled());
    EXPECT_FALSE(w.saveButton()->isEnabled());
}

TEST_F(ConstructionWindow, MenuCommandAndHelpPage)
{
    // Registration makes the EmployeeSchedules command open a window, and context 116 needs both a
    // help page and a link in index.html.
    registerConstructionWindows();
    EXPECT_NE(registeredWindow(core::Cmd::EmployeeSchedules), nullptr);
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    EXPECT_FALSE(core::findHelpPage(help, 116).path.isEmpty());
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains("href=\"116.html\""));
}
