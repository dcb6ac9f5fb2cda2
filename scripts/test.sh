#!/usr/bin/env bash
# Installs what is missing, builds, starts a private database server, runs
# every test suite and stops the server again (also when tests fail).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

run="$root/build/testrun"
mkdir -p "$run"
# One run at a time per build folder: they share the server folder.
exec 9>"$run/lock"
flock -n 9 || { echo "another test run is using $run" >&2; exit 1; }
rm -rf "$run/home" "$run/cache" "$run/runtime" "$run/tmp"
mkdir -p "$run/home" "$run/cache" "$run/runtime" "$run/tmp"
chmod 700 "$run/runtime"
export HOME="$run/home" XDG_CACHE_HOME="$run/cache" XDG_RUNTIME_DIR="$run/runtime" XDG_CONFIG_HOME="$run/home/.config"
export TMPDIR="$run/tmp" LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

trap '"$root/scripts/test-server.sh" stop "$run/server"' EXIT
server_env=$("$root/scripts/test-server.sh" start "$run/server")
eval "$server_env"

cd "$root/build"
ctest --output-on-failure -j2 "$@"
