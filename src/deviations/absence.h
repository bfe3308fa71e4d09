#pragma once

// Absences for valid reasons (TABU_ABSENCE) and their types (TABU_TIPE_ABS).
//
// An absence covers whole days: it is in force on a date D when its first day is not
// later than D and its last day is empty (it lasts) or not earlier than D. A list for an
// interval [d1, d2] holds every absence in force on some day of it. Absences of one
// employee may overlap; the one the calculation applies to a date is chosen by
// FindAbs (the latest start, then the latest entered).

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tabu::deviations {

struct AbsenceType {
    int code = 0;       // CODE; 0 for a type not stored yet
    QString naimK;      // NAIM_K, at most 25 characters: the code printed in timesheets
    QString naimD;      // NAIM_D, at most 120 characters: the name in pick lists
    bool wTime = false; // the absent time counts as worked
    bool wDay = false;  // applies on days off
    bool pDay = false;  // applies on holidays
    bool inRep = true;  // listed in the daily report
};

// A report layout whose mapping column exists in TABU_TIPE_ABS, with the summary columns
// a type can be put into.
struct ReportMapping {
    int report = 0;                               // CODE of TAB_REP
    QString reportName;                           // NAIM_K of TAB_REP
    QString column;                               // the mapping column as TABU_TIPE_ABS has it
    std::vector<std::pair<int, QString>> choices; // CODE and TTL_COL of TAB_REP_COL, by NUMCOL
    QString title() const { return QStringLiteral("Итоговая колонка отчета ") + reportName; }
};

// One row of the mapping page: a type and its value in each mapping of mappings().
struct TypeMapping {
    int code = 0;
    QString naimD;
    std::vector<std::optional<int>> values;
};

// The exception-type directory. Reading is open to everybody; changes need right "X".
class AbsenceTypeService {
public:
    explicit AbsenceTypeService(core::Session &s) : s_(s) {}

    bool canEdit() const { return s_.keeper.hasRight(u'X'); }

    // Every type ordered by CODE.
    std::vector<AbsenceType> types();
    std::optional<AbsenceType> type(int code);
    // Stores a new type (code 0; returns it with the code the database gave) or changes one.
    AbsenceType save(const AbsenceType &t);
    // Asks "Удалить запись?"; false when the answer was No. A type still used by absences
    // is refused.
    bool remove(int code, Interaction &ui);

    // The columns of TABU_TIPE_ABS that map types to report columns (all but the type's
    // own ones), as the database names them.
    QStringList mappingColumns();
    // The report layouts whose COL_TABS names one of mappingColumns() (case not counted);
    // layouts naming anything else are left out.
    std::vector<ReportMapping> mappings();
    std::vector<TypeMapping> mappingRows(const std::vector<ReportMapping> &mappings);
    // Puts a type into a summary column of a report (or takes it out with nullopt). The
    // column must be a mapping column and the value a summary column of a layout that
    // names it.
    void setMapping(int typeCode, const QString &column, std::optional<int> reportColumn);

private:
    void requireEdit() const;
    core::Session &s_;
};

struct Absence {
    int code = 0;              // CODE; 0 for an absence not stored yet
    int userId = 0;            // USER_ID
    int type = 0;              // COD_ABS
    Moment start;              // DAT_N, 00:00
    std::optional<Moment> end; // DAT_K, 00:00, inclusive; empty: it lasts
    QString comment;           // COMMEN, at most 255 characters
    QString typeName;          // NAIM_D of the type (read only)

    bool inForceOn(Moment day) const;
};

// The register of absences. Reading needs right "A" or "B", changes "B". Every change
// writes its protocol record in the same transaction.
class AbsenceService {
public:
    explicit AbsenceService(core::Session &s) : s_(s) {}

    bool canView() const { return s_.keeper.hasRight(u'A') || s_.keeper.hasRight(u'B'); }
    bool canEdit() const { return s_.keeper.hasRight(u'B'); }

    // The employee's absences in force on some day of [d1, d2], ordered by start.
    std::vector<Absence> ofEmployee(int userId, Moment d1, Moment d2);
    // Those in force on one day.
    std::vector<Absence> inForce(int userId, Moment day) { return ofEmployee(userId, day, day); }
    std::optional<Absence> absence(int code);
    // Every employee's absences in force on some day of [d1, d2], by employee and start.
    std::vector<Absence> all(Moment d1, Moment d2);

    // Checks and stores one absence (new when code is 0): an end earlier than the start
    // becomes the start. Returns it as stored.
    Absence save(const Absence &a);
    // Stores several new absences at once: all or none, the first refusal names its row
    // (1-based) through rowLabel, "Строка N: " by default.
    void saveAll(const std::vector<Absence> &list, const std::vector<int> &rowNumbers = {});
    // Asks "Удалить запись?"; false when the answer was No.
    bool remove(int code, Interaction &ui);

private:
    void requireEdit() const;
    void requireView() const;
    Absence store(const Absence &a); // inside the caller's transaction
    QString employeeName(int userId);
    core::Session &s_;
};

// What FindAbs gives for an employee and a date: the type applied and its flags.
struct AbsenceOnDay {
    int type = 0;
    QString naimK;
    bool wTime = false, wDay = false, pDay = false;
};

// The absence the calculation applies to the employee on the day; of several in force,
// the one with the latest start, then the latest entered.
std::optional<AbsenceOnDay> FindAbs(db::Database &timesheet, int userId, Moment day);
// The same for every employee with an absence on the day, read at once (the calculation
// of a department day).
std::map<int, AbsenceOnDay> absencesOnDay(db::Database &timesheet, Moment day);

} // namespace tabu::deviations
