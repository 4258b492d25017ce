#!/bin/sh
# The built viewer driven by the sibling's stand-in, each time with a private data folder and
# runtime folder: "capabilities" in the foreground and in the background, a request one byte too
# large, a linked request (no receipt), and a second launch handed to the running window, which
# answers it with its own receipt.
#   tarnel_standin_program_test.sh <korvane_tarnel_standin> <korvane_viewer>
set -eu
standin=$1
viewer=$2
dir=$(mktemp -d)
first=
cleanup() {
    if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/run"
export XDG_RUNTIME_DIR="$dir/run"
export QT_QPA_PLATFORM=offscreen
data="$dir/data"
capabilities='"status":"synced","capabilities":["project_overview_v1","retarget_project_v1"],"message":"Viewer podpira odpiranje projekta iz Tarnela."}'

for mode in "" --background; do
    out=$("$standin" --viewer "$viewer" --data "$data" --preset capabilities $mode)
    echo "capabilities $mode: $out"
    case "$out" in *"$capabilities") ;; *) echo "unexpected receipt"; exit 1 ;; esac
done

# 262,145 bytes under a request's name: refused before it is parsed.
id=00000000-0000-4000-8000-000000000777
head -c 262145 /dev/zero | tr '\0' ' ' >"$dir/large.json"
out=$("$standin" --viewer "$viewer" --data "$data" --file "$dir/large.json" --request-id "$id")
echo "oversize: $out"
expected='{"schemaVersion":1,"requestId":"'$id'","status":"error","code":"invalid_request","message":"Zahteva povezave Tarnel je prevelika."}'
[ "$out" = "$expected" ] || { echo "unexpected receipt"; exit 1; }

# A request reached through a link gets no receipt.
status=0
"$standin" --viewer "$viewer" --data "$data" --preset capabilities --link --timeout 4000 \
    >/dev/null 2>"$dir/link.err" || status=$?
[ "$status" -eq 2 ] || { echo "a linked request was answered ($status)"; exit 1; }
echo "linked: no receipt"

# The first window keeps running; the second launch is handed to it.
"$standin" --viewer "$viewer" --data "$data" --preset capabilities --keep-running \
    >/dev/null 2>"$dir/first.err"
first=$(sed -n 's/^viewer //p' "$dir/first.err")
# A sync in the background is answered there, with nobody signed in, before the window shows.
out=$("$standin" --viewer "$viewer" --data "$data" --preset sync --background --timeout 15000)
echo "sync: $out"
case "$out" in *'"code":"needs_sign_in"'*) ;; *) echo "unexpected receipt"; exit 1 ;; esac
out=$("$standin" --viewer "$viewer" --data "$data" --preset health --timeout 15000)
echo "handed over: $out"
case "$out" in *'"code":"needs_sign_in"'*) ;; *) echo "unexpected receipt"; exit 1 ;; esac
kill -0 "$first"
