#!/usr/bin/env bash
# Sets everything up, builds, and runs the application.
# The data folder lives in ./workdir (override with APP_WORKDIR); it is created on first run.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
work=${APP_WORKDIR:-$root/workdir}
mkdir -p "$work"
cd "$work"
if [ ! -d data ]; then
  "$root/build/bin/open"
fi
exec "$root/build/bin/menu" "$@"
