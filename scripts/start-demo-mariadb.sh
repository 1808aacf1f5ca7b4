#!/usr/bin/env bash
# A local MariaDB with the demo database, for trying several workstations on one database.
# Usage:
#   start-demo-mariadb.sh [DIR] [PORT]
# DIR (default ~/.local/share/korvel/demo-mariadb) holds the server's data, socket, log and the
# generated password of user `korvel`. The script starts the server (mariadb-test-server.sh),
# creates the database korvel_demo, lets korvel-demo install the schema and the demo data, and
# prints how to connect. Stop the server with: scripts/mariadb-test-server.sh stop DIR
# Set KORVEL_DEMO to the korvel-demo executable when it is not in build/*/bin.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
dir=$(realpath -m "${1:-${XDG_DATA_HOME:-$HOME/.local/share}/korvel/demo-mariadb}")
port=${2:-}

demo=${KORVEL_DEMO:-}
if [ -z "$demo" ]; then
  for candidate in "$root"/build/*/bin/korvel-demo; do
    if [ -x "$candidate" ]; then demo=$candidate; break; fi
  done
fi
if [ -z "$demo" ] || [ ! -x "$demo" ]; then
  echo "korvel-demo nije pronađen: prvo ga izgradite ili postavite KORVEL_DEMO" >&2
  exit 1
fi

"$here/mariadb-test-server.sh" start "$dir" $port
# shellcheck disable=SC1091
source "$dir/env"

mariadb --no-defaults --default-character-set=utf8mb4 --socket="$dir/mysqld.sock" -uroot <<'SQL'
CREATE DATABASE IF NOT EXISTS korvel_demo CHARACTER SET utf8mb4 COLLATE utf8mb4_croatian_ci;
SQL

# The password travels in its file, never on a command line.
"$demo" --mariadb-host 127.0.0.1 --mariadb-port "$KORVEL_TEST_MARIADB_PORT" \
  --mariadb-database korvel_demo --mariadb-user korvel --password-file "$dir/password"

cat <<EOF

Demo baza korvel_demo radi na 127.0.0.1:$KORVEL_TEST_MARIADB_PORT.
Svaka radna stanica pokreće konzolu sa:
  korvel-console --mariadb-host 127.0.0.1 --mariadb-port $KORVEL_TEST_MARIADB_PORT \\
    --mariadb-database korvel_demo --mariadb-user korvel --password-file $dir/password
(npr. $root/scripts/run.sh sa istim opcijama)
(ili sa lozinkom u KORVEL_DB_PASSWORD umesto --password-file).
SQL klijent:
  mariadb --no-defaults --default-character-set=utf8mb4 --socket=$dir/mysqld.sock -uroot korvel_demo
Zaustavljanje:
  $here/mariadb-test-server.sh stop $dir
EOF
