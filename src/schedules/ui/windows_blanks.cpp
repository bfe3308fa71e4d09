/*
 * Adds two commands to the schedule window command list: creating schedule blanks and loading
 * them. Both are shown only to sessions whose keeper holds right "3".
 */
#include "schedules/ui/blankswindows.h"
#include "schedules/ui/schedulewindowcommands.h"
#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerBlankWindows()
{
    // Both commands are offered to holders of right "3"; loading checks "E" itself.
    auto shown = [](const core::Session &s) { return s.keeper.hasRight(u'3'); };
    addScheduleWindowCommand({kCreateBlanksCaption, shown, false,
                              [](core::Session &s, Interaction &ui, QWidget *parent) {
                                  createScheduleBlanks(s, ui, parent);
                              }});
    // Loading passes true in the third field where creation passes false; otherwise both commands
    // have the same shape.
    addScheduleWindowCommand({kLoadBlanksCaption, shown, true, [](core::Session &s, Interaction &ui, QWidget *parent) {
                                  loadScheduleBlanks(s, ui, parent);
                              }});
}

} // namespace tabu::ui
