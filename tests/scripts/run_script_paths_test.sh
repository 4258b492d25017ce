#!/usr/bin/env bash
# scripts/run.sh takes the files it is given relative to the folder it is started from, and names
# a missing one as it was given, before it installs or builds anything. The script runs from a
# copy of the repository's layout whose dependency install, cmake and viewer are stand-ins: the
# viewer prints the arguments it was started with, one a line.
#   run_script_paths_test.sh <scripts/run.sh>
set -euo pipefail
script=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

repo="$root/repo"
mkdir -p "$repo/scripts" "$repo/samples" "$repo/build-run/src/app" "$root/bin"
cp "$script" "$repo/scripts/run.sh"
touch "$repo/samples/sample.korvane"
printf '#!/bin/sh\ntouch "%s/installed"\n' "$root" >"$repo/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$root/bin/cmake"
printf '#!/bin/sh\nfor arg in "$@"; do echo "$arg"; done\n' >"$repo/build-run/src/app/korvane_viewer"
chmod +x "$root/bin/cmake" "$repo/build-run/src/app/korvane_viewer"

user="$root/user folder"
mkdir -p "$user/plans"
touch "$user/plan.korvane" "$user/plans/second plan.korvane" "$user/photo.jpg"

failures=0
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}

# Runs the script from the user's folder with the given arguments; sets status, out and err. The
# backend's folder is a private one, so that no run can touch a development backend that runs.
run() {
    rm -f "$root/installed"
    status=0
    (cd "$user" && PATH="$root/bin:$PATH" XDG_RUNTIME_DIR="$root" \
        KORVANE_CLOUD_DEV_DIR="$root/cloud-dev" \
        bash ../repo/scripts/run.sh "$@" >"$root/out" 2>"$root/err") || status=$?
    out=$(cat "$root/out")
    err=$(cat "$root/err")
}

# Each row: what it shows | the arguments, separated by ";" | the viewer's arguments, by ";".
while IFS='|' read -r what given expected; do
    IFS=';' read -r -a args <<<"$given"
    run "${args[@]}"
    expected_lines=$(tr ';' '\n' <<<"$expected")
    if [ "$status" != 0 ] || [ "$out" != "$expected_lines" ]; then
        fail "$what: status $status, the viewer got [$out], expected [$expected_lines]; $err"
    fi
done <<EOF
a file in the user's folder|--no-cloud;plan.korvane|$user/plan.korvane
one in a folder below it, with blanks|--no-cloud;plans/second plan.korvane|$user/plans/second plan.korvane
one named with ./|--no-cloud;./photo.jpg|$user/photo.jpg
one named from the root|--no-cloud;$user/plan.korvane|$user/plan.korvane
one named from the folder above|--no-cloud;../user folder/plan.korvane|$user/../user folder/plan.korvane
an app link as it is|--no-cloud;korvane-viewer-dev://invitation/x|korvane-viewer-dev://invitation/x
no file: the bundled sample|--no-cloud|samples/sample.korvane
EOF

# A missing file stops the run at once, named as the user gave it, with or without the backend.
for mode in --no-cloud ""; do
    run ${mode:+"$mode"} plan.korvane plans/missing.korvane
    if [ "$status" = 0 ] || [ -n "$out" ]; then
        fail "missing file ($mode): status $status, the viewer got [$out]"
    fi
    if [ "$err" != "run: plans/missing.korvane: no such file (in $user)" ]; then
        fail "missing file ($mode): the message is [$err]"
    fi
    if [ -e "$root/installed" ]; then
        fail "missing file ($mode): dependencies were installed first"
    fi
done

if [ "$failures" != 0 ]; then
    exit 1
fi
echo "run.sh takes the user's paths"
