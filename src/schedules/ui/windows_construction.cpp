#include "core/ui/windowregistry.h"
#include "schedules/ui/constructionwindow.h"
#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerConstructionWindows()
{
    // The construction is opened from the employee schedules window ("Добавить график",
    // "Редактировать график"). While no such window is in the build, the menu command
    // opens the construction itself.
    if (!registeredWindow(core::Cmd::EmployeeSchedules))
        registerWindow(core::Cmd::EmployeeSchedules, [](core::Session &s, Interaction &ui, QWidget *parent) {
            openScheduleConstruction(s, ui, parent);
        });
}

} // namespace tabu::ui
