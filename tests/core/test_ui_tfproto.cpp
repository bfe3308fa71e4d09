// The parameters, protocol and service-table windows: they open for a timekeeper with
// the right and stay read-only, or hide their commands, without it.
#include "corefixture.h"

#include "base/interaction.h"
#include "core/protocollog.h"
#include "core/ui/tfparams.h"
#include "core/ui/tfprotoclear.h"
#include "core/ui/tfprotocol.h"
#include "core/ui/tfprotofilter.h"
#include "core/ui/tfprotosort.h"
#include "core/ui/tfservicetables.h"
#include "core/ui/timefields.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::core;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Keeper with id 1 and ALL in every scope field. The tests below expect it to get every command,
// including both clean-ups and the fourth parameters tab.
const Timekeeper kAdmin{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};
// Same ALL fields as kAdmin but id 5. The tests expect it to edit parameters while the clean-up
// buttons and the fourth tab stay hidden, so ALL alone does not give the administrator's commands.
const Timekeeper kAllButNotAdmin{5, "boss", "Петров П. П.", "ALL", "ALL", "ALL"};
// Keeper with narrower scope values. The tests expect the protocol commands hidden and the
// parameters window read-only for it.
const Timekeeper kClerk{6, "clerk", "Сидорова С. С.", "TC", "12", "12"};

// Each test gets a fresh CoreProgram from SetUp. start can be called again to rebuild it on
// another engine, which replaces p_ and everything the accessors below return.
class Windows : public ::testing::Test {
protected:
    // SQLite by default; a test that needs every engine calls start itself in a loop.
    void SetUp() override { start(db::Engine::SQLite); }

    // The administrator at work, reports going to a folder beside the INI file.
    void start(db::Engine engine)
    {
        // The clock stands at 20.05.2024 10:07. Counting 60 days back gives 21.03.2024, so the
        // clean-up test expects that date refused and 20.03.2024 shown and accepted.
        p_ = std::make_unique<CoreProgram>(engine, Moment::dateTime(2024, 5, 20, 10, 7));
        // Made before any window exists, so exportReport has a folder to write into and its result
        // can be compared with it.
        QDir(p_->dir.path()).mkpath("reports");
        s().keeper = kAdmin;
        // Both folders get a trailing '/'; the export test compares the report's directory with
        // this reports folder.
        s().reportFolder = p_->dir.filePath("reports") + '/';
        s().programFolder = p_->dir.path() + '/';
    }

    // Writes one protocol row straight into TABU_TKEEPING with OBJ 'obj', COMP 'pc' and an empty
    // COMM. The windows then read these rows, and the comment test sees COMM change from empty.
    void add(Moment when, int code, const QString &text, const QString &oper, const QString &nick)
    {
        // Plain SQL gives each row exactly the date, event code and operator that the filter, sort
        // and clean-up checks count on.
        db::Query(tab(), "insert into TABU_TKEEPING (DT, COD_EVENT, EVENT_, OBJ, OPERATOR, NickName, COMM, COMP) "
                              "values (:pdt, :pc, :pe, 'obj', :pop, :pn, '', 'pc')")
            .bind(":pdt", when).bind(":pc", code).bind(":pe", text).bind(":pop", oper).bind(":pn", nick).exec();
    }

    // The three accessors reach into p_, so they are valid only after start and refer to the new
    // program after each restart.
    Session &s() { return p_->session; }
    const FixedClock &clock() { return p_->clock; }
    db::Database &tab() { return p_->tab.db(); }

    std::unique_ptr<CoreProgram> p_;
    // Records the messages (texts) and questions the windows raise, and answers confirmations from
    // confirmAnswers in turn. Texts pile up across every window of one test unless it is replaced,
    // as the per-engine loop does.
    ScriptedInteraction ui_;
};

} // namespace

