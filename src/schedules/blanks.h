#pragma once

// Schedule blanks: one workbook per department and month listing the department's
// employees with a grid of day cells, for departments that plan their hours outside the
// program; and the loading of filled blanks back into stored schedules (one header per
// employee and month, one planned day per calendar day).
//
// The grid is on the workbook's second sheet. Employee k (from 0) owns the six rows
// 7 + 6k ... 12 + 6k: A holds USER_ID, B the running number, C the name, D the position.
// Every day owns a pair of columns: days 1-15 the pairs E:F ... AG:AH of the first three
// rows, days 16-31 the pairs E:F ... AI:AJ of the last three. Of a pair's three rows the
// first holds the start of work and the net working time (breaks excluded), the second
// the first break, the third the second break.

#include "base/interaction.h"
#include "base/moment.h"
#include "core/session.h"
#include "schedules/calendar.h"
#include "schedules/employeeschedule.h"
#include "schedules/typical.h"
#include "xlsx/rulang.h"
#include "xlsx/workbook.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <vector>

namespace tabu::schedules {

// ---- The calendar in the blank's header ----

struct BlankCalendar {
    int workDays = 0;    // AJ1
    int normHours = 0;   // AI2 as normHours + ":00"
    std::set<int> daysOff, holidays; // day numbers, coloured on every block
};

// With the month's typical schedule: a day with hours > 0 is a working day (its hours
// add to the norm), 0 hours on a yearly holiday make a holiday, other 0 hours a day off.
// Without it: Saturdays and Sundays are days off, other yearly holidays are holidays, the
// rest working days, and the norm stays 0.
BlankCalendar blankCalendar(Moment month, const std::optional<TypicalMonth> &typical, const CalendarFacts &facts);
QString normText(int hours); // "175:00"

// ---- Layout ----

inline constexpr int kBlankFirstRow = 6;   // row 7, counted from 0
inline constexpr int kBlankBlockRows = 6;
inline constexpr int kBlankDayColumns = 32; // E ... AJ
inline constexpr int kBlankFirstDayCol = 4; // E

// The cell of a day in the block starting at blockRow (from 0): line 0 start / net time,
// 1 the first break, 2 the second break; right: the pair's right column.
xlsx::CellRef blankDayCell(int blockRow, int day, int line, bool right);

struct BlankEmployee {
    int userId = 0;
    QString name;     // surname, first name and patronymic
    QString position; // NAME of PROFESSION
};

struct BlankDepartment {
    int code = 0;
    QString name;
};

// The blank's workbook: a first sheet with directions for filling it and the grid sheet.
xlsx::Workbook blankWorkbook(xlsx::Lang lang, Moment month, const BlankDepartment &dep, const BlankCalendar &cal,
                             const std::vector<BlankEmployee> &employees);

// ---- Reading a filled blank ----

// A cell of a filled blank read as a time of day: no value for an empty cell, `bad` for
// anything that is not a time below 24 hours. Times come as time values, as fractions of a
// day, or as text "8:00" / "08:00:00"; a plain number of 1 or more is not taken for hours.
struct CellTime {
    bool bad = false;
    std::optional<Duration> value; // empty cell: nullopt
};
CellTime readBlankTime(const xlsx::Value &v);

// One employee's block as read: the days of the month (templates not yet chosen) or the
// reason it is refused, naming the cell.
struct BlankBlock {
    int row = 0;   // first row, from 0
    int userId = 0;
    std::vector<PlannedDay> days;
    QString error;            // empty when the block is good
    QString cell;             // the cell the error is about
};

struct ParsedBlank {
    Moment month;
    QString sheetName;
    std::vector<BlankBlock> blocks;
};

// Reads the grid sheet of a filled blank. A workbook without the grid sheet or without
// the month's date in A1 is refused (UserError naming the file). Blocks are read until
// the first whose A cell is empty or 0.
ParsedBlank parseBlank(const xlsx::Workbook &book, const QString &fileName);

// The day of date D from the six cells of its pair: TIME_I = D + start; breaks put on D
// against the start; TIME_ALL = net + both breaks; TIME_OUT = TIME_I + TIME_ALL. Six
// empty cells give a day off. Returns the index (0..5: start, net, break 1 start, end,
// break 2 start, end) of a cell that makes the day wrong, with the reason, as `badCell`.
struct DayFromCells {
    PlannedDay day;
    int badCell = -1;
    QString reason;
};
DayFromCells dayFromBlankCells(Moment date, const CellTime (&cells)[6]);

// ---- Templates of loaded days ----

// A working day of a template's shift that a loaded day may match.
struct TemplateShiftDay {
    int templ = 0;
    int shift = 0;
    ShiftDayTimes times;
};

// Chooses the template and shift of each day, in date order: all start with the defaults;
// while the header still has the default template, the first shift day whose start, end
// and first break have the day's times of day makes its template and shift current for
// this and the following days, and the header takes that template. Only working days are
// matched. Returns the header's template.
int assignTemplates(std::vector<PlannedDay> &days, int defaultTemplate, int defaultShift,
                    const std::vector<TemplateShiftDay> &candidates);

// ---- The service ----

struct BlankWriteRequest {
    Moment month;                 // any day of it
    std::vector<int> departments; // in this order; empty: every department of the timekeeper's scope
    bool subtree = false;         // each listed department with its sub-departments
    QString folder;               // one leading and one trailing double quote are dropped
    bool replace = false;         // existing files are replaced without asking
};

struct BlankWriteResult {
    QStringList files;      // written, full paths
    QStringList noEmployees; // departments without employees in the month (no file)
    QStringList kept;       // existing files the user chose to keep
};

struct BlankLoadResult {
    QStringList log;   // the load protocol shown to the user
    int files = 0;     // files processed
    int loaded = 0;    // employee months stored
    int rejected = 0;  // employee blocks refused
    int unreadable = 0; // files that are not a blank
    bool stopped = false; // nothing was done (no template, no files)
};

class ScheduleBlanksService {
public:
    explicit ScheduleBlanksService(core::Session &session) : s_(session) {}

