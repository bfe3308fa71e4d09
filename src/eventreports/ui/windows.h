#pragma once

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"

class QWidget;

namespace tabu::ui {

// Registers the event reports with the main window: the in-out timesheet, the violator
// lists and summary, an employee's entries and exits.
void registerEventReportsWindows();

// The entries and exits of one employee over the days from .. to, opened from elsewhere
// (the daily timesheet): the window comes up with the employee and the days chosen and the
// list run.
void openEntriesExits(core::Session &session, Interaction &ui, QWidget *parent, int employeeId, Moment from,
                      Moment to);

} // namespace tabu::ui
