#pragma once

#include <QString>

namespace tabu {

// Reversible scrambling of stored texts: database passwords in INI files, and the
// rights and department lists of timekeepers. Each Windows-1251 byte of the text is
// XOR-ed with a 13-letter key (repeating) and written as two lower-case hex digits.
// It hides a value from a casual look; it is not encryption.
//
// The key is built in and the same in every program: INI files and the rows of
// TABU_TKEEPERS written anywhere in an installation are read everywhere else, so the
// key is part of the stored format and never a setting.
QString XorEncode(const QString &source);
// Reads pairs of hex digits (either case); a pair that is not hex counts as 32; a last
// unpaired character is ignored.
QString XorDecode(const QString &source);

} // namespace tabu
