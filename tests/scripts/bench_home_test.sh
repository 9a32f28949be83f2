#!/usr/bin/env bash
# Runs a probe through the bench wrapper ($1) twice, as someone whose home holds settings and a
# key file: each run must see a home, settings, key and temporary folder of its own and start in
# an empty folder; the starter's home and working folder stay as they were.
set -u
wrapper=$1
starter=$(mktemp -d "${TMPDIR:-/tmp}/benchhome-XXXXXX") || exit 2
trap 'rm -rf "$starter"' EXIT
mkdir -p "$starter/home/.config/quorvix" "$starter/cwd"
echo "starter's settings" > "$starter/home/.config/quorvix/settings.ini"
echo "starter's key" > "$starter/home/credentials.key"
before=$(cd "$starter" && find . -exec ls -ld --time-style=+%s.%N {} + | sort)
cat > "$starter/probe.sh" <<'PROBE'
fail() { echo "probe: $*"; exit 1; }
[ "$HOME" != "$STARTER_HOME" ] || fail "HOME is the starter's"
case "$HOME" in "$STARTER_ROOT"*) fail "HOME inside the starter's folders: $HOME";; esac
for v in XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME; do
  case "${!v:-}" in "$HOME"/*) ;; *) fail "$v is not in the run's home: ${!v:-unset}";; esac
done
for v in TMPDIR XDG_RUNTIME_DIR; do
  case "${!v:-}" in ""|/tmp|"$STARTER_TMP") fail "$v is not the run's own: ${!v:-unset}";; esac
done
[ -z "${APP_CONFIG_DIR:-}" ] || fail "APP_CONFIG_DIR given: $APP_CONFIG_DIR"
[ -z "${APP_CREDENTIALS_KEY_FILE:-}" ] || fail "APP_CREDENTIALS_KEY_FILE given: $APP_CREDENTIALS_KEY_FILE"
[ "$(pwd)" != "$STARTER_CWD" ] || fail "runs in the starter's folder"
[ -z "$(ls -A .)" ] || fail "the working folder is not empty: $(ls -A .)"
[ -z "$(ls -A "$HOME" | grep -v -x -e config -e cache -e data)" ] || fail "the home holds $(ls -A "$HOME")"
mkdir data && echo left > data/Left.Tps && echo key > "$HOME/credentials.key" && echo x > "$TMPDIR/x"
PROBE
export STARTER_HOME=$starter/home STARTER_ROOT=$starter STARTER_CWD=$starter/cwd STARTER_TMP=${TMPDIR:-/tmp}
status=0
for run in 1 2; do
  (cd "$starter/cwd" && HOME=$starter/home XDG_CONFIG_HOME= "$wrapper" bash "$starter/probe.sh") || { echo "run $run failed"; status=1; }
done
after=$(cd "$starter" && find . -exec ls -ld --time-style=+%s.%N {} + | sort)
# The starter's folders as they were (the probe and this folder's own times aside).
if [ "$(echo "$before" | grep -v -e ' \.$' -e probe.sh)" != "$(echo "$after" | grep -v -e ' \.$' -e probe.sh)" ]; then
  echo "the starter's folders changed:"; diff <(echo "$before") <(echo "$after"); status=1
fi
exit $status
