#!/usr/bin/env bash
# Cross-builds the Windows forms of the platform's plain C++ services (file lock, durable
# writes, DPAPI secret protection) with MinGW-w64 and runs their test program under wine in a throw-away prefix.
#   $1: the folder for the Windows build (default: build-platform-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-platform-windows}

cmake -S tests/platform/windows -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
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
mkdir -p "$WINEPREFIX" "$work/files"

# Wine sees the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr '/' '\\')"; }

"$wineserver" -p
"$wine" wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
"$wine" "$windows_build/platform_windows_test.exe" "$(windows_path "$work/files")"
