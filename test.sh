#!/usr/bin/env bash
# Sets everything up, builds, and runs every test. SANITIZE=address (or thread, undefined)
# builds into ./build-<sanitizer> with that sanitizer and runs the tests under it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
if [[ ",${SANITIZE:-}," == *,address,* ]]; then
  # Leaks are checked; only the third-party library state named in the file is let through.
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
cd "${BUILD_DIR:-$root/build${SANITIZE:+-$SANITIZE}}"
ctest --output-on-failure -j "$(nproc)" "$@"
