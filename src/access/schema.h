#pragma once

#include "db/migrations.h"

namespace tabu::access {

// The tables of the access-control database that this system reads and writes, in the
// form the demo enterprise and the tests use (a real access-control server brings its
// own), plus the tables this system keeps there (contours, department lists).
const std::vector<db::Migration> &accessMigrations();

} // namespace tabu::access
