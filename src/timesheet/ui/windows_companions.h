#pragma once

#include <QString>

class QMenu;

namespace tabu {
class Interaction;
namespace core {
struct Session;
}
} // namespace tabu

namespace tabu::ui {

class TFDayTab;

// The calculation control, the deletion of old timesheets and the list of department
// days being calculated, opened from the main menu.
void registerTimesheetCompanionWindows();

// The commands of the daily timesheet that open the error window, take a mark back and
// open the recalculation of the current employee over a period.
void addDayTabCompanions(TFDayTab &w, QMenu *menu, core::Session &s, Interaction &ui);

// "Пересчитать табель сотрудника за период" of the current employee of w.
void openPeriodRecalculation(TFDayTab &w, core::Session &s, Interaction &ui);

} // namespace tabu::ui
