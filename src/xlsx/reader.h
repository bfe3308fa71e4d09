#pragma once

#include "xlsx/workbook.h"

#include <QByteArray>
#include <QString>

namespace tabu::xlsx {

// Bounds on what a file may make the reader do; past them the file is refused.
struct ReadLimits {
    qint64 maxPartBytes = 128ll << 20;   // one part (a sheet, the string table) unpacked
    qint64 maxTotalBytes = 256ll << 20;  // everything unpacked
    int maxEntries = 10'000;             // entries in the zip container
    qint64 maxCells = 5'000'000;         // cells of all sheets, merged ranges and column settings
};

// Reads an .xlsx workbook, ours or another program's, into the workbook model:
//  - every sheet by name and order, hidden sheets marked, the active sheet;
//  - cell values: text from shared or inline strings (rich text joined, phonetic runs
//    left out), numbers, booleans, errors, formulas with their cached results (shared
//    formulas spelled out for every cell), numbers whose number format shows a date or a
//    time as DateTime; each cell's style carries its number format only;
//  - merged ranges, column widths and hidden columns, row heights and hidden rows, frozen
//    panes, page set-up (orientation, paper, fit to pages, scale, margins, print area,
//    rows repeated at the top);
//  - defined names: those that refer to a cell or a range resolve through
//    Workbook::findName() and namedValue(); others keep their text.
//
// The reader only reads the parts the workbook's relationships name, unpacking them in
// memory as it parses, and never writes anything to disk; formulas longer than the
// spreadsheet's limit (8192 characters) and more sheets than maxEntries are refused too. It refuses with tabu::UserError, naming the file: a file
// that is not an .xlsx (including old .xls and password-protected workbooks), a damaged
// one, one that unpacks past the limits (a "zip bomb"), and one whose container holds an
// entry with an odd path (absolute, with "..", backslashes or drive letters, duplicated)
// or whose relationships point outside the package.
Workbook readWorkbook(const QString &path, const ReadLimits &limits = {});
// The same from bytes in memory; `displayName` names the file in messages.
Workbook readWorkbook(const QByteArray &data, const QString &displayName, const ReadLimits &limits = {});

} // namespace tabu::xlsx
