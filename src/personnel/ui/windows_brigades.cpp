/*
 * Registers the brigades command, which builds the department tree to pass to TFBrig and then runs
 * that dialog modally.
 */
#include "core/timekeepers.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "personnel/ui/brigadewindow.h"
#include "personnel/ui/windows.h"

namespace tabu::ui {

void registerBrigadeWindows()
{
    registerWindow(core::Cmd::Brigades, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // The main window's tree when it opens us, the timekeeper's part of the structure otherwise.
        auto *main = qobject_cast<TFMain *>(parent);
        // The keeper value "ALL" means no restriction, so no scope codes are passed; otherwise the
        // codes are taken from the keeper's department list.
        const bool all = s.keeper.workDepartments == u"ALL";
        // The tree is copied before the dialog is built, so the dialog receives it by reference
        // for its whole life.
        const std::vector<core::DepartmentNode> tree = main ? main->departments()
                                                            : core::buildDepartmentTree(
                                                                *s.vorta, all,
                                                                all ? QList<int>{}
                                                                    : core::scopeCodes(s.keeper.workDepartments),
                                                                s.fullDepartmentNames);
        TFBrig w(s, tree, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
