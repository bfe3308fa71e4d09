/*
 * Works out, from fixed tables, which main-window commands a timekeeper may use and see.
 * computeMenuState starts with everything off and first adds the administrator's commands. It then
 * grants either every command or only those of the rights letters held. After that, group menus
 * follow their enabled items, tool-bar panels follow their shown buttons, and shown buttons become
 * usable. kCommands is indexed by the numeric Cmd value, so its rows must stay in enum order.
 * rightsCatalogue is a separate ordered list of letters for the properties dialog and is not read
 * by the menu logic.
 */
#include "core/rights.h"

#include <algorithm>
#include <initializer_list>

namespace tabu::core {

namespace {

// One row per command, looked up by position, so the row for Cmd value n must be the n-th entry.
struct CmdInfo {
    Cmd cmd;
    Cmd menu;          // the menu it belongs to (itself for a top-level menu)
    // Null-terminated UTF-16 text that caption() converts; trailing blanks are part of the
    // caption.
    const char16_t *caption;
};

// Captions exactly as the main window shows them.
const CmdInfo kCommands[] = {
    {Cmd::MenuLogin, Cmd::MenuLogin, u"Регистрация "},
    {Cmd::MenuStaff, Cmd::MenuStaff, u"Штатное расписание "},
    {Cmd::MenuSchedules, Cmd::MenuSchedules, u"Рабочие графики "},
    {Cmd::MenuTimesheets, Cmd::MenuTimesheets, u"Расчет табелей "},
    {Cmd::MenuReports, Cmd::MenuReports, u"Отчеты "},
    {Cmd::MenuProtocol, Cmd::MenuProtocol, u"Протокол "},
    {Cmd::MenuPassword, Cmd::MenuPassword, u"Пароль "},
    {Cmd::MenuSettings, Cmd::MenuSettings, u"Настройки "},
    {Cmd::MenuAdmin, Cmd::MenuAdmin, u"Администрирование "},
    {Cmd::MenuHelp, Cmd::MenuHelp, u"Справка "},
    {Cmd::MenuExit, Cmd::MenuExit, u"Выход "},

    {Cmd::Employees, Cmd::MenuStaff, u"Справочник сотрудников"},
    {Cmd::Positions, Cmd::MenuStaff, u"Справочник должностей"},
    {Cmd::Departments, Cmd::MenuStaff, u"Справочник подразделений"},
    {Cmd::Structure, Cmd::MenuStaff, u"Структура предприятия"},
    {Cmd::EmployeeGroups, Cmd::MenuStaff, u"Группы сотрудников с одинаковыми графиками"},
    {Cmd::Brigades, Cmd::MenuStaff, u"Бригады"},
    {Cmd::Synchronisation, Cmd::MenuStaff, u"Синхронизация с БД \"Ворта\""},

    {Cmd::Templates, Cmd::MenuSchedules, u"Шаблоны графиков"},
    {Cmd::EmployeeSchedules, Cmd::MenuSchedules, u"Рабочие графики сотрудников"},
    {Cmd::ExceptionTypes, Cmd::MenuSchedules, u"Типы исключений из рабочих графиков"},
    {Cmd::ScheduleReplacement, Cmd::MenuSchedules, u"Замена графика"},
    {Cmd::PreHolidayShortening, Cmd::MenuSchedules, u"Сокращение графика в предпраздничные дни"},
    {Cmd::Holidays, Cmd::MenuSchedules, u"Праздники"},
    {Cmd::ExtraDaysOff, Cmd::MenuSchedules, u"Дополнительные выходные"},
    {Cmd::TypicalSchedule, Cmd::MenuSchedules, u"Типовой график для расчета переработок"},
    {Cmd::MovedDaysOff, Cmd::MenuSchedules, u"Перенос выходных"},
    {Cmd::ClockChange, Cmd::MenuSchedules, u"Переход на летнее/зимнее  время"},
    {Cmd::ScheduleDeletion, Cmd::MenuSchedules, u"Удаление графиков"},

    {Cmd::DailyTimesheet, Cmd::MenuTimesheets, u"Работа с табелем за прошедший день"},
    {Cmd::Absences, Cmd::MenuTimesheets, u"Отсутствие по уважительным причинам"},
    {Cmd::LeavePasses, Cmd::MenuTimesheets, u"Увольнительные записки"},
    {Cmd::Overtime, Cmd::MenuTimesheets, u"Оформление сверхурочных"},
    {Cmd::SecondJobs, Cmd::MenuTimesheets, u"Оформление работы по совместительству"},
    {Cmd::MonthlyTimesheet, Cmd::MenuTimesheets, u"Просмотр табеля за месяц"},
    {Cmd::TimesheetDeletion, Cmd::MenuTimesheets, u"Удаление табелей"},
    {Cmd::CalculationControl, Cmd::MenuTimesheets, u"Контроль расчета табелей"},

    {Cmd::ReportTimesheet, Cmd::MenuReports, u"Табель"},
    {Cmd::ReportInOut, Cmd::MenuReports, u"Отчет \"табель приход-уход\""},
    {Cmd::ReportWorkedTime, Cmd::MenuReports, u"Отчет об отработанном времени"},
    {Cmd::ReportOvertime, Cmd::MenuReports, u"Учет переработок"},
    {Cmd::ReportSecondJobs, Cmd::MenuReports, u"Табель на совместительство"},
    {Cmd::ReportWorkingTimeUse, Cmd::MenuReports, u"Учет использования рабочего времени и движение кадров"},
    {Cmd::ReportPresence, Cmd::MenuReports, u"Наличие сотрудников на рабочих местах"},
    {Cmd::ReportDailyAbsence, Cmd::MenuReports, u"Суточный рапорт об отсутствующих"},
    {Cmd::ReportViolators, Cmd::MenuReports, u"Списки нарушителей трудовой дисциплины"},
    {Cmd::ReportViolatorSummary, Cmd::MenuReports, u"Итоговый отчет о нарушителях за период"},
    {Cmd::ReportEntriesExits, Cmd::MenuReports, u"Информация о входах/выходах сотрудника"},

    {Cmd::ProtocolView, Cmd::MenuProtocol, u"Просмотр протокола"},
    {Cmd::ProtocolClear, Cmd::MenuProtocol, u"Очистка протокола"},

    {Cmd::Contours, Cmd::MenuSettings, u"Входные контуры"},
    {Cmd::DepartmentDefaults, Cmd::MenuSettings, u"Настройки для подразделений по умолчанию"},
    {Cmd::StaffDefaults, Cmd::MenuSettings, u"Настройки для штатного расписания"},
    {Cmd::Timekeepers, Cmd::MenuSettings, u"Табельщики"},
    {Cmd::Parameters, Cmd::MenuSettings, u"Параметры"},
    {Cmd::NonSyncGroups, Cmd::MenuSettings, u"Несинхронизируемые группы"},
    {Cmd::TimesheetSummarySettings, Cmd::MenuSettings, u"Настройка итоговой части табелей"},

    {Cmd::TimesheetsInCalculation, Cmd::MenuAdmin, u"Список рассчитываемых табелей"},
    {Cmd::ServiceTablesCleanup, Cmd::MenuAdmin, u"Очистка служебных таблиц"},
    {Cmd::KioskTerminals, Cmd::MenuAdmin, u"Справочник мобильных терминалов"},
    {Cmd::KioskOperators, Cmd::MenuAdmin, u"Справочник операторов мобильных терминалов"},
    {Cmd::KioskMailing, Cmd::MenuAdmin, u"Настройки рассылки сообщений с мобильных терминалов"},

    // Buttons: their hints; the menu "belongs to" is the command they run.
    {Cmd::BtnEmployees, Cmd::Employees, u"Справочник сотрудников"},
    {Cmd::BtnSynchronisation, Cmd::Synchronisation, u"Синхронизация с БД \"Ворта\""},
    {Cmd::BtnSchedules, Cmd::EmployeeSchedules, u"Рабочие графики сотрудников"},
    {Cmd::BtnDailyTimesheet, Cmd::DailyTimesheet, u"Работа с табелем за прошедший день"},
    {Cmd::BtnTimesheetReport, Cmd::ReportTimesheet, u"Вывод табеля в отчет"},
    {Cmd::BtnAbsences, Cmd::Absences, u"Отсутствие по уважительным причинам"},
    {Cmd::BtnLeavePasses, Cmd::LeavePasses, u"Увольнительные записки"},
    {Cmd::BtnOvertime, Cmd::Overtime, u"Оформление сверхурочных"},
    {Cmd::BtnSecondJobs, Cmd::SecondJobs, u"Оформление работы по совместительству"},
    {Cmd::BtnInOutReport, Cmd::ReportInOut, u"Табель приход-уход"},
    {Cmd::BtnWorkedTimeReport, Cmd::ReportWorkedTime, u"Отчет об отработанном времени за период"},
    {Cmd::BtnViolators, Cmd::ReportViolators, u"Списки нарушителей трудовой дисциплины"},
    {Cmd::BtnPresence, Cmd::ReportPresence, u"Наличие сотрудников на рабочих местах"},
    {Cmd::BtnExit, Cmd::MenuExit, u"Выход "},
};

// What the rights letters give. A group of letters (any one of them will do) enables
// its commands and shows its tool-bar buttons.
struct LetterGroup {
    // Null-terminated list of letters; holding any one of them is enough, so "UL" grants to a
    // keeper with only U or only L.
    const char16_t *letters;
    std::initializer_list<Cmd> commands;
    std::initializer_list<Cmd> buttons;
};

// Groups are applied independently and only ever switch things on, so their order does not matter
// and overlapping groups just enable the same command twice.
const LetterGroup kLetterGroups[] = {
    {u"UL", {Cmd::LeavePasses}, {Cmd::BtnLeavePasses}},
    {u"AB", {Cmd::Absences}, {Cmd::BtnAbsences}},
    {u"GE", {Cmd::EmployeeSchedules}, {Cmd::BtnSchedules}},
    {u"E", {Cmd::ScheduleReplacement}, {}},
    {u"D", {Cmd::ScheduleDeletion}, {}},
    {u"TC", {Cmd::DailyTimesheet, Cmd::MonthlyTimesheet}, {Cmd::BtnDailyTimesheet}},
    {u"F", {Cmd::TimesheetDeletion}, {}},
    {u"SJ", {Cmd::Templates}, {}},
    {u"W", {Cmd::MovedDaysOff}, {}},
    {u"N", {Cmd::Contours, Cmd::DepartmentDefaults, Cmd::StaffDefaults, Cmd::Timekeepers, Cmd::Parameters,
            Cmd::NonSyncGroups}, {}},
    {u"K", {Cmd::Synchronisation}, {Cmd::BtnSynchronisation}},
    {u"R", {Cmd::ReportTimesheet, Cmd::ReportInOut, Cmd::ReportWorkedTime, Cmd::ReportOvertime, Cmd::ReportSecondJobs,
            Cmd::ReportWorkingTimeUse, Cmd::ReportPresence, Cmd::ReportDailyAbsence, Cmd::ReportViolators,
            Cmd::ReportViolatorSummary, Cmd::ReportEntriesExits},
     {Cmd::BtnTimesheetReport, Cmd::BtnInOutReport, Cmd::BtnWorkedTimeReport, Cmd::BtnViolators, Cmd::BtnPresence}},
    {u"V", {Cmd::Employees}, {Cmd::BtnEmployees}},
    {u"P", {Cmd::ProtocolView}, {}},
    {u"I", {Cmd::PreHolidayShortening}, {}},
    {u"Q", {Cmd::CalculationControl}, {}},
    {u"O", {Cmd::Departments, Cmd::Positions, Cmd::Structure}, {}},
    {u"Y", {Cmd::Overtime}, {Cmd::BtnOvertime}},
    {u"2", {Cmd::SecondJobs}, {Cmd::BtnSecondJobs}},
};

// Menus that a timekeeper with letter rights sees only with their letter.
struct LetterMenu {
    char16_t letter;
    Cmd menu;
};
// Applied after the letter groups and set from the letter alone. A keeper with R but no
// report-group effect still gets "Отчеты ", and one without P loses "Протокол " even if something
// earlier switched it on.
const LetterMenu kLetterMenus[] = {
    {u'R', Cmd::MenuReports},
    {u'P', Cmd::MenuProtocol},
    {u'N', Cmd::MenuSettings},
};

// Commands of every timekeeper with letter rights, and of the administrator.
const std::initializer_list<Cmd> kEveryoneCommands = {
    Cmd::MenuLogin, Cmd::MenuPassword, Cmd::MenuHelp, Cmd::MenuExit, Cmd::Brigades, Cmd::ExceptionTypes,
    Cmd::Holidays, Cmd::ClockChange, Cmd::ExtraDaysOff, Cmd::TypicalSchedule};
// Enabled only for the administrator, before the grants; the letter path never touches them, so
// they keep this state.
const std::initializer_list<Cmd> kAdminCommands = {
    Cmd::MenuAdmin, Cmd::ProtocolClear, Cmd::TimesheetsInCalculation, Cmd::ServiceTablesCleanup,
    Cmd::KioskTerminals, Cmd::KioskOperators, Cmd::KioskMailing};

// Group menus show when any of their commands is enabled.
struct GroupMenu {
    Cmd menu;
    std::initializer_list<Cmd> commands;
};
// Computed after the grants from the items' enabled flags. They override whatever a grant set on
// these three menus.
const GroupMenu kGroupMenus[] = {
    {Cmd::MenuStaff, {Cmd::Employees, Cmd::Departments, Cmd::EmployeeGroups, Cmd::Brigades, Cmd::Synchronisation}},
    {Cmd::MenuSchedules, {Cmd::Templates, Cmd::EmployeeSchedules, Cmd::ExceptionTypes, Cmd::PreHolidayShortening,
                          Cmd::Holidays, Cmd::ClockChange, Cmd::MovedDaysOff, Cmd::ScheduleDeletion}},
    {Cmd::MenuTimesheets, {Cmd::DailyTimesheet, Cmd::Absences, Cmd::LeavePasses, Cmd::Overtime,
                           Cmd::TimesheetDeletion, Cmd::CalculationControl}},
};

// Tool-bar panels show when any of their commands is shown.
struct PanelInfo {
    Panel panel;
    std::initializer_list<Cmd> shownWith;
};
// The Reports panel follows the visibility of the "Отчеты " menu rather than any button.
const PanelInfo kPanels[] = {
    {Panel::Personnel, {Cmd::BtnEmployees, Cmd::BtnSynchronisation}},
    {Panel::Schedules, {Cmd::BtnSchedules}},
    {Panel::Timesheets, {Cmd::BtnAbsences, Cmd::BtnLeavePasses, Cmd::BtnOvertime, Cmd::BtnTimesheetReport,
                         Cmd::BtnDailyTimesheet, Cmd::BtnSecondJobs}},
    {Panel::Reports, {Cmd::MenuReports}},
};

// Direct indexing by the enum value. The assert, active only in debug builds, catches a table
// whose rows drifted out of enum order.
const CmdInfo &info(Cmd c)
{
    Q_ASSERT(kCommands[size_t(c)].cmd == c);
    return kCommands[size_t(c)];
}

void enable(MenuState &m, std::initializer_list<Cmd> cmds)
{
    for (Cmd c : cmds) {
        // Visible is set as well, because everythingOff hides buttons, the administration menu and
        // CalculationControl, and enabling alone would leave them unseen.
        m[c].enabled = true;
        m[c].visible = true;
    }
}

void show(MenuState &m, std::initializer_list<Cmd> buttons)
{
    // Buttons only become visible here; enableShownButtons later makes every visible button
    // enabled.
    for (Cmd c : buttons)
        m[c].visible = true;
}

void setMenu(MenuState &m, Cmd menu, bool on)
{
    m[menu].enabled = on;
    m[menu].visible = on;
}

// Everything off: items disabled (but shown), buttons hidden, administration hidden.
MenuState everythingOff()
{
    MenuState m;
    for (int i = 0; i < kCmdCount; ++i) {
        const Cmd c = Cmd(i);
        m[c].enabled = false;
        // Menu items start visible but greyed out; buttons start hidden, so a button appears only
        // when some grant shows it.
        m[c].visible = !isButton(c);
    }
    m[Cmd::MenuAdmin].visible = false;
    m[Cmd::CalculationControl].visible = false; // hidden until the rights show it
    return m;
}

// "ALL": every command, but administration only for the administrator.
void grantAll(MenuState &m, bool admin)
{
    // Overwrites every entry, buttons and hidden items included, before the non-administrator
    // exceptions are taken back.
    for (int i = 0; i < kCmdCount; ++i)
        m[Cmd(i)] = CommandState{true, true};
    if (!admin) {
        setMenu(m, Cmd::MenuAdmin, false);
        // These two stay visible but greyed out, while the administration menu disappears
        // entirely.
        m[Cmd::ProtocolClear].enabled = false;
        m[Cmd::TimesheetSummarySettings].enabled = false;
    }
}

void grantLetters(MenuState &m, const Timekeeper &k)
{
    enable(m, kEveryoneCommands);
    // Only a keeper whose departments field is exactly "ALL" gets the employee-groups dictionary.
    if (k.departments == u"ALL")
        enable(m, {Cmd::EmployeeGroups});
    auto has = [&](char16_t ch) { return k.rights.contains(QChar(ch)); };
    for (const LetterGroup &g : kLetterGroups) {
        bool any = false;
        // Stops at the first held letter. For example, rights "UT" match "UL" through U (leave
        // passes and their button) and "TC" through T (daily and monthly timesheet,
        // daily-timesheet button).
        for (const char16_t *l = g.letters; *l && !any; ++l)
            any = has(*l);
        if (any) {
            enable(m, g.commands);
            show(m, g.buttons);
        }
    }
    // Runs last so these three menus depend only on their letter. This also applies to an
    // administrator on the letter path.
    for (const LetterMenu &lm : kLetterMenus)
        setMenu(m, lm.menu, has(lm.letter));
}

void showGroupMenus(MenuState &m)
{
    for (const GroupMenu &g : kGroupMenus)
        setMenu(m, g.menu, std::any_of(g.commands.begin(), g.commands.end(), [&](Cmd c) { return m[c].enabled; }));
}

void showPanels(MenuState &m)
{
    for (const PanelInfo &p : kPanels)
        m.setPanel(p.panel, std::any_of(p.shownWith.begin(), p.shownWith.end(), [&](Cmd c) { return m[c].visible; }));
}

// "Выход " is always there; any other button is usable when it is shown.
void enableShownButtons(MenuState &m)
{
    // Set after showPanels; the exit button belongs to no panel, so this changes no panel.
    m[Cmd::BtnExit].visible = true;
    for (int i = 0; i < kCmdCount; ++i)
        if (isButton(Cmd(i)))
            m[Cmd(i)].enabled = m[Cmd(i)].visible;
}

} // namespace

bool isButton(Cmd c)
{
    // Relies on the buttons being the last enumerators before Count.
    return c >= Cmd::BtnEmployees && c < Cmd::Count;
}

Cmd commandOfButton(Cmd button)
{
    // For a button the table's menu field holds the command it runs, e.g. BtnTimesheetReport gives
    // ReportTimesheet.
    return info(button).menu;
}

Cmd parentMenu(Cmd c)
{
    // Uses the same field as commandOfButton, so for a button this returns its command, and for a
    // top-level menu the menu itself.
    return info(c).menu;
}

QString caption(Cmd c)
{
    return QString::fromUtf16(info(c).caption);
}

MenuState computeMenuState(const Timekeeper &k)
{
    // Checks only the count at compile time; row order is checked by the assert in info.
    static_assert(std::size(kCommands) == size_t(Cmd::Count), "every command has its caption");
    MenuState m = everythingOff();
    // Done before the grants so grantAll's non-administrator branch and the letter path both leave
    // these commands off for anyone else.
    if (k.isAdministrator())
        enable(m, kAdminCommands);
    // A keeper with all rights skips the letter tables entirely, so its letters do not matter.
    if (k.allRights())
        grantAll(m, k.isAdministrator());
    else
        grantLetters(m, k);
    // The order of these three calls matters: group menus read enabled flags, panels read
    // visibility, and button enabling reads the final visibility.
    showGroupMenus(m);
    showPanels(m);
    enableShownButtons(m);
    return m;
}

const std::vector<RightInfo> &rightsCatalogue()
{
    // Built once on first call; the static local's initialisation runs a single time even with
    // concurrent callers.
    static const std::vector<RightInfo> rights = [] {
        const QString lp = QStringLiteral("Увольнительные записки"), ab = QStringLiteral("Отсутствие по уваж. причинам"),
                      gr = QStringLiteral("Рабочие графики"), ts = QStringLiteral("Табели"),
                      sh = QStringLiteral("Шаблоны графиков"), dir = QStringLiteral("Справочники"),
                      other = QStringLiteral("Прочие возможности");
        // The order of entries is the order the dialog writes letters in. The group and caption
        // strings are shared by the letters of one section.
        return std::vector<RightInfo>{
            {u'U', lp, QStringLiteral("Просмотр")},
            {u'L', lp, QStringLiteral("Редактирование")},
            {u'A', ab, QStringLiteral("Просмотр")},
            {u'B', ab, QStringLiteral("Редактирование")},
            {u'G', gr, QStringLiteral("Просмотр")},
            {u'E', gr, QStringLiteral("Редактирование")},
            {u'D', gr, QStringLiteral("Удаление")},
            {u'T', ts, QStringLiteral("Просмотр")},
            {u'C', ts, QStringLiteral("Расчет")},
            {u'F', ts, QStringLiteral("Удаление")},
            {u'S', sh, QStringLiteral("Просмотр")},
            {u'J', sh, QStringLiteral("Редактирование")},
            {u'H', other, QStringLiteral("Праздники")},
            {u'W', other, QStringLiteral("Перенос выходных")},
            {u'X', other, QStringLiteral("Типы исключений из рабочих графиков")},
            {u'Z', other, QStringLiteral("Группы сотрудников с одинак.графиками")},
            {u'M', other, QStringLiteral("Бригады")},
            {u'N', other, QStringLiteral("Изменение настроек программы")},
            {u'K', other, QStringLiteral("Синхронизация с \"ВОРТА\"")},
            {u'R', other, QStringLiteral("Подготовка отчетов")},
            {u'V', other, QStringLiteral("Просмотр справочника сотрудников")},
            {u'P', other, QStringLiteral("Просмотр протокола работы с программой")},
            {u'I', other, QStringLiteral("Сокращение графика в предпраздничные дни")},
            {u'Q', other, QStringLiteral("Контроль расчета табелей")},
            {u'O', dir, QStringLiteral("Подразделений и должностей")},
            {u'Y', other, QStringLiteral("Оформление сверхурочных")},
            {u'1', other, QStringLiteral("Администрирование")},
            {u'2', other, QStringLiteral("Оформление работы по совместительству")},
            {u'3', other, QStringLiteral("Загрузка из MS Excel")},
        };
    }();
    return rights;
}

} // namespace tabu::core