TEST_F(Windows, ProtocolViewerListsFiltersSortsEditsCommentsAndExports)
{
    // Two March rows and one April row: the March filter below must keep exactly the first two.
    add(Moment::dateTime(2024, 3, 1, 8, 0), 7, "Регистрация в системе оператора", "Мар'яна О'Коннор", "mar'yana");
    add(Moment::dateTime(2024, 3, 2, 8, 0), 14, "Расчет табеля", "Иванов И. И.", "ivanov");
    add(Moment::dateTime(2024, 4, 2, 8, 0), 10, "Изменение рабочего графика", "Мар'яна О'Коннор", "mar'yana");
    TFProtocol w(s(), ui_);
    w.setOfferToOpen(false);
    EXPECT_EQ(w.property("helpContext").toInt(), 158);
    EXPECT_EQ(w.windowTitle(), "Протокол работы с программой");
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // With the administrator's right all three commands are visible and enabled; the clerk test
    // expects the same actions hidden.
    for (QAction *a : {w.filterAction(), w.sortAction(), w.reportAction()})
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
    // Before a filter is set the list is closed and "Отменить" does nothing.
    EXPECT_FALSE(w.isListOpen());
    // No rows are loaded until a filter is applied.
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_FALSE(w.cancelFilterAction()->isEnabled());
    // Cancelling with no filter set must leave the list closed.
    w.cancelFilter();
    EXPECT_FALSE(w.isListOpen());

    // The period is given as dd.MM.yyyy and hh:mm texts. The end time 23:59 takes in all of 31.03,
    // and the start time is left empty.
    ProtocolFilterInput march;
    march.startDate = "01.03.2024";
    march.endDate = "31.03.2024";
    march.endTime = "23:59";
    // resolveFilter turns the texts into the selection that applyFilter takes, using the fixed
    // clock.
    w.applyFilter(resolveFilter(march, clock()));
    EXPECT_TRUE(w.isFiltered());
    // 01.03 08:00 and 02.03 08:00 fall in March; 02.04 does not.
    ASSERT_EQ(w.model()->rowCount(), 2);
    // Dates are shown as dd.MM.yy hh:mm, and before any sort the earliest row is first.
    EXPECT_EQ(w.model()->index(0, TFProtocolModel::Date).data().toString(), "01.03.24 08:00");
    EXPECT_TRUE(w.cancelFilterAction()->isEnabled());

    // Sorting by event text puts "Расчет табеля" (Ра) before "Регистрация…" (Ре), so the 02.03 row
    // moves to the top.
    w.setOrder(ProtocolOrder({ProtoSortColumn::Event}));
    EXPECT_EQ(w.model()->index(0, TFProtocolModel::Event).data().toString(), "Расчет табеля");

    // A comment typed into the list is stored.
    const QModelIndex comment = w.model()->index(0, TFProtocolModel::Comment);
    // Only the comment column takes edits; the event column must stay read-only.
    EXPECT_TRUE(w.model()->flags(comment) & Qt::ItemIsEditable);
    EXPECT_FALSE(w.model()->flags(w.model()->index(0, TFProtocolModel::Event)) & Qt::ItemIsEditable);
    // The edit goes straight to the database: row 0 after sorting is the event-14 row, which the
    // query below reads back.
    EXPECT_TRUE(w.model()->setData(comment, "проверено", Qt::EditRole));
    EXPECT_EQ(comment.data().toString(), "проверено");
    EXPECT_EQ(db::Query(tab(), "select COMM from TABU_TKEEPING where COD_EVENT = 14").scalar().toString(), "проверено");

    // Returns the written file's path, or an empty string when refused (see the clerk test).
    const QString path = w.exportReport();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(p_->dir.filePath("reports")).absolutePath());

    w.cancelFilter();
    EXPECT_FALSE(w.isFiltered());
    // Cancelling the filter does not close the list again: it shows all three rows.
    EXPECT_EQ(w.model()->rowCount(), 3);
    // The whole run must have raised no message at all.
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join('\n').toStdString();
}

