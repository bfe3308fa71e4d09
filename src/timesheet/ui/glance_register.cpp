/*
 * Registers a department-panel factory that builds a GlancePanel from the session, interaction and
 * parent widget it is given.
 */
#include "timesheet/ui/glance_register.h"

#include "timesheet/ui/glancepanel.h"

namespace tabu::ui {

void registerTimesheetGlance()
{
    registerDepartmentPanel([](core::Session &s, Interaction &ui, QWidget *parent) -> DepartmentPanel * {
        return new GlancePanel(s, ui, parent);
    });
}

} // namespace tabu::ui
