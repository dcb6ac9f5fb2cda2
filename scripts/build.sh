#!/usr/bin/env bash
# Configures and builds into build/ (binaries in build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Lets worktrees and fresh clones share compiled objects.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Configure every time: new subsystem and test folders are found by globbing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build build -j"$(nproc)" 2>&1 | tee build/last-build.log; then
  # A folder that gained headers can keep a stale moc list in an existing build
  # folder; regenerate the moc output once and build again.
  if grep -q "undefined reference to \`vtable for" build/last-build.log; then
    rm -rf build/src/*/maktab_*_autogen build/tests/*/*_autogen
    cmake --build build -j"$(nproc)"
  else
    exit 1
  fi
fi
