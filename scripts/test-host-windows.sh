#!/usr/bin/env bash
# Cross-builds the host program's Windows form with MinGW-w64 (-Wall -Werror) and runs its
# hand-off and channel checks under wine in a throw-away prefix, on a virtual X display (wine
# makes no window without one). What wine cannot run here (the print dialog and GDI printing,
# drops from the shell, DPI changes, the dark title bar, the program's own start with a toolkit
# engine) is left to a Windows machine.
#   $1: the folder for the Windows build (default: build-host-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-host-windows}

source scripts/wine-common.sh
cross_build tests/host/windows "$windows_build"

# Everything wine starts, the prefix's own start included, runs on the virtual display: a
# prefix started without one keeps a desktop that can make no window. The persistent wine
# server is stopped, not waited for, and the run is bounded so a hang fails instead of stalling.
export wine wineserver windows_build work
timeout 300 xvfb-run -a bash -c '
    "$wineserver" -p
    "$wine" wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
    "$wine" "$windows_build/host_windows_test.exe"
    status=$?
    "$wineserver" -k 2>/dev/null || true
    exit $status'
