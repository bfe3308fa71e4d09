#pragma once

// The staff schedule (STATE of the access-control database): what an employee in a
// position of a department receives by default, and the runs that fill it from the
// department defaults, from one profession's values, and from the employees present.

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/contour.h"

#include <QSet>

#include <optional>
#include <vector>

namespace tabu::personnel {

struct StaffPosition {
    int code = 0;
    int profession = 0;
    int level = 0;
    QSet<int> doors;
    std::optional<int> contour;
    int lateArrival = 0;    // P_IN
    int earlyDeparture = 0; // R_OUT
    int maxAbsence = 0;     // MAX_AB
};

struct ProfessionDefaults {
    int profession = 0;
    QSet<int> doors;
    std::optional<int> contour; // without one the rows keep theirs
    int level = 1;
    int lateArrival = 5;
    int earlyDeparture = 5;
    int maxAbsence = 10;
};

// Reading is open to everyone; every change needs right "N". Each run is one
// transaction, its question asked before it starts.
class StaffDefaultsService {
public:
    explicit StaffDefaultsService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'N'); }

    std::vector<Door> doors() { return doorDirectory(*s_.vorta); }
    std::vector<StaffPosition> positions(int dep);
    // PROFESSION_ID and the name shown (FULL_NAME, else NAME), by full name.
    std::vector<std::pair<int, QString>> professions();
    QString professionName(int job);

    // Stores a position (a 32-byte mask) with a protocol record. With checkContour a
    // position without a contour is refused ("Выберите контур").
    void savePosition(int dep, const StaffPosition &p, bool checkContour = true);

    // The department's defaults to all its positions, the level from the program-wide
    // default. False when the user said No.
    bool applyDepartment(int dep, Interaction &ui);
    // The same for every department of the timekeeper's tree that has defaults with a
    // contour; others are passed over. Returns the departments written, -1 on No.
    int applyAllDepartments(Interaction &ui);
    // One profession's values to its positions in the timekeeper's departments; informs
    // "Обновление завершено!". Returns the rows written.
    int applyProfession(const ProfessionDefaults &d, Interaction &ui);
    // A STATE row for every department and profession of TABU_PERSONNEL that has none
    // (empty values as 0). Returns the rows inserted.
    int fillFromPersonnel();

private:
    void requireEdit() const;
    int smallestDoor();
    QString departmentName(int dep);
    // Writes one department's defaults to its positions; false when it has none usable.
    bool writeDepartment(int dep);
    // Departments the timekeeper may work with; nullopt for all.
    std::optional<QSet<int>> scope();

    core::Session &s_;
};

inline const QString kChooseContour = QStringLiteral("Выберите контур");
inline const QString kChooseProfession = QStringLiteral("Выберите профессию!");

} // namespace tabu::personnel
