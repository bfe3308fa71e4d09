#pragma once

#include "db/database.h"

namespace tabu::db {

// Hands out the next number of a generator of TABU_GEN (keys such as "TABU_GEN_UID").
// Atomic: concurrent callers, in any number of processes, never receive the same
// number. Keys compare case-insensitively (they are stored upper-cased); a key used
// for the first time starts at 1.
int GetGenValue(Database &db, const QString &key);

// Sets a generator's last value (the reset of the session generator).
void SetGenValue(Database &db, const QString &key, int value);

} // namespace tabu::db
