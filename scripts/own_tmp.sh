#!/usr/bin/env bash
# Runs a command with a temporary and runtime folder of its own, removed when it ends: what the
# command (or a child it kills) leaves there goes too.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/apprun-XXXXXX") || exit 2
mkdir -m 700 "$tmp/runtime"
TMPDIR=$tmp XDG_RUNTIME_DIR=$tmp/runtime "$@"
rc=$?
rm -rf "$tmp"
exit $rc
