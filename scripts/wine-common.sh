# Sourced by the Windows checks: the MinGW-w64 cross-build and a throw-away wine prefix that
# goes, with its wine server, when the script ends.

# cross_build <CMake source folder> <build folder>
cross_build() {
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/thumbnail/windows/mingw-w64-toolchain.cmake"
    cmake --build "$2" -j "$(nproc)"
}

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup_wine() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup_wine EXIT
mkdir -p "$WINEPREFIX"

# Wine sees the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "$(realpath -m "$1" | tr '/' '\\')"; }
