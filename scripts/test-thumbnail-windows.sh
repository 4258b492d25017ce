#!/usr/bin/env bash
# Cross-builds the Windows thumbnail provider DLL with MinGW-w64 and runs its test program
# under wine in a throw-away prefix (no display needed).
#   $1: the native build folder holding thumbnail_reference (default: build)
#   $2: the folder for the Windows build (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
native_build=${1:-build}
windows_build=${2:-build-windows}

source scripts/wine-common.sh
cross_build thumbnail/windows "$windows_build"

mkdir -p "$work/fixtures"

"$native_build/tests/thumbnail/thumbnail_reference" "$work/fixtures"

"$wineserver" -p
"$wine" wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
"$wine" "$windows_build/thumbnail_provider_test.exe" "$(windows_path "$work/fixtures")" \
    "$(windows_path "$windows_build/korvane_thumbnail_provider.dll")" "$(windows_path "$work/long")"
