/*
 * Registers the leave-pass command and defines passRegisterTree, the department tree that the
 * pass, overtime and second-job dialogs all open with.
 */
#include "core/timekeepers.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "deviations/ui/leavepasswindow.h"
#include "deviations/ui/windows.h"

namespace tabu::ui {

std::vector<core::DepartmentNode> passRegisterTree(core::Session &s, QWidget *parent);

void registerPassWindows()
{
    registerWindow(core::Cmd::LeavePasses, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFLeavePass w(s, passRegisterTree(s, parent), ui, parent);
        w.exec();
    });
}

// The main window's tree when it opens a register, the timekeeper's part of the
// structure otherwise.
std::vector<core::DepartmentNode> passRegisterTree(core::Session &s, QWidget *parent)
{
    // When the parent is the main window, its already built tree is reused and the database is not
    // queried.
    if (auto *main = qobject_cast<TFMain *>(parent))
        return main->departments();
    // The literal ALL in workDepartments grants every department, so no code list is passed;
    // otherwise the codes are parsed from that same field.
    const bool all = s.keeper.workDepartments == u"ALL";
    return core::buildDepartmentTree(*s.vorta, all, all ? QList<int>{} : core::scopeCodes(s.keeper.workDepartments),
                                     s.fullDepartmentNames);
}

} // namespace tabu::ui
