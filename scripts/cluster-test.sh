#!/usr/bin/env bash
# Runs the cluster suite (tests/sync/tst_synccluster) on a three-node Galera
# cluster started for it on loopback ports, and stops the nodes afterwards.
#   cluster-test.sh [BUILD_DIR]     (exit 77: galera-4 or rsync missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[ -r /usr/lib/galera/libgalera_smm.so ] || { echo "galera-4 is not installed: skipped"; exit 77; }
command -v rsync >/dev/null || { echo "rsync is not installed: skipped"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/maktab-galera.XXXXXX")
chmod 755 "$dir"
trap '"$root/scripts/galera-cluster.sh" stop "$dir"; rm -rf "$dir"' EXIT
cluster_env=$("$root/scripts/galera-cluster.sh" start "$dir")
eval "$cluster_env"
export QT_QPA_PLATFORM=offscreen MAKTAB_BIN_DIR="$build/bin" MAKTAB_TEST_DB_PORT=${MAKTAB_GALERA_PORTS%%,*}
"$build/tests/bin/tst_synccluster"
