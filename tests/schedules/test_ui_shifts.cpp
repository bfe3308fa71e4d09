// The template editor: building a template, shift and days through its fields, the end
// time rule as it is typed, copying a row forward, the refusal to delete a template in
// use, the read-only form without the right, and the record written on closing.
#include "../core/corefixture.h"

#include "core/help.h"
#include "core/ui/helpviewer.h"
#include "core/ui/timefields.h"
#include "schedules/ui/tfshabl.h"
#include "schedules/ui/tfshablpick.h"
#include "schedules/ui/windows.h"
#include "core/ui/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;
using tabu::test::CoreProgram;

namespace {

// A keeper whose three trailing fields are all "ALL"; with it the editor opens writable, while the
// later tests swap only the rights to "S" or "AB".
const core::Timekeeper kAdmin{1, "admin", "Старший табельщик", "ALL", "ALL", "ALL"};

// Collects column c from top to bottom, with an empty string for a cell that has no item, so
// unfilled day cells compare as "".
QStringList column(QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

// Unlike column, this requires every cell of row r to hold an item, which the day list has once
// its row is filled or shown with empty times.
QStringList row(QTableWidget *t, int r)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << t->item(r, c)->text();
    return out;
}

// Setting the value alone does not trigger the editor's end-time rule; emitting left() imitates
// the user leaving the field, as at 286–287 where 08:00 becomes 07:59 only then.
void typeTime(TimeField *f, int h, int m)
{
    f->setValue(Duration::hm(h, m));
    emit f->left();
}

// Counts the journal rows in TABU_TKEEPING written under one event code.
int records(CoreProgram &p, int code)
{
    return db::Query(p.tab.db(), "select count(*) from TABU_TKEEPING where COD_EVENT = :c")
        .bind(":c", code)
        .scalar()
        .toInt();
}

} // namespace

