#pragma once

// Absences brought in from another HR system as a CSV file (docs/absence-import.md):
//
//     tabn;type;start;end;comment
//     1024;ОТ;01.07.2024;28.07.2024;ежегодный отпуск
//
// The first line names the columns (any order; tabn, type and start are required), the
// separator is ";" or "," as the first line uses it, fields may be in double quotes. The
// file is UTF-8 (a byte-order mark is skipped) or Windows-1251. tabn is the personnel
// number, type the short name of an exception type (case not counted) or its code,
// dates dd.mm.yyyy or yyyy-mm-dd, an empty end an absence that lasts.
//
// The file is taken whole or not at all: the first bad row stops the import with its line
// number and nothing is stored.

#include "core/session.h"
#include "deviations/absence.h"

#include <QByteArray>

#include <vector>

namespace tabu::deviations {

// One data row as the file gives it, with its line number.
struct AbsenceCsvRow {
    int line = 0;
    QString tabn, type, comment;
    Moment start;
    std::optional<Moment> end;
};

// Splits the file into rows; refuses "Строка N: ..." for the first malformed row and
// names a missing or unknown header column.
std::vector<AbsenceCsvRow> parseAbsenceCsv(const QByteArray &bytes);

// Parses, resolves employees and types and stores every row in one transaction, with a
// protocol record each. Returns the number of absences stored.
int importAbsences(core::Session &s, const QByteArray &bytes);
// The same for rows given one by one (a row with line 0 is named by nothing in a refusal).
int importAbsenceRows(core::Session &s, const std::vector<AbsenceCsvRow> &rows);

// Absences as a file in the import's form (header included): what `absence list` writes
// and `absence add --file` reads back. Employees without a personnel number keep an empty
// tabn.
QByteArray absenceCsv(core::Session &s, const std::vector<Absence> &list);

// The largest file the import reads.
inline constexpr qsizetype kMaxAbsenceFile = 16 * 1024 * 1024;

// A date as the import and the command line take it: dd.mm.yyyy or yyyy-mm-dd.
std::optional<Moment> parseDay(const QString &text);

} // namespace tabu::deviations
