#include "core/timekeepers.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "deviations/ui/absencetypeswindow.h"
#include "deviations/ui/absencewindow.h"
#include "deviations/ui/windows.h"

namespace tabu::ui {

void registerAbsenceWindows()
{
    registerWindow(core::Cmd::ExceptionTypes, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFTipeAbs w(s, ui, parent);
        w.exec();
    });
    registerWindow(core::Cmd::Absences, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // The main window's tree when it opens us, the timekeeper's part of the structure otherwise.
        auto *main = qobject_cast<TFMain *>(parent);
        const bool all = s.keeper.workDepartments == u"ALL";
        const std::vector<core::DepartmentNode> tree = main ? main->departments()
                                                            : core::buildDepartmentTree(
                                                                *s.vorta, all,
                                                                all ? QList<int>{}
                                                                    : core::scopeCodes(s.keeper.workDepartments),
                                                                s.fullDepartmentNames);
        TFAbsence w(s, tree, ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
