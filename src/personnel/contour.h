#pragma once

// Input contours: named sets of doors (TABU_KONTUR, TABU_D_IN_KONT in the access-control
// database) whose passes count as coming to and leaving work.

#include "base/interaction.h"
#include "core/session.h"

#include <QList>
#include <QString>

#include <vector>

namespace tabu::personnel {

struct Contour {
    int code = 0; // CODE
    QString name; // NAIM
};

// A door of DOORSTAB: N orders the doors and numbers the bits of a door mask, SNSN is the
// number pass events carry.
struct Door {
    int n = 0;
    int snsn = 0;
    QString opis;
};

// The doors of the access-control system in order of N.
std::vector<Door> doorDirectory(db::Database &vorta);

// The readers of a contour (SNS_N) in table order. Statements over the event log restrict
// POBJ_N either with kContourDoorsSubselect (bind :pKont) or with these numbers bound
// one by one.
QList<int> contourDoors(db::Database &vorta, int contour);
inline const QString kContourDoorsSubselect = QStringLiteral("select SNS_N from TABU_D_IN_KONT where COD_KONT=:pKont");

// Contour of an employee: the staff position's own contour (FindDefState), else the
// department's.
int employeeContour(db::Database &vorta, int dep, int job, int depContour);

// The contour editor's data. Reading is open to everyone; changes need right "N".
class ContourService {
public:
    explicit ContourService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'N'); }

    // Every contour ordered by name (Russian collation).
    std::vector<Contour> list();
    // A new contour, its key from GetIdObject ("TABU_GEN_KONT"); returns the key.
    int create(const QString &name);
    void rename(int code, const QString &name);
    // Asks "Удалить контур?"; refuses while a department or a staff position refers to
    // the contour. Writes the protocol record. False when the user said No.
    bool remove(int code, Interaction &ui);

    // The doors of a contour with their descriptions, in table order.
    std::vector<Door> doors(int code);
    // Adds or replaces a door of the contour; each writes the protocol record.
    void addDoor(int code, int snsn);
    void replaceDoor(int code, int oldSnsn, int newSnsn);
    // Asks "Удалить дверь из контура?". False when the user said No.
    bool removeDoor(int code, int snsn, Interaction &ui);

private:
    QString nameOf(int code);
    void protocol(const QString &event, int code);

    core::Session &s_;
};

} // namespace tabu::personnel
