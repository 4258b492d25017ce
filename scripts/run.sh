#!/usr/bin/env bash
# Installs what is missing, builds and starts the viewer on the given files (on the
# bundled sample project when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# At the distribution's -O2, also when a test run left the build folder at -O1.
bash scripts/build.sh build -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
viewer=build/src/app/korvane_viewer
if [ ! -x "$viewer" ]; then
    echo "The viewer program is not part of this build yet." >&2
    exit 1
fi
if [ $# -eq 0 ]; then
    set -- samples/sample.korvane
fi
exec "$viewer" "$@"
