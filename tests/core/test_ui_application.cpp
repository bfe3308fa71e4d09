// The program's Qt set-up: Russian texts and dates, titles exactly the system's.
#include "base/errors.h"
#include "core/ui/application.h"
#include "core/ui/timefields.h"
#include "core/ui/widgetinteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tabu;
using namespace tabu::ui;

TEST(Application, RussianQtTextsAndDatesAndExactTitles)
{
    // The assertion stops the test as soon as prepareApplication reports failure, because every
    // later check depends on the Russian translations it loads.
    ASSERT_TRUE(prepareApplication(*qApp)) << "Qt's Russian translations (qtbase_ru.qm) are not installed";
    // Nothing is appended to window titles: the platform adds the display name to each.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty());
    // The application name is still set, even though the display name stays empty, so code that
    // reads the name gets the program's title.
    EXPECT_EQ(QCoreApplication::applicationName(), "Табулон");
    // Qt's own buttons, menus and dialogs speak Russian.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All"), "Выделить всё");
    // Dates: the calendar popup of a date field shows Russian months and days.
    DateField field(nullptr, true);
    field.setDate(QDate(2024, 10, 7));
    field.showCalendar();
    ASSERT_TRUE(field.calendar());
    EXPECT_EQ(field.calendar()->locale().language(), QLocale::Russian);
    // standaloneMonthName takes month numbers 1 to 12, so 10 is October in the nominative form;
    // toLower makes the check independent of how the locale capitalises it.
    EXPECT_EQ(field.calendar()->locale().standaloneMonthName(10).toLower(), "октябрь");
    // Qt numbers weekdays from 1 for Monday, so this is the short Monday name.
    EXPECT_EQ(field.calendar()->locale().dayName(1, QLocale::ShortFormat).toLower(), "пн");
    EXPECT_EQ(field.calendar()->selectedDate(), QDate(2024, 10, 7));
    QSignalSpy picked(&field, &DateField::picked);
    // Emitting clicked directly stands for a user's pick without any mouse geometry; the field is
    // expected to show the date as dd.MM.yyyy and to emit picked exactly once.
    emit field.calendar()->clicked(QDate(2024, 10, 15));
    EXPECT_EQ(field.dateText(), "15.10.2024");
    EXPECT_EQ(picked.count(), 1);
}

TEST(Application, MessageBoxesCarryTheSystemsTitlesAndRussianButtons)
{
    WidgetInteraction ui;
    // One entry per message box, filled in the order the boxes appear: first error(), then
    // confirm().
    struct Seen {
        QString title, buttons;
    } seen[2];
    int i = 0;
    auto look = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen[i].title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            seen[i].buttons += b->text() + u'|';
        ++i;
        box->reject();
    };
    // The timer is queued before each blocking call and fires once that call's modal loop
    // processes events.
    QTimer::singleShot(0, look);
    ui.error(QStringLiteral("Неверный пароль!"));
    QTimer::singleShot(0, look);
    // Rejecting a question box must count as the answer "no".
    EXPECT_FALSE(ui.confirm(QStringLiteral("Завершить работу программы?")));
    ASSERT_EQ(i, 2);
    EXPECT_EQ(seen[0].title, "Ошибка");
    EXPECT_EQ(seen[0].buttons, "OK|");
    EXPECT_EQ(seen[1].title, "Подтверждение");
    // The order of the buttons depends on the platform's dialog button layout, so only their
    // presence is checked.
    EXPECT_TRUE(seen[1].buttons.contains("Да|") && seen[1].buttons.contains("Нет|")) << seen[1].buttons.toStdString();
}

TEST(Application, FailureTextSaysWhatFailedAndWhenTheDatabaseIsBusy)
{
    struct Case {
        std::function<void()> thrower;
        const char *expected;
    };
    // A UserError is shown exactly as thrown. Any other exception gets the prefix "Ошибка при "
    // plus the action and ":\n", so "disk full" becomes "Ошибка при сохранении параметров:\ndisk
    // full". Lock messages from SQLite and PostgreSQL also get the busy-database line before the
    // raw text.
    const Case cases[] = {
        {[] { throw UserError("Неверный пароль!"); }, "Неверный пароль!"},
        {[] { throw DbError("no such table: TABU_PARAMS", "select 1"); },
         "Ошибка при сохранении параметров:\nno such table: TABU_PARAMS"},
        {[] { throw DbError("database is locked"); },
         "Ошибка при сохранении параметров:\nБаза данных занята другой программой или другим пользователем. "
         "Повторите действие позже.\ndatabase is locked"},
        {[] { throw DbError("ERROR:  canceling statement due to lock timeout"); },
         "Ошибка при сохранении параметров:\nБаза данных занята другой программой или другим пользователем. "
         "Повторите действие позже.\nERROR:  canceling statement due to lock timeout"},
        {[] { throw std::runtime_error("disk full"); }, "Ошибка при сохранении параметров:\ndisk full"},
    };
    for (const Case &c : cases) {
        // A new interaction for each case keeps the single-message count per case.
        ScriptedInteraction said;
        EXPECT_FALSE(guarded(said, QStringLiteral("сохранении параметров"), c.thrower));
        ASSERT_EQ(said.messages.size(), 1u);
        EXPECT_EQ(said.messages[0].level, Interaction::Level::Error);
        EXPECT_EQ(said.messages[0].text, QString::fromUtf8(c.expected));
    }
    ScriptedInteraction said;
    // Work that does not throw returns true and says nothing.
    EXPECT_TRUE(guarded(said, QStringLiteral("чтении"), [] {}));
    EXPECT_TRUE(said.messages.empty());
}

TEST(Application, TheWaitCursorStaysForTheWorkButNotForAQuestion)
{
    WidgetInteraction ui;
    std::optional<Qt::CursorShape> duringQuestion;
    // This runs while the confirm box is open. A missing override cursor counts as the arrow, so
    // either state passes as "no wait cursor".
    QTimer::singleShot(0, [&] {
        duringQuestion = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
    });
    {
        BusyCursor busy;
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The question is asked inside the BusyCursor scope. The expected result is the arrow
        // while the box is open and the wait cursor again afterwards.
        ui.confirm(QStringLiteral("Удалить запись?"));
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(duringQuestion, Qt::ArrowCursor);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(Application, OpeningAFileTheDesktopHasNoProgramForSaysSo)
{
    // A desktop that knows no program for any type.
    QTemporaryDir bin;
    // The stub xdg-mime exits successfully with no output. It is made owner-executable so the
    // shell can run it.
    QFile query(bin.filePath("xdg-mime"));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    query.write("#!/bin/sh\nexit 0\n");
    query.close();
    query.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // PATH is reduced to the temporary folder alone, so the stub is the only xdg-mime that can be
    // found.
    qputenv("PATH", bin.path().toLocal8Bit());
    ScriptedInteraction said;
    const bool opened = openWithDesktop(said, bin.filePath("Фрагмент протокола программы.xlsx"));
    // PATH is restored before any ASSERT, so an early return from a failed assertion cannot leave
    // it changed for later tests.
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
    ASSERT_EQ(said.messages.size(), 1u);
    EXPECT_EQ(said.messages[0].level, Interaction::Level::Error);
    EXPECT_TRUE(said.messages[0].text.startsWith("Не удалось открыть файл ")) << said.messages[0].text.toStdString();
    EXPECT_TRUE(said.messages[0].text.contains("Фрагмент протокола программы.xlsx"));
}
