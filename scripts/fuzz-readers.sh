#!/usr/bin/env bash
# Builds the fuzz targets over the app's package reader, EXIF reader, DXF reader and the sibling
# program's request format (clang: libFuzzer, ASan, UBSan; only the base, model, markers and
# request-format libraries and the plain DXF reader) and runs them side by side for a bounded
# time, seeded with what reader_fuzz_seeds writes from the test fixtures.
#   $1: the native build folder, where the seed writer is built (default: build)
#   $2: seconds to fuzz each target (default: 60)
set -euo pipefail
cd "$(dirname "$0")/.."
native_build=${1:-build}
seconds=${2:-60}
fuzz_build=build-fuzz-readers
targets=(package_reader_fuzzer photo_metadata_fuzzer dxf_reader_fuzzer tarnel_request_fuzzer)
seed_folders=(package photo dxf tarnel)

if [ ! -f "$native_build/CMakeCache.txt" ]; then
    cmake -S . -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$native_build" -j "$(nproc)" --target reader_fuzz_seeds

# -O1 with line tables builds quickly and still gives readable stacks.
cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DKORVANE_FUZZ=ON
cmake --build "$fuzz_build" -j "$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_build/tests/fuzz/reader_fuzz_seeds" "$work/seeds"

# An allocation as large as the malloc limit (one driven by a size a file declares) fails the
# run. The process as a whole may grow further: on a fast machine a minute of fuzzing holds
# well over 256 MiB of sanitizer quarantine and fuzzer state with no input at fault.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64
pids=()
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    mkdir -p "$work/corpus-$target"
    "$fuzz_build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -malloc_limit_mb=256 -rss_limit_mb=512 -print_final_stats=1 \
        -artifact_prefix="$fuzz_build/$target-" \
        "$work/corpus-$target" "$work/seeds/${seed_folders[$i]}" >"$work/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "== $target: no fault found"
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$target.log" || true
    else
        echo "== $target failed; the input is kept as $fuzz_build/$target-*"
        tail -n 120 "$work/$target.log"
        status=1
    fi
done
exit "$status"
