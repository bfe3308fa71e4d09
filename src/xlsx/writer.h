#pragma once

#include "base/files.h"
#include "xlsx/workbook.h"

#include <QByteArray>

#include <QString>

namespace tabu::xlsx {

// Writes the workbook as an .xlsx file at `path` through tabu::OutputFile: only a regular
// file, never one of options.protectedFiles, an existing file only with options.replace
// (it keeps its permissions).
//
// The workbook is first written to a hidden temporary file in the same folder, read back
// to check it is whole, flushed to disk and only then renamed to `path`, so that a file
// under the final name is always complete: on any failure the temporary file is removed
// and an existing file at `path` stays as it was.
//
// Failures of the file system or of the writing library throw tabu::UserError with a
// message that names the file (tabu::FileExistsError when the file exists and may not
// be replaced). A workbook whose sheets are all hidden throws std::invalid_argument
// before anything is written.
//
// What the file gets beyond the model: texts longer than 32767 characters are cut to that
// length; dates without a number format of their own are shown "dd.mm.yyyy", with
// " hh:mm" when they have a time of day, and "hh:mm" on the zero date; a formula without a
// cached result is saved with 0 (spreadsheet programs recalculate formulas on opening);
// a cached boolean is saved as 1 or 0; an error value is saved as a formula giving it.
void writeWorkbook(const Workbook &book, const QString &path, const OutputFileOptions &options = {});

// The same file's bytes, for a stream such as the standard output (made in a private
// temporary file that is removed again).
QByteArray workbookBytes(const Workbook &book);

} // namespace tabu::xlsx
