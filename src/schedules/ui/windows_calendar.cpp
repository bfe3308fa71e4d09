/*
 * Binds the calendar menu commands to their dialogs: holidays, extra days off, clock change,
 * typical schedule, moved days off and pre-holiday shortening. Each handler builds its dialog on
 * the stack from the session, the interaction and the parent, then runs it modally, so the dialog
 * lives only until exec returns.
 */
#include "core/ui/windowregistry.h"
#include "schedules/ui/calendaropswindows.h"
#include "schedules/ui/calendarwindows.h"
#include "schedules/ui/typicalwindow.h"
#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerCalendarWindows()
{
    registerWindow(core::Cmd::Holidays, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFHldTab w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ExtraDaysOff, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFNewWeekend w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ClockChange, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFSummerTime w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::TypicalSchedule, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFTipGraph w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::MovedDaysOff, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFPerenos w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::PreHolidayShortening, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFSokr w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
