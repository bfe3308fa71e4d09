#pragma once

// The program's own timesheet form, laid out in code: one row (or two rows) per employee
// with a text for every day naming its kind and times, monthly sums, and day counts per
// exception type; columns the settings or the enterprise's windows leave out are dropped.

#include "base/interaction.h"
#include "reports/monthsheet.h"
#include "reports/reportfile.h"
#include "xlsx/workbook.h"

namespace tabu::reports {

inline const QString kOwnFormEmpty = QStringLiteral("Табель пуст!!! Выполните расчет по дням.");

struct OwnFormOptions {
    FormCodes codes;
    bool twoRows = true;          // "в две строки", else "в одну строку"
    bool showBrigade = true;      // "Отображать код бригады"
    bool showGrade = true;        // "Отображать разряд"
    bool showPayment = true;      // "Отображать пр.оплаты"
    Moment now;
    QString version;              // the program's version for the footer
};

// The layout numbers: b and the first row of the table.
constexpr int ownFormB(bool twoRows) { return twoRows ? 33 : 48; }

// The logical column (as the full layout numbers it) of every column that is written, in
// order: the sheet's column i + 1 holds logical column result[i].
std::vector<int> ownFormColumns(const OwnFormOptions &o, int types);

xlsx::Workbook buildOwnForm(const MonthSheet &m, const OwnFormOptions &options);

QString ownFormBaseName(const MonthSheet &m, const QString &employeeName, xlsx::Lang lang);

// Reads the display settings of section "Отчеты" and the codes, loads and writes.
QString produceOwnForm(core::Session &s, int timesheet, const MonthSheetRequest &request, bool twoRows, Interaction &ui,
                       bool replace = false);
OwnFormOptions ownFormOptions(core::Session &s, bool twoRows);

} // namespace tabu::reports
