#pragma once

// Processing the errors of a department day: marking a general error, or all the errors
// of an employee's day, processed (Correct = "1") or back to not processed, and the
// correction of an employee's day from the error window: a change of a register (planned
// day, leave pass, overtime, absence) followed by the recalculation and storing of the
// day through the department-day service, the record "с исправлением" and the marks.
// A correction is one transaction taken under the calculation lock of the day: a failure
// anywhere leaves the register, the stored day, the marks and the protocol as they were.
// Rights are checked here: the calculation right, and the register's own editing right.

#include "core/session.h"
#include "timesheet/departmentday.h"
#include "timesheet/tabprocs.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tabu::timesheet {

// The register an edit from the error window changes, with the right it needs.
enum class RegisterEdit {
    PlannedDay, // schedules, "E"
    LeavePass,  // "L"
    Overtime,   // "Y"
    Absence     // "B"
};
QChar registerRight(RegisterEdit r);

// The employee-day an error window is open for.
struct ErrorDay {
    int codTab = 0;
    int department = 0;
    Moment day; // 00:00
    int userId = 0;
};

// The span of door events the window lists, from "с" to "по".
struct EventInterval {
    Moment from, to;
};

// One door event of the window's list.
struct ErrorDoorEvent {
    Moment at;
    int event = 0;
    QString kind; // "вход ", "выход", "разр.вход", "разр.выход", "въезд", "выезд"
    QString door;
};

// The label of an event kind in the window's list; empty for kinds it does not show.
QString doorEventKind(int event);

// The first error line (the first error, "    " and the second) and the second line
// (the third and further errors, each followed by "    ").
std::pair<QString, QString> errorLines(const QStringList &texts);

class ErrorProcessingService {
public:
    explicit ErrorProcessingService(core::Session &s) : s_(s) {}

    // Marking and correcting need the calculation right ("C").
    bool canProcess() const { return s_.keeper.hasRight(u'C'); }
    // Whether an edit of the register is allowed: its own right and the calculation right.
    bool canEdit(RegisterEdit r) const { return canProcess() && s_.keeper.hasRight(registerRight(r)); }

    // The texts of the employee's errors of the day, in the order they were written.
    QStringList employeeErrors(const ErrorDay &d) const;
    // The stored row of the day; nothing when the day is not stored (being recalculated).
    std::optional<EmployeeRows> storedDay(const ErrorDay &d) const;
    // "Табель за " + date + " для отдела \"" + department + "\"".
    QString caption(const ErrorDay &d) const;

    // The default span of the door events: from the day's 00:00, or 4 hours before the
    // stored planned start when that is earlier, to 4 hours after the planned end, or to
    // the next day's 00:00 on a day off. Without a stored day two whole days.
    EventInterval eventInterval(const ErrorDay &d, const std::optional<EmployeeRows> &stored) const;
    // The input contour of the employee on the day (CKont): his post's, or the
    // department's when the post has none; -1 when neither has one.
    int contourOf(const ErrorDay &d) const;
    // The entries and exits of the employee's cards of the day through the doors of the
    // contour in the span, by time; with permissions also the permission events 9 and 10.
    std::vector<ErrorDoorEvent> doorEvents(const ErrorDay &d, int contour, const EventInterval &span,
                                           bool permissions) const;

    // Sets Correct of one diary row (its CODE) of timesheet codTab: "1" when processed,
    // "0" when not. A general error is marked this way from the daily timesheet.
    void markRow(int codTab, int code, bool processed);

    // "Пометить как обработанную": all the employee's errors of the day processed, with
    // the record "Обработка ошибок в табеле без исправления". nErr is the error the
    // window was opened for.
    void markWithoutCorrection(const ErrorDay &d, const QString &fio, const QString &nErr);

    // "Пересчитать табель": the employee's day recalculated and stored, the record
    // "Обработка ошибки в табеле с исправлением", and all his errors of the day marked
    // processed (those the recalculation has just written included).
    void recalculateAndStore(const ErrorDay &d, const QString &fio, const QString &nErr);

    // A change of a register made by edit (the register service's own save or delete,
    // which checks the register's rules), then recalculateAndStore, all in one
    // transaction. The register's right is checked before anything is done; questions
    // must be asked before the call.
    void editAndRecalculate(RegisterEdit r, const ErrorDay &d, const std::function<void()> &edit, const QString &fio,
                            const QString &nErr);

private:
    void requireProcess() const;
    void requireOpen(const ErrorDay &d) const;
    void storeLocked(const ErrorDay &d, const std::function<void()> &edit, const QString &fio, const QString &nErr);
    void markAll(const ErrorDay &d);
    QString protocolObject(const ErrorDay &d, const QString &fio, const QString &nErr) const;

    core::Session &s_;
};

} // namespace tabu::timesheet