TEST_F(Windows, ProtocolViewerWithoutTheRightShowsNothingAndHidesItsCommands)
{
    add(Moment::dateTime(2024, 3, 1, 8, 0), 7, "Регистрация в системе оператора", "Иванов И. И.", "ivanov");
    // The keeper is changed before the window is built, so the window starts out with the clerk's
    // rights.
    s().keeper = kClerk;
    TFProtocol w(s(), ui_);
    for (QAction *a : {w.filterAction(), w.cancelFilterAction(), w.sortAction(), w.reportAction()})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    // setFilter refuses, so no selection is made and the list stays empty.
    EXPECT_FALSE(w.setFilter());
    EXPECT_TRUE(w.exportReport().isEmpty());
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_FALSE(w.model()->flags(w.model()->index(0, TFProtocolModel::Comment)) & Qt::ItemIsEditable);
}

TEST_F(Windows, FilterDialogRefusesAWrongPeriodAndKeepsAGoodOneInTheIni)
{
    add(Moment::dateTime(2024, 3, 1, 8, 0), 7, "Регистрация в системе оператора", "Мар'яна О'Коннор", "mar'yana");
    TFProtoFilter f(s(), ui_);
    EXPECT_EQ(f.property("helpContext").toInt(), 158);

    // The end date lies a day before the start date.
    ProtocolFilterInput reversed;
    reversed.startDate = "10.03.2024";
    reversed.endDate = "09.03.2024";
    f.setInput(reversed);
    // Refused with one message: the dialog is not accepted and no key of the INI section is
    // written.
    f.applyAndClose();
    EXPECT_EQ(ui_.texts(), QStringList{"Задан некорректный период!"});
    EXPECT_NE(f.result(), int(QDialog::Accepted));
    EXPECT_FALSE(p_->ini.valueExists("Фильтр протокола работы", "Дата начала"));

    ProtocolFilterInput good;
    good.startDate = "01.03.2024";
    good.startTime = "08:00";
    good.endDate = "31.03.2024";
    good.endTime = "18:30";
    // Codes 7 and 29 are both kept in the input even though only code 7 has a row.
    good.events = {7, 29};
    good.op = ProtocolOperator{"mar'yana", "Мар'яна О'Коннор"};
    f.setInput(good);
    // input() reads back what the controls now show, so this checks that setInput reached every
    // control.
    const ProtocolFilterInput shown = f.input();
    EXPECT_EQ(shown.events, (QList<int>{7, 29}));
    ASSERT_TRUE(shown.op);
    EXPECT_EQ(shown.op->nick, "mar'yana");
    f.applyAndClose();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    // The selection holds resolved moments: start date plus start time gives 01.03.2024 08:00.
    ASSERT_TRUE(f.selection());
    EXPECT_EQ(f.selection()->from, Moment::dateTime(2024, 3, 1, 8, 0));
    EXPECT_EQ(f.selection()->nick, "mar'yana");
    // The INI keeps the texts as typed, not the resolved moments.
    EXPECT_EQ(p_->ini.readString("Фильтр протокола работы", "Дата окончания"), "31.03.2024");
    EXPECT_EQ(p_->ini.readString("Фильтр протокола работы", "Время окончания"), "18:30");

    // "Очистить" and a dialog made afresh reads the kept texts back.
    f.clearAll();
    EXPECT_TRUE(f.input().startDate.isEmpty());
    EXPECT_FALSE(f.input().op);
    TFProtoFilter again(s(), ui_);
    EXPECT_EQ(again.input().startDate, "01.03.2024");
    EXPECT_EQ(again.input().startTime, "08:00");
}

