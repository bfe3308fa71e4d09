#pragma once

#include "core/session.h"

#include <QString>

#include <array>
#include <vector>

namespace tabu::core {

// Every command of the main window: menu items, the menus that group them, and the
// tool-bar buttons.
enum class Cmd {
    // top-level menus
    MenuLogin, MenuStaff, MenuSchedules, MenuTimesheets, MenuReports, MenuProtocol, MenuPassword,
    MenuSettings, MenuAdmin, MenuHelp, MenuExit,
    // "Штатное расписание "
    Employees, Positions, Departments, Structure, EmployeeGroups, Brigades, Synchronisation,
    // "Рабочие графики "
    Templates, EmployeeSchedules, ExceptionTypes, ScheduleReplacement, PreHolidayShortening, Holidays,
    ExtraDaysOff, TypicalSchedule, MovedDaysOff, ClockChange, ScheduleDeletion,
    // "Расчет табелей "
    DailyTimesheet, Absences, LeavePasses, Overtime, SecondJobs, MonthlyTimesheet, TimesheetDeletion,
    CalculationControl,
    // "Отчеты "
    ReportTimesheet, ReportInOut, ReportWorkedTime, ReportOvertime, ReportSecondJobs, ReportWorkingTimeUse,
    ReportPresence, ReportDailyAbsence, ReportViolators, ReportViolatorSummary, ReportEntriesExits,
    // "Протокол "
    ProtocolView, ProtocolClear,
    // "Настройки "
    Contours, DepartmentDefaults, StaffDefaults, Timekeepers, Parameters, NonSyncGroups, TimesheetSummarySettings,
    // "Администрирование "
    TimesheetsInCalculation, ServiceTablesCleanup, KioskTerminals, KioskOperators, KioskMailing,
    // tool-bar buttons
    BtnEmployees, BtnSynchronisation, BtnSchedules, BtnDailyTimesheet, BtnTimesheetReport, BtnAbsences,
    BtnLeavePasses, BtnOvertime, BtnSecondJobs, BtnInOutReport, BtnWorkedTimeReport, BtnViolators, BtnPresence,
    BtnExit,
    Count
};

constexpr int kCmdCount = int(Cmd::Count);

enum class Panel { Personnel, Schedules, Timesheets, Reports };

struct CommandState {
    bool enabled = false;
    bool visible = true;
};

// What the rights of a timekeeper make of the main window's commands: which are
// enabled, which are shown, which tool-bar panels show.
class MenuState {
public:
    CommandState &operator[](Cmd c) { return s_[size_t(c)]; }
    const CommandState &operator[](Cmd c) const { return s_[size_t(c)]; }
    bool enabled(Cmd c) const { return s_[size_t(c)].enabled && s_[size_t(c)].visible; }
    bool panelVisible(Panel p) const { return panels_[size_t(p)]; }
    void setPanel(Panel p, bool v) { panels_[size_t(p)] = v; }

private:
    std::array<CommandState, kCmdCount> s_{};
    std::array<bool, 4> panels_{};
};

// Applies a timekeeper's rights to the commands (the rules of the rights letters).
MenuState computeMenuState(const Timekeeper &keeper);

// The menu a command belongs to (the menu itself for a menu), and its caption as the
// window shows it (trailing blanks included).
Cmd parentMenu(Cmd c);
QString caption(Cmd c);
// Tool-bar buttons and the menu command they run.
bool isButton(Cmd c);
Cmd commandOfButton(Cmd button);

// One rights letter with its check box and the group it sits in, in the order the
// properties dialog writes them: U L A B G E D T C F S J H W X Z M N K R V P I Q O Y 1 2 3.
struct RightInfo {
    QChar letter;
    QString group;
    QString caption;
};
const std::vector<RightInfo> &rightsCatalogue();

} // namespace tabu::core
