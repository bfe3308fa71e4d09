/*
 * Keeps one process-wide list of window commands. Adding a command whose caption is already listed
 * replaces it in place; any other command is appended in registration order.
 */
#include "schedules/ui/schedulewindowcommands.h"

#include <algorithm>

namespace tabu::ui {

namespace {

std::vector<ScheduleWindowCommand> &commands()
{
    // A function-local static, so the list exists on first use whichever registration runs first.
    static std::vector<ScheduleWindowCommand> list;
    return list;
}

} // namespace

void addScheduleWindowCommand(ScheduleWindowCommand command)
{
    auto &list = commands();
    // Registering a caption again replaces the command.
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const ScheduleWindowCommand &c) { return c.caption == command.caption; });
    if (it != list.end())
        *it = std::move(command);
    else
        list.push_back(std::move(command));
}

const std::vector<ScheduleWindowCommand> &scheduleWindowCommands()
{
    return commands();
}

} // namespace tabu::ui
