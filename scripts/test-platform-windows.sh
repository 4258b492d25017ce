#!/usr/bin/env bash
# Cross-builds the Windows forms of the platform's plain C++ services (file lock, durable
# writes with their rename retry, link-free reads, DPAPI secret protection) with MinGW-w64 and
# runs their test program under wine in a throw-away prefix.
#   $1: the folder for the Windows build (default: build-platform-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-platform-windows}

source scripts/wine-common.sh
cross_build tests/platform/windows "$windows_build"

mkdir -p "$work/files"

"$wineserver" -p
"$wine" wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
"$wine" "$windows_build/platform_windows_test.exe" "$(windows_path "$work/files")"
