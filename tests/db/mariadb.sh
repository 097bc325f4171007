#!/usr/bin/env bash
# A throw-away MariaDB server for the test run, configured as a station's shared server is
# (lower_case_table_names=1), in a private folder with its own socket and a free loopback port.
#
#   tests/db/mariadb.sh start DIR   starts it in DIR (created when missing) and prints the
#                                   NUV_TEST_DB_* variables as shell assignments; a DIR that
#                                   holds the data of an earlier server (scripts/serve's
#                                   station) starts again with its data, on a new free port
#   tests/db/mariadb.sh stop DIR    stops the server started in DIR (by its pid) and waits
#
# The caller removes DIR, or keeps it for the next start. Nothing outside DIR is touched.
set -euo pipefail

command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

stop() {
  local pidfile="$dir/mariadb.pid"
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  mkdir -p "$dir"
  local data="$dir/data" socket="$dir/mysqld.sock" log="$dir/mariadb.log" tmp="$dir/tmp"
  local user
  user=$(id -un)
  # A temporary folder of its own: a server that starts removes every temporary table it
  # finds in its folder, and in a shared /tmp those of another one being set up meanwhile.
  mkdir -p "$tmp"
  local fresh=1
  [ -d "$data/mysql" ] && fresh=""
  [ -z "$fresh" ] || mariadb-install-db --no-defaults --datadir="$data" --tmpdir="$tmp" --user="$user" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
    cat "$dir/install.log" >&2
    echo "mariadb-install-db failed" >&2
    exit 1
  }

  local port="" attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    port_in_use "$port" && continue
    mariadbd --no-defaults --datadir="$data" --tmpdir="$tmp" --socket="$socket" --port="$port" \
      --bind-address=127.0.0.1 --pid-file="$dir/mariadb.pid" --user="$user" \
      --lower_case_table_names=1 --skip-name-resolve --log-error="$log" \
      --innodb-buffer-pool-size=128M --innodb-log-file-size=48M --innodb-flush-log-at-trx-commit=0 \
      --max-connections=300 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
      >/dev/null 2>&1 &
    local pid=$!
    # Recorded at once (the server writes the same pid there later), so that `stop` finds
    # the server even when this script is cut short while it starts.
    echo "$pid" >"$dir/mariadb.pid"
    for _ in $(seq 1 300); do
      if mariadb-admin --no-defaults --socket="$socket" -uroot ping >/dev/null 2>&1; then
        break 2
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    # Not up: a port taken between the check and the start, or a real failure.
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$dir/mariadb.pid"
    port=""
  done
  if [ -z "$port" ]; then
    echo "the test MariaDB server did not start; its log:" >&2
    tail -n 30 "$log" >&2 || true
    exit 1
  fi

  local name=nuv_test password=nuv-test-password
  [ -z "$fresh" ] || mariadb --no-defaults --socket="$socket" -uroot <<SQL
CREATE DATABASE $name CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER 'nuv'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'nuv'@'127.0.0.1' WITH GRANT OPTION;
SQL
  cat <<VARS
NUV_TEST_DB_HOST=127.0.0.1
NUV_TEST_DB_PORT=$port
NUV_TEST_DB_USER=nuv
NUV_TEST_DB_PASSWORD=$password
NUV_TEST_DB_NAME=$name
NUV_TEST_DB_SOCKET=$socket
VARS
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
