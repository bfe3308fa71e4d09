/*
 * Registers the dialogs for three report commands, each built on the session and interaction it is
 * given and run modally until closed.
 */
#include "reports/ui/windows.h"

#include "core/ui/windowregistry.h"
#include "reports/ui/monthviewwindow.h"
#include "reports/ui/timesheetwindows.h"

namespace tabu::ui {

void registerReportsWindows()
{
    registerWindow(core::Cmd::ReportTimesheet, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFChTabel w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::TimesheetSummarySettings, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFParReports w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::MonthlyTimesheet, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFViewTabel w(s, ui, parent);
        // The month view is shown before its parameters are asked for, and only then runs modally.
        w.show();
        w.chooseParameters();
        w.exec();
    });
}

} // namespace tabu::ui
