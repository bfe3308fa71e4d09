// The calendar windows: what the typical schedule grid shows and stores, and the holiday
// directory's editing by right.
#include "../core/corefixture.h"

#include "base/interaction.h"
#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "schedules/calendar.h"
#include "schedules/typical.h"
#include "core/ui/timefields.h"
#include "schedules/ui/calendaropswindows.h"
#include "schedules/ui/calendarwindows.h"
#include "schedules/ui/typicalwindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// Replaces the session's timekeeper with one of the given code and rights string. Each test calls
// it before building a window, and calls it again before building a second window for the
// read-only checks, because those checks are made on a window built after the change.
void as(CoreProgram &p, int code, const QString &rights)
{
    p.session.keeper = core::Timekeeper{code, "tk", "Табельщик", rights, "ALL", "ALL"};
}

TEST(CalendarWindows, TypicalScheduleGridShowsAndStoresHours)
{
    // Each test starts from its own SQLite program, so holidays and schedules stored here are not
    // seen by the other tests.
    CoreProgram p(db::Engine::SQLite);
    as(p, 1, "ALL");
    schedules::CalendarService cal(p.session);
    // The holidays of 8 March and 1 January are stored before the grid is built, so the 2023 grid
    // is laid out with them.
    cal.addHoliday(8, 3, "");
    cal.addHoliday(1, 1, "");
    ScriptedInteraction ui;
    TFTipGraph w(p.session, ui);
    w.showYear(2023);
    // Column 0 holds the month name and column n the nth day of the month. So item(2, 8) is 8
    // March, the holiday added above, and item(1, 29) is a 29 February, which 2023 does not have
    // and which shows "-".
    QTableWidget *g = w.grid();
    ASSERT_EQ(g->rowCount(), 13); // twelve months and the totals
    EXPECT_EQ(g->item(2, 0)->text(), "март");
    EXPECT_EQ(g->item(2, 7)->text(), "7");
    EXPECT_EQ(g->item(2, 8)->text(), "В");
    EXPECT_EQ(g->item(1, 29)->text(), "-");
    EXPECT_EQ(g->item(2, 32)->text(), "22");  // working days of March
    EXPECT_EQ(g->item(12, 0)->text(), "ИТОГО");

    // The administrator corrects a day; it is stored.
    g->item(2, 7)->setText("8");
    // hours is zero-based: the text typed into column 7 (7 March) is read back as hours[6], and
    // column 9 as hours[8].
    EXPECT_EQ(schedules::TypicalSchedule(p.session).read(2023).at(2).hours[6], 8);
    g->item(2, 9)->setText("В");
    EXPECT_EQ(schedules::TypicalSchedule(p.session).read(2023).at(2).hours[8], 0);
    // Text that is neither a number nor "В" raises a message and leaves the stored value for 10
    // March (hours[9]) at its 8 hours.
    g->item(2, 10)->setText("много");
    EXPECT_FALSE(ui.messages.empty());
    EXPECT_EQ(schedules::TypicalSchedule(p.session).read(2023).at(2).hours[9], 8);

    // "Пересчитать" asks, then drops the corrections.
    ui.confirmAnswers = {true};
    // The queued Yes answers the confirmation; the test then expects the corrected 8 on 7 March to
    // be back to the 7 shown at first.
    w.recalculate();
    EXPECT_EQ(g->item(2, 7)->text(), "7");

    // Anyone else sees the grid read-only.
    as(p, 5, "ALL");
    TFTipGraph ro(p.session, ui);
    EXPECT_EQ(ro.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(CalendarWindows, HolidayDirectoryEditsOnlyWithItsRight)
{
    CoreProgram p(db::Engine::SQLite);
    as(p, 2, "H");
    ScriptedInteraction ui;
    {
        TFHldTab w(p.session, ui);
        w.dayBox()->setValue(12);
        // The month box is zero-based: index 5 is shown in the grid as "июнь".
        w.monthBox()->setCurrentIndex(5);
        w.descriptionEdit()->setText("День России");
        w.add();
        ASSERT_EQ(w.grid()->rowCount(), 1);
        EXPECT_EQ(w.grid()->item(0, 1)->text(), "июнь");
        w.add(); // the same date again is refused with the service's text
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, "Этот день уже указан в праздниках!");
        // With No queued, the first remove keeps the row; with Yes, the second removes it and the
        // question text is checked.
        w.grid()->setCurrentCell(0, 0);
        ui.confirmAnswers = {false};
        w.remove();
        EXPECT_EQ(w.grid()->rowCount(), 1);
        ui.confirmAnswers = {true};
        w.remove();
        EXPECT_EQ(ui.questions.back(), "Удалить запись?");
        EXPECT_EQ(w.grid()->rowCount(), 0);
    }
    // "WO" lacks "H", so a window built now has its entry controls disabled.
    as(p, 2, "WO");
    TFHldTab ro(p.session, ui);
    EXPECT_FALSE(ro.addButton()->isEnabled());
    EXPECT_FALSE(ro.dayBox()->isEnabled());
}

TEST(CalendarWindows, DaysOffAndClockChangesAreEnteredThroughTheirFields)
{
    CoreProgram p(db::Engine::SQLite);
    as(p, 2, "WO");
    ScriptedInteraction ui;
    // The service is built before the windows, but it reads what they store, as isExtraDayOff
    // shows below.
    schedules::CalendarService cal(p.session);

    TFNewWeekend w(p.session, ui);
    w.dateEdit()->setDate(QDate(2027, 5, 10));
    w.fromEdit()->setDate(QDate(2027, 1, 2));
    w.add();
    w.dateEdit()->setDate(QDate(2027, 12, 31));
    // A cleared "from" date is stored as empty and shows an empty column 1, while the day is still
    // an extra day off.
    w.fromEdit()->clear();
    w.add();
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->item(0, 0)->text(), "10.05.2027");
    EXPECT_EQ(w.grid()->item(0, 1)->text(), "02.01.2027");
    EXPECT_EQ(w.grid()->item(1, 1)->text(), "");
    EXPECT_TRUE(cal.isExtraDayOff(Moment::date(2027, 12, 31)));

    TFSummerTime t(p.session, ui);
    t.dateEdit()->setDate(QDate(2010, 3, 28));
    t.upDownBox()->setCurrentIndex(0);
    t.save();
    // Saving a date that already exists updates its value rather than adding a row, so one row is
    // left, and upD then gives 1 for index 1.
    t.upDownBox()->setCurrentIndex(1); // the same date again changes its value
    t.save();
    ASSERT_EQ(t.grid()->rowCount(), 1);
    EXPECT_EQ(t.grid()->item(0, 1)->text(), "на час больше");
    EXPECT_EQ(cal.upD(Moment::date(2010, 3, 28)), 1);
    // Neither clock-change save raised a message.
    EXPECT_TRUE(ui.messages.empty());

    // Without "O" the clock changes are read-only.
    as(p, 2, "W");
    TFSummerTime ro(p.session, ui);
    EXPECT_FALSE(ro.saveButton()->isEnabled());
    EXPECT_EQ(ro.grid()->rowCount(), 1);
}

} // namespace

namespace {

TEST(CalendarWindows, EveryWindowHasItsHelpPage)
{
    CoreProgram p(db::Engine::SQLite);
    as(p, 1, "ALL");
    ScriptedInteraction ui;
    // The help directory is found relative to the test sources through the QT_TESTCASE_SOURCEDIR
    // string, joined by literal concatenation.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFHldTab>(p.session, ui));
    windows.push_back(std::make_unique<TFNewWeekend>(p.session, ui));
    windows.push_back(std::make_unique<TFSummerTime>(p.session, ui));
    windows.push_back(std::make_unique<TFTipGraph>(p.session, ui));
    windows.push_back(std::make_unique<TFPerenos>(p.session, ui));
    windows.push_back(std::make_unique<TFSokr>(p.session, ui));
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    for (const auto &w : windows) {
        const int context = HelpKey::contextOf(w.get());
        SCOPED_TRACE(w->metaObject()->className());
        // 100 is the context of the main window, so every window here must have a context of its
        // own.
        EXPECT_NE(context, 100); // a context of its own, not the main window's
        EXPECT_FALSE(core::findHelpPage(help, context).path.isEmpty());
        // The context number names the page file, so 116 must appear in index.html as
        // href="116.html".
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(context)));
    }
}

} // namespace
