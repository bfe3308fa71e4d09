#pragma once

// The unified timesheet form T-13, laid out in code: sheet "Tab" with the form's header,
// a block of four rows per employee from row 17 (codes and hours of days 1-15 in the
// first two rows, of days 16-31 in the last two; totals and the absence summary to the
// right) and the signature footer.

#include "base/interaction.h"
#include "reports/monthsheet.h"
#include "reports/reportfile.h"
#include "xlsx/workbook.h"

namespace tabu::reports {

// Rows and columns of the form, counted from 1 as the form's users name them.
namespace t13 {
inline constexpr int kFirstBlockRow = 17;
inline constexpr int kBlockRows = 4;
inline constexpr int kLastColumn = 31;   // AE
// The column of day d: 4 ... 18 for days 1-15, 4 ... 19 for days 16-31.
constexpr int dayColumn(int d) { return d <= 15 ? d + 3 : d - 12; }
} // namespace t13

struct T13Options {
    FormCodes codes;
    Moment today;
};

// The workbook of a loaded month (brigade and employee choices already applied by the
// loader). Throws UserError with the empty-timesheet text when nobody is left.
xlsx::Workbook buildT13(const MonthSheet &m, const T13Options &options);

// The file's base name: department [brigade] [employee] + " Табель Т13 за <месяц> месяц <год> года".
QString t13BaseName(const MonthSheet &m, const QString &employeeName);

// Loads the timesheet `timesheet` with the request's choices, builds the form and writes
// it to the report folder. Returns the path, empty when the timesheet is empty (the user
// is told) or the user declined to replace a file.
QString produceT13(core::Session &s, int timesheet, const MonthSheetRequest &request, Interaction &ui,
                   bool replace = false);

} // namespace tabu::reports
