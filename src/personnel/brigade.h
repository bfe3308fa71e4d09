#pragma once

// Brigades: teams inside one department (TABU_BRIGTAB), and the periods in which
// employees belong to them (TABU_CLIINBRIG). An employee belongs to at most one brigade
// on any day; a membership without an end lasts.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::personnel {

struct Brigade {
    int code = 0;       // CODE
    QString kod;        // KOD, at most 8 characters
    QString naim;       // NAIM, at most 50 characters
    int department = 0; // DEPARTMENT_ID

    // How lists show a brigade: code, two blanks, name.
    QString display() const { return kod + QStringLiteral("  ") + naim; }
};

// One row of TABU_CLIINBRIG with the employee's number and name.
struct Membership {
    int code = 0;
    int brigade = 0;
    int userId = 0;
    Moment start;
    std::optional<Moment> end; // empty while it lasts
    QString tabn;              // TABN_REAL
    QString fullName;          // surname, name, patronymic
};

// An employee as the brigade lists show him.
struct BrigadeEmployee {
    int userId = 0;
    QString tabn;
    QString fullName;
    QString surname;      // F_NAME, for the list search
    QString brigadeToday; // KOD + " " + NAIM of today's brigade; empty when none
};

enum class MemberOrder {
    Name,
    Number
};

// The orders of the membership editor's rows: by name, by number, by first day, by last
// day (lasting memberships first); each then by the start, or the number.
enum class MembershipOrder {
    Name,
    Number,
    Start,
    End
};

enum class BrigadeSearchMode {
    ByCode,
    ByName
};

// Brigades and their members. Reading is open to every timekeeper; changes need
// right "M". Every change of several rows is one transaction on the timesheet
// database with its protocol records; questions are asked before it begins.
class BrigadeService {
public:
    explicit BrigadeService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'M'); }

    // The brigades of one department ordered by name.
    std::vector<Brigade> brigades(int department);
    std::optional<Brigade> brigade(int code);
    // A new brigade of the department, its key from "TABU_GEN_BRIG"; returns it.
    Brigade create(int department, const QString &kod, const QString &naim);
    void update(const Brigade &b);
    // Asks "Удалить бригаду?"; removes the brigade with its membership rows. False when
    // the user said No.
    bool remove(int code, Interaction &ui);

    // Employees who belong to the brigade on some day of [from, to], once each.
    std::vector<BrigadeEmployee> members(int brigade, Moment from, Moment to, MemberOrder order);
    // The membership rows of the brigade that touch [from, to], by name and start unless
    // another order is asked for.
    std::vector<Membership> memberships(int brigade, Moment from, Moment to,
                                        MembershipOrder order = MembershipOrder::Name);
    // Employees of the department (itself only) on today, with today's brigade.
    std::vector<BrigadeEmployee> departmentEmployees(int department, MemberOrder order);

    // Searches: first the given department's brigades (code equal, or name beginning,
    // case not counted), then every brigade (code equal; name matching the whole text,
    // case not counted, where "%" stands for any run of characters and "_" for one).
    std::optional<Brigade> find(BrigadeSearchMode mode, const QString &text, int currentDepartment);

    // The employees join the brigade on the day. An open membership begun earlier ends
    // the day before; one that begins on the same day is replaced. A membership that
    // begins later, or a closed one that reaches the day, would overlap the new one:
    // then nothing is changed and the refusal names it. One transaction for all.
    void join(int brigade, const std::vector<int> &userIds, Moment day);
    // New dates of a membership row. An open membership of the employee begun earlier
    // ends the day before the new start; any other overlap refuses the change.
    void changePeriod(int membershipCode, Moment start, std::optional<Moment> end);
    // Asks "Удалить запись о пребывании сотрудника ... в бригаде?". False when No.
    bool removeMembership(int membershipCode, Interaction &ui);

private:
    void requireEdit() const;
    QString fullName(int userId);
    void protocol(int code, const QString &event, const QString &object, const QString &comment);
    std::optional<Membership> membership(int code);

    core::Session &s_;
};

// Whether the text matches the pattern as a whole, "%" and "_" being wildcards, case not
// counted.
bool likeMatch(const QString &text, const QString &pattern);

} // namespace tabu::personnel
