#!/usr/bin/env bash
# Builds the Debian packages: installs what is missing (the build lists and the packaging
# tools), builds into build/ (or $TABULON_BUILD_DIR) and runs cpack into dist/ (or the
# folder given as the first argument).
# Usage: scripts/package.sh [OUTPUT_FOLDER]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TABULON_BUILD_DIR:-$top/build}
out=$(realpath -m "${1:-$top/dist}")

"$top/scripts/deps.sh" "$top"/scripts/packages/base.txt "$top"/scripts/packages/xlsx.txt \
  "$top"/scripts/packages/package.txt
"$top/scripts/build.sh"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb
