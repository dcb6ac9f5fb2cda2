#!/usr/bin/env bash
# Configures and builds into build/ (binaries in build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Lets worktrees and fresh clones share compiled objects.
export CCACHE_BASEDIR="$root"
# Configure every time: new subsystem and test folders are found by globbing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
