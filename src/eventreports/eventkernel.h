#pragma once

// What the event reports share: the department days of a period loaded in bulk (one
// statement per table and day, whatever the number of employees) and run through the
// one employee-day calculation in memory, the door events of an employee's contour,
// the rights and the report folder.

#include "core/session.h"
#include "timesheet/dayloader.h"
#include "xlsx/rulang.h"
#include "xlsx/workbook.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tabu {
class Interaction;
}

namespace tabu::eventreports {

// Reports need right "R" and a department of the timekeeper's work departments.
bool canMakeReports(const core::Session &s);
void requireReportRight(const core::Session &s);
void requireDepartment(const core::Session &s, int dep);

// The departments a report runs over: dep alone, or dep and its descendants in tree order.
std::vector<int> reportDepartments(core::Session &s, int dep, bool withChildren);
// The timekeeper's own listed departments (for "all departments of the timekeeper");
// refused for a timekeeper with all departments.
std::vector<int> ownDepartments(const core::Session &s);
QString departmentName(core::Session &s, int dep);

// One employee-day as the reports see it: the loaded inputs and the calculation.
struct EmployeeDayView {
    const timesheet::DepartmentDay &day;
    const timesheet::EmployeeDayInput &in;
    const timesheet::EmployeeDayOutcome &out;
};
using DayVisitor = std::function<void(const EmployeeDayView &)>;
// Changes a loaded department day before it is calculated (a report's own tolerances).
using DayAdjust = std::function<void(timesheet::DepartmentDay &)>;

// Every employee-day of department dep from `from` to `to` (dates, both included), in
// date order and, within a day, in the loader's order. The calculation keeps nothing in
// the error diary. onlyUser restricts the run to one employee.
void forEachEmployeeDay(core::Session &s, int dep, Moment from, Moment to, std::optional<int> onlyUser,
                        const DayVisitor &visit, const DayAdjust &adjust = {});

// The contour an employee-day is judged with: the post's, else the department's; -1 none.
int contourOf(const timesheet::DayContext &ctx, const timesheet::EmployeeDayInput &in);
// Entries and exits of the employee at doors of `contour` in [from, to), in time order.
std::vector<timesheet::DoorEvent> contourEvents(const timesheet::DayContext &ctx, int contour,
                                                const timesheet::EmployeeDayInput &in, Moment from, Moment to);

// RULang of the parameter row.
xlsx::Lang reportLanguage(core::Session &s);

// Writes a workbook under folder/baseName.xlsx (a name made from data, kept inside the
// folder). An existing file is replaced only when the user confirms; returns the path,
// empty when he declines.
QString saveReport(core::Session &s, const xlsx::Workbook &book, const QString &folder, const QString &baseName,
                   Interaction &ui);

// A person to pick: code, full name, personnel number (TABN_REAL).
struct PersonItem {
    int id = 0;
    QString fio, tabn;
};
// People whose service history places them in dep at some time of [from, to], by name;
// dep 0: everyone of the timekeeper's work departments.
std::vector<PersonItem> peopleOf(core::Session &s, int dep, Moment from, Moment to);

// Times as the reports show them.
QString hmm(Moment t);      // "h:nn"
QString hhmm(Duration d);   // "hh:nn"
QString hoursMinutes(int64_t minutes); // "h:nn" of a count of minutes, 0:00 below zero

} // namespace tabu::eventreports
