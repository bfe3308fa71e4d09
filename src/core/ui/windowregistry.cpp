/*
 * Keeps two process-wide registrations: the command openers and the single department panel
 * factory. Each lives in a function-local static built on first use, so registration from another
 * library's start-up code never finds it unconstructed.
 */
#include "core/ui/windowregistry.h"

#include <map>

namespace tabu::ui {

namespace {

std::map<core::Cmd, WindowOpener> &registry()
{
    static std::map<core::Cmd, WindowOpener> r;
    return r;
}

DepartmentPanelFactory &panelFactory()
{
    static DepartmentPanelFactory f;
    return f;
}

} // namespace

void registerDepartmentPanel(DepartmentPanelFactory factory)
{
    panelFactory() = std::move(factory);
}

const DepartmentPanelFactory *registeredDepartmentPanel()
{
    const DepartmentPanelFactory &f = panelFactory();
    // An empty std::function counts as not registered.
    return f ? &f : nullptr;
}

void registerWindow(core::Cmd command, WindowOpener opener)
{
    registry()[command] = std::move(opener);
}

const WindowOpener *registeredWindow(core::Cmd command)
{
    const auto &r = registry();
    const auto it = r.find(command);
    return it == r.end() ? nullptr : &it->second;
}

} // namespace tabu::ui
