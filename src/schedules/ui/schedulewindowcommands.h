#pragma once

// Commands that other parts of the subsystem add to "Рабочие графики сотрудников": the
// window shows one button per command to whom `shown` allows it, asks about a pending
// day edit before a command that changes schedules, and reads its lists again after.

#include "base/interaction.h"
#include "core/session.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tabu::ui {

struct ScheduleWindowCommand {
    QString caption;
    std::function<bool(const core::Session &)> shown;
    bool changesSchedules = false;
    std::function<void(core::Session &, Interaction &, QWidget *parent)> run;
};

// Registered once at program start, in order; the window shows them in that order.
void addScheduleWindowCommand(ScheduleWindowCommand command);
const std::vector<ScheduleWindowCommand> &scheduleWindowCommands();

} // namespace tabu::ui
