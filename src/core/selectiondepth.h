#pragma once

#include "base/inifile.h"

namespace tabu::core {

// The employee-selection depth of the department-employee browsers: for a selected
// department whose depth in the tree (top node = 0) is below this level, a browser lists
// only the employees of the department itself; at this level and deeper it lists the
// department's whole sub-tree. Kept in the INI file, section "Графики", key "Уровень
// вложенности".
inline constexpr int kMinSelectionDepth = 0;
inline constexpr int kMaxSelectionDepth = 10;

// The stored level (default 1); a stored value outside 0..10 is brought into range.
int readSelectionDepth(const IniFile &ini);
// Writes the level, brought into 0..10; false when the INI file could not be written.
bool writeSelectionDepth(IniFile &ini, int depth);

enum class EmployeeScope {
    OwnEmployees,   // only the employees of the department itself
    WholeSubtree,   // the department and every department below it
};

// Which employees a browser lists for a node at nodeDepth (top node = 0).
EmployeeScope employeeScope(int nodeDepth, int selectionDepth);

} // namespace tabu::core
