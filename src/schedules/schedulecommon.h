#pragma once

#include "base/moment.h"

#include <QString>

namespace tabu::schedules {

// What schedule construction and the employee-schedules window share.

// A code with its display name: targets, groups, brigades in the pickers' lists.
struct NamedItem {
    int code = 0;
    QString name;
};

// "Январь 2026 г.": how schedule lists and captions name a month.
QString monthLabel(Moment month);

inline const QString kNoScheduleEditRight = QStringLiteral("Недостаточно прав для изменения рабочих графиков!");

} // namespace tabu::schedules