TEST_F(Windows, SortDialogPreselectsTheOrderAndOpensLevelsInTurn)
{
    // Two levels are preselected. The third is open for a further choice, while the fourth stays
    // closed until the third has one.
    TFProtoSort d(s(), ProtocolOrder({ProtoSortColumn::Event, ProtoSortColumn::Date}));
    EXPECT_EQ(d.levelBox(0)->currentText(), "Событие");
    EXPECT_EQ(d.levelBox(1)->currentText(), "Дата");
    EXPECT_TRUE(d.levelBox(2)->isEnabled());
    EXPECT_FALSE(d.levelBox(3)->isEnabled());
    // CODE closes every clause shown, after the chosen columns.
    EXPECT_EQ(d.order().clause(), "order by EVENT_,DT,CODE");
    // Entry 4 of level 2 gives NickName here.
    d.choose(2, 4);
    EXPECT_EQ(d.order().clause(), "order by EVENT_,DT,NickName,CODE");
    // Clearing level 1 drops it and every level after it: DT and NickName go, and level 2 is
    // closed and reset to entry 0.
    d.clearLevel(1);
    EXPECT_EQ(d.order().clause(), "order by EVENT_,CODE");
    EXPECT_FALSE(d.levelBox(2)->isEnabled());
    EXPECT_EQ(d.levelBox(2)->currentIndex(), 0);
    // With level 0 cleared no column is left to sort by.
    d.clearLevel(0);
    EXPECT_FALSE(d.hasChoice());
}

TEST_F(Windows, ProtocolCleanupOnlyForAdministrators)
{
    // A row dated 01.01.2024, older than any accepted cut-off.
    add(Moment::dateTime(2024, 1, 1, 8, 0), 7, "a", "Иванов И. И.", "ivanov");
    {
        TFProtoClear w(s(), ui_);
        EXPECT_EQ(w.property("helpContext").toInt(), 57);
        EXPECT_FALSE(w.runButton()->isHidden());
        // 20.03.2024 is offered by default, two months before the clock's 20.05.2024.
        EXPECT_EQ(w.dateEdit()->dateText(), "20.03.2024");
        w.dateEdit()->setDate(QDate(2024, 3, 21));
        // 21.03.2024 is only 60 days back: refused with a message, and no confirmation is
        // consumed.
        w.runCleanup();
        w.dateEdit()->setDate(QDate(2024, 3, 20));
        // One "yes" queued for the question the accepted date raises.
        ui_.confirmAnswers = {true};
        w.runCleanup();
        EXPECT_EQ(ui_.texts(), (QStringList{"Невозможно очистить протокол за последние 60 дней!", "Очистка выполнена."}));
        EXPECT_EQ(db::Query(tab(), "select count(*) from TABU_TKEEPING where COD_EVENT = 7").scalar().toInt(), 0);
    }
    // kAllButNotAdmin also gets a hidden button and a disabled date, so clean-up needs more than
    // the ALL fields.
    for (const Timekeeper &k : {kAllButNotAdmin, kClerk}) {
        s().keeper = k;
        TFProtoClear w(s(), ui_);
        EXPECT_TRUE(w.runButton()->isHidden()) << k.nick.toStdString();
        EXPECT_FALSE(w.dateEdit()->isEnabled());
    }
}

TEST_F(Windows, ServiceTablesListWhoWorksAndOnlyAdministratorsClean)
{
    // One registration an hour before the fixed now. The list is expected to show it as "nick
    // (name)", with two spaces.
    add(clock().now() - Duration::hours(1), 7, "Регистрация в системе оператора", "Иванов И. И.", "ivanov");
    {
        TFServiceTables w(s(), ui_);
        ASSERT_EQ(w.list()->count(), 1);
        EXPECT_EQ(w.list()->item(0)->text(), "ivanov  (Иванов И. И.)");
        EXPECT_FALSE(w.runButton()->isHidden());
        ui_.confirmAnswers = {true};
        w.runCleanup();
        // Exactly one question, then one confirmation text.
        EXPECT_EQ(ui_.questions, QStringList{"Выполнить очистку?"});
        EXPECT_EQ(ui_.texts(), QStringList{"Очистка выполнена!"});
        EXPECT_EQ(w.list()->count(), 1); // the list is not refreshed after a clean-up
    }
    s().keeper = kAllButNotAdmin;
    TFServiceTables w(s(), ui_);
    EXPECT_TRUE(w.runButton()->isHidden());
    // Without the right the list is still filled; only the command is hidden.
    EXPECT_EQ(w.list()->count(), 1);
}

