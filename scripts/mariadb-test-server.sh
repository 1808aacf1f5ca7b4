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
  if [ ! -f "$dir/tls/server.pem" ]; then
    # A one-off authority and a server certificate for the loopback names, valid for a year.
    (umask 077; mkdir -p "$dir/tls")
    openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=Korvel test CA" \
      -keyout "$dir/tls/ca-key.pem" -out "$dir/tls/ca.pem" >"$dir/tls.log" 2>&1 \
      && openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
        -keyout "$dir/tls/server-key.pem" -out "$dir/tls/server.csr" >>"$dir/tls.log" 2>&1 \
      && printf 'subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n' >"$dir/tls/san.ext" \
      && openssl x509 -req -days 365 -in "$dir/tls/server.csr" -CA "$dir/tls/ca.pem" \
        -CAkey "$dir/tls/ca-key.pem" -CAcreateserial -extfile "$dir/tls/san.ext" \
        -out "$dir/tls/server.pem" >>"$dir/tls.log" 2>&1 \
      || { cat "$dir/tls.log" >&2; exit 1; }
    rm -f "$dir/tls/ca-key.pem" "$dir/tls/server.csr" "$dir/tls/ca.srl"
  fi
  [ -n "$port" ] || port=$(free_ports 1)
  mariadbd --no-defaults --user=root --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mariadbd.pid" \
    --log-error="$dir/error.log" --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_croatian_ci --skip-name-resolve \
    --innodb-buffer-pool-size="${KORVEL_MARIADB_BUFFER_POOL:-256M}" --innodb-flush-log-at-trx-commit=2 \
    --ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" --ssl-key="$dir/tls/server-key.pem" \
    </dev/null >/dev/null 2>&1 &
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
  if [ ! -f "$dir/password" ]; then
    (umask 077; head -c 24 /dev/urandom | base64 | tr -d '/+=' >"$dir/password")
  fi
  password=$(cat "$dir/password")
  # The password goes to the client on standard input, not on its command line.
  client <<SQL
CREATE USER IF NOT EXISTS 'korvel'@'127.0.0.1' IDENTIFIED BY '$password';
ALTER USER 'korvel'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`korvel%\`.* TO 'korvel'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'korvel_tls'@'127.0.0.1' IDENTIFIED BY '$password' REQUIRE SSL;
ALTER USER 'korvel_tls'@'127.0.0.1' IDENTIFIED BY '$password' REQUIRE SSL;
SQL
  cat >"$dir/env" <<ENV
export KORVEL_TEST_MARIADB_PORT=$port
export KORVEL_TEST_MARIADB_USER=korvel
export KORVEL_TEST_MARIADB_PASSWORD_FILE=$dir/password
export KORVEL_TEST_MARIADB_SOCKET=$dir/mysqld.sock
export KORVEL_TEST_MARIADB_SSL_CA=$dir/tls/ca.pem
export KORVEL_TEST_MARIADB_TLS_USER=korvel_tls
ENV
  echo "MariaDB runs on 127.0.0.1:$port (pid $pid); environment in $dir/env"
  ;;
stop)
  stop_pid_file "$dir/server.pid"
  ;;
*)
  echo "usage: $0 start|stop DIR [PORT]" >&2
  exit 2
  ;;
esac
