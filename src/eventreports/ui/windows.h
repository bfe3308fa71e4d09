#pragma once

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"

class QWidget;

namespace tabu::ui {

// Registers the event reports with the main window: the in-out timesheet, the violator
// lists and summary, an employee's entries and exits.
void registerEventReportsWindows();

// The entries and exits of one employee on one day, opened from elsewhere (the daily
// timesheet): the window comes up with the employee and the day chosen and the list run.
void openEntriesExits(core::Session &session, Interaction &ui, QWidget *parent, int employeeId, Moment date);

} // namespace tabu::ui
