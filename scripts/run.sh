#!/usr/bin/env bash
# Installs what is missing, builds and starts the viewer on the given files.
#
#   scripts/run.sh [--no-cloud] [file ...]
#
# By default the viewer comes with a local cloud backend, started as scripts/cloud-dev.sh starts
# it (its own PostgreSQL cluster, the gateway behind its nginx front, a throw-away certificate
# authority, a demo user who owns the sample project in the cloud), and is built in the
# development channel for it, so one can sign in as the demo user and edit and publish. Without
# files it starts on the home screen, where the cloud project is. When the viewer ends (or on
# Ctrl+C) the backend this run started stops; a backend that already runs from the same folder
# is used as it is and left running. The backend's folder is kept for the next run
# ($KORVANE_CLOUD_DEV_DIR, as in cloud-dev.sh). --no-cloud builds a viewer without a backend,
# which opens and shows projects only: the bundled sample project when no file is given.
# Files are taken relative to the folder the script is started from, and each must exist.
set -euo pipefail

cloud=1
if [ "${1:-}" = "--no-cloud" ]; then
    cloud=0
    shift
fi
# The files are the user's, named from where the user stands: made absolute before the script
# moves to the repository, and checked before anything is installed or built. Options and app
# links (a team invitation) go to the viewer as they are.
files=()
for arg in "$@"; do
    case "$arg" in
    -* | *://*) ;;
    *)
        if [ ! -e "$arg" ]; then
            echo "run: $arg: no such file (in $PWD)" >&2
            exit 1
        fi
        case "$arg" in
        /*) ;;
        *) arg="$PWD/${arg#./}" ;;
        esac
        ;;
    esac
    files+=("$arg")
done
set -- ${files[@]+"${files[@]}"}

cd "$(dirname "$0")/.."
repo="$PWD"

if [ "$cloud" = 0 ] && [ $# -eq 0 ]; then
    set -- samples/sample.korvane
fi
# The viewer keeps its single instance's lock and socket in the user's runtime folder. A shell
# without a login session (root on a fresh machine) has none; Qt would warn and use this one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -un)"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

bash scripts/install-deps.sh
# Its own build folder at the distribution's -O2, so that a test run's build/ (at -O1, without
# a backend) and this one never rebuild each other.
build=build-run
configure() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DKORVANE_CHANNEL=DEV "$@" >/dev/null
}
compile() {
    cmake --build "$build" -j "$(nproc)" --target "$@"
}
viewer="$build/src/app/korvane_viewer"

if [ "$cloud" = 0 ]; then
    configure -DKORVANE_CLOUD_URL= -DKORVANE_CLOUD_HOST_SUFFIX= -DKORVANE_CLOUD_KEY= \
        -DKORVANE_CLOUD_CA_FILE=
    compile korvane_viewer
    exec "$viewer" "$@"
fi

# cloud-dev.sh's folder, named here too to read what it writes there.
if [ "$(id -u)" = 0 ]; then
    dev="${KORVANE_CLOUD_DEV_DIR:-/var/lib/korvane-cloud-dev}"
else
    dev="${KORVANE_CLOUD_DEV_DIR:-$HOME/.local/share/korvane-cloud-dev}"
fi
export KORVANE_CLOUD_DEV_DIR="$dev"

[ -f "$build/build.ninja" ] || configure
compile korvane_cloud_server korvane_cloud_seed

backend_pid=""
stop_backend() {
    if [ -n "$backend_pid" ]; then
        kill -TERM "$backend_pid" 2>/dev/null || true
        wait "$backend_pid" 2>/dev/null || true
        backend_pid=""
    fi
}
trap stop_backend EXIT
trap 'exit 130' INT TERM

mkdir -p "$dev"
# cloud-dev.sh holds the folder's lock while its backend runs. When nobody holds it, settings left
# by a killed backend go (under the lock) and this run starts the backend; otherwise the backend
# that runs is used as it is, and left running.
if flock -n "$dev/lock" rm -f "$dev/settings"; then
    bash scripts/cloud-dev.sh "$build" >"$dev/run.log" 2>&1 &
    backend_pid=$!
else
    echo "run: using the backend that already runs from $dev; it keeps running after the viewer" >&2
fi
for _ in $(seq 1 600); do
    [ -s "$dev/settings" ] && break
    if [ -n "$backend_pid" ] && ! kill -0 "$backend_pid" 2>/dev/null; then
        wait "$backend_pid" && status=0 || status=$?
        backend_pid=""
        if [ "$status" != 3 ]; then # 3: another run started one a moment before
            echo "run: the cloud backend did not start; see $dev/run.log" >&2
            exit 1
        fi
    fi
    sleep 0.2
done
if [ ! -s "$dev/settings" ]; then
    echo "run: the cloud backend did not start in time; see $dev/run.log" >&2
    exit 1
fi
# shellcheck disable=SC1091
. "$dev/settings"

# The viewer for this backend, in the development channel (the only one that may trust the
# backend's throw-away certificate authority).
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
if [ "$(cached KORVANE_CLOUD_URL)" != "$KORVANE_CLOUD_URL" ] \
    || [ "$(cached KORVANE_CLOUD_KEY)" != "$KORVANE_CLOUD_KEY" ] \
    || [ "$(cached KORVANE_CLOUD_CA_FILE)" != "$KORVANE_CLOUD_CA_FILE" ] \
    || [ "$(cached KORVANE_CLOUD_HOST_SUFFIX)" != "$KORVANE_CLOUD_HOST_SUFFIX" ]; then
    configure -DKORVANE_CLOUD_URL="$KORVANE_CLOUD_URL" \
        -DKORVANE_CLOUD_HOST_SUFFIX="$KORVANE_CLOUD_HOST_SUFFIX" \
        -DKORVANE_CLOUD_KEY="$KORVANE_CLOUD_KEY" -DKORVANE_CLOUD_CA_FILE="$KORVANE_CLOUD_CA_FILE"
fi
# The seed links the cloud library these settings are built into: linked again here with the
# viewer, it is up to date when the next run builds it before starting the backend.
compile korvane_viewer korvane_cloud_seed

cat <<EOF_SIGN_IN
Local cloud backend: $KORVANE_CLOUD_URL (its logs: $dev)
Sign in with the demo account $KORVANE_CLOUD_DEMO_EMAIL; its password is in
$KORVANE_CLOUD_DEMO_PASSWORD_FILE (readable by you only). The project "Vzorčno stanovanje" is in
its cloud.
A new account confirms its address with the link in $KORVANE_CLOUD_DEV_MAIL_FILE.
EOF_SIGN_IN
# Not exec: the backend stops when the viewer ends.
status=0
"$viewer" "$@" || status=$?
exit "$status"
