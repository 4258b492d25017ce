#!/bin/sh
# Starts the viewer offscreen on a copy of the sample with a private per-user folder and checks
# that it writes its build identity file and keeps running.
#   program_identity_test.sh <korvane_viewer> <sample.korvane>
set -eu
viewer=$1
sample=$2
dir=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap cleanup EXIT
cp "$sample" "$dir/Projekt.korvane"
LOCALAPPDATA="$dir/LocalAppData" QT_QPA_PLATFORM=offscreen "$viewer" "$dir/Projekt.korvane" &
pid=$!
file="$dir/LocalAppData/Ostrel/KorvaneViewerDev/build-identity.json"
tries=0
while [ ! -s "$file" ] && [ "$tries" -lt 200 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
grep -q '"displayName": "Korvane Viewer DEV"' "$file"
kill -0 "$pid"
echo "identity written: $file"
