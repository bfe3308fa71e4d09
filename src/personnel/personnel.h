#pragma once

// The personnel directory: the employees mirrored into the timesheet database, their
// attributes of this program (sex, engineering staff, VIP, work outside the perimeter),
// their service history in the access-control database and their dismissal.

#include "access/procedures.h"
#include "base/moment.h"
#include "core/session.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace tabu::personnel {

struct Employee {
    int userId = 0;
    int card = 0;     // CLI_N; 0 without a card
    int userType = 0; // CLI_KIND
    QString tabn, tabnReal;
    QString fName, sName, mName;
    int departmentId = 0; // 0: none
    int professionId = 0;
    int pol = -1; // 0 male, 1 female, -1 not set
    bool itr = false;
    bool vip = false;
    bool outPerim = false;
    // Shown with the row, looked up in the access-control database.
    QString departmentName, professionName, userTypeText;

    QString fullName() const; // the three names joined by single spaces
};

enum class Selection {
    Working,
    Dismissed,
    All
};

struct Filter {
    enum class Mode {
        None,
        Department,
        Employee
    };
    Mode mode = Mode::None;
    int department = 0;
    bool subtree = true;
    int userId = 0;
    Selection select = Selection::All;
    bool active() const { return mode != Mode::None || select != Selection::All; }
};

enum class SortColumn {
    FullName,
    TabNumber,
    Department,
    Profession,
    UserType,
    Vip,
    Pol,
    Itr,
    OutPerim
};

enum class SearchMode {
    Surname,
    TabNumber,
    Department
};

struct Attributes {
    int pol = -1;
    bool itr = false, vip = false, outPerim = false;
};

// Reading the directory needs the right to view it; every change needs the right to
// edit employees' data, checked here whatever the window shows.
class PersonnelDirectory {
public:
    explicit PersonnelDirectory(core::Session &s);
    ~PersonnelDirectory(); // removes this session's department rows of a subtree filter
    PersonnelDirectory(const PersonnelDirectory &) = delete;
    PersonnelDirectory &operator=(const PersonnelDirectory &) = delete;

    // The user type dismissed employees get (TFire; 4 when empty).
    int dismissedType() const { return s_.params.dismissedUserType; }
    bool canEdit() const;

    // Without a filter only employees of a positive type; a filter replaces that condition.
    std::vector<Employee> load(const Filter &filter, SortColumn order = SortColumn::FullName);
    std::optional<Employee> employee(int userId);

    void saveAttributes(int userId, const Attributes &a);
    void setVip(int userId, bool vip);

    // Names for the lists and pickers.
    QString departmentName(int code) const { return deps_.value(code); }
    QString userTypeText(int type) const { return types_.value(type); }
    const QHash<int, QString> &departments() const { return deps_; }

private:
    void fill(Employee &e) const;
    core::Session &s_;
    QHash<int, QString> deps_, profs_, types_;
    bool wroteSubtree_ = false;
};

void sortEmployees(std::vector<Employee> &rows, SortColumn order);

// Searching the loaded list. Each returns the row index or -1.
int quickSearch(const std::vector<Employee> &rows, const QString &text); // empty text: first row
int findFirst(const std::vector<Employee> &rows, SearchMode mode, const QString &value);
int findNext(const std::vector<Employee> &rows, SearchMode mode, const QString &value, int current);

// One row of PERS_HISTORY.
struct HistoryRow {
    int code = 0;
    int userId = 0;
    std::optional<int> department, profession;
    std::optional<Moment> start, end;
    std::optional<int> reason; // 3: dismissal
    QString order;             // NAKAZ
    std::optional<int> plant;
    QString departmentName, professionName;
};

constexpr int kReasonDismissal = 3;

struct DismissalResult {
    Moment lastRowEnd; // the later of the date and the last row's start
    bool typeChanged = false;
    bool cardExpired = false; // only an employee with a card
};

class ServiceHistory {
public:
    ServiceHistory(core::Session &s, access::Procedures &procs);

    bool canEdit() const;
    std::vector<HistoryRow> rows(int userId);

    // A new row; when the row before the new last one is still open it ends the day
    // before the new last row starts. Returns the new row's key.
    int add(const HistoryRow &row);
    void update(const HistoryRow &row);
    void remove(int code);
    void clearEnd(int code);

    // Ends the last row with the dismissal, switches the user type, expires the card and
    // removes the employee's later timesheet data. One transaction per database; when the
    // timesheet database fails after the access-control one committed, the UserError says so.
    DismissalResult dismiss(const Employee &e, Moment date);

    // What closing the history window asks.
    bool positionDiffers(const Employee &e, const std::vector<HistoryRow> &rows) const;
    void applyPosition(const Employee &e, const HistoryRow &last);
    bool shouldAssignDismissedType(const Employee &e, const std::vector<HistoryRow> &rows) const;
    void assignDismissedType(const Employee &e);
    // The name of the user type a dismissed employee gets.
    QString dismissedTypeName() const;

    // The departments (full names when the program shows them) and professions a history
    // row can name, as code and name in Russian order.
    std::vector<std::pair<int, QString>> departmentChoices() const;
    std::vector<std::pair<int, QString>> professionChoices() const;

private:
    void requireEdit() const;
    void plantToRow(const HistoryRow &row);
    core::Session &s_;
    access::Procedures &procs_;
};

} // namespace tabu::personnel
