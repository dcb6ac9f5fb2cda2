#!/usr/bin/env bash
# A three-node MariaDB Galera cluster on loopback ports, for the cluster test.
#   galera-cluster.sh start DIR   bootstrap node 1, join nodes 2 and 3; prints "export ..." lines
#   galera-cluster.sh stop DIR    stop every node still running
#   galera-cluster.sh kill DIR N  end node N the hard way (kill -9)
# Needs galera-4 and rsync. Nodes run as the mysql user when started by root.
set -euo pipefail
cmd=${1:?start|stop|kill}
dir=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
password=${MAKTAB_TEST_DB_PASSWORD:-Tolm8273}
provider=/usr/lib/galera/libgalera_smm.so
find_prog() { command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; } || { [ -x "/usr/bin/$1" ] && echo "/usr/bin/$1"; }; }
mariadbd=$(find_prog mariadbd)
installdb=$(find_prog mariadb-install-db)
admin=$(find_prog mariadb-admin)
client=$(find_prog mariadb)
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() { local p=$(( 20000 + RANDOM % 20000 )); while port_in_use "$p"; do p=$((p + 1)); done; echo "$p"; }
asroot=0; [ "$(id -u)" -eq 0 ] && asroot=1

status_of() { # node, variable
  "$client" --no-defaults -h127.0.0.1 -P"$(cat "$dir/n$1/port")" -uRumoUser -p"$password" -N -e "SHOW STATUS LIKE '$2'" 2>/dev/null | awk '{print $2}'
}

start_node() { # node number, extra options
  local n=$1; shift
  local d="$dir/n$n"
  local port gport ist sst
  port=$(cat "$d/port"); gport=$(cat "$d/gport"); ist=$(cat "$d/ist"); sst=$(cat "$d/sst")
  local userarg=()
  [ "$asroot" -eq 1 ] && userarg=(--user=mysql)
  TMPDIR="$d/tmp" "$mariadbd" --no-defaults "${userarg[@]}" --datadir="$d/data" --port="$port" --bind-address=127.0.0.1 \
    --socket="$d/mysqld.sock" --tmpdir="$d/tmp" --pid-file="$d/mysqld.pid" --init-file="$dir/init.sql" \
    --log-error="$d/error.log" --max-allowed-packet=64M --innodb-buffer-pool-size=64M \
    --innodb-flush-log-at-trx-commit=0 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --max-connections=400 \
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=maktab_test \
    --wsrep-cluster-address="$(cat "$dir/address")" --wsrep-node-address="127.0.0.1:$gport" \
    --wsrep-node-name="n$n" --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:$sst" \
    --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$gport;ist.recv_addr=127.0.0.1:$ist;gcache.size=64M" \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-slave-threads=2 "$@" >/dev/null 2>&1 &
  for _ in $(seq 1 600); do
    [ "$(status_of "$n" wsrep_local_state_comment)" = "Synced" ] && return 0
    sleep 0.2
  done
  echo "galera node $n did not join:" >&2
  tail -n 30 "$d/error.log" >&2 || true
  return 1
}

case "$cmd" in
start)
  [ -r "$provider" ] || { echo "galera-4 is not installed" >&2; exit 77; }
  command -v rsync >/dev/null || { echo "rsync is not installed" >&2; exit 77; }
  cat >"$dir/init.sql" <<SQL
SET SQL_LOG_BIN=0;
SET SESSION wsrep_on=OFF;
CREATE USER IF NOT EXISTS 'RumoUser'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS 'RumoUser'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'localhost' WITH GRANT OPTION;
SQL
  chmod 644 "$dir/init.sql"
  address="gcomm://"
  for n in 1 2 3; do
    d="$dir/n$n"
    mkdir -p "$d/tmp"
    free_port >"$d/port"; free_port >"$d/gport"; free_port >"$d/ist"; free_port >"$d/sst"
    address="$address$( [ "$n" -gt 1 ] && echo , )127.0.0.1:$(cat "$d/gport")"
    [ "$asroot" -eq 1 ] && chown -R mysql:mysql "$d"
    if [ ! -d "$d/data/mysql" ]; then
      rm -rf "$d/data"
      userarg=(); [ "$asroot" -eq 1 ] && userarg=(--user=mysql)
      # Its own temporary folder: the caller's may not be writable by the mysql user.
      TMPDIR="$d/tmp" "$installdb" "${userarg[@]}" --datadir="$d/data" --auth-root-authentication-method=normal \
        --skip-test-db >"$d/install.log" 2>&1 || { cat "$d/install.log" >&2; exit 1; }
    fi
    [ "$asroot" -eq 1 ] && chown -R mysql:mysql "$d"
  done
  [ "$asroot" -eq 1 ] && chmod 755 "$dir"
  echo "$address" >"$dir/address"
  start_node 1 --wsrep-new-cluster
  start_node 2
  start_node 3
  echo "export MAKTAB_GALERA_DIR='$dir' MAKTAB_GALERA_PORTS=$(cat "$dir/n1/port"),$(cat "$dir/n2/port"),$(cat "$dir/n3/port") MAKTAB_TEST_DB_USER=RumoUser MAKTAB_TEST_DB_PASSWORD='$password'"
  ;;
kill)
  n=${3:?node}
  [ -f "$dir/n$n/mysqld.pid" ] && kill -9 "$(cat "$dir/n$n/mysqld.pid")" 2>/dev/null || true
  rm -f "$dir/n$n/mysqld.pid"
  ;;
restart)
  n=${3:?node}
  start_node "$n"
  ;;
stop)
  for n in 3 2 1; do
    d="$dir/n$n"
    [ -f "$d/mysqld.pid" ] || continue
    "$admin" --no-defaults -h127.0.0.1 -P"$(cat "$d/port")" -uRumoUser -p"$password" shutdown >/dev/null 2>&1 || true
    for _ in $(seq 1 150); do [ -f "$d/mysqld.pid" ] || break; sleep 0.2; done
    [ -f "$d/mysqld.pid" ] && kill -9 "$(cat "$d/mysqld.pid")" 2>/dev/null || true
    rm -f "$d/mysqld.pid"
  done
  ;;
esac
