#pragma once

#include <QString>

namespace tabu {

// Reversible scrambling of stored texts: database passwords in INI files, and the
// rights and department lists of timekeepers. Each Windows-1251 byte of the text is
// XOR-ed with a 13-letter key (repeating) and written as two lower-case hex digits.
// It hides a value from a casual look; it is not encryption.
QString XorEncode(const QString &source);
// Reads pairs of hex digits (either case); a pair that is not hex counts as 32; a last
// unpaired character is ignored.
QString XorDecode(const QString &source);

// The key is a setting: every program of an installation must use the same one, since
// INI files and timekeeper rows depend on it. The default is the installation-wide
// value that existing files were written with.
QString defaultScrambleKey();
QString scrambleKey();
// Replaces the key for this process; false (and no change) unless it is exactly 13
// ASCII letters.
bool setScrambleKey(const QString &key);

} // namespace tabu
