#!/usr/bin/env bash
# The run command: installs what is missing, builds, creates the embedded demo
# databases (SQLite) with the senior timekeeper on first use, and starts the main program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TABULON_BUILD_DIR:-$top/build}

lists=()
for f in "$top"/scripts/packages/*.txt; do
  [ "$(basename "$f")" = test.txt ] || lists+=("$f")
done
"$top/scripts/deps.sh" "${lists[@]}"
"$top/scripts/build.sh"

cli="$build/src/apps/cli/tabulon-cli"
config=${XDG_CONFIG_HOME:-$HOME/.config}/tabulon
ini=${TABULON_INI:-$config/Tabulon.INI}
data=${XDG_DATA_HOME:-$HOME/.local/share}/tabulon
mkdir -p "$(dirname "$ini")"
if [ ! -f "$ini" ]; then
  umask 077
  cat >"$ini" <<INI
[LoginK]
Driver=SQLITE
Database=tabulon_demo_vorta

[LoginU]
Driver=SQLITE
Database=tabulon_demo
INI
  echo "Создан файл настроек $ini"
fi

if [ ! -f "$data/tabulon_demo.sqlite" ] || [ ! -f "$data/tabulon_demo_vorta.sqlite" ]; then
  rm -f "$data"/tabulon_demo.sqlite* "$data"/tabulon_demo_vorta.sqlite*
  "$cli" --ini "$ini" init </dev/null   # no prompt: a generated password is printed
  "$cli" --ini "$ini" demo --employees "${TABULON_DEMO_EMPLOYEES:-300}"
else
  "$cli" --ini "$ini" init >/dev/null
  echo "Демонстрационные БД уже есть в $data (пароль старшего табельщика был показан при их создании;"
  echo "новый пароль: $cli --ini $ini init --reset-admin-password)"
fi

app="$build/src/apps/tabulon/tabulon"
if [ -x "$app" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Нет графического дисплея: главная программа запускается под xvfb-run"
    exec xvfb-run -a "$app" --ini "$ini"
  fi
  exec "$app" --ini "$ini"
fi
echo
echo "БД готовы. Окна главной программы ещё не собраны в этой версии; пока доступна"
echo "командная строка: $cli --ini $ini --help"
