/*
 * Keeps a nesting depth in the INI section "Графики", clamped to
 * kMinSelectionDepth..kMaxSelectionDepth both on reading and writing. From it, employeeScope
 * decides whether a tree node covers only its own employees or its whole subtree.
 */
#include "core/selectiondepth.h"

#include "base/settings.h"

#include <algorithm>

namespace tabu::core {

namespace {
const QString kSection = QStringLiteral("Графики");
const QString kKey = QStringLiteral("Уровень вложенности");
} // namespace

int readSelectionDepth(const IniFile &ini)
{
    return std::clamp(ini::readInt(ini, kSection, kKey), kMinSelectionDepth, kMaxSelectionDepth);
}

bool writeSelectionDepth(IniFile &ini, int depth)
{
    return ini.writeInteger(kSection, kKey, std::clamp(depth, kMinSelectionDepth, kMaxSelectionDepth));
}

EmployeeScope employeeScope(int nodeDepth, int selectionDepth)
{
    // Nodes shallower than the depth take their own employees; for example, with depth 2, depth 1
    // is own and depth 2 is the subtree.
    return nodeDepth < selectionDepth ? EmployeeScope::OwnEmployees : EmployeeScope::WholeSubtree;
}

} // namespace tabu::core
