#!/usr/bin/env bash
# Sets everything up, builds, and runs the application.
# The data folder lives in ./workdir (override with APP_WORKDIR); it is created on first run.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# The windows need a display: say so plainly rather than let Qt abort.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it from a desktop session, over 'ssh -X', or under Xvfb: xvfb-run -a ./run.sh" >&2
  echo "(scripts/deps.sh installs Xvfb with the rest of the set-up)." >&2
  echo "QT_QPA_PLATFORM=offscreen ./run.sh starts it without showing anything." >&2
  exit 1
fi
"$root/scripts/display_note.sh"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
work=${APP_WORKDIR:-$root/workdir}
mkdir -p "$work"
cd "$work"
if [ ! -d data ]; then
  "$root/build/bin/open"
fi
exec "$root/build/bin/menu" "$@"
