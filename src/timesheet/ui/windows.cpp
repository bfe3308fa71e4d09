#include "timesheet/ui/windows.h"

#include "core/departmenttree.h"
#include "core/timekeepers.h"
#include "core/ui/deptree.h"
#include "core/ui/tfmain.h"
#include "core/ui/windowregistry.h"
#include "timesheet/ui/tfdaytab.h"
#include "timesheet/ui/windows_companions.h"

#include <QTimer>

namespace tabu::ui {

void registerTimesheetWindows()
{
    registerTimesheetCompanionWindows();
    registerWindow(core::Cmd::DailyTimesheet, [](core::Session &s, Interaction &ui, QWidget *parent) {
        // The main window's tree when it opens us, the timekeeper's part of the structure otherwise.
        auto *main = qobject_cast<TFMain *>(parent);
        const bool all = s.keeper.workDepartments == u"ALL";
        const std::vector<core::DepartmentNode> tree = main ? main->departments()
                                                            : core::buildDepartmentTree(
                                                                *s.vorta, all,
                                                                all ? QList<int>{}
                                                                    : core::scopeCodes(s.keeper.workDepartments),
                                                                s.fullDepartmentNames);
        TFDayTab w(s, tree, ui, parent);
        // The department chosen in the main window opens at once on the day before today.
        if (main && main->departmentTree()->selectedNode()) {
            const int code = DepTreeWidget::codeOf(main->departmentTree()->selectedNode());
            if (QTreeWidgetItem *node = w.tree()->findCode(code)) {
                w.tree()->selectNode(node);
                QTimer::singleShot(0, &w, [&w] { w.openChosen(); });
            }
        }
        w.exec();
    });
}

} // namespace tabu::ui