TEST_F(Windows, ParametersWindowSavesWithTheRightAndIsReadOnlyWithoutIt)
{
    // Two user types go into the other database; the type box offers their KIND_OPIS texts.
    db::Query(p_->vorta.db(), "insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values (4, 'Уволенный', '1'), "
                            "(7, 'Архив', '1')")
        .exec();
    {
        TFParams w(s(), ui_);
        // The administrator sees four tabs, the last being "Обновление"; kAllButNotAdmin sees
        // three.
        EXPECT_EQ(w.tabs()->count(), 4);
        EXPECT_EQ(w.tabs()->tabText(3), "Обновление");
        EXPECT_EQ(w.property("helpContext").toInt(), 6);
        // The help context follows the current tab.
        w.tabs()->setCurrentIndex(1);
        EXPECT_EQ(w.property("helpContext").toInt(), 52);
        // The box starts on kind 4's text.
        EXPECT_EQ(w.userTypeBox()->currentText(), "Уволенный");
        // The end label is begin plus length on the clock face. With both set to zero it shows the
        // empty mask "__:__", not 00:00.
        EXPECT_EQ(w.nightEndLabel()->text(), "06:00");
        w.nightBeginEdit()->setValue(Duration());
        w.nightLengthEdit()->setValue(Duration());
        EXPECT_EQ(w.nightEndLabel()->text(), "__:__");
        EXPECT_FALSE(w.saveButton()->isHidden());

        // No user type: the message, and the window stays.
        w.userTypeBox()->setCurrentIndex(-1);
        EXPECT_FALSE(w.save());
        EXPECT_EQ(ui_.texts(), QStringList{"Укажите тип пользователя для уволенных!"});
        w.userTypeBox()->setCurrentIndex(w.userTypeBox()->findText("Архив"));
        EXPECT_TRUE(w.save());
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        // Kind 7 ("Архив") is stored in TFire, and the session's parameters follow.
        EXPECT_EQ(db::Query(tab(), "select TFire from TABU_PARAMS").scalar().toInt(), 7);
        EXPECT_EQ(s().params.dismissedUserType, 7);
        EXPECT_EQ(s().params.nightLength, Duration()); // the window's times were saved too
    }
    {
        s().keeper = kAllButNotAdmin;
        TFParams w(s(), ui_);
        // Three tabs, yet still editable for this keeper.
        EXPECT_EQ(w.tabs()->count(), 3);
        EXPECT_FALSE(w.isReadOnly());
    }
    s().keeper = kClerk;
    TFParams w(s(), ui_);
    // The clerk gets a hidden save button, disabled fields and a refused save.
    EXPECT_TRUE(w.isReadOnly());
    EXPECT_TRUE(w.saveButton()->isHidden());
    EXPECT_FALSE(w.userTypeBox()->isEnabled());
    EXPECT_FALSE(w.nightBeginEdit()->isEnabled());
    EXPECT_FALSE(w.save());
}

namespace {

// Shows and activates the window, then waits until it is active, so the key clicks that follow
// reach its focus widget.
void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Where focus goes after each press of Tab from `first`.
std::vector<QWidget *> tabWalk(QWidget *first, int steps)
{
    // The focus reason says it came by Tab, as if the user had tabbed in.
    first->setFocus(Qt::TabFocusReason);
    // The walk starts with whatever really took focus, which need not be `first` itself.
    std::vector<QWidget *> walk{QApplication::focusWidget()};
    for (int i = 0; i < steps; ++i) {
        // Each Tab goes to the widget that has focus now, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk.push_back(QApplication::focusWidget());
    }
    return walk;
}

// The user comes into a field with Tab and types.
void retype(QWidget *field, const QString &keys)
{
    // Dropping focus first makes setFocus a real focus change, so the field's Tab-entry handling
    // runs even if it already had focus.
    field->clearFocus();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, keys);
}

} // namespace

