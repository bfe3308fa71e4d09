#!/bin/sh
# A period of the whole enterprise by tabulon-cli calc-period, with 1, 2, ... workers,
# against the bare baseline of bench_dayservice (one query reading a department day's
# door events and one bulk insert of its stored rows) scaled to the same employee-days,
# all measured in this run.
#
#   bench/timesheet/bench_calcperiod.sh BUILD_DIR INI FROM TO [JOBS ...]
#
# BUILD_DIR is a build with -DTABULON_BENCH=ON; INI names the databases of a demo
# enterprise (tabulon-cli --ini INI init; tabulon-cli --ini INI demo --employees 20000).
# For PostgreSQL set TABULON_TEST_PG to the same server, so that the baseline runs there.
# Prints per number of workers: wall time, employee-days, peak memory, the time against
# one worker and against the baseline. Every run recalculates the whole period.
set -eu
[ $# -ge 4 ] || { sed -n 2,13p "$0"; exit 2; }
build=$1 ini=$2 from=$3 to=$4
shift 4
[ $# -gt 0 ] || set -- 1 2
cli=$build/src/apps/cli/tabulon-cli
bench=$build/bench/timesheet/bench_dayservice
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if grep -qi '^Driver *= *PSQL' "$ini"; then engine=PostgreSQL; else engine=SQLite; fi
"$bench" --runs 3 --employees 10000 > "$tmp/base" 2>&1
# "  department day of 1000 employees: baseline 26.1 ms, ..." under the engine's heading
base=$(awk -v e="$engine" '/^[A-Za-z]+:/{cur=($1==e":")} cur && /baseline/{
        for(i=1;i<=NF;i++){ if($i=="of") n=$(i+1); if($i=="baseline") b=$(i+1) } print b/n; exit }' "$tmp/base")
[ -n "$base" ] || { echo "no baseline for $engine"; cat "$tmp/base"; exit 1; }
echo "$engine: baseline $base ms per employee-day; load $(cut -d' ' -f1-3 /proc/loadavg)"

first=
for j in "$@"; do
    /usr/bin/time -f '%e %M' -o "$tmp/time" "$cli" --ini "$ini" calc-period --from "$from" --to "$to" \
        --jobs "$j" > "$tmp/out" 2> "$tmp/err" || true
    read -r secs kb < "$tmp/time"
    empl=$(sed -n 's/.*рассчитано дней [0-9]* (сотрудников \([0-9]*\)).*/\1/p' "$tmp/out" | awk '{s+=$1} END{print s+0}')
    days=$(sed -n 's/.*рассчитано дней \([0-9]*\).*/\1/p' "$tmp/out" | awk '{s+=$1} END{print s+0}')
    [ -n "$first" ] || first=$secs
    awk -v j="$j" -v s="$secs" -v kb="$kb" -v e="$empl" -v d="$days" -v f="$first" -v b="$base" 'BEGIN{
        printf "  --jobs %s: %.1f s, %d department days, %d employee-days, peak %d MB, x%.2f of one worker, x%.2f of the baseline\n",
               j, s, d, e, kb/1024, s/f, (e>0 ? s*1000/(e*b) : 0) }'
    grep -v '^[0-9][0-9]\.[0-9][0-9]\.' "$tmp/err" | head -5 || true
done