TEST(TemplateEditor, BuildsATemplateThroughItsFields)
{
    CoreProgram p(db::Engine::SQLite);
    p.session.keeper = kAdmin;
    ScriptedInteraction ui;
    {
        // The window lives in its own block, so it is closed and destroyed before the stored days
        // and the journal are read from 318 on.
        TFShabl w(p.session, ui);
        EXPECT_FALSE(w.isReadOnly());
        // 114 is also the help page that HelpPageIsThereAndListed looks for.
        EXPECT_EQ(w.property("helpContext").toInt(), 114);
        EXPECT_EQ(w.templateList()->rowCount(), 0);
        EXPECT_TRUE(w.shiftGroup()->isHidden());

        w.templateName()->setText("Сутки через трое");
        w.continualBox()->setChecked(true);
        // Creating a template lists it at once and gives it a placeholder shift "Без смен", which
        // makes the shift and day groups visible.
        w.button("BBNewShabl")->click();
        EXPECT_EQ(column(w.templateList(), 0), QStringList{"Сутки через трое"});
        EXPECT_FALSE(w.shiftGroup()->isHidden());
        EXPECT_EQ(column(w.shiftList(), 0), QStringList{"Без смен"});
        EXPECT_FALSE(w.dayGroup()->isHidden());
        EXPECT_EQ(w.statusLabel()->text(), " Шаблон: Сутки через трое  Смена: Без смен");

        w.shiftName()->setText("Сутки");
        // A period of 7 gives seven day rows, numbered 1 to 7 with the weekday names Monday to
        // Sunday.
        w.periodBox()->setValue(7);
        w.button("BBSaveSmena")->click();
        EXPECT_EQ(column(w.dayList(), 0),
                  (QStringList{"1 (Пн)", "2 (Вт)", "3 (Ср)", "4 (Чт)", "5 (Пт)", "6 (Сб)", "7 (Вс)"}));
        // Saturday and Sunday are marked; day offs show empty times.
        EXPECT_NE(w.dayList()->item(5, 1)->foreground(), w.dayList()->item(4, 1)->foreground());
        EXPECT_EQ(row(w.dayList(), 0), (QStringList{"1 (Пн)", "", "", "", "", "", "", ""}));

        // 08:00 as both start and end becomes 08:00–07:59 as soon as the end is typed.
        w.selectDay(0);
        // Equal start and end mean a full day: the end is pulled back one minute to 07:59, so the
        // gross is 23:59 rather than zero.
        typeTime(w.timeField(0), 8, 0);
        typeTime(w.timeField(1), 8, 0);
        EXPECT_EQ(w.timeField(1)->value(), Duration::hm(7, 59));
        EXPECT_EQ(w.grossLabel()->text(), "23:59");
        w.button("BBSaveDay")->click();
        EXPECT_EQ(row(w.dayList(), 0),
                  (QStringList{"1 (Пн)", "08:00", "07:59", "00:00", "00:00", "00:00", "00:00", "23:59"}));

        // A night day with a break after midnight, copied onto the next two days (the copy
        // saves the row as typed first).
        w.selectDay(1);
        // 22:00 to 06:00 runs past midnight and is counted as 8 hours, not as a negative span.
        typeTime(w.timeField(0), 22, 0);
        typeTime(w.timeField(1), 6, 0);
        EXPECT_EQ(w.grossLabel()->text(), "08:00");
        // The next two fields get 02:00 and 02:30, and the last column then shows 07:30: 08:00
        // less those 30 minutes.
        w.timeField(2)->setValue(Duration::hm(2, 0));
        w.timeField(3)->setValue(Duration::hm(2, 30));
        // A count of 2 copies the row onto rows 2 and 3 only; rows 4 to 6 stay empty.
        w.copyDaysBox()->setValue(2);
        w.button("NCopyRow")->click();
        EXPECT_EQ(column(w.dayList(), 7), (QStringList{"23:59", "07:30", "07:30", "07:30", "", "", ""}));

        // Moving to another row, or closing, saves what the day fields hold.
        w.selectDay(4);
        typeTime(w.timeField(0), 9, 0);
        typeTime(w.timeField(1), 18, 0);
        // Leaving row 4 saves it without BBSaveDay: the gross is 09:00 for 09:00 to 18:00 with no
        // breaks.
        w.selectDay(5);
        EXPECT_EQ(row(w.dayList(), 4),
                  (QStringList{"5 (Пт)", "09:00", "18:00", "00:00", "00:00", "00:00", "00:00", "09:00"}));
        // Row 6 is typed but neither saved nor left; only accept() at 316 writes it, as the query
        // at 318 shows.
        w.selectDay(6);
        typeTime(w.timeField(0), 10, 0);
        typeTime(w.timeField(1), 11, 0);
        // On failure the stream prints every message that was shown, to tell which step
        // complained.
        EXPECT_EQ(ui.messages.size(), 0u) << ui.texts().join('\n').toStdString();
        w.accept();
    }
    EXPECT_EQ(db::Query(p.tab.db(), "select TIME_ALL from TABU_SH_FIELD where NPP = 7").scalar().toString(),
              "1899-12-30 01:00:00.000");
    // Closing records the changes once, under the template current at that moment.
    EXPECT_EQ(records(p, core::event::kTemplateEdit), 2);
    // The journal row keeps the template name in OBJ.
    EXPECT_EQ(db::Query(p.tab.db(), "select OBJ from TABU_TKEEPING where EVENT_ = 'Изменение шаблона рабочего графика'")
                  .scalar()
                  .toString(),
              "Сутки через трое");
    // Row 3 is a copy of the night day; its 06:00 end lies past midnight, so it is stored on the
    // day after the zero date, 1899-12-31.
    const auto stored = db::Query(p.tab.db(), "select TIME_OUT from TABU_SH_FIELD where NPP = 3").scalar();
    EXPECT_EQ(Moment::parse(stored.toString())->toStorage(), "1899-12-31 06:00:00.000");
}

TEST(TemplateEditor, ReadOnlyWithoutTheRightAndRefusesToDeleteATemplateInUse)
{
    CoreProgram p(db::Engine::SQLite);
    p.session.keeper = kAdmin;
    schedules::ShiftTemplateService svc(p.session);
    const int used = svc.saveTemplate({0, "Пятидневка", false});
    // A schedule header pointing at the template is enough to make it count as in use.
    db::Query(p.tab.db(), "insert into TABU_GRAPHS (CODE, COD_SHABL) values (1, :t)").bind(":t", used).exec();

    ScriptedInteraction ui;
    // The confirmation is answered yes, yet the deletion is still refused afterwards with
    // kTemplateInUse and the template stays listed.
    ui.confirmAnswers = {true};
    {
        TFShabl w(p.session, ui);
        w.button("BBDelShabl")->click();
        EXPECT_EQ(ui.questions, QStringList{"Удалить запись?"});
        EXPECT_EQ(ui.texts(), QStringList{schedules::kTemplateInUse});
        EXPECT_EQ(column(w.templateList(), 0), QStringList{"Пятидневка"});
    }

    // With rights "S" the same window opens read-only, but it still loads the templates and
    // shifts.
    p.session.keeper.rights = "S";
    TFShabl w(p.session, ui);
    EXPECT_TRUE(w.isReadOnly());
    EXPECT_EQ(column(w.templateList(), 0), QStringList{"Пятидневка"});
    EXPECT_EQ(column(w.shiftList(), 0), QStringList{"Без смен"});
    // Each editing button is checked on its own, so a failure names the button.
    for (const char *b : {"BBNewShabl", "BBSaveShabl", "BBDelShabl", "BBNewSmena", "BBSaveSmena", "BBDelSmena",
                          "BBSaveDay", "NCopyRow"})
        EXPECT_FALSE(w.button(b)->isEnabled()) << b;
    EXPECT_FALSE(w.templateName()->isEnabled());
    EXPECT_TRUE(w.timeField(0)->isReadOnly());
}

