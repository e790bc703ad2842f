#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the viewer with the
# given arguments (files to open, --listen=PORT).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/cmake/ensure_packages.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target vuma
# Under Wayland no client may place its windows; the tool windows need to.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "${DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi
exec "$build/src/viewer/vuma" "$@"
