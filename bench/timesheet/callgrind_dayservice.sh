#!/bin/sh
# Instructions of calculating and storing a department day against the bare baseline,
# counted by callgrind (client side only: on PostgreSQL the server's work is not counted).
# The count does not depend on the machine's load, unlike the wall times of
# bench_dayservice. Usage: callgrind_dayservice.sh BUILD_DIR [SQLite|PostgreSQL] [EMPLOYEES]
set -eu
build=${1:?build directory}
engine=${2:-SQLite}
employees=${3:-10000}
# KEEP=DIR keeps the profile there for callgrind_annotate; BENCH=PATH runs another build
# of the benchmark (an older one, for a figure before a change).
if [ -n "${KEEP:-}" ]; then
    out=$KEEP
    mkdir -p "$out"
else
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
    "${BENCH:-$build/bench/timesheet/bench_dayservice}" --engine "$engine" --employees "$employees" --runs 1 --no-display \
    >"$out/bench.txt" 2>"$out/valgrind.txt"
callgrind_annotate --inclusive=yes "$out/cg.out" >"$out/annotate.txt"
# Both are called twice (one warming run and one counted run).
base=$(grep -m1 'baselineMs' "$out/annotate.txt" | awk '{gsub(",", "", $1); print $1}')
service=$(grep -m1 'DepartmentDayService::recalculateDay' "$out/annotate.txt" | awk '{gsub(",", "", $1); print $1}')
echo "$engine, $employees employees: baseline $base instructions, service $service instructions, ratio" \
    "$(echo "scale=2; $service / $base" | bc)"
