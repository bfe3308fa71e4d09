#pragma once

// The administration of stored monthly timesheets: the control list with closing and
// reopening, the readiness of a timesheet by days (and its workbook), the deletion of
// old timesheets, the list of department days being calculated with the removal of a
// stuck lock, and the checks of the timesheet parameters dialog. Rights are checked
// here: "Q" for the control window, the senior timekeeper for reopening, "F" for the
// deletion, an administrator for the lock list.

#include "base/interaction.h"
#include "core/session.h"
#include "xlsx/workbook.h"

#include <QString>

#include <optional>
#include <vector>

namespace tabu::timesheet {

// ---- the control list ----

struct TimesheetInfo {
    int code = 0;
    int department = 0;
    QString departmentName;
    Moment month;
    std::optional<Moment> lastCalc;
    bool allProcessed = true; // "Все ошибки обработаны"
    QString nick;             // "Рассчитал оператор"
    bool closed = false;
    std::optional<Moment> closeDate;
    QString nickClose;
};

// The readiness of one stored date: whether all its errors are processed.
struct ReadyDay {
    Moment day;
    bool allProcessed = true;
};

// The three lines above the readiness list.
struct ReadinessHeader {
    QString department;
    QString period;   // "Табель за " + period
    QString lastCalc; // "Последняя рассчитанная дата - " + date
};

// ---- deletion of old timesheets ----

struct OldTimesheets {
    // None counts as Employee; All (the command line) takes every department's
    // timesheets and needs all departments in the keeper's list.
    enum class Mode { None, Department, Employee, All };
    Mode mode = Mode::None;
    std::optional<int> department;
    bool withChildren = false;
    std::optional<int> userId;
    std::optional<Moment> firstMonth, lastMonth; // first days
};

struct DeletedTimesheets {
    int timesheets = 0; // headers deleted (department mode)
    int days = 0;       // stored days deleted
    int errors = 0;     // diary rows deleted
};

// ---- the list of department days being calculated ----

struct LockRow {
    int code = 0;
    int department = 0;
    QString departmentName; // empty when the department is not found
    Moment started;
    Moment day;
    QString nick;
};
enum class LockOrder { Department, Start, Day, Nick };
// The order clause of a column: from this fixed list only.
QString lockOrderClause(LockOrder o);

class CalcControlService {
public:
    explicit CalcControlService(core::Session &s) : s_(s) {}

    bool canControl() const { return s_.keeper.hasRight(u'Q'); }
    bool canReopen() const { return s_.keeper.code == 1; }
    bool canDelete() const { return s_.keeper.hasRight(u'F'); }
    bool canManageLocks() const { return s_.keeper.isAdministrator(); }

    // Timesheets of the months [from, to] (first days) of the keeper's departments, or of
    // one department, by month and department name.
    std::vector<TimesheetInfo> timesheets(Moment from, Moment to, std::optional<int> department = std::nullopt);
    std::optional<TimesheetInfo> timesheet(int code);
    std::optional<TimesheetInfo> timesheetOf(int department, Moment month);

    // Closes the month of the department's timesheet (the department-day service's
    // closing). False when it stopped, with the message shown.
    bool close(int department, Moment month, Interaction &ui);
    // "Открыть табель": informs "Табель не закрыт." when it is open, asks, then opens it
    // with its protocol record in one transaction. False when nothing was done.
    bool reopen(int code, Interaction &ui);

    // Readiness by days of a timesheet, by date.
    std::vector<ReadyDay> readiness(int code);
    ReadinessHeader readinessHeader(int code);
    static xlsx::Workbook readinessWorkbook(const ReadinessHeader &h, const std::vector<ReadyDay> &days);
    // Writes the readiness workbook into the report folder (the program folder when none
    // is set) or to `path` when given; an existing file is replaced only when ui says Yes
    // (or `force`). Returns the path, empty when not replaced.
    QString writeReadiness(int code, Interaction &ui, const QString &path = {}, bool force = false);

    // "Удаление старых табелей": checks, asks and deletes; nothing when a check fails
    // (UserError) or the user says No (nullopt).
    std::optional<DeletedTimesheets> deleteOld(const OldTimesheets &c, Interaction &ui);
    // Whether today lies in the range: the deletion then asks first.
    bool rangeHoldsToday(Moment firstMonth, Moment lastMonth) const;

    // The first month of any stored timesheet.
    std::optional<Moment> firstStoredMonth();

    std::vector<LockRow> locks(LockOrder order = LockOrder::Day);
    // Asks "Удалить запись?"; removes the lock row. False when the user said No.
    bool deleteLock(int code, Interaction &ui);

    // The parameters dialog: the last calculated date of the department's month, when a
    // timesheet exists.
    std::optional<Moment> lastCalcDate(int department, Moment month);

private:
    QString departmentName(int dep);
    TimesheetInfo infoOf(const db::Query &q);

    core::Session &s_;
};

// Checks of the parameters dialog in order; returns the first message and its kind.
struct ParamsCheck {
    QString message;
    Interaction::Level level = Interaction::Level::Error;
};
std::optional<ParamsCheck> checkTimesheetParams(std::optional<int> department, std::optional<Moment> month,
                                                std::optional<Moment> date);

} // namespace tabu::timesheet
