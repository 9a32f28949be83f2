#!/usr/bin/env bash
# Configures (once) and builds everything into ./build (./build-<sanitizer> with SANITIZE set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build${SANITIZE:+-$SANITIZE}}
# Paths relative to the tree, so checkouts in other folders share the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# ...and the build folder left out of the key, or debug information ties each object to its tree.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${SANITIZE:+-DAPP_SANITIZE=$SANITIZE}
fi
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs (a shared machine); else one a core.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
