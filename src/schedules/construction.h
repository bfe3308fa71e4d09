#pragma once

// Schedule construction: a day sequence is prepared in the session's scratch rows of
// TABU_BUFER (one sequence per running program, told apart by the session number) and
// then stored as month headers (TABU_GRAPHS) with their days (TABU_TIMETABLE) for one
// employee, a brigade, a department (everyone who belonged to it in the period) or a
// group. Every change needs right "E"; the rules of the days are those of builder.h.

#include "schedules/schedulecommon.h"
#include "base/interaction.h"
#include "core/departmenttree.h"
#include "core/session.h"
#include "schedules/builder.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tabu::schedules {

// Whom a construction is stored for.
struct ConstructionTarget {
    enum class Kind {
        Employee,   // id: the employee
        Department, // id: the department, with `nested` its whole sub-tree
        Brigade,    // id: the department, brigade: the brigade of that department
        Group       // id: the group
    };
    Kind kind = Kind::Employee;
    int id = 0;
    int brigade = 0;
    bool nested = false;
};

// What the opener sets before the construction starts.
struct ConstructionSetup {
    bool yearMode = false;
    int year = 0;
    int month = 1; // month mode: the month; year mode: the start month
    ConstructionTarget target;
    // Editing a stored month: its header, template and employee (the scratch area is
    // loaded from the stored days).
    int editHeader = 0;
    int editTemplate = 0;
    int editEmployee = 0;
    QString caption; // the window caption, the object of the protocol record

    Period period() const { return yearMode ? yearPeriod(year, month) : monthPeriod(year, month); }
};

// The caption of a new construction: "Построение рабочего графика на " + month and year
// (or the year and its start month) + the target's label and name.
QString constructionCaption(const ConstructionSetup &setup, const QString &targetName, const QString &brigadeName);
// The caption when a stored month is edited.
QString editCaption(const QString &monthLabel, const QString &fullName);


enum class SaveOutcome {
    NoTemplate, // "Не указан шаблон!" shown
    Cancelled,  // the user said No
    Incomplete, // days are missing; the warning was shown
    Closed,     // confirmed with nothing built: the window just closes
    Saved
};

class ConstructionService {
public:
    ConstructionService(core::Session &session, ConstructionSetup setup);

    // Construction changes schedules: right "E".
    bool canEdit() const { return s_.keeper.hasRight(u'E'); }
    // Whether a department lies in the timekeeper's departments (those the target dialog
    // offers); a department or brigade target outside them is refused.
    bool departmentInScope(int department) const;
    const ConstructionSetup &setup() const { return setup_; }
    Period period() const { return setup_.period(); }

    // ---- What the windows choose from ----
    std::vector<ScheduleTemplate> templates();
    // The template's shifts, by name, with their cycle days.
    std::vector<BuildShift> shifts(int templateCode);
    std::vector<NamedItem> brigades(int department); // display text "KOD  NAIM", by name
    std::vector<NamedItem> groups();                 // by name
    std::vector<NamedItem> activeEmployees();        // "surname name patronymic", by name
    QString departmentName(int department);
    // The departments the timekeeper works with, as a tree in structure order.
    std::vector<core::DepartmentNode> departmentTree();

    QString employeeName(int userId); // "surname name patronymic"
    QString groupName(int group);
    // A brigade's display text and its department; nullopt for an unknown brigade.
    std::optional<std::pair<NamedItem, int>> brigade(int code);
    // The caption of this construction from the names of its target.
    QString defaultCaption();

    // "Нулевой график в праздник" as last remembered (section "Графики" of the INI file).
    bool zeroOnHolidaysRemembered() const;

    // ---- The scratch area of this session ----
    DaySequence rows();
    // Puts the stored days of a header into the scratch area (editing a stored month).
    void loadStored(int headerCode);
    // Fills the interval. Remembers the holiday box, checks the request (a failure is
    // shown and changes nothing) and replaces the scratch days in one transaction.
    // False when a check failed.
    bool fill(const FillRequest &request, Interaction &ui);
    void shift(int days, bool forward, int templateCode, int shiftCode);
    void multiply(Moment date, int count);
    // Saves an edited day, normalised against its date; a date outside the period is refused.
    ScheduleDay saveRow(const ScheduleDay &row);
    void deleteRow(Moment date);
    // Removes every scratch row of the session (the window closes).
    void clear();

    // ---- Storing ----
    // The employees the sequence is stored for, each once, in the order of the target's rules.
    std::vector<int> targetEmployees();
    // Asks, checks completeness and stores the sequence for every employee of the target in
    // one transaction with its protocol record. On a database error nothing is stored, the
    // scratch area is as before, and the error is thrown. gridOpen: whether anything was
    // built (without it, a confirmed save only closes).
    SaveOutcome save(int templateCode, Interaction &ui, bool gridOpen = true);

private:
    void requireEdit() const;
    void requireTargetInScope() const;
    void store(const DaySequence &seq);
    void storeFor(const std::vector<int> &employees, int templateCode);

    core::Session &s_;
    ConstructionSetup setup_;
};

// An employee's stored month: its header and days in date order, with the names of
// the template and of the shifts the days came from. Reading needs right "G" or "E".
struct StoredMonth {
    int header = 0;
    int templateCode = 0;
    QString templateName;
    std::vector<ScheduleDay> days;
    std::map<int, QString> shiftNames;
};
std::optional<StoredMonth> readStoredMonth(core::Session &s, int userId, Moment month);

// Draws `count` consecutive numbers of a generator in one statement; returns the first.
int drawGenValues(db::Database &db, const QString &key, int count);

inline const QString kDepartmentOutOfScope = QStringLiteral("Подразделение не входит в подотчетные подразделения!");
inline const QString kNoTemplate = QStringLiteral("Не указан шаблон!");
inline const QString kScheduleIniSection = QStringLiteral("Графики");
inline const QString kZeroOnHolidayKey = QStringLiteral("Нулевой в праздник");

} // namespace tabu::schedules