TEST_F(Windows, TabWalksThePeriodInOrderAndEnterOrEscActOnTheFilter)
{
    TFProtoFilter f(s(), ui_);
    activate(&f);
    const std::vector<QWidget *> order{f.startDateEdit(), f.startTimeEdit(), f.endDateEdit(), f.endTimeEdit()};
    // Three Tabs from the start date visit the four period edits in order.
    EXPECT_EQ(tabWalk(f.startDateEdit(), 3), order);
    // Shift+Tab from the end time goes back one edit.
    QTest::keyClick(f.endTimeEdit(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.endDateEdit());

    // Typed digits replace the whole field, Tab goes on; Enter applies the filter.
    retype(f.startDateEdit(), "01032024");
    QTest::keyClick(f.startDateEdit(), Qt::Key_Tab);
    QTest::keyClicks(f.startTimeEdit(), "0815");
    QTest::keyClick(f.startTimeEdit(), Qt::Key_Tab);
    // Leaving the start date copied it into the empty end date.
    EXPECT_EQ(f.endDateEdit()->dateText(), "01.03.2024"); // filled when the start date was left
    QTest::keyClick(f.endDateEdit(), Qt::Key_Tab);
    QTest::keyClicks(f.endTimeEdit(), "1800");
    // Return accepts the dialog: 08:15 to 18:00 on 01.03.2024.
    QTest::keyClick(f.endTimeEdit(), Qt::Key_Return);
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join('|').toStdString();
    ASSERT_TRUE(f.selection());
    EXPECT_EQ(f.selection()->from, Moment::dateTime(2024, 3, 1, 8, 15));
    EXPECT_EQ(f.selection()->to, Moment::dateTime(2024, 3, 1, 18, 0));

    // A time typed in part is refused with the system's message; the dialog stays.
    activate(&f);
    // Result reset so that Rejected below can come only from Escape.
    f.setResult(0);
    // "08" leaves "08:__": refused with a message, and the dialog stays open.
    retype(f.startTimeEdit(), "08");
    QTest::keyClick(f.startTimeEdit(), Qt::Key_Return);
    EXPECT_EQ(ui_.texts(), QStringList{"Некорректно указано время 08:__!"});
    EXPECT_TRUE(f.isVisible());
    // Escape rejects the dialog and hides it.
    QTest::keyClick(f.startTimeEdit(), Qt::Key_Escape);
    EXPECT_EQ(f.result(), int(QDialog::Rejected));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Windows, ParametersTakeTypedTimesAndKeepALengthOf24Hours)
{
    // Each engine gets a new program from start, and ui_ is replaced so message counts are per
    // engine.
    for (const db::Engine engine : test::testEngines()) {
        SCOPED_TRACE(test::engineName(engine));
        start(engine);
        ui_ = ScriptedInteraction();
        // Night from 22:00 for a whole day: the length is stored as the next day's midnight.
        db::Query(tab(), "update TABU_PARAMS set FNight = '1', NBeg = :b, NAll = :l, TFire = 4")
            .bind(":b", Moment::onZeroDate(Duration::hours(22)))
            .bind(":l", Moment::onZeroDate(Duration::hours(24)))
            .exec();
        // A stored next-day midnight is read as 24 hours, not as zero.
        EXPECT_EQ(readParameters(tab()).nightLength, Duration::hours(24));
        TFParams w(s(), ui_);
        // Shown as 24:00; the end label 22:00 + 24:00 wraps back to 22:00.
        EXPECT_EQ(w.nightLengthEdit()->shownText(), "24:00");
        EXPECT_EQ(w.nightEndLabel()->text(), "22:00");
        w.tabs()->setCurrentIndex(1);
        // The night tab is made current before activation, so its fields can take focus.
        activate(&w);

        // Tab goes from the start to the length (never through hour and minute of one field).
        EXPECT_EQ(tabWalk(w.nightBeginEdit(), 1), (std::vector<QWidget *>{w.nightBeginEdit(), w.nightLengthEdit()}));
        EXPECT_EQ(tabWalk(w.eveningBeginEdit(), 1), (std::vector<QWidget *>{w.eveningBeginEdit(), w.eveningLengthEdit()}));

        // "начиная с": typing 2130 gives 21:30; an unfinished time is refused on saving.
        retype(w.nightBeginEdit(), "213");
        QTest::keyClick(w.nightBeginEdit(), Qt::Key_Return);
        EXPECT_EQ(ui_.texts(), QStringList{"Некорректно указано время 21:3_!"});
        EXPECT_NE(w.result(), int(QDialog::Accepted));
        // "2130" gives 21:30; with a 24-hour length the end label also reads 21:30.
        retype(w.nightBeginEdit(), "2130");
        EXPECT_EQ(w.nightEndLabel()->text(), "21:30");
        QTest::keyClick(w.nightBeginEdit(), Qt::Key_Return);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        // Still the single earlier message: the good save said nothing.
        EXPECT_EQ(ui_.texts().size(), 1);

        db::Query q(tab(), "select NBeg, NAll from TABU_PARAMS");
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.moment(0), Moment::onZeroDate(Duration::hm(21, 30)));
        EXPECT_EQ(q.moment(1), Moment::onZeroDate(Duration::hours(24))) << "24:00 is never saved as 00:00";
        EXPECT_EQ(s().params.nightLength, Duration::hours(24));
        // The service's load and readParameters agree on the 24-hour length.
        EXPECT_EQ(ParametersService(s()).load().row.nightLength, readParameters(tab()).nightLength);
    }
}

