#pragma once

#include "base/files.h"
#include "base/interaction.h"

#include <QString>

namespace tabu::xlsx {

class Workbook;

// Removes the characters a file name may not have (the system's DelForbidSimbol).
using ForbiddenCharsFilter = QString (*)(const QString &);

// The longest file name, in UTF-8 bytes, that reportPath() makes (the limit of Linux file
// systems; Cyrillic letters take two bytes each).
inline constexpr int kMaxFileNameBytes = 255;

// The full path of a report file whose name is built from data (department, brigade and
// employee names), kept inside `folder`:
//  1. `baseName` goes through `removeForbidden` (DelForbidSimbol) when one is given; slashes
//     and backslashes are removed in any case, so the name is never a path;
//  2. control and invisible formatting characters (line breaks, tabs, direction marks)
//     are removed, runs of blanks become one blank;
//  3. leading dots and blanks go (no hidden files, no "." or ".."), and so do trailing
//     dots and blanks (names other systems cannot open);
//  4. nothing left gives the name "без имени";
//  5. the extension (".xlsx" or "xlsx") keeps only letters and digits;
//  6. the name is cut, at a character boundary, so that name and extension fit in
//     kMaxFileNameBytes, the extension kept whole;
//  7. the result is `folder` (made absolute and clean) + "/" + name + extension. A result
//     that is not directly inside that folder throws tabu::UserError; so does an empty folder.
QString reportPath(const QString &folder, const QString &baseName, const QString &extension,
                   ForbiddenCharsFilter removeForbidden = nullptr);

// Writes a report workbook to reportPath(folder, baseName, "xlsx", DelForbidSimbol). An
// existing file is replaced when options.replace is set or the user agrees; returns the
// path written, empty when he declines.
QString saveReportWorkbook(const Workbook &book, const QString &folder, const QString &baseName,
                           OutputFileOptions options, Interaction &ui);

} // namespace tabu::xlsx
