#pragma once

// The department-employee browser shared by the registers of absences, leave passes,
// overtime and second jobs: a viewing interval of whole months, the employees who
// belonged to a department (or its sub-tree) at any time in it, and the search of an
// employee by name or personnel number. The windows only show what this computes.

#include "base/inifile.h"
#include "base/moment.h"
#include "core/session.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabu::deviations {

// A viewing interval from the first day of one month to the last day of another.
struct ViewInterval {
    int fromYear = 2000, fromMonth = 1;
    int toYear = 2000, toMonth = 1;

    Moment begin() const;          // the 1st of the first month, 00:00
    Moment end() const;            // the last day of the second month, 00:00
    Moment endExclusive() const;   // the 1st of the month after the second, 00:00
    bool operator==(const ViewInterval &) const = default;
};

inline constexpr int kMinViewYear = 2000;
inline constexpr int kMaxViewYear = 3000;

// The interval a register opens with: INI section "Интервал просмотра", key "от" (0 =
// the current month, 1..5 = that many months before it) and "до" (0..5 months after);
// a missing or out-of-range value counts as 1.
ViewInterval defaultViewInterval(const IniFile &ini, Moment today);

// "января" .. "декабря": the month names of the interval fields.
const QStringList &genitiveMonths();

struct BrowserEmployee {
    int userId = 0;
    QString tabn;                // TABN_REAL
    QString fName, sName, mName; // surname, name, patronymic
    QString fullName() const;    // the three joined by single blanks (trailing blanks cut)
};

enum class BrowserOrder {
    Name,   // surname, then name
    Number  // personnel number
};

// Where an employee search leads: the department to select in the tree and the
// employee to make current in its list.
struct BrowserLocation {
    int department = 0;
    int userId = 0;
};

// The headless part of the browser. Lists of a sub-tree go through this session's rows
// of the department scratch table of the access-control database; they are removed when
// the object goes.
class EmployeeBrowser {
public:
    explicit EmployeeBrowser(core::Session &s);
    ~EmployeeBrowser();
    EmployeeBrowser(const EmployeeBrowser &) = delete;
    EmployeeBrowser &operator=(const EmployeeBrowser &) = delete;

    // INI section "Графики", key "Уровень вложенности" (default 1).
    int selectionDepth() const;

    // The employees with a service-history row in the department (its whole sub-tree when
    // nodeDepth is at least the selection depth) that overlaps the interval, each once,
    // ordered as asked (Russian alphabetical order for names).
    std::vector<BrowserEmployee> employees(int department, int nodeDepth, const ViewInterval &interval,
                                           BrowserOrder order = BrowserOrder::Name);
    static void sort(std::vector<BrowserEmployee> &list, BrowserOrder order);

    // The title of the employee list: "  Сотрудники (" + count + " чел)".
    static QString listTitle(int count);

    // The employee with this personnel number, searched among every employee of the
    // access-control database; refuses "Сотрудник с таб.№ <n> не найден!".
    int userIdOfNumber(const QString &tabn);
    // The department of the employee's first service-history row that overlaps the
    // interval; refuses "В пределах установленного интервала времени сотрудник не
    // числился ни в одном подразделении!".
    BrowserLocation locate(int userId, const ViewInterval &interval);

    // Active employees for the search by name, as "По ФИО" offers them.
    std::vector<BrowserEmployee> activeEmployees();

    // The employee's row of the access-control database, when there is one.
    std::optional<BrowserEmployee> employee(int userId);

private:
    core::Session &s_;
    bool wroteSubtree_ = false;
};

inline const QString kEmployeeNotFound = QStringLiteral("Сотрудник не найден!");
inline const QString kNotInAnyDepartment =
    QStringLiteral("В пределах установленного интервала времени сотрудник не числился ни в одном подразделении!");

} // namespace tabu::deviations
