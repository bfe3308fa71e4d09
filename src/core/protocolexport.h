#pragma once

// The work protocol as a spreadsheet: the rows of the viewer's list, in its order, with
// the selection they come from.

#include "base/files.h"
#include "base/interaction.h"
#include "core/protocollog.h"
#include "xlsx/workbook.h"

#include <QString>

#include <vector>

namespace tabu::core {

// The workbook's layout: A2 the selection, A3 when the report was made, the header in
// row 5 and the table from row 6 on, one row per record with the formats of row 6.
// Defined names: "Selection" (A2), "Created" (A3), "ProtocolRows" (the table, A6:F6 at
// least).
namespace protocol_sheet {
inline const QString kSheetName = QStringLiteral("Протокол");
inline const QString kSelectionName = QStringLiteral("Selection");
inline const QString kCreatedName = QStringLiteral("Created");
inline const QString kRowsName = QStringLiteral("ProtocolRows");
inline constexpr int kFirstRow = 5;   // row 6, counted from 0
inline constexpr int kColumns = 6;
} // namespace protocol_sheet

// The text of A2: for a filtered list with a start date "Выборка за период с " + from +
// " по " + to + "." (as "dd.MM.yy h:mm"), then " Оператор: " + the operator as the
// filter showed it + "." when one was chosen; empty for a list that is not filtered.
QString protocolSelectionText(const ProtocolSelection &sel);

// The base name of the file: "Фрагмент протокола программы " + now as "dd-MM-yyyy hh_mm".
QString protocolReportBaseName(Moment now);

xlsx::Workbook buildProtocolWorkbook(const std::vector<ProtocolRow> &rows, const ProtocolSelection &sel, Moment now);

// Writes the workbook to `path` through the output-file rules (only a regular file, none
// of options.protectedFiles, an existing one only with options.replace).
void writeProtocolWorkbook(const std::vector<ProtocolRow> &rows, const ProtocolSelection &sel, Moment now,
                           const QString &path, const OutputFileOptions &options);

// Writes the workbook into the report folder (the program folder when none is set)
// under its base name and returns the file's path. A file of that name (an export of
// the same minute) is replaced only when `ui` says Yes to "Файл … уже существует.
// Заменить его?"; on No nothing is written and the path is empty. Never writes over the
// session's databases or INI file. Needs right "P".
QString exportProtocol(Session &session, Interaction &ui, const std::vector<ProtocolRow> &rows,
                       const ProtocolSelection &sel);

} // namespace tabu::core
