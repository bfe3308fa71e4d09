/*
 * Ties each event-report command to a function that builds the matching dialog and runs it
 * modally. When the build defines the matching options, it also installs openEntriesExits as the
 * F11 action of the daily timesheet and of the monthly view. It then hands over to the work-time
 * and usage registrations.
 */
#include "eventreports/ui/windows.h"

#include "core/ui/windowregistry.h"
#include "eventreports/ui/reportwindows.h"
#ifdef TABULON_EVENTREPORTS_DAYTAB
#include "timesheet/ui/tfdaytab.h"
#endif
#include "eventreports/ui/usagewindow.h"
#include "eventreports/ui/worktimewindows.h"
#ifdef TABULON_EVENTREPORTS_MONTHVIEW
#include "reports/ui/monthviewwindow.h"
#endif

namespace tabu::ui {

void registerEventReportsWindows()
{
    registerWindow(core::Cmd::ReportInOut, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFTabInOut w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ReportViolators, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFLate w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ReportViolatorSummary, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFSumZvit w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ReportEntriesExits, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFInOutMan w(s, ui, parent);
        w.exec();
    });
#ifdef TABULON_EVENTREPORTS_DAYTAB
    // F11 of the daily timesheet.
    setEntriesExitsOpener(&openEntriesExits);
#endif
#ifdef TABULON_EVENTREPORTS_MONTHVIEW
    // F11 of the monthly timesheet view.
    setMonthViewEntriesExitsOpener(&openEntriesExits);
#endif
    // The rest of the report windows register through their own files.
    registerWorkTimeWindows();
    registerUsageWindow();
}

void openEntriesExits(core::Session &session, Interaction &ui, QWidget *parent, int employeeId, Moment from,
                      Moment to)
{
    // Order matters: the employee and period are set first, execute runs the list, and exec then
    // shows the window with the result. startOfDay drops the time of day, so a "to" of 17:30
    // becomes 00:00 of that same day.
    TFInOutMan w(session, ui, parent);
    w.setEmployee(employeeId);
    w.setPeriod(from.startOfDay(), to.startOfDay());
    w.execute();
    w.exec();
}

} // namespace tabu::ui
