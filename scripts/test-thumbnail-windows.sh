#!/usr/bin/env bash
# Cross-builds the Windows thumbnail provider DLL with MinGW-w64 and runs its test program
# under wine in a throw-away prefix (no display needed).
#   $1: the native build folder holding thumbnail_reference (default: build)
#   $2: the folder for the Windows build (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
native_build=${1:-build}
windows_build=${2:-build-windows}

cmake -S thumbnail/windows -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/thumbnail/windows/mingw-w64-toolchain.cmake"
cmake --build "$windows_build" -j "$(nproc)"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX" "$work/fixtures"

"$native_build/tests/thumbnail/thumbnail_reference" "$work/fixtures"

# Wine sees the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr '/' '\\')"; }

"$wineserver" -p
"$wine" wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
"$wine" "$windows_build/thumbnail_provider_test.exe" "$(windows_path "$work/fixtures")" \
    "$(windows_path "$windows_build/korvane_thumbnail_provider.dll")" "$(windows_path "$work/long")"