    // The two commands are offered with right "3"; loading changes schedules and also
    // needs "E".
    bool canUse() const { return s_.keeper.hasRight(u'3'); }
    bool canLoad() const { return canUse() && s_.keeper.hasRight(u'E'); }

    xlsx::Lang language();
    BlankCalendar calendar(Moment month);
    // The department's employees of the month, one block each, by surname and first name.
    std::vector<BlankEmployee> employees(int department, Moment month);
    QString departmentName(int department);
    bool departmentInScope(int department) const;
    // The departments the scope dialog offers (the timekeeper's, by name).
    std::vector<NamedItem> scopeDepartments();

    // The file name of a department's blank inside the folder.
    QString blankPath(const QString &folder, const QString &departmentName, Moment month) const;

    // Writes the blanks; an existing file is replaced when the request says so or the
    // user agrees.
    BlankWriteResult write(const BlankWriteRequest &request, Interaction &ui);

    // Loads every .xlsx (and reports every .xls) file of the folder. The default template
    // is `templ` when given, otherwise the template with the lowest code, with its first
    // shift.
    BlankLoadResult load(const QString &folder, std::optional<int> templ, Interaction &ui);

private:
    void requireUse() const;
    bool employeeInScope(int userId, Moment month);
    void storeMonth(int userId, Moment month, int headerTemplate, const std::vector<PlannedDay> &days);

    core::Session &s_;
};

inline const QString kBlanksIniSection = QStringLiteral("Графики в MSExcel");
inline const QString kBlanksFolderKey = QStringLiteral("Заготовки");
inline const QString kBlanksDepartmentsKey = QStringLiteral("Подразделения");
inline const QString kBlanksLoadFolderKey = QStringLiteral("Файлы");

inline const QString kNoBlanksRight = QStringLiteral("Недостаточно прав для работы с заготовками графиков!");
inline const QString kNoTemplatesForLoad = QStringLiteral(
    "Нет ни одного шаблона графика! Загрузка не возможна. Создайте хотя бы один шаблон рабочего графика и повторите "
    "загрузку.");
inline const QString kNoFilesToLoad = QStringLiteral("Нет файлов для обработки.");

} // namespace tabu::schedules
