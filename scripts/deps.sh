#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need.
# Quick when everything is already there: apt-get runs only for what is missing.
# Fonts: Liberation for the Latin faces the windows and reports name; for the characters they
# lack, on screen and in PDF, Droid Sans Fallback (Chinese, Japanese) and Bandal of fonts-alee
# (Korean): single TrueType files, small, that the PDF writer can embed.
# Xvfb (with xauth) for `xvfb-run -a ./run.sh` on a machine without a display, as the README shows.
set -euo pipefail
pkgs=(cmake ninja-build g++ ccache pkg-config
      qt6-base-dev libqt6printsupport6 libgl-dev
      libsqlite3-dev libzip-dev libcurl4-openssl-dev libssl-dev libzint-dev libsodium-dev libharfbuzz-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      fonts-liberation fonts-droid-fallback fonts-alee poppler-utils zbar-tools
      unzip sqlite3 python3 xvfb xauth)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
