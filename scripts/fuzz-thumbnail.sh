#!/usr/bin/env bash
# Builds the thumbnail package fuzzer with clang (libFuzzer, ASan, UBSan) and runs it for a
# bounded time, seeded with the packages thumbnail_reference writes.
#   $1: the native build folder holding thumbnail_reference (default: build); the fuzzer is
#       built beside it, in <native build folder>-fuzz
#   $2: seconds to fuzz (default: 60)
set -euo pipefail
cd "$(dirname "$0")/.."
native_build=${1:-build}
seconds=${2:-60}
fuzz_build=$native_build-fuzz
mkdir -p "$fuzz_build"

# The core is a handful of plain C++ files, so the fuzzer is compiled in one step, all of it
# instrumented.
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. \
    thumbnail/*.cpp tests/thumbnail/fuzz/package_fuzzer.cpp -o "$fuzz_build/thumbnail_package_fuzzer"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$native_build/tests/thumbnail/thumbnail_reference" "$corpus"
rm -f "$corpus"/*.bmp
# Memory must follow the input, not the sizes it claims. 64 KiB of DEFLATE data decode to at
# most 1,032 times as much (64.5 MiB), so one allocation of 128 MiB (a 200 MiB photo claim) or
# a resident size past 256 MiB is a finding. ASan's quarantine of freed blocks (256 MiB by
# default) counts as resident too: a smaller one keeps the resident limit for findings.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64 \
    "$fuzz_build/thumbnail_package_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -malloc_limit_mb=128 -rss_limit_mb=256 -print_final_stats=1 "$corpus"
