/*
 * Adds three error and recalculation commands to the daily timesheet window and registers three
 * companion windows with the window registry. Each command reads the window's state through its
 * accessors (day status, current error item, current employee), calls the error processing service
 * or opens a window, and reloads the employee's stored rows when something changed. Every command
 * returns at once when no day status is loaded. The commands are enabled or disabled together, by
 * the service's canProcess answer taken when the menu is built.
 */
#include "timesheet/ui/windows_companions.h"

#include "core/ui/widgetinteraction.h"
#include "core/ui/windowregistry.h"
#include "timesheet/errorprocessing.h"
#include "timesheet/ui/tfcompanions.h"
#include "timesheet/ui/tfcorrecterr.h"
#include "timesheet/ui/tfdaytab.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace tabu::ui {

namespace {

// The chosen error: the code kept in its list item's user data, and the text shown for it.
struct CurrentError {
    int code = 0;
    QString text;
};

// Takes the list's current item, or the first item when none is current. It returns nullopt only
// when the list is empty.
std::optional<CurrentError> currentError(TFDayTab &w)
{
    QListWidgetItem *item = w.errorList()->currentItem();
    if (!item && w.errorList()->count() > 0)
        item = w.errorList()->item(0);
    if (!item)
        return std::nullopt;
    return CurrentError{item->data(Qt::UserRole).toInt(), item->text()};
}

// "Обработать ошибку": a general error is only marked; an employee's opens the window.
void processError(TFDayTab &w, core::Session &s, Interaction &ui)
{
    if (!w.status())
        return;
    const auto err = currentError(w);
    const int user = w.currentUserId();
    if (!err || user == 0)
        return;
    timesheet::ErrorProcessingService svc(s);
    const int codTab = w.status()->codTab;
    // A current user of -1 is handled as a general error, which is not tied to an employee. After
    // confirmation it is only marked processed, and no window opens.
    if (user == -1) {
        if (ui.confirm(QStringLiteral("Эту ошибку нельзя исправить вручную! Пометить ее как обработанную?"))
            && guarded(ui, QStringLiteral("обработке ошибки"), [&] { svc.markRow(codTab, err->code, true); }))
            w.reloadEmployee();
        return;
    }
    const timesheet::ErrorDay day{codTab, w.department(), w.day(), user};
    QString fio, tabn;
    guarded(ui, QStringLiteral("загрузке табеля сотрудника"), [&] {
        if (const auto row = svc.storedDay(day)) {
            fio = row->fio;
            tabn = row->tabn;
        }
    });
    // When no stored row is found, fio stays empty and is taken from the error title: the part
    // after the "Ошибки:  " prefix.
    if (fio.isEmpty())
        fio = w.errorTitle()->text().section(QStringLiteral("Ошибки:  "), 1);
    TFCorrectErr win(s, ui, day, fio, tabn, err->text, &w);
    win.manualCreate();
    // The employee is reloaded after a recalculation made in the window, even if the window was
    // then cancelled.
    const int rc = win.exec();
    if (win.recalculated() || rc == QDialog::Accepted)
        w.reloadEmployee();
}

// Takes back the processed mark of the current error (markRow with false). Unlike processError, it
// needs no current employee.
void unmarkError(TFDayTab &w, core::Session &s, Interaction &ui)
{
    if (!w.status())
        return;
    const auto err = currentError(w);
    if (!err)
        return;
    if (guarded(ui, QStringLiteral("обработке ошибки"),
                [&] { timesheet::ErrorProcessingService(s).markRow(w.status()->codTab, err->code, false); }))
        w.reloadEmployee();
}

void recalcPeriod(TFDayTab &w, core::Session &s, Interaction &ui)
{
    if (!w.status())
        return;
    // The period window gets the month of the day shown, the day itself, and the last calculated
    // day, or the day shown when the status has none.
    const Moment month = timesheet::monthOf(w.day());
    const Moment last = w.status()->lastCalc.value_or(w.day());
    // max clamps both 0 and -1 to 0. For example, a general-error row (-1) passes 0 as the
    // employee.
    TFReCalcT win(s, ui, w.department(), month, std::max(0, w.currentUserId()), w.day(), last, &w);
    if (win.exec() == QDialog::Accepted)
        w.reloadEmployee();
}

} // namespace

void addDayTabCompanions(TFDayTab &w, QMenu *menu, core::Session &s, Interaction &ui)
{
    // This is asked once, so the enabled state stays as it was when the menu was built.
    const bool calc = timesheet::ErrorProcessingService(s).canProcess();
    menu->addSeparator();
    const auto add = [&](const QString &text, const QKeySequence &key, std::function<void()> run) {
        QAction *a = menu->addAction(text);
        a->setShortcut(key);
        a->setEnabled(calc);
        // The action is also added to the dialog, so its shortcut works while the dialog has focus
        // and not only while the menu is open.
        w.addAction(a);
        // The handlers capture w, s and ui by reference, so the session and interaction must
        // outlive the dialog's actions.
        QObject::connect(a, &QAction::triggered, &w, [run = std::move(run)] { run(); });
    };
    add(QStringLiteral("Обработать ошибку"), QKeySequence(Qt::Key_F6),
        [&w, &s, &ui] { processError(w, s, ui); });
    add(QStringLiteral("Сделать ошибку не обработанной"), QKeySequence(),
        [&w, &s, &ui] { unmarkError(w, s, ui); });
    add(QStringLiteral("Пересчитать табель сотрудника за период"), QKeySequence(QStringLiteral("Ctrl+R")),
        [&w, &s, &ui] { recalcPeriod(w, s, ui); });
}

// Each window is created on the stack, shown modally with exec and destroyed when closed.
void registerTimesheetCompanionWindows()
{
    registerWindow(core::Cmd::CalculationControl, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFContrTab w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::TimesheetDeletion, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFDelTab w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::TimesheetsInCalculation, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFListWT w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
