/*
 * Registers two commands, the second-job register and its report, and each opens its own modal
 * dialog on the tree from passRegisterTree.
 */
#include "core/ui/windowregistry.h"
#include "deviations/ui/secondjobwindow.h"
#include "deviations/ui/windows.h"

namespace tabu::ui {

std::vector<core::DepartmentNode> passRegisterTree(core::Session &s, QWidget *parent);

void registerSecondJobWindows()
{
    registerWindow(core::Cmd::SecondJobs, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFPlural w(s, passRegisterTree(s, parent), ui, parent);
        w.exec();
    });
    // The report command has its own handler and dialog type but is given the same tree as the
    // register.
    registerWindow(core::Cmd::ReportSecondJobs, [](core::Session &s, Interaction &ui, QWidget *parent) {
        TFPluralRep w(s, passRegisterTree(s, parent), ui, parent);
        w.exec();
    });
}

} // namespace tabu::ui
