#pragma once

// The timesheet form P-5, laid out in code: sheet "L2" with a block of four rows per
// employee from row 8 (codes and hours of days 1-15 in rows 1-2, of days 16-31 in rows
// 3-4, monthly sums, and the summary columns of the layout "ТАБЕЛЬ П5" in which absences
// are counted by kind), a totals row and the signatures; sheet "L1", the title page.

#include "base/interaction.h"
#include "reports/layouts.h"
#include "reports/monthsheet.h"
#include "reports/reportfile.h"
#include "xlsx/workbook.h"

namespace tabu::reports {

namespace p5 {
inline constexpr int kFirstBlockRow = 8;
inline constexpr int kFirstSummaryColumn = 30;
// The column of day d: 5 ... 19 for days 1-15, 5 ... 20 for days 16-31.
constexpr int dayColumn(int d) { return d <= 15 ? d + 4 : d - 11; }
} // namespace p5

inline const QString kP5LayoutName = QStringLiteral("ТАБЕЛЬ П5");
inline const QString kP5NotSetUp =
    QStringLiteral("Настройки для табеля П5 не выполнены в вашей БД! Обратитесь к администратору программы.");

struct P5Options {
    FormCodes codes;
    Moment today;
    // The layout's summary columns in the order of their numbers.
    std::vector<LayoutColumn> columns;
};

// The workbook of a loaded month whose absence kinds carry the layout's mapping column.
xlsx::Workbook buildP5(const MonthSheet &m, const P5Options &options);

QString p5BaseName(const MonthSheet &m, const QString &employeeName);

// Reads the layout "ТАБЕЛЬ П5" (warning kP5NotSetUp and nothing more when it is not set
// up), loads the timesheet and writes the form. Returns the path, empty when nothing
// was written.
QString produceP5(core::Session &s, int timesheet, MonthSheetRequest request, Interaction &ui, bool replace = false);

// The layout and month for P-5: false (after the warning) when the layout is not set up.
bool loadForP5(core::Session &s, MonthSheetRequest &request, P5Options &options, Interaction &ui,
               std::optional<int> timesheet, MonthSheet &out);

} // namespace tabu::reports
