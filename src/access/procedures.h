#pragma once

#include "base/moment.h"
#include "db/database.h"

#include <QString>

#include <memory>
#include <optional>

namespace tabu::access {

// Defaults of a staff position (department x profession). A missing value is unset.
struct DefState {
    std::optional<int> cdKont;   // input contour; -1 or unset: none
    std::optional<int> lvl;      // access level
    std::optional<int> rIn, pIn, rOut, pOut, maxAb;
    bool hasContour() const { return cdKont && *cdKont != -1; }
};

// Cards of an employee valid in a period.
struct UserCards {
    int card1 = 0;   // first valid card, 0 when none
    int card2 = 0;   // second valid card (the card changed within the period), 0 when none
    int bCard = 0;   // > 0 when a blocked card of the employee falls in the period
};

// The procedures of the access-control database that this system calls. The access-
// control system lies outside; this interface fixes what the callers rely on.
class Procedures {
public:
    virtual ~Procedures() = default;
    // A new key for the class named: "GEN_DEP" (department), "GEN_JOB" (profession),
    // "GEN_HISTORY" (history row), "TABU_GEN_KONT" (contour). Never repeats.
    virtual int GetIdObject(const QString &trName) = 0;
    // Staff-position defaults; all unset when the position has none.
    virtual DefState FindDefState(int dep, int job) = 0;
    // Valid cards (CARD_STS 1) of the employee whose validity overlaps [dr1, dr2], in
    // the order they were issued, and whether a blocked card overlaps the period.
    virtual UserCards FindUserCard(Moment dr1, Moment dr2, int usId) = 0;
};

// The procedures over this system's own copy of the access-control schema (SQLite or
// PostgreSQL), as used by the demo enterprise and the tests.
class SqlProcedures final : public Procedures {
public:
    explicit SqlProcedures(db::Database &db) : db_(db) {}
    int GetIdObject(const QString &trName) override;
    DefState FindDefState(int dep, int job) override;
    UserCards FindUserCard(Moment dr1, Moment dr2, int usId) override;

private:
    db::Database &db_;
};

} // namespace tabu::access
