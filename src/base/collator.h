#pragma once

#include <QCollator>

namespace tabu {

// The order of names in every list the system shows: Russian alphabetical order, case
// not counted, numbers inside a name compared by value ("Цех 2" before "Цех 10").
// Text is ordered here rather than by the databases, which order by their own rules
// (SQLite by code points).
QCollator russianCollator();

} // namespace tabu
