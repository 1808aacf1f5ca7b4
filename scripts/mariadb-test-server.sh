#!/usr/bin/env bash
# A private MariaDB server for tests and trials: its own data directory, loopback only, no
# system service, TLS with a certificate of its own. Usage:
#   mariadb-test-server.sh start DIR [PORT]   prints the environment for the tests to DIR/env
#   mariadb-test-server.sh stop DIR
# The application user's password is generated per data directory and kept in DIR/password
# (mode 600); it never appears in the source or on a command line. The server's certificate
# is signed by a certificate authority made for DIR alone (DIR/tls/ca.pem, for the clients to
# verify against; its key is deleted once it has signed).
# KORVEL_MARIADB_BUFFER_POOL sets InnoDB's buffer pool (default 256M, enough for the tests).
# KORVEL_SERVER_* place it on a test host instead of loopback (scripts/test-server-lib.sh).
set -euo pipefail

cmd=${1:?start or stop}
dir=$(realpath -m "${2:?data directory}")
port=${3:-}

# shellcheck source=test-server-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/test-server-lib.sh"

client() { mariadb --no-defaults --default-character-set=utf8mb4 --socket="$dir/mysqld.sock" -uroot "$@"; }

case "$cmd" in
start)
  mkdir -p "$dir"
  if [ -f "$dir/mariadbd.pid" ] && kill -0 "$(cat "$dir/mariadbd.pid")" 2>/dev/null; then
    echo "MariaDB already runs for $dir" >&2
    exit 0
  fi
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --user=root --datadir="$dir/data" \
      --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; exit 1; }
  fi
  tls_options=()
  if [ "$server_tls" != 0 ]; then
    make_tls "$dir/tls"
    tls_options=(--ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" --ssl-key="$dir/tls/server-key.pem")
  fi
  [ -n "$port" ] || port=$(free_ports 1)
  mariadbd --no-defaults --user=root --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --port="$port" --bind-address="$server_address" --pid-file="$dir/mariadbd.pid" \
    --log-error="$dir/error.log" --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_croatian_ci --skip-name-resolve \
    --innodb-buffer-pool-size="${KORVEL_MARIADB_BUFFER_POOL:-256M}" --innodb-flush-log-at-trx-commit=2 \
    "${tls_options[@]}" </dev/null >/dev/null 2>&1 &
  pid=$!
  echo "$pid" >"$dir/server.pid"
  for _ in $(seq 1 200); do
    if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "MariaDB did not start:" >&2
      cat "$dir/error.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  make_password "$dir/password"
  password=$(cat "$dir/password")
  # The password goes to the client on standard input, not on its command line.
  client <<SQL
CREATE USER IF NOT EXISTS 'korvel'@'$server_clients' IDENTIFIED BY '$password';
ALTER USER 'korvel'@'$server_clients' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`korvel%\`.* TO 'korvel'@'$server_clients';
CREATE USER IF NOT EXISTS 'korvel_tls'@'$server_clients' IDENTIFIED BY '$password' REQUIRE SSL;
ALTER USER 'korvel_tls'@'$server_clients' IDENTIFIED BY '$password' REQUIRE SSL;
SQL
  cat >"$dir/env" <<ENV
export KORVEL_TEST_MARIADB_HOST=$server_address
export KORVEL_TEST_MARIADB_PORT=$port
export KORVEL_TEST_MARIADB_USER=korvel
export KORVEL_TEST_MARIADB_PASSWORD_FILE=$dir/password
export KORVEL_TEST_MARIADB_SOCKET=$dir/mysqld.sock
export KORVEL_TEST_MARIADB_SSL_CA=$dir/tls/ca.pem
export KORVEL_TEST_MARIADB_TLS_USER=korvel_tls
ENV
  echo "MariaDB runs on $server_address:$port (pid $pid); environment in $dir/env"
  ;;
stop)
  stop_pid_file "$dir/server.pid"
  ;;
*)
  echo "usage: $0 start|stop DIR [PORT]" >&2
  exit 2
  ;;
esac
