#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from .clang-format, naming the files and the
# command that fixes them. Every file is checked: it takes a couple of seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
mapfile -t unformatted < <(printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 50 \
    clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "These files differ from .clang-format:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Fix them with: clang-format -i ${unformatted[*]}" >&2
    exit 1
fi
echo "Formatting: ${#files[@]} files match .clang-format."
