#pragma once

// Defaults that new staff of a department receive: doors, input contour, tolerances
// (DEPARTMENT.DOORS, COD_KONT, P_IN, R_OUT, MAX_AB).

#include "core/session.h"
#include "personnel/contour.h"

#include <QSet>

#include <optional>
#include <vector>

namespace tabu::personnel {

struct DepartmentDefaults {
    QSet<int> doors;            // door numbers N that are ticked
    std::optional<int> contour; // COD_KONT
    int lateArrival = 5;        // P_IN
    int earlyDeparture = 5;     // R_OUT
    int maxAbsence = 20;        // MAX_AB
    bool operator==(const DepartmentDefaults &) const = default;
};

// Reading is open to everyone; writing needs right "N".
class DepartmentDefaultsService {
public:
    explicit DepartmentDefaultsService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'N'); }

    std::vector<Door> doors() { return doorDirectory(*s_.vorta); }

    // The department's defaults; what the row leaves empty keeps the values above.
    DepartmentDefaults load(int dep);

    // Writes the defaults (a 32-byte door mask) with a protocol record. Refuses without
    // a contour ("Укажите входной контур!") before writing anything.
    void save(int dep, const DepartmentDefaults &d);

    // Writes the same defaults into every department below dep in STRUCTURE (the whole
    // real sub-tree, not only what a window shows; dep itself is not written), one
    // protocol record each. Returns the number of departments written.
    int applyToChildren(int dep, const DepartmentDefaults &d);

private:
    void write(int dep, const DepartmentDefaults &d, int n0);

    core::Session &s_;
};

inline const QString kNoContour = QStringLiteral("Укажите входной контур!");

} // namespace tabu::personnel