TEST_F(Windows, ProtocolCleanupAsksAndRefusesADateTypedInPart)
{
    add(Moment::dateTime(2024, 1, 1, 8, 0), 7, "a", "Иванов И. И.", "ivanov");
    // Counts only the event-7 row added above.
    auto remaining = [&] {
        return db::Query(tab(), "select count(*) from TABU_TKEEPING where COD_EVENT = 7").scalar().toInt();
    };
    TFProtoClear w(s(), ui_);
    activate(&w);
    // Half a month typed: refused, never read as another day.
    retype(w.dateEdit(), "0102");
    QTest::keyClick(w.dateEdit(), Qt::Key_Return);
    EXPECT_EQ(ui_.texts(), QStringList{"Некорректно указана дата 01.02.____!"});
    EXPECT_TRUE(ui_.questions.isEmpty());
    EXPECT_EQ(remaining(), 1);

    // A full date: asked first; No keeps everything, Yes removes.
    retype(w.dateEdit(), "01022024");
    // "No" to the question keeps the row.
    ui_.confirmAnswers = {false};
    QTest::keyClick(w.dateEdit(), Qt::Key_Return);
    EXPECT_EQ(ui_.questions, QStringList{"Удалить из протокола все записи до 01.02.2024?"});
    EXPECT_EQ(remaining(), 1);
    ui_.confirmAnswers = {true};
    // runCleanup uses the date still in the field; "yes" removes the row.
    EXPECT_TRUE(w.runCleanup());
    EXPECT_EQ(remaining(), 0);
    EXPECT_EQ(ui_.texts().last(), "Очистка выполнена.");
    // The window stays open after a clean-up; Escape closes it.
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(w.dateEdit(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Windows, ADatabaseHeldByAnotherProgramIsSaidToBeBusy)
{
    // Another program keeps a write transaction open on the same database file.
    std::unique_ptr<db::Database> other = p_->tab.connectAgain();
    // The open transaction lasts to the end of the test; the update below makes it a writing one.
    db::Transaction holding(*other);
    db::Query(*other, "update TABU_PARAMS set NmDay = 'Я'").exec();

    TFParams w(s(), ui_);
    EXPECT_FALSE(w.save());
    // Exactly one message: the save-error prefix followed by the busy text.
    ASSERT_EQ(ui_.messages.size(), 1u);
    const QString said = ui_.messages[0].text;
    EXPECT_TRUE(said.startsWith("Ошибка при сохранении параметров:\nБаза данных занята другой программой"))
        << said.toStdString();
    EXPECT_NE(w.result(), int(QDialog::Accepted));
    // No override cursor is left after the failed save.
    EXPECT_FALSE(QApplication::overrideCursor()) << "the wait cursor ends with the wait";
}
