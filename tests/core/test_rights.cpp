/*
 * Checks how a timekeeper's rights string, code and department list become menu, button and panel
 * states. Each letter case lists commands that must be on and ones that must stay off. With ALL,
 * the admin-only commands appear only for code 1. The digit 1 opens the admin menu but not the
 * protocol menu. Employee groups depend on the department list being ALL. Captions and the order
 * of the rights catalogue are fixed down to blanks and letter order.
 */
#include "core/rights.h"

#include <gtest/gtest.h>

using namespace tabu::core;

namespace {

// Builds a keeper with only what the menu computation is tested on; departments default to "ALL".
Timekeeper keeper(int code, const char *rights, const char *deps = "ALL")
{
    Timekeeper k;
    k.code = code;
    k.nick = "t";
    k.rights = QString::fromUtf8(rights);
    k.departments = QString::fromUtf8(deps);
    return k;
}

} // namespace

TEST(Rights, LettersEnableTheirCommandsAndGroupMenus)
{
    // on lists commands each rights string must enable, and off lists ones it must not.
    struct Case { const char *rights; std::vector<Cmd> on; std::vector<Cmd> off; };
    const Case cases[] = {
        {"TC", {Cmd::DailyTimesheet, Cmd::MonthlyTimesheet, Cmd::MenuTimesheets, Cmd::BtnDailyTimesheet},
         {Cmd::TimesheetDeletion, Cmd::MenuReports}},
        {"C", {Cmd::DailyTimesheet, Cmd::MonthlyTimesheet, Cmd::MenuTimesheets}, {Cmd::Absences}},
        {"R", {Cmd::MenuReports, Cmd::ReportTimesheet, Cmd::ReportEntriesExits, Cmd::BtnTimesheetReport, Cmd::BtnPresence},
         {Cmd::DailyTimesheet, Cmd::MenuProtocol}},
        {"E", {Cmd::EmployeeSchedules, Cmd::ScheduleReplacement, Cmd::BtnSchedules}, {Cmd::ScheduleDeletion}},
        {"G", {Cmd::EmployeeSchedules}, {Cmd::ScheduleReplacement}},
        {"N", {Cmd::MenuSettings, Cmd::Timekeepers, Cmd::Parameters, Cmd::Contours},
         {Cmd::TimesheetSummarySettings, Cmd::MenuAdmin}},
        {"P", {Cmd::MenuProtocol, Cmd::ProtocolView}, {Cmd::ProtocolClear}},
        {"Q", {Cmd::CalculationControl, Cmd::MenuTimesheets}, {}},
        {"O", {Cmd::Departments, Cmd::Positions, Cmd::Structure, Cmd::MenuStaff}, {Cmd::Employees}},
        {"", {Cmd::MenuLogin, Cmd::MenuPassword, Cmd::MenuHelp, Cmd::MenuExit, Cmd::Brigades, Cmd::Holidays,
              Cmd::ClockChange, Cmd::MenuStaff, Cmd::MenuSchedules, Cmd::EmployeeGroups},
         {Cmd::MenuTimesheets, Cmd::MenuReports, Cmd::MenuSettings, Cmd::MenuProtocol, Cmd::BtnEmployees}},
    };
    for (const auto &c : cases) {
        // Code 5 keeps the code-1 rule out, so only the letters decide.
        const MenuState m = computeMenuState(keeper(5, c.rights));
        for (Cmd cmd : c.on)
            EXPECT_TRUE(m.enabled(cmd)) << c.rights << " " << caption(cmd).toStdString();
        for (Cmd cmd : c.off)
            EXPECT_FALSE(m.enabled(cmd)) << c.rights << " " << caption(cmd).toStdString();
    }
}

TEST(Rights, AllRightsWithoutAdministrationKeepAdminCommandsAway)
{
    // Code 5 with ALL still lacks the admin menu, protocol clearing and summary settings. Code 1
    // with ALL gets them.
    const MenuState other = computeMenuState(keeper(5, "ALL"));
    EXPECT_FALSE(other[Cmd::MenuAdmin].visible);
    EXPECT_FALSE(other.enabled(Cmd::ProtocolClear));
    EXPECT_FALSE(other.enabled(Cmd::TimesheetSummarySettings));
    EXPECT_TRUE(other.enabled(Cmd::CalculationControl));
    EXPECT_TRUE(other.enabled(Cmd::BtnSecondJobs));
    const MenuState senior = computeMenuState(keeper(1, "ALL"));
    EXPECT_TRUE(senior.enabled(Cmd::MenuAdmin));
    EXPECT_TRUE(senior.enabled(Cmd::ProtocolClear));
    EXPECT_TRUE(senior.enabled(Cmd::TimesheetSummarySettings));
    // Letter rights with administration: the admin menu, but "Протокол " only with P.
    const MenuState admin = computeMenuState(keeper(5, "1"));
    EXPECT_TRUE(admin.enabled(Cmd::MenuAdmin));
    EXPECT_TRUE(admin.enabled(Cmd::ServiceTablesCleanup));
    EXPECT_FALSE(admin[Cmd::MenuProtocol].visible);
    // Summary settings stay off here. In these tests they are on only for code 1 with ALL.
    EXPECT_FALSE(admin.enabled(Cmd::TimesheetSummarySettings));
}

TEST(Rights, DepartmentListDecidesEmployeeGroupsAndPanelsFollowButtons)
{
    // The same letters give employee groups only with the department list ALL; a list "12" or an
    // empty one leaves them off.
    EXPECT_TRUE(computeMenuState(keeper(5, "Z", "ALL")).enabled(Cmd::EmployeeGroups));
    EXPECT_FALSE(computeMenuState(keeper(5, "Z", "12")).enabled(Cmd::EmployeeGroups));
    EXPECT_FALSE(computeMenuState(keeper(5, "ZVUTALC", "")).enabled(Cmd::EmployeeGroups));

    // A panel is visible when its buttons are: VY shows the personnel and timesheet panels and
    // hides the schedule and report panels.
    const MenuState m = computeMenuState(keeper(5, "VY"));
    EXPECT_TRUE(m.panelVisible(Panel::Personnel));
    EXPECT_TRUE(m.panelVisible(Panel::Timesheets));
    EXPECT_FALSE(m.panelVisible(Panel::Schedules));
    EXPECT_FALSE(m.panelVisible(Panel::Reports));
    EXPECT_TRUE(m[Cmd::BtnExit].visible);
    EXPECT_FALSE(m[Cmd::BtnSynchronisation].visible);
    // "Вывод табеля в отчет" runs the timesheet report, not the monthly view.
    EXPECT_EQ(commandOfButton(Cmd::BtnTimesheetReport), Cmd::ReportTimesheet);
}

TEST(Rights, CaptionsKeepTheirBlanksAndTheCatalogueItsOrder)
{
    // The trailing blank and the double space are part of the captions and must be kept.
    EXPECT_EQ(caption(Cmd::MenuLogin), "Регистрация ");
    EXPECT_EQ(caption(Cmd::ClockChange), "Переход на летнее/зимнее  время");
    EXPECT_EQ(parentMenu(Cmd::ProtocolClear), Cmd::MenuProtocol);
    // Every command index below kCmdCount must have a caption.
    for (int i = 0; i < kCmdCount; ++i)
        EXPECT_FALSE(caption(Cmd(i)).isEmpty()) << i;
    QString order;
    for (const RightInfo &r : rightsCatalogue())
        order += r.letter;
    // The letters joined in catalogue order must match exactly, so adding or moving a right
    // changes this string.
    EXPECT_EQ(order, "ULABGEDTCFSJHWXZMNKRVPIQOY123");
}
