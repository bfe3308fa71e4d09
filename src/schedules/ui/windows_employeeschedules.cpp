/*
 * Binds the employee schedules, schedule replacement and schedule deletion commands to their
 * dialogs, each run modally on the stack.
 */
#include "core/timekeepers.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "schedules/ui/employeeschedulewindow.h"
#include "schedules/ui/olddeletionwindow.h"
#include "schedules/ui/replacementwindow.h"
#include "schedules/ui/windows.h"

namespace tabu::ui {

void registerEmployeeScheduleWindows()
{
    registerWindow(core::Cmd::EmployeeSchedules, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // The main window's tree when it opens us, the timekeeper's part of the structure otherwise.
        auto *main = qobject_cast<TFMain *>(parent);
        // A keeper whose work departments are exactly "ALL" gets the whole structure with no code
        // filter. Otherwise the tree is limited to the codes scopeCodes takes from that same
        // string.
        const bool all = s.keeper.workDepartments == u"ALL";
        // When the parent is the main window, its already built tree is reused. When qobject_cast
        // gives null because the parent is something else, the tree is built fresh from the
        // session.
        const std::vector<core::DepartmentNode> tree = main ? main->departments()
                                                            : core::buildDepartmentTree(
                                                                *s.vorta, all,
                                                                all ? QList<int>{}
                                                                    : core::scopeCodes(s.keeper.workDepartments),
                                                                s.fullDepartmentNames);
        TFGraphs w(s, tree, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ScheduleReplacement, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFZamena w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::ScheduleDeletion, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFDelGraph w(s, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
