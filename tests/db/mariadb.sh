#!/usr/bin/env bash
# A MariaDB server in a private folder with its own socket and a free loopback port,
# configured as a station's shared server is (lower_case_table_names=1). Two kinds:
#
#   tests/db/mariadb.sh start DIR
#       the test run's throw-away server, fast rather than safe: a commit reaches the disk
#       about once a second, root has no password, the user "nuv" may do anything. Prints
#       the NUV_TEST_DB_* variables as shell assignments.
#   tests/db/mariadb.sh start DIR --station SCHEMA
#       a station's server (scripts/serve): a commit is on disk before it is reported, root
#       is reachable only by the machine's root through the socket, DIR and everything in it
#       only by their owner, and the station's user "nuv" connects over TCP with a password
#       of the station's own and holds the privileges of station_user_grants below (set
#       again at every start, so a change there reaches every station). Prints the
#       NUV_STATION_DB_* variables.
#   tests/db/mariadb.sh stop DIR
#       stops the server started in DIR (by its pid) and waits.
#
# A DIR that holds the data of an earlier server starts again with its data, on a new free
# port. The caller removes DIR, or keeps it for the next start. Nothing outside DIR is touched.
set -euo pipefail

command=${1:-}
dir=${2:-}
usage() { echo "usage: $0 start DIR [--station SCHEMA] | stop DIR" >&2; exit 2; }
[ -n "$command" ] && [ -n "$dir" ] || usage
station_schema=""
if [ "$command" = start ] && [ $# -gt 2 ]; then
  if [ "$3" != --station ] || [ -z "${4:-}" ] || [ $# -ne 4 ]; then usage; fi
  station_schema=$4
fi

# The privileges of the station's user, those README asks of a real station's: its schema;
# on the scratch schemas a restore loads a backup into, what the load needs, with the right to
# hand it on to the user the confined load logs in as; making and dropping that user; and
# RELOAD for the swap's flush. Every grant of the station's user is here and nowhere else.
station_user_grants() {
  local user=$1 schema=$2
  # In a grant's schema name "_" and "%" match any character: the station's own are meant.
  local own=${schema//_/\\_}
  own=${own//%/\\%}
  cat <<SQL
GRANT ALL PRIVILEGES ON \`$own\`.* TO $user;
GRANT SELECT, INSERT, CREATE, DROP, ALTER, LOCK TABLES ON \`${own}\\_ripristino\\_%\`.* TO $user WITH GRANT OPTION;
GRANT CREATE USER, RELOAD ON *.* TO $user;
SQL
}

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
  local user
  user=$(id -un)
  local install_auth=normal
  local durability=(--innodb-flush-log-at-trx-commit=0)
  if [ -n "$station_schema" ]; then
    # Everything made from here on is its owner's alone: the data, the log, the socket's
    # folder, the password's file. A folder left by an older version is closed too.
    umask 077
    mkdir -p "$dir"
    chmod -R go-rwx "$dir"
    # root through the socket, and only for the machine's root (and the owner's own account
    # when the owner is not root): no password, no TCP.
    install_auth=socket
    # Every commit written and flushed before it is reported, pages written twice so that a
    # page torn by a crash is restored.
    durability=(--innodb-flush-log-at-trx-commit=1 --innodb-doublewrite=1)
    # The server's own files without group or others, whatever its defaults are.
    export UMASK=0600 UMASK_DIR=0700
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  local data="$dir/data" socket="$dir/mysqld.sock" log="$dir/mariadb.log" tmp="$dir/tmp"
  # A temporary folder of its own: a server that starts removes every temporary table it
  # finds in its folder, and in a shared /tmp those of another one being set up meanwhile.
  mkdir -p "$tmp"
  local fresh=1
  [ -d "$data/mysql" ] && fresh=""
  [ -z "$fresh" ] || mariadb-install-db --no-defaults --datadir="$data" --tmpdir="$tmp" --user="$user" \
    --auth-root-authentication-method="$install_auth" --skip-test-db >"$dir/install.log" 2>&1 || {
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
      --innodb-buffer-pool-size=128M --innodb-log-file-size=48M "${durability[@]}" \
      --max-connections=300 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
      >/dev/null 2>&1 &
    local pid=$!
    # Recorded at once (the server writes the same pid there later), so that `stop` finds
    # the server even when this script is cut short while it starts.
    echo "$pid" >"$dir/mariadb.pid"
    for _ in $(seq 1 300); do
      # A ping answers once the server listens, whether or not it lets this user in.
      if mariadb-admin --no-defaults --socket="$socket" -u"$user" ping >/dev/null 2>&1; then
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
    echo "the MariaDB server did not start; its log:" >&2
    tail -n 30 "$log" >&2 || true
    exit 1
  fi

  if [ -n "$station_schema" ]; then
    secure_station "$user" "$socket"
    cat <<VARS
NUV_STATION_DB_HOST=127.0.0.1
NUV_STATION_DB_PORT=$port
NUV_STATION_DB_USER=nuv
NUV_STATION_DB_PASSWORD=$(cat "$dir/nuv.password")
NUV_STATION_DB_SCHEMA=$station_schema
NUV_STATION_DB_SOCKET=$socket
NUV_STATION_DB_ADMIN=$user
VARS
    return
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

# The station's accounts as they should be, at every start: a station made by an older
# version (root without a password, also over TCP, and its user with every privilege) is
# brought to the same state as a new one.
secure_station() {
  local user=$1 socket=$2
  # The owner's account through the socket: root's own when the owner is root. A station
  # made before had only a root without a password.
  local admin=$user
  mariadb --no-defaults --socket="$socket" -u"$admin" -e "SELECT 1" >/dev/null 2>&1 || admin=root
  local sql=(mariadb --no-defaults --socket="$socket" -u"$admin")
  local password_file="$dir/nuv.password"
  if [ ! -s "$password_file" ]; then
    local password
    password=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 32 || true)
    printf '%s\n' "$password" >"$password_file"
  fi
  local password
  password=$(cat "$password_file")
  # Every root account but the socket's, and anonymous accounts, go.
  local others
  others=$("${sql[@]}" -N -B -e "SELECT CONCAT(QUOTE(User), '@', QUOTE(Host)) FROM mysql.global_priv WHERE
    (User='root' AND Host<>'localhost') OR User=''")
  local account
  {
    for account in $others; do echo "DROP USER $account;"; done
    echo "ALTER USER 'root'@'localhost' IDENTIFIED VIA unix_socket;"
    if [ "$user" != root ]; then
      echo "CREATE USER IF NOT EXISTS '$user'@'localhost' IDENTIFIED VIA unix_socket;"
      echo "GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;"
    fi
    echo "CREATE DATABASE IF NOT EXISTS \`$station_schema\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"
    echo "CREATE USER IF NOT EXISTS 'nuv'@'127.0.0.1' IDENTIFIED BY '$password';"
    echo "ALTER USER 'nuv'@'127.0.0.1' IDENTIFIED BY '$password';"
    echo "REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'nuv'@'127.0.0.1';"
    station_user_grants "'nuv'@'127.0.0.1'" "$station_schema"
  } | "${sql[@]}"
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
