#pragma once

#include "base/moment.h"

#include <QString>

#include <vector>

namespace tabu::db {
class Database;
}

namespace tabu::schedules {

// What schedule construction and the employee-schedules window share.

// A code with its display name: targets, groups, brigades in the pickers' lists.
struct NamedItem {
    int code = 0;
    QString name;
};

// "Январь 2026 г.": how schedule lists and captions name a month.
QString monthLabel(Moment month);

// The lock every write of stored schedule months holds until it commits (construction
// saves, month corrections, copies, replacement), so that two writes of one employee's
// month take turns instead of racing for the header.
inline constexpr int kScheduleSaveLock = 72310020;
// Takes that lock inside the open transaction (PostgreSQL; SQLite lets one writer in at a time).
void lockScheduleSaves(db::Database &db);

// How deep below the chosen department a store "включая вложенные" goes.
inline constexpr int kMaxNestedLevels = 9;
// The department codes of a sub-tree of the access-control structure, depth first in
// structure order (POS), the root first, at most `depth` levels below the root.
std::vector<int> departmentSubtree(db::Database &vorta, int root, int depth = kMaxNestedLevels);

inline const QString kNoScheduleEditRight = QStringLiteral("Недостаточно прав для изменения рабочих графиков!");

} // namespace tabu::schedules
