#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the end-to-end tests and the other
# folders' widget tests in the release build; the tests of the libraries without widgets and the
# widget tests of the page, its tabs, cards and dialogs under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Formatting first: it takes seconds and names the command that fixes what it finds.
bash scripts/check-format.sh
export QT_QPA_PLATFORM=offscreen

# Both trees fail on a warning in our own sources (GCC here, clang in the sanitizer tree).
# The sanitizer build's tests run only there: it is configured first, and the main build leaves
# out the test programs it names, so each is compiled once. It builds with clang, in a little
# over half the time GCC takes for the same instrumented code, and into far smaller programs,
# which start faster. -O0: the sanitizers check unoptimised code at least as closely, and
# instrumenting optimised code costs about half again as much compile time.
asan_options=(-DKORVANE_SANITIZE=ON -DKORVANE_WARNINGS_AS_ERRORS=ON
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    -DCMAKE_C_FLAGS_RELEASE="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG")
# A sanitizer tree that another compiler configured starts afresh: on a change of compiler CMake
# empties its cache and drops the options given with it, which would leave a tree without the
# sanitizers.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' build-asan/CMakeCache.txt; then
    rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release "${asan_options[@]}" >/dev/null
# The libraries compile at -O1 here (test programs always do): the tests check behaviour, not
# speed, and it takes a fifth off the build. `scripts/run.sh` sets -O2 again for the viewer.
bash scripts/build.sh build -DKORVANE_WARNINGS_AS_ERRORS=ON \
    -DKORVANE_TESTS_RUN_ELSEWHERE="$PWD/build-asan/korvane-test-programs.txt" \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG"
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The Windows thumbnail provider: cross-built with MinGW-w64, its test program run under wine.
bash scripts/test-thumbnail-windows.sh build build-windows
# The Windows forms of the platform's file lock and durable writes, the same way.
bash scripts/test-platform-windows.sh build-platform-windows
# The host program's Windows form: cross-built with -Werror, its checks run under wine.
bash scripts/test-host-windows.sh build-host-windows
# A bounded fuzzing run over the thumbnail provider's package readers.
bash scripts/fuzz-thumbnail.sh build 30
# The same over the app's package reader (zip container and manifest) and its EXIF reader.
bash scripts/fuzz-readers.sh build 30

bash scripts/build.sh build-asan "${asan_options[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# A short stress run (the full one, with ThreadSanitizer, is the stress_async target): the
# tests of work that continues on futures other threads finish, three copies at once on two
# processors, under the sanitizers. Sized to stay under a minute.
bash tests/stress/stress_async.sh build-asan 15 3
