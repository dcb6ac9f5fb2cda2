#!/usr/bin/env bash
# Private MariaDB server for the test run.
#   test-server.sh start DIR   initialise (once) and start; prints "export ..." lines for the tests
#   test-server.sh stop DIR    stop it
set -euo pipefail
cmd=${1:?start|stop}
dir=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
password=${MAKTAB_TEST_DB_PASSWORD:-Tolm8273}
find_prog() { command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; } || { [ -x "/usr/bin/$1" ] && echo "/usr/bin/$1"; }; }
mariadbd=$(find_prog mariadbd)
installdb=$(find_prog mariadb-install-db)
admin=$(find_prog mariadb-admin)
userarg=()
[ "$(id -u)" -eq 0 ] && userarg=(--user=root)

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

case "$cmd" in
start)
  if [ ! -d "$dir/data/mysql" ]; then
    rm -rf "$dir/data"
    "$installdb" "${userarg[@]}" --datadir="$dir/data" --auth-root-authentication-method=normal \
      --skip-test-db >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; exit 1; }
  fi
  port=$(( 20000 + RANDOM % 20000 ))
  while port_in_use "$port"; do port=$((port + 1)); done
  cat >"$dir/init.sql" <<SQL
SET NAMES utf8mb4;
CREATE USER IF NOT EXISTS 'RumoUser'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS 'RumoUser'@'localhost' IDENTIFIED BY '$password';
ALTER USER 'RumoUser'@'127.0.0.1' IDENTIFIED BY '$password';
ALTER USER 'RumoUser'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'RumoUser'@'localhost' WITH GRANT OPTION;
SQL
  chmod 600 "$dir/init.sql"
  # Its own temporary folder: nothing the tests do to theirs can reach the server's.
  mkdir -p "$dir/tmp"
  "$mariadbd" --no-defaults "${userarg[@]}" --datadir="$dir/data" --port="$port" --bind-address=127.0.0.1 \
    --socket="$dir/mysqld.sock" --tmpdir="$dir/tmp" --pid-file="$dir/mysqld.pid" --init-file="$dir/init.sql" \
    --max-allowed-packet=64M --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
    --innodb-buffer-pool-size=256M --skip-log-bin --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci \
    --sql-mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION \
    --log-error="$dir/error.log" >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    if "$admin" --no-defaults -h127.0.0.1 -P"$port" -uRumoUser -p"$password" ping >/dev/null 2>&1; then
      echo "$port" >"$dir/port"
      echo "export MAKTAB_TEST_DB_HOST=127.0.0.1 MAKTAB_TEST_DB_PORT=$port MAKTAB_TEST_DB_USER=RumoUser MAKTAB_TEST_DB_PASSWORD='$password'"
      exit 0
    fi
    sleep 0.2
  done
  echo "test database server did not start:" >&2
  tail -n 30 "$dir/error.log" >&2 || true
  exit 1
  ;;
stop)
  [ -f "$dir/port" ] || exit 0
  port=$(cat "$dir/port")
  "$admin" --no-defaults -h127.0.0.1 -P"$port" -uRumoUser -p"$password" shutdown >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do [ -f "$dir/mysqld.pid" ] || break; sleep 0.2; done
  if [ -f "$dir/mysqld.pid" ]; then kill "$(cat "$dir/mysqld.pid")" 2>/dev/null || true; fi
  rm -f "$dir/port"
  ;;
esac
