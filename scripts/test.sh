#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a throwaway PostgreSQL
# cluster on a free loopback port, runs ctest against SQLite and that cluster (and with
# LibreOffice required for the PDF conversion of the printed forms), and removes the
# cluster whatever the outcome.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TABULON_BUILD_DIR:-$top/build}

"$top/scripts/deps.sh"
"$top/scripts/build.sh"

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pgbin" ]; then
  echo "PostgreSQL server binaries not found" >&2
  exit 1
fi

tmp=$(mktemp -d /tmp/tabulon-pg.XXXXXX)
chmod 755 "$tmp"
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres:postgres "$tmp"
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}
cleanup() {
  as_pg "$pgbin/pg_ctl" -D "$tmp/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=0
for _ in $(seq 1 50); do
  candidate=$(( 20000 + RANDOM % 20000 ))
  if port_free "$candidate"; then port=$candidate; break; fi
done
[ "$port" -ne 0 ] || { echo "no free port found" >&2; exit 1; }

as_pg "$pgbin/initdb" -D "$tmp/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 --no-sync >"$tmp/initdb.log" 2>&1 \
  || { cat "$tmp/initdb.log" >&2; exit 1; }
as_pg "$pgbin/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 60 \
  -o "-p $port -k $tmp -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null \
  || { cat "$tmp/server.log" >&2; exit 1; }

export TABULON_TEST_PG="host=127.0.0.1 port=$port user=postgres"
export TABULON_REQUIRE_PG=1
# LibreOffice is in the test packages: its absence fails the PDF conversion test rather
# than skipping it.
export TABULON_REQUIRE_SOFFICE=1
echo "PostgreSQL for the tests: $TABULON_TEST_PG"

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
