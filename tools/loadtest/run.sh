#!/usr/bin/env bash
# Office network under load: the main workstation's own server serving the
# network, N client workstations (own loopback addresses 127.77.0.11-20, TLS
# with the recorded certificate) doing a lawyer's day for SECONDS each round,
# one client killed mid-transaction and the server restarted once during the
# last round; then the office's invariants and the latency table per round.
#   tools/loadtest/run.sh [--rounds "1 5 10"] [--seconds 300] [--bin build/bin] [--dir DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds="1 5 10"; seconds=300; bin="$root/build/bin"; dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
load="$bin/maktab_officeload"
dir=${dir:-$(mktemp -d)}
mkdir -p "$dir"
base="$dir/main"
# The clients' settings (recorded certificates) and temporary files stay in the run's folder.
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" TMPDIR="$dir/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  "$load" stop "$base" >/dev/null 2>&1 || true
}
trap cleanup EXIT

"$load" serve "$base" >"$dir/serve.log"
max=0; for n in $rounds; do [ "$n" -gt "$max" ] && max=$n; done
for i in $(seq 1 $((max + 1))); do "$load" trust "$base" "127.77.0.$((10 + i))"; done

status=0
last=${rounds##* }
for n in $rounds; do
  logs=()
  pids=()
  for i in $(seq 1 "$n"); do
    log="$dir/round$n-client$i.log"; : >"$log"; logs+=("$log")
    "$load" client "$base" "127.77.0.$((10 + i))" "$seconds" "$log" 2>>"$dir/clients.err" &
    pids+=($!)
  done
  if [ "$n" = "$last" ]; then
    # One more workstation stalls inside a transaction holding the case-number lock: killed.
    stall="$dir/round$n-stalled.log"; : >"$stall"
    "$load" client "$base" "127.77.0.$((11 + max))" "$seconds" "$stall" --stall 2>>"$dir/clients.err" &
    victim=$!
    for _ in $(seq 1 600); do grep -q '^stalled' "$stall" && break; sleep 0.1; done
    kill -9 "$victim" 2>/dev/null || true
    wait "$victim" 2>/dev/null || true
    # The server restarts once while the others work.
    sleep $((seconds / 3))
    "$load" restart "$base"
  fi
  for p in "${pids[@]}"; do wait "$p" || true; done
  pids=()
  echo "== $n workstation(s), $seconds s"
  "$load" check "$base" "$seconds" "${logs[@]}" || status=1
done
exit $status
