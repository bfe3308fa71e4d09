#!/usr/bin/env bash
# test_packages.sh BUILD SOURCE VERSION LIBDIR CPACK
# Makes the Debian packages of BUILD into a scratch folder, unpacks them with dpkg -x
# into a scratch root and runs and inspects what they install. lintian, when installed,
# must report no error.
set -euo pipefail
build=$1 source=$2 version=$3 libdir=$4 cpack=$5

scratch=$(mktemp -d /tmp/tabulon-packages.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- the packages ---
(cd "$build" && "$cpack" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) \
  || { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
declare -A deb
for p in tabulon tabulon-help tabkiosk libplexor; do
  f=$(ls "$scratch/out/${p}_${version}_"*.deb 2>/dev/null || true)
  [ -n "$f" ] || { fail "no package $p"; continue; }
  deb[$p]=$f
  dpkg -x "$f" "$scratch/root"
done
[ "$failures" -eq 0 ] || exit 1
root=$scratch/root
export LD_LIBRARY_PATH="$root/usr/$libdir"

# --- the programs run from where the packages put them ---
for prog in tabulon-cli tabulon tabkiosk; do
  out=$("$root/usr/bin/$prog" --version 2>&1) || fail "$prog --version: exit $?: $out"
  [ "$out" = "$prog $version" ] || fail "$prog --version printed '$out', expected '$prog $version'"
done
# Every command's --help works without an INI file or databases.
export TABULON_INI=$scratch/absent.ini
help=$("$root/usr/bin/tabulon-cli" --help) || fail "tabulon-cli --help: exit $?"
commands=$(printf '%s\n' "$help" | sed -n '/^Команды:/,$p' | grep -E '^  [a-z]' | awk '{print $1}' | sort -u)
[ -n "$commands" ] || fail "no commands in tabulon-cli --help"
for c in $commands; do
  out=$("$root/usr/bin/tabulon-cli" "$c" --help 2>&1) || fail "tabulon-cli $c --help: exit $?"
  grep -q "$c" <<<"$out" || fail "tabulon-cli $c --help does not name the command: $out"
done
out=$("$root/usr/bin/tabulon-cli" schedule --help) || fail "tabulon-cli schedule --help: exit $?"
for sub in "schedule build" "schedule show"; do
  grep -q "$sub" <<<"$out" || fail "schedule --help lacks '$sub'"
done

# --- the manual page: one entry per command of --help ---
man=$root/usr/share/man/man1/tabulon-cli.1.gz
if [ -f "$man" ]; then
  page=$(zcat "$man")
  for c in $commands; do
    grep -qxF ".B ${c//-/\\-}" <<<"$page" || fail "the manual page has no entry for $c"
  done
  if command -v man >/dev/null; then
    MANWIDTH=100 man -l "$man" >/dev/null 2>"$scratch/man.err" || fail "man cannot show the page"
    [ ! -s "$scratch/man.err" ] || fail "man warns: $(cat "$scratch/man.err")"
  fi
else
  fail "no manual page $man"
fi

# The window programs' pages, made from their --help.
for prog in tabulon tabkiosk tabupdate; do
  page=$root/usr/share/man/man1/$prog.1.gz
  [ -f "$page" ] || { fail "no manual page of $prog"; continue; }
  zcat "$page" | grep -q -- '\\-\\-version' || fail "the manual page of $prog lacks its options"
done

# --- the help pages where the programs look for them (../share/tabulon/help from bin) ---
helpdir=$root/usr/bin/../share/tabulon/help
diff <(cd "$source/help" && ls | sort) <(cd "$helpdir" && ls | sort) >/dev/null \
  || fail "the installed help pages differ from help/"

# --- desktop entries and icons ---
for app in tabulon tabkiosk; do
  entry=$root/usr/share/applications/$app.desktop
  [ -f "$entry" ] || { fail "no desktop entry $app"; continue; }
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$root/usr/bin/$exe" ] || fail "$app.desktop starts '$exe', which the packages do not install"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  command -v xmllint >/dev/null && { xmllint --noout "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" \
    || fail "icon $icon is not well-formed SVG"; }
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "$app.desktop does not validate"
  fi
done
[ -f "$root/usr/share/tabkiosk/tabkiosk-autostart.desktop" ] || fail "no autostart entry for the kiosk"
[ ! -e "$root/etc/xdg/autostart" ] || fail "a package starts something with every desktop session"

# --- the nightly calculation: shipped, not enabled ---
for unit in tabulon-calc.service tabulon-calc.timer; do
  [ -f "$root/lib/systemd/system/$unit" ] || fail "no $unit"
done
[ ! -e "$root/etc/systemd" ] || fail "a package enables a unit by itself"
dpkg-deb -e "${deb[tabulon]}" "$scratch/control"
! grep -qs "enable" "$scratch/control/postinst" || fail "tabulon's postinst enables something"
grep -qx "/etc/default/tabulon-calc" "$scratch/control/conffiles" || fail "/etc/default/tabulon-calc is no conffile"
# The wrapper passes options calc-period accepts: with no INI file the command fails
# for want of it (1), not for its arguments (2).
set +e
out=$(TABULON_CALC_OPTIONS="--department 1 --subtree" "$root/usr/lib/tabulon/tabulon-calc-yesterday" 2>&1)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "tabulon-calc-yesterday: exit $rc, expected 1 (no INI file): $out"
grep -q "absent.ini" <<<"$out" || fail "tabulon-calc-yesterday did not reach the INI file: $out"

# --- dependencies ---
depends() { dpkg-deb -f "${deb[$1]}" Depends; }
for want in "libqt6core6" "libqt6sql6-sqlite" "libqt6sql6-psql" "tabulon-help (= $version)"; do
  grep -qF "$want" <<<"$(depends tabulon)" || fail "tabulon does not depend on $want: $(depends tabulon)"
done
for want in "libplexor (= $version)" "libqt6serialport6" "tabulon-help (= $version)"; do
  grep -qF "$want" <<<"$(depends tabkiosk)" || fail "tabkiosk does not depend on $want: $(depends tabkiosk)"
done
[ "$(dpkg-deb -f "${deb[tabulon-help]}" Architecture)" = "all" ] || fail "tabulon-help is not Architecture: all"

# --- libplexor: a C program builds against the installed header, pkg-config file and library ---
if command -v cc >/dev/null && command -v pkg-config >/dev/null; then
  cat >"$scratch/peer.c" <<'C'
#include <plexor.h>
#include <stdio.h>
int main(void)
{
    if (IPNdo(IPN_OP_CREATE) == 0) { puts("start failed"); return 1; }
    if (IPNdo(IPN_OP_CLOSE) == 0) { puts("stop failed"); return 1; }
    return 0;
}
C
  flags=$(PKG_CONFIG_PATH="$root/usr/$libdir/pkgconfig" PKG_CONFIG_LIBDIR= pkg-config --cflags --libs plexor) \
    || fail "pkg-config does not know plexor"
  # shellcheck disable=SC2086
  if cc -o "$scratch/peer" "$scratch/peer.c" $flags 2>"$scratch/cc.err"; then
    "$scratch/peer" || fail "a program linked against the installed libplexor fails"
  else
    fail "a C program does not build against the installed libplexor: $(cat "$scratch/cc.err")"
  fi
fi

# --- lintian: no errors ---
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "${deb[@]}" >"$scratch/lintian.txt" 2>&1 || true
  if grep -q '^E:' "$scratch/lintian.txt"; then
    grep '^E:' "$scratch/lintian.txt" >&2
    fail "lintian reports errors"
  fi
  grep '^W:' "$scratch/lintian.txt" || true
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "packages: ${deb[*]##*/}"