TEST(TemplateEditor, HelpPageIsThereAndListed)
{
    // The help folder is found relative to the test's source directory, two levels up.
    const QString help = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../help");
    EXPECT_FALSE(core::findHelpPage(help, 114).path.isEmpty());
    QFile index(help + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // The page must also be linked from the help index, not only be present.
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains("href=\"114.html\""));
}

TEST(TemplateDayPicker, ReturnsTheChosenDayWithItsShift)
{
    CoreProgram p(db::Engine::SQLite);
    p.session.keeper = kAdmin;
    schedules::ShiftTemplateService svc(p.session);
    const int tc = svc.saveTemplate({0, "Ночной", true});
    // A second template gives the picker two entries; the picker test does not select it.
    svc.saveTemplate({0, "Без дней", false});
    schedules::Shift s = svc.shifts(tc).front();
    s.name = "Ночная";
    // A period of 2 gives the shift two days; the second one is filled below.
    s.period = 2;
    s.countEvening = false;
    svc.saveShift(s);
    const int other = svc.saveShift({0, tc, "Аварийная", 1, true, true});
    svc.saveDay(svc.days(s.code)[1].code, {Moment::onZeroDate(Duration::hours(22)),
                                           Moment::onZeroDate(Duration::hours(6)),
                                           {},
                                           Moment::onZeroDate(Duration::hours(2)),
                                           Moment::onZeroDate(Duration::hm(2, 30)),
                                           {},
                                           {}});

    // The picker reads the templates for the schedule editors whatever the editor rights.
    p.session.keeper.rights = "AB";
    ScriptedInteraction ui;
    TFShablPick w(p.session, ui);
    EXPECT_EQ(w.templateBox()->count(), 2);
    // Choosing with no shift selected shows a message and leaves the dialog neither accepted nor
    // closed.
    w.choose();
    EXPECT_EQ(ui.texts(), QStringList{"Сначала выберите смену!"});
    EXPECT_EQ(w.result(), QDialog::Rejected);

    w.templateBox()->setCurrentIndex(w.templateBox()->findText("Ночной"));
    // Shifts by name: the first one is current at once.
    EXPECT_EQ(w.shiftBox()->currentText(), "Аварийная");
    EXPECT_EQ(w.dayList()->rowCount(), 1);
    w.shiftBox()->setCurrentIndex(1);
    ASSERT_EQ(w.dayList()->rowCount(), 2);
    w.dayList()->selectRow(1);
    w.choose();
    ASSERT_TRUE(w.picked());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const schedules::PickedDay &d = *w.picked();
    EXPECT_EQ(d.templateCode, tc);
    EXPECT_EQ(d.shiftCode, s.code);
    EXPECT_NE(d.shiftCode, other);
    EXPECT_TRUE(d.countNight);
    EXPECT_FALSE(d.countEvening);
    // Times past midnight come back as hours from the zero date: the 06:00 end is 30 hours, and
    // the 02:00 break start is 26 hours.
    EXPECT_EQ(d.times.end, Moment::onZeroDate(Duration::hours(30)));
    EXPECT_EQ(d.times.all, Moment::onZeroDate(Duration::hours(8)));
    EXPECT_EQ(d.times.din1, Moment::onZeroDate(Duration::hours(26)));
}

TEST(TemplateEditor, OpensFromTheMainMenuForViewersAndEditors)
{
    registerSchedulesWindows();
    EXPECT_NE(registeredWindow(core::Cmd::Templates), nullptr);
    // Viewers ("S") and editors ("J") both get the menu command; "AB" does not, although such a
    // keeper can still read templates through the picker.
    for (const char *rights : {"S", "J"})
        EXPECT_TRUE(core::computeMenuState(core::Timekeeper{7, "k", "К", rights, "ALL", "ALL"}).enabled(core::Cmd::Templates))
            << rights;
    EXPECT_FALSE(core::computeMenuState(core::Timekeeper{7, "k", "К", "AB", "ALL", "ALL"}).enabled(core::Cmd::Templates));
}
