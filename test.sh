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
if [[ ",${SANITIZE:-}," == *,undefined,* ]]; then
  # The build makes every finding fatal; the report says where.
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
fi
if [[ ",${SANITIZE:-}," == *,thread,* ]]; then
  # Races inside Qt (built without the tool) are let through by the file; ours are not.
  export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
fi
cd "${BUILD_DIR:-$root/build${SANITIZE:+-$SANITIZE}}"
# CTEST_PARALLEL_LEVEL (else CMAKE_BUILD_PARALLEL_LEVEL), when set, says how many tests at once.
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}" "$@"
