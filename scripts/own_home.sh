#!/usr/bin/env bash
# Runs a command as a test process runs: in a home, settings, temporary and runtime folder of
# its own and from an empty working folder, all removed when it ends. The command never reads or
# writes the settings or key files of whoever runs it, finds nothing an earlier run left, and
# what it (or a child it kills) leaves goes too. Relative paths in the command are taken from
# that empty folder.
set -u
base=$(mktemp -d "${TMPDIR:-/tmp}/apprun-XXXXXX") || exit 2
mkdir -p "$base/home/config" "$base/home/cache" "$base/home/data" "$base/tmp" "$base/work"
mkdir -m 700 "$base/runtime"
unset APP_CONFIG_DIR APP_CREDENTIALS_KEY_FILE APP_TEST_HOME
(
  cd "$base/work" || exit 2
  HOME=$base/home XDG_CONFIG_HOME=$base/home/config XDG_CACHE_HOME=$base/home/cache \
    XDG_DATA_HOME=$base/home/data TMPDIR=$base/tmp XDG_RUNTIME_DIR=$base/runtime exec "$@"
)
rc=$?
rm -rf "$base"
exit $rc
